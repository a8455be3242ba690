#include "ScopeView.h"

#include "velmor/LookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float legendHeight = 18.0f;
constexpr float dotSize = 9.0f;
constexpr float panTrackHalfWidth = 100.0f;
constexpr float longestZoomMs = 2000.0f; // longer windows are drawn from the decimated rings

using Rings = UndulorProcessor::ScopeBuffers;

// Limits a value for drawing. Non-finite audio must not reach the renderer (a NaN coordinate turns
// into undefined integer conversions there): NaN counts as `fallback`, infinities are limited.
float limitedForDrawing (float value, float low, float high, float fallback = 0.0f)
{
    return std::isnan (value) ? fallback : juce::jlimit (low, high, value);
}

// The advance width of a text in a font (JUCE 7 has no TextLayout::getStringWidth).
float textWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

// Samples (or frames) in a window of `ms` at `rate` per second: at least 2. Limited far above any
// real window so that a nonsensical rate cannot overflow the count arithmetic.
long long windowLength (float ms, double rate)
{
    const double length = std::round ((double) ms / 1000.0 * rate);
    return std::isfinite (length) ? (long long) juce::jlimit (2.0, 1.0e12, length) : 2;
}

// The mode drawn: the "target" parameter rounded (any value but 1, 2 and 3 draws as Volume).
int shownMode (UndulorProcessor& processor)
{
    return juce::roundToInt (processor.apvts.getRawParameterValue ("target")->load (std::memory_order_relaxed));
}

// Physical pixel columns across a width in the graphics context's units: at least 2.
int columnsAcross (juce::Graphics& g, float width)
{
    const float scale = std::max (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    return std::max ((int) std::floor (width * scale), 2);
}

// Three one-unit lines across a plot: the centre, the top and the bottom edge.
void drawGrid (juce::Graphics& g, juce::Rectangle<float> plot)
{
    g.setColour (velmor::Palette::surface);
    g.fillRect (plot.getX(), plot.getY() + plot.getHeight() / 2.0f - 0.5f, plot.getWidth(), 1.0f);
    g.fillRect (plot.getX(), plot.getY() - 0.5f, plot.getWidth(), 1.0f);
    g.fillRect (plot.getX(), plot.getBottom() - 0.5f, plot.getWidth(), 1.0f);
}

// "First / Second" in the graphics context's current font, each part in its colour.
void drawLegend (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& first, juce::Colour firstColour,
                 const juce::String& second, juce::Colour secondColour)
{
    const auto font = g.getCurrentFont();
    float x = area.getX();

    const auto drawPart = [&] (const juce::String& text, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawText (text,
                    juce::Rectangle<float> (x, area.getY(), std::max (area.getRight() - x, 0.0f), area.getHeight()),
                    juce::Justification::centredLeft, true);
        x += textWidth (font, text);
    };

    drawPart (first, firstColour);
    drawPart (" / ", velmor::Palette::muted);
    drawPart (second, secondColour);
}

// OKLCH to linear sRGB through OKLab, with Björn Ottosson's published matrices.
struct LinearRgb
{
    double red, green, blue;

    bool isDisplayable() const
    {
        const auto inRange = [] (double v) { return v >= -0.0001 && v <= 1.0001; };
        return inRange (red) && inRange (green) && inRange (blue);
    }
};

LinearRgb oklchToLinearSrgb (double lightness, double chroma, double hueDegrees)
{
    const double hue = hueDegrees * juce::MathConstants<double>::pi / 180.0;
    const double a = chroma * std::cos (hue);
    const double b = chroma * std::sin (hue);

    const double l = std::pow (lightness + 0.3963377774 * a + 0.2158037573 * b, 3.0);
    const double m = std::pow (lightness - 0.1055613458 * a - 0.0638541728 * b, 3.0);
    const double s = std::pow (lightness - 0.0894841775 * a - 1.2914855480 * b, 3.0);

    return { 4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
             -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
             -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s };
}

juce::uint8 encodeSrgb (double linear)
{
    const double v = juce::jlimit (0.0, 1.0, linear);
    const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow (v, 1.0 / 2.4) - 0.055;
    return (juce::uint8) juce::roundToInt (encoded * 255.0);
}
} // namespace

ScopeView::ScopeView (UndulorProcessor& p) : processor (p)
{
    processor.startScopeCapture();
    startTimerHz (60);
}

ScopeView::~ScopeView()
{
    processor.stopScopeCapture();
    watchClicksOutsideEditor (false);

    // Its callbacks refer to this view; none may run while it goes.
    if (durationEditor != nullptr)
    {
        durationEditor->onReturnKey = nullptr;
        durationEditor->onEscapeKey = nullptr;
        durationEditor->onFocusLost = nullptr;
    }

    durationEditor.reset();
}

void ScopeView::timerCallback()
{
    repaint();
}

void ScopeView::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (durationBounds.contains (e.getEventRelativeTo (this).position) ? juce::MouseCursor::IBeamCursor
                                                                                   : juce::MouseCursor::NormalCursor);
}

juce::String ScopeView::formatDurationMs (float ms)
{
    if (ms < 1000.0f)
        return juce::String (juce::roundToInt (ms)) + " ms";

    return juce::String ((double) ms / 1000.0, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " s";
}

juce::Colour ScopeView::getPhaseColour (float degrees) const
{
    constexpr double lightness = 0.75;
    constexpr double chroma = 0.15;
    const double hue = (double) processor.accentHue.load (std::memory_order_acquire) * 360.0 + (double) degrees;

    auto rgb = oklchToLinearSrgb (lightness, chroma, hue);

    // Outside sRGB: the largest chroma that fits, found by bisection.
    if (! rgb.isDisplayable())
    {
        double fits = 0.0;
        double tooMuch = chroma;

        for (int step = 0; step < 20; ++step)
        {
            const double middle = (fits + tooMuch) / 2.0;

            if (oklchToLinearSrgb (lightness, middle, hue).isDisplayable())
                fits = middle;
            else
                tooMuch = middle;
        }

        rgb = oklchToLinearSrgb (lightness, fits, hue);
    }

    return juce::Colour (encodeSrgb (rgb.red), encodeSrgb (rgb.green), encodeSrgb (rgb.blue), (juce::uint8) 255);
}

void ScopeView::paint (juce::Graphics& g)
{
    durationBounds = {};

    const int mode = shownMode (processor);
    const int modeIndex = juce::jlimit (0, undulor::numModes - 1, mode);
    const float ms = processor.scopeMs[(size_t) modeIndex].load (std::memory_order_relaxed);

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const float legendH = std::min (height, legendHeight);
    const float gap = std::min (height - legendH, 8.0f);
    const float top = legendH + gap;
    const float rest = height - legendH - gap;
    const juce::Rectangle<float> legend (0.0f, 0.0f, width, legendH);

    const auto accent = velmor::InstanceAccent::colourForHue (processor.accentHue.load (std::memory_order_acquire));
    const auto colour0 = getPhaseColour (0.0f);
    const auto colour60 = getPhaseColour (60.0f);
    const auto* rings = processor.liveScopeBuffers.load (std::memory_order_acquire);
    const bool decimated = ms > longestZoomMs;

    const auto decimatedColumns = [&] (juce::Rectangle<float> area, const std::vector<RangeTrace>& ranges)
    {
        const double rate = processor.scopeDecimatedRate.load (std::memory_order_acquire);
        const auto writeCount = (long long) processor.scopeDecimatedWritePos.load (std::memory_order_acquire);
        const auto restart = (long long) processor.scopeDecimatedRestartPos.load (std::memory_order_acquire);
        const long long oldest = std::max (restart, writeCount - Rings::decimatedMask);
        paintZoomColumns (g, area, ranges, windowLength (ms, rate), columnsAcross (g, area.getWidth()), writeCount,
                          oldest);
    };

    const auto decimatedRange = [] (const float* low, const float* high, juce::Colour colour)
    {
        return RangeTrace { { low, Rings::decimatedMask, nullptr, 0, colour, 0 },
                            { high, Rings::decimatedMask, nullptr, 0, colour, 0 },
                            colour,
                            false };
    };

    if (mode == undulor::panMode)
    {
        const float shared = rest - std::min (rest, 4.0f);
        const float laneHeight = std::max ((shared - 10.0f) / 2.0f, 0.0f);
        const juce::Rectangle<float> upper (0.0f, top, width, laneHeight);
        const juce::Rectangle<float> lower (0.0f, top + shared - laneHeight, width, laneHeight);

        drawGrid (g, upper);
        drawGrid (g, lower);

        if (rings != nullptr)
        {
            if (decimated)
            {
                decimatedColumns (upper, { decimatedRange (rings->leftMin.get(), rings->leftMax.get(), colour0) });
                decimatedColumns (lower, { decimatedRange (rings->rightMin.get(), rings->rightMax.get(), colour60) });
            }
            else
            {
                paintZoom (g, upper, { { rings->left.get(), Rings::fullMask, nullptr, 0, colour0, 0 } }, ms);
                paintZoom (g, lower, { { rings->right.get(), Rings::fullMask, nullptr, 0, colour60, 0 } }, ms);
            }
        }
    }
    else if (mode == undulor::phaseMode)
    {
        const juce::Rectangle<float> plot (0.0f, top, width, std::max (rest - 4.0f, 0.0f));
        drawGrid (g, plot);

        // Phase windows never exceed 2 s: always the full-rate rings.
        if (rings != nullptr)
            paintZoom (g, plot,
                       { { rings->right.get(), Rings::fullMask, nullptr, 0, colour60, 0 },
                         { rings->left.get(), Rings::fullMask, nullptr, 0, colour0, 0 } },
                       ms);
    }
    else
    {
        const float plotH = rest - std::min (rest, 4.0f);
        const float meterW = std::min (width, 14.0f);
        const float meterLeft = width - meterW;
        const float plotW = meterLeft - std::min (meterLeft, 12.0f);
        const float trackX = meterLeft + (meterW - 3.0f) / 2.0f;
        const bool pitch = mode == undulor::pitchMode;

        g.setColour (velmor::Palette::surface);
        g.fillRoundedRectangle (trackX, top, 3.0f, plotH, 1.5f);

        if (pitch)
        {
            g.setColour (velmor::Palette::muted);
            g.fillRect (trackX - 3.0f, top + plotH / 2.0f - 0.5f, 9.0f, 1.0f);
        }

        // The dot's height on the track, 0 at the bottom to 1 at the top.
        const float semitones = processor.displayPitchSemitones.load (std::memory_order_relaxed);
        const float gain = processor.displayVolumeGain.load (std::memory_order_relaxed);
        const float level = pitch ? (limitedForDrawing (semitones, -1.0f, 1.0f) + 1.0f) / 2.0f
                                  : limitedForDrawing (gain, 0.0f, 1.0f, 1.0f);
        g.setColour (accent);
        g.fillEllipse (trackX - 3.0f, top + plotH - level * plotH - dotSize / 2.0f, dotSize, dotSize);

        const juce::Rectangle<float> plot (0.0f, top, plotW, plotH);
        drawGrid (g, plot);

        if (rings != nullptr)
        {
            if (decimated)
            {
                const auto& muted = velmor::Palette::muted;
                decimatedColumns (plot, { decimatedRange (rings->inputMin.get(), rings->inputMax.get(), muted),
                                          decimatedRange (rings->outputMin.get(), rings->outputMax.get(), accent) });
            }
            else
            {
                const int latency = std::max (processor.scopeLatencySamples.load (std::memory_order_relaxed), 0);
                paintZoom (g, plot,
                           { { rings->input.get(), Rings::fullMask, nullptr, 0, velmor::Palette::muted, latency },
                             { rings->left.get(), Rings::fullMask, rings->right.get(), Rings::fullMask, accent, 0 } },
                           ms);
            }
        }
    }

    g.setFont (velmor::Fonts::regular (13.0f));

    if (mode == undulor::phaseMode || mode == undulor::panMode)
        drawLegend (g, legend, "L", colour0, "R", colour60);
    else
        drawLegend (g, legend, "Input", velmor::Palette::muted, "Output", accent);

    drawDuration (g, legend);

    if (mode == undulor::phaseMode || mode == undulor::panMode)
    {
        const float centreX = width / 2.0f;
        const float centreY = legendH / 2.0f;

        g.setColour (velmor::Palette::surface);
        g.fillRoundedRectangle (centreX - panTrackHalfWidth, centreY - 1.5f, 2.0f * panTrackHalfWidth, 3.0f, 1.5f);
        g.setColour (velmor::Palette::muted);
        g.fillRect (centreX - 0.5f, centreY - 4.5f, 1.0f, 9.0f);

        const auto dotAt = [&] (float x, juce::Colour colour)
        {
            g.setColour (colour);
            g.fillEllipse (x - dotSize / 2.0f, centreY - dotSize / 2.0f, dotSize, dotSize);
        };

        if (mode == undulor::phaseMode)
        {
            const float phase = processor.displayPhase.load (std::memory_order_relaxed);
            const float offset = limitedForDrawing (phase, -1.0f, 1.0f);
            dotAt (centreX + panTrackHalfWidth * offset, colour60);
            dotAt (centreX - panTrackHalfWidth * offset, colour0);
        }
        else
        {
            const float pan = limitedForDrawing (processor.displayPan.load (std::memory_order_relaxed), -1.0f, 1.0f);
            dotAt (centreX + panTrackHalfWidth * pan, colour0.interpolatedWith (colour60, (pan + 1.0f) / 2.0f));
        }
    }
}

void ScopeView::drawDuration (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto font = velmor::Fonts::regular (13.0f);
    const int mode = shownMode (processor);
    const auto text =
        formatDurationMs (processor.scopeMs[(size_t) juce::jlimit (0, undulor::numModes - 1, mode)].load());
    const float labelWidth = textWidth (font, text);

    // The hit area reaches a little left of the text.
    durationBounds = { area.getRight() - labelWidth - 4.0f, area.getY(), labelWidth + 4.0f, area.getHeight() };

    if (durationEditor != nullptr && durationEditor->isVisible())
        return;

    g.setFont (font);
    g.setColour (velmor::Palette::muted);
    g.drawText (text, area, juce::Justification::centredRight, true);
}

void ScopeView::paintZoom (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<Trace>& traces, float ms)
{
    const auto* rings = processor.liveScopeBuffers.load (std::memory_order_acquire);

    if (rings == nullptr)
        return;

    // The write count first: a restart position published with a later block is then seen too.
    const double rate = processor.scopeSampleRate.load (std::memory_order_acquire);
    const auto writeCount = (long long) processor.scopeFullWritePos.load (std::memory_order_acquire);
    const auto restart = (long long) processor.scopeFullRestartPos.load (std::memory_order_acquire);
    const int latency = std::max (processor.scopeLatencySamples.load (std::memory_order_relaxed), 0);

    const long long samples = windowLength (ms, rate);
    const int columns = columnsAcross (g, area.getWidth());
    // The trigger reads one sample before the oldest usable count.
    const long long oldest = std::max (std::max (restart, 1LL), writeCount - Rings::fullMask) + latency;

    // More than two samples per pixel column: min/max columns are both faster and truer.
    if (samples > 2LL * columns)
    {
        std::vector<RangeTrace> ranges;
        ranges.reserve (traces.size());

        for (const auto& trace : traces)
            ranges.push_back ({ trace, trace, trace.colour, true });

        paintZoomColumns (g, area, ranges, samples, columns, writeCount, oldest);
        return;
    }

    long long start = writeCount - samples;

    // Only a full window of valid data is drawn.
    if (start <= oldest)
        return;

    // Start at the latest rising zero crossing of the (latency-aligned) input within 50 ms, so that a
    // periodic signal stands still.
    const long long reach = std::llround (rate * 0.05);

    if (reach >= 1)
    {
        const float* input = rings->input.get();

        for (long long k = start; k > std::max (oldest, start - reach); --k)
        {
            if (input[(k - latency - 1) & Rings::fullMask] <= 0.0f && input[(k - latency) & Rings::fullMask] > 0.0f)
            {
                start = k;
                break;
            }
        }
    }

    if (g.isClipEmpty())
        return;

    const float half = area.getHeight() / 2.0f;
    const float centre = area.getY() + half;
    const double step = (double) area.getWidth() / (double) (samples - 1);
    // Bevelled rather than curved joints: JUCE curves a joint in steps of 0.1 radians whatever the
    // width, so a noisy signal (a sharp turn at every sample) grows to tens of points per sample and
    // the paint to several milliseconds. At 1.5 units wide the two differ by less than a pixel.
    const juce::PathStrokeType stroke (1.5f, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded);

    for (const auto& trace : traces)
    {
        juce::Path path;
        path.preallocateSpace ((int) samples * 3 + 3);

        for (long long k = 0; k < samples; ++k)
        {
            const auto x = (float) (area.getX() + step * (double) k);
            const auto y = centre - limitedForDrawing (half * trace.valueAt (start + k), -half, half);

            if (k == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }

        g.setColour (trace.colour);
        g.strokePath (path, stroke);
    }
}

void ScopeView::paintZoomColumns (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<RangeTrace>& ranges,
                                  long long samples, int columns, long long writeCount, long long oldestCount)
{
    // Columns sit on a fixed grid of the count, so they do not shimmer as the write count advances.
    const double perColumn = (double) samples / (double) columns;
    const float columnWidth = area.getWidth() / (float) columns;
    const long long origin = (long long) std::floor ((double) writeCount / perColumn) - columns;

    const float half = area.getHeight() / 2.0f;
    const float centre = area.getY() + half;

    for (const auto& range : ranges)
    {
        g.setColour (range.colour);
        bool previousDrawn = false;
        float previousLow = 0.0f;
        float previousHigh = 0.0f;
        float previousTop = 0.0f;
        float previousBottom = 0.0f;

        for (int i = 0; i < columns; ++i)
        {
            const long long column = origin + i;
            const auto first = (long long) std::ceil (perColumn * (double) column);
            const auto end = std::max ((long long) std::ceil (perColumn * (double) (column + 1)), first + 1);

            if (first < oldestCount || end > writeCount || column < 0)
            {
                previousDrawn = false;
                continue;
            }

            // NaN samples are passed over (a comparison with NaN is false); a column of nothing
            // else is drawn at zero.
            float low = 1.0e9f;
            float high = -1.0e9f;

            if (range.fromRawSamples)
            {
                for (long long j = first; j < end; ++j)
                {
                    const float v = range.low.valueAt (j);
                    low = std::min (low, v);
                    high = std::max (high, v);
                }
            }
            else
            {
                for (long long j = first; j < end; ++j)
                {
                    low = std::min (low, range.low.valueAt (j));
                    high = std::max (high, range.high.valueAt (j));
                }
            }

            if (low > high)
                low = high = 0.0f;

            // Joined to the previous column, so that steep edges stay connected.
            float shownLow = low;
            float shownHigh = high;

            if (previousDrawn)
            {
                if (high < previousLow)
                    shownHigh = previousLow;
                if (previousHigh < low)
                    shownLow = previousHigh;
            }

            const float columnTop = centre - limitedForDrawing (half * shownHigh, -half, half);
            const float columnBottom =
                std::max (centre - limitedForDrawing (half * shownLow, -half, half), columnTop + columnWidth);
            const float left = area.getX() + (float) i * columnWidth;
            const float right = area.getX() + (float) (i + 1) * columnWidth;

            // Each column is filled on its own: JUCE turns a list of rectangles into one edge table
            // as wide as the plot, several times slower. Where a column and its neighbour share
            // heights, a pixel on their border is only partly covered by each and would let the
            // background through; a bridge over both columns at those heights covers it. The bridge
            // lies inside the two columns, so the shape drawn stays their union.
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (left, columnTop, right, columnBottom));

            if (previousDrawn)
            {
                const float bridgeTop = std::max (columnTop, previousTop);
                const float bridgeBottom = std::min (columnBottom, previousBottom);

                if (bridgeBottom > bridgeTop)
                    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (left - columnWidth, bridgeTop, right,
                                                                            bridgeBottom));
            }

            previousDrawn = true;
            previousLow = low;
            previousHigh = high;
            previousTop = columnTop;
            previousBottom = columnBottom;
        }
    }
}
