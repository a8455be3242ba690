#pragma once

#include "PluginProcessor.h"

#include <memory>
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

    void timerCallback() override;

    void drawDuration (juce::Graphics&, juce::Rectangle<float> area);
    void paintZoom (juce::Graphics&, juce::Rectangle<float> area, const std::vector<Trace>&, float ms);
    void paintZoomColumns (juce::Graphics&, juce::Rectangle<float> area, const std::vector<RangeTrace>&,
                           long long samples, int columns, long long writeCount, long long oldestCount);

    void showDurationEditor();
    void closeDurationEditor (bool commit);
    bool textChangedSinceOpening() const;
    void watchClicksOutsideEditor (bool shouldWatch);

    UndulorProcessor& processor;
    juce::Rectangle<float> durationBounds;
    std::unique_ptr<juce::TextEditor> durationEditor;
    int editedMode = 0;
    juce::String durationShownAtOpening; // the length as the field showed it when it opened

    // A press anywhere else in the window applies the typed length (see ScopeDurationEditor.cpp).
    std::unique_ptr<juce::MouseListener> outsideClickWatcher;
    juce::Component::SafePointer<juce::Component> watchedWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopeView)
};
