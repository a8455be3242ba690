#pragma once

#include "plugin/PluginProcessor.h"
#include "plugin/gui/TraceKernels.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

/** The live scope of the main panel: the selected mode's signals over the mode's window, a legend,
    the live modulation value and the window length, repainted at 60 Hz. While one exists, the
    processor captures into its rings; everything is read from what the audio thread published,
    without locking. A double-click on the window length edits it (ScopeDurationEditor.cpp). */
class ScopeView : public juce::Component, private juce::Timer
{
public:
    explicit ScopeView (UndulorProcessor&);
    ~ScopeView() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** A colour of fixed perceived lightness (OKLCH 0.75 / 0.15) at the accent hue turned by
        `degrees`; the chroma is reduced as far as needed to stay inside sRGB. */
    juce::Colour getPhaseColour (float degrees) const;
    static juce::Colour phaseColourAt (float accentHue, float degrees);

    /** "20 ms", "250 ms", "1 s", "1.5 s", "1.25 s", "10 s". */
    static juce::String formatDurationMs (float ms);

    /** One polyline source: a ring, or the mean of two rings, read at a count. */
    struct Trace
    {
        const float* samples = nullptr;
        int mask = 0;
        const float* pairedSamples = nullptr;
        int pairedMask = 0;
        juce::Colour colour;
        int delay = 0; // samples the ring is read behind the count (unpaired traces only)

        float valueAt (long long count) const noexcept
        {
            if (pairedSamples != nullptr)
                return (samples[count & mask] + pairedSamples[count & pairedMask]) * 0.5f;

            return samples[(count - delay) & mask];
        }
    };

    /** One column source: minima from `low` and maxima from `high`, or both from one full-rate
        trace (`fromRawSamples`). */
    struct RangeTrace
    {
        Trace low, high;
        juce::Colour colour;
        bool fromRawSamples = false;
    };

private:
    friend struct ScopeViewInspector; // test access to the label, the editor and the drawing choice

    /** Everything a picture depends on besides the size: a tick with the same values as the last
        picture has nothing new to show. Floats are kept as their bits, so that NaN equals NaN. */
    struct Shown
    {
        int mode = 0;
        std::uint32_t windowMs = 0, hue = 0, gain = 0, semitones = 0, pan = 0, phase = 0;
        const void* rings = nullptr;
        std::uint64_t fullWrite = 0, fullRestart = 0, decimatedWrite = 0, decimatedRestart = 0;
        double rate = 0.0, decimatedRate = 0.0;
        int latency = 0;
        bool editing = false;

        bool operator== (const Shown&) const;
        bool operator!= (const Shown& other) const
        {
            return ! operator== (other);
        }
    };

    /** What the fixed parts of the picture (background, grid, tracks, legend, window length) were
        drawn for: redrawn into their image only when one of these changes. */
    struct LayerKey
    {
        int width = 0, height = 0, mode = 0;
        float scale = 0.0f;
        std::uint32_t windowMs = 0, hue = 0;
        bool editing = false;

        bool operator== (const LayerKey&) const;
    };

    /** One frame's geometry and colours, in the view's units. */
    struct Frame
    {
        int mode = 0;
        float ms = 0.0f;
        float width = 0.0f, height = 0.0f, legendH = 0.0f;
        juce::Rectangle<float> legend;
        juce::Colour accent, colour0, colour60;
        const UndulorProcessor::ScopeBuffers* rings = nullptr;

        // Volume and Pitch: the plot and the level track on its right; Phase: the plot; Pan: two lanes.
        juce::Rectangle<float> plot, upper, lower;
        float trackX = 0.0f;

        /** Over 2 s: min/max columns from the decimated rings. */
        bool decimated() const noexcept
        {
            return ms > 2000.0f;
        }

        /** Phase and Pan: the live values move along a track in the legend row, centred here. */
        bool hasLegendTrack() const noexcept
        {
            return mode == undulor::phaseMode || mode == undulor::panMode;
        }

        float legendTrackX() const noexcept
        {
            return width / 2.0f;
        }

        float legendTrackY() const noexcept
        {
            return legendH / 2.0f;
        }
    };

    /** What one plot of a mode shows: full-rate traces (a polyline, or min/max columns when the
        window holds too many samples), or min/max columns from the decimated rings. */
    struct Lane
    {
        juce::Rectangle<float> area;
        std::vector<Trace> traces;
        std::vector<RangeTrace> ranges;

        bool decimated() const noexcept
        {
            return ! ranges.empty();
        }
    };

    void timerCallback() override;
    Shown readShown() const;
    int shownMode() const;
    Frame makeFrame() const;

    std::vector<Lane> lanesOf (const Frame&) const;

    void paintDirect (juce::Graphics&, const Frame&);
    bool paintIntoImage (juce::Graphics&, const Frame&);
    bool onWholeDevicePixels (float scale) const;
    LayerKey layerKeyFor (const Frame&, float scale) const;
    bool updateFixedLayer (const Frame&, float scale);
    void renderFrame (const Frame&, float scale);
    bool repaintWhatMoved (const Shown& now);
    juce::Rectangle<int> indicatorArea (const Frame&) const;
    void drawFixedParts (juce::Graphics&, const Frame&);
    void drawLevelTrack (juce::Graphics&, const Frame&);
    void drawIndicators (juce::Graphics&, const Frame&);
    void drawLevelDot (juce::Graphics&, const Frame&);
    void rasteriseTraces (juce::Image::BitmapData&, const Frame&, float scale);
    void rasterisePolyline (juce::Image::BitmapData&, juce::Rectangle<float> area, const Trace&, long long start,
                            long long samples, float scale);
    void touchPixels (juce::Rectangle<int> pixels);

    /** The minimum and maximum of one column source's columns, kept from frame to frame: a column
        covers a fixed range of counts, and the samples below the write count do not change, so
        each frame reads only the columns that are new. */
    struct ColumnCache
    {
        const float* low = nullptr;
        const float* high = nullptr;
        const float* paired = nullptr;
        int delay = 0;
        bool fromRawSamples = false;
        long long samples = 0, restart = -1, lastWriteCount = 0, lastUsed = 0;
        int columns = 0;
        std::vector<long long> tags; // the column each slot holds, or -1
        std::vector<float> lows, highs;

        /** The extremes of `column` (the samples [first, end) of `range`), read only when the slot
            does not hold them already. */
        std::pair<float, float> extremes (const RangeTrace&, long long column, long long first, long long end);
    };

    /** One lane's min/max columns: what they show and where their counts stand. */
    struct ColumnLane
    {
        juce::Rectangle<float> area;
        std::vector<RangeTrace> ranges;
        long long samples = 2, writeCount = 0, oldest = 0, restart = 0;
        int columns = 2;
    };

    /** How a lane is drawn at a frame: as columns, or as a polyline of `columns.samples` from
        `start` (where `drawn`). */
    struct LanePlan
    {
        bool asColumns = false, drawn = false;
        long long start = 0;
        ColumnLane columns;
    };

    /** A lane of columns as frameImage shows it, and the rows each pixel column's traces cover
        ([top, bottom), indexed by the image's pixel column). */
    struct ShownLane
    {
        ColumnLane plan;
        std::vector<int> top, bottom;
    };

    /** The column lanes of frameImage, when every lane of its frame is drawn as columns. */
    struct ShownColumns
    {
        size_t count = 0; // lanes; 0 when the frame was not all columns
        int mode = -1;
        float scale = 0.0f;
        std::array<ShownLane, 2> lanes;
    };

    LanePlan planLane (const Frame&, const Lane&, float scale) const;
    void drawColumnLane (juce::Image::BitmapData&, const ColumnLane&, ShownLane&, float scale, int firstColumn,
                         int endColumn, int clipLeft, int clipRight);
    bool scrollColumns (juce::Image::BitmapData&, const juce::Image::BitmapData& fixed, const Frame&, float scale);
    void redrawColumns (juce::Image::BitmapData&, const juce::Image::BitmapData& fixed, ShownLane&, float scale,
                        int from, int to);
    static bool isSteady (const ColumnLane&);

    ColumnCache& columnCacheFor (const RangeTrace&, long long samples, int columns, long long restart,
                                 long long writeCount);

    juce::Rectangle<float> durationArea (juce::Rectangle<float> legend) const;
    void drawDuration (juce::Graphics&, juce::Rectangle<float> area);
    void paintZoom (juce::Graphics&, juce::Rectangle<float> area, const std::vector<Trace>&, float ms);
    void paintZoomColumns (juce::Graphics&, juce::Rectangle<float> area, const std::vector<RangeTrace>&,
                           long long samples, int columns, long long writeCount, long long oldestCount);

    void showDurationEditor();
    void closeDurationEditor (bool commit);
    bool textChangedSinceOpening() const;
    void watchClicksOutsideEditor (bool shouldWatch);

    UndulorProcessor& processor;
    const std::atomic<float>& targetValue; // the "target" parameter, looked up once
    juce::Rectangle<float> durationBounds;

    static constexpr int frameHz = 60;        // while something new arrives
    static constexpr int idlePollHz = 10;     // while nothing does
    static constexpr int idleAfterTicks = 30; // unchanged ticks before the slower polling

    Shown shown; // what the last picture showed, or the last requested one will
    int unchangedTicks = 0;
    long long framesAsked = 0; // repaints the timer asked for (tests read it)
    LayerKey layerKey;
    juce::Image fixedLayer; // the fixed parts at the pixel size of the last paint
    juce::Image frameImage; // the fixed parts with the traces on top

    // The timer draws each frame into frameImage ahead of the paint and asks to repaint only where
    // traces were or are now, and the live values' tracks (see repaintWhatMoved). Rectangles in the
    // image's pixels.
    float imageScale = 0.0f;                // the pixel scale of the last paint drawn from the image, or 0
    Shown rendered;                         // what frameImage shows
    bool framePending = false;              // drawn by the timer and not painted yet
    juce::Rectangle<int> frameTraces;       // where frameImage's traces lie
    juce::Rectangle<int> screenTraces;      // where traces may lie on the screen once the asked areas are painted
    juce::RectangleList<int> askedLastTick; // in the view's units (tests read it)
    undulor::TracePath tracePath;           // one polyline trace in pixels
    std::vector<std::int32_t> columnLevels; // one pixel column's coverage of it
    std::array<ColumnCache, 4> columnCaches;
    ShownColumns shownColumns;

    // Worked out once for each accent and each window length, not for every frame.
    struct PhaseColours
    {
        bool valid = false;
        std::uint32_t hue = 0;
        juce::Colour at0, at60;
    };
    struct DurationLabel
    {
        juce::String text;
        float width = 0.0f;
    };
    mutable PhaseColours phaseColours;
    mutable DurationLabel durationLabel;
    long long framesDrawn = 0;    // into frameImage; the column caches' age
    long long framesScrolled = 0; // of those, drawn by moving the columns on (tests read it)
    std::unique_ptr<juce::TextEditor> durationEditor;
    int editedMode = 0;
    juce::String durationShownAtOpening; // the length as the field showed it when it opened

    // A press anywhere else in the window applies the typed length (see ScopeDurationEditor.cpp).
    std::unique_ptr<juce::MouseListener> outsideClickWatcher;
    juce::Component::SafePointer<juce::Component> watchedWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopeView)
};
