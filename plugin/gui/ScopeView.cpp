#include "plugin/gui/ScopeView.h"
#include "plugin/gui/TraceKernelsBlend.h"
#include "plugin/scope/ScopeWindow.h"

#include "velmor/LookAndFeel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

namespace
{
constexpr float legendHeight = 18.0f;
constexpr float dotSize = 9.0f;
constexpr float panTrackHalfWidth = 100.0f;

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

// The lowest and highest value of one column's samples [first, end): minima from the range's low
// trace and maxima from its high one, or both from one full-rate trace. NaN samples are passed over
// (a comparison with NaN is false); a column of nothing else is drawn at zero.
std::pair<float, float> columnExtremes (const ScopeView::RangeTrace& range, long long first, long long end)
{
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
        return { 0.0f, 0.0f };

    return { low, high };
}

// The min/max columns of one range across a plot, each joined to the column before it. Each column
// is filled on its own: JUCE turns a list of rectangles into one edge table as wide as the plot,
// several times slower. Where a column and its neighbour share heights, a pixel on their border is
// only partly covered by each and would let the background through; a bridge over both columns at
// those heights covers it. The bridge lies inside the two columns, so the shape drawn stays their
// union. The vector and the pixel drawing share it, so that both draw the same rectangles.
class JoinedColumns
{
public:
    JoinedColumns (juce::Rectangle<float> area, int columns) noexcept
        : x (area.getX()), columnWidth (area.getWidth() / (float) columns), half (area.getHeight() / 2.0f),
          centre (area.getY() + half)
    {
    }

    // A column without data: the next one starts afresh.
    void skip() noexcept
    {
        previousDrawn = false;
    }

    // Column `i` of the plot, from its lowest and highest value: `fill (left, top, right, bottom)`
    // receives the column and the bridge to the previous one, in the view's units.
    template <typename Fill>
    void add (int i, float low, float high, Fill&& fill)
    {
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
        const float left = x + (float) i * columnWidth;
        const float right = x + (float) (i + 1) * columnWidth;

        fill (left, columnTop, right, columnBottom);

        if (previousDrawn)
        {
            const float bridgeTop = std::max (columnTop, previousTop);
            const float bridgeBottom = std::min (columnBottom, previousBottom);

            if (bridgeBottom > bridgeTop)
                fill (left - columnWidth, bridgeTop, right, bridgeBottom);
        }

        previousDrawn = true;
        previousLow = low;
        previousHigh = high;
        previousTop = columnTop;
        previousBottom = columnBottom;
    }

private:
    const float x, columnWidth, half, centre;
    bool previousDrawn = false;
    float previousLow = 0.0f, previousHigh = 0.0f, previousTop = 0.0f, previousBottom = 0.0f;
};

// The `columns` min/max columns of a window of `samples` ending at `writeCount` across `area`, the
// columns before `oldestCount` left out: `extremesOf (column, first, end)` gives the lowest and
// highest value of the samples [first, end) of a column, `fill` as for JoinedColumns::add. Columns
// sit on a fixed grid of the count, so they do not shimmer as the write count advances.
//
// `firstColumn` and `endColumn` limit the walk to the columns [firstColumn, endColumn), the first
// one drawn as if it were the plot's first.
long long firstColumnOf (long long samples, int columns, long long writeCount)
{
    const double perColumn = (double) samples / (double) columns;
    return (long long) std::floor ((double) writeCount / perColumn) - columns;
}

template <typename ExtremesOf, typename Fill>
void drawJoinedColumns (juce::Rectangle<float> area, long long samples, int columns, long long writeCount,
                        long long oldestCount, ExtremesOf&& extremesOf, Fill&& fill, int firstColumn = 0,
                        int endColumn = std::numeric_limits<int>::max())
{
    const double perColumn = (double) samples / (double) columns;
    const long long origin = firstColumnOf (samples, columns, writeCount);
    JoinedColumns joined (area, columns);

    for (int i = std::max (firstColumn, 0); i < std::min (columns, endColumn); ++i)
    {
        const long long column = origin + i;
        const auto first = (long long) std::ceil (perColumn * (double) column);
        const auto end = std::max ((long long) std::ceil (perColumn * (double) (column + 1)), first + 1);

        if (first < oldestCount || end > writeCount || column < 0)
        {
            joined.skip();
            continue;
        }

        const auto [low, high] = extremesOf (column, first, end);
        joined.add (i, low, high, fill);
    }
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

// A float's bits: equal values compare equal, NaN included.
std::uint32_t bitsOf (float value)
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

ScopeView::Trace fullRateTrace (const float* samples, juce::Colour colour)
{
    return { samples, Rings::fullMask, nullptr, 0, colour, 0 };
}

ScopeView::RangeTrace decimatedRange (const float* low, const float* high, juce::Colour colour)
{
    return { { low, Rings::decimatedMask, nullptr, 0, colour, 0 },
             { high, Rings::decimatedMask, nullptr, 0, colour, 0 },
             colour,
             false };
}

// Volume and Pitch below 2 s: the input behind by the Pitch latency, then the output's mid.
std::vector<ScopeView::Trace> volumePitchTraces (UndulorProcessor& processor, const Rings& rings, juce::Colour accent)
{
    const int latency = std::max (processor.scopeLatencySamples.load (std::memory_order_relaxed), 0);
    return { { rings.input.get(), Rings::fullMask, nullptr, 0, velmor::Palette::muted, latency },
             { rings.left.get(), Rings::fullMask, rings.right.get(), Rings::fullMask, accent, 0 } };
}

std::vector<ScopeView::RangeTrace> asRanges (const std::vector<ScopeView::Trace>& traces)
{
    std::vector<ScopeView::RangeTrace> ranges;
    ranges.reserve (traces.size());

    for (const auto& trace : traces)
        ranges.push_back ({ trace, trace, trace.colour, true });

    return ranges;
}

// The frames of a window over 2 s in the decimated rings, and the counts that bound them.
struct Span
{
    long long samples = 2, writeCount = 0, oldest = 0, restart = 0;
};

Span decimatedSpan (UndulorProcessor& processor, float ms)
{
    const double rate = processor.scopeDecimatedRate.load (std::memory_order_acquire);
    const auto writeCount = (long long) processor.scopeDecimatedWritePos.load (std::memory_order_acquire);
    const auto restart = (long long) processor.scopeDecimatedRestartPos.load (std::memory_order_acquire);
    return { windowLength (ms, rate), writeCount, std::max (restart, writeCount - Rings::decimatedMask), restart };
}

// How a window of the full-rate rings is drawn: as min/max columns, as a polyline from `start`
// (triggered on the input), or (too little captured yet) not at all.
struct Zoom
{
    bool asColumns = false;
    bool drawn = false;
    long long samples = 2, start = 0, writeCount = 0, oldest = 0, restart = 0;
    int columns = 2;
};

// The latest rising zero crossing of the (latency-aligned) input within `reach` samples before
// `start` and after `oldest`, so that a periodic signal stands still; `start` when there is none.
long long triggeredStart (const float* input, long long start, long long oldest, long long reach, int latency)
{
    if (reach < 1)
        return start;

    for (long long k = start; k > std::max (oldest, start - reach); --k)
        if (input[(k - latency - 1) & Rings::fullMask] <= 0.0f && input[(k - latency) & Rings::fullMask] > 0.0f)
            return k;

    return start;
}

Zoom planZoom (UndulorProcessor& processor, float ms, int columns)
{
    Zoom zoom;
    const auto* rings = processor.liveScopeBuffers.load (std::memory_order_acquire);

    if (rings == nullptr)
        return zoom;

    // The write count first: a restart position published with a later block is then seen too.
    const double rate = processor.scopeSampleRate.load (std::memory_order_acquire);
    const auto writeCount = (long long) processor.scopeFullWritePos.load (std::memory_order_acquire);
    const auto restart = (long long) processor.scopeFullRestartPos.load (std::memory_order_acquire);
    const int latency = std::max (processor.scopeLatencySamples.load (std::memory_order_relaxed), 0);

    zoom.samples = windowLength (ms, rate);
    zoom.columns = columns;
    zoom.writeCount = writeCount;
    zoom.restart = restart;
    // The trigger reads one sample before the oldest usable count.
    zoom.oldest = std::max (std::max (restart, 1LL), writeCount - Rings::fullMask) + latency;

    // More than two samples per pixel column: min/max columns are both faster and truer.
    if (zoom.samples > 2LL * columns)
    {
        zoom.asColumns = true;
        return zoom;
    }

    const long long start = writeCount - zoom.samples;

    // Only a full window of valid data is drawn.
    if (start <= zoom.oldest)
        return zoom;

    // Triggered within the last 50 ms.
    zoom.start = triggeredStart (rings->input.get(), start, zoom.oldest, std::llround (rate * 0.05), latency);
    zoom.drawn = true;
    return zoom;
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

ScopeView::ScopeView (UndulorProcessor& p)
    : processor (p), targetValue (*processor.apvts.getRawParameterValue ("target"))
{
    // It paints every one of its pixels: nothing behind it is drawn when only it changes.
    setOpaque (true);
    processor.startScopeCapture();
    startTimerHz (frameHz);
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

void ScopeView::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (durationBounds.contains (e.getEventRelativeTo (this).position) ? juce::MouseCursor::IBeamCursor
                                                                                   : juce::MouseCursor::NormalCursor);
}

juce::String ScopeView::formatDurationMs (float ms)
{
    return undulor::scopeWindowText (ms);
}

juce::Colour ScopeView::getPhaseColour (float degrees) const
{
    return phaseColourAt (processor.accentHue.load (std::memory_order_acquire), degrees);
}

juce::Colour ScopeView::phaseColourAt (float accentHue, float degrees)
{
    constexpr double lightness = 0.75;
    constexpr double chroma = 0.15;
    const double hue = (double) accentHue * 360.0 + (double) degrees;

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

bool ScopeView::Shown::operator== (const Shown& o) const
{
    return mode == o.mode && windowMs == o.windowMs && hue == o.hue && gain == o.gain && semitones == o.semitones &&
           pan == o.pan && phase == o.phase && rings == o.rings && fullWrite == o.fullWrite &&
           fullRestart == o.fullRestart && decimatedWrite == o.decimatedWrite &&
           decimatedRestart == o.decimatedRestart && rate == o.rate && decimatedRate == o.decimatedRate &&
           latency == o.latency && editing == o.editing;
}

bool ScopeView::LayerKey::operator== (const LayerKey& o) const
{
    return width == o.width && height == o.height && mode == o.mode && scale == o.scale && windowMs == o.windowMs &&
           hue == o.hue && editing == o.editing;
}

// The mode drawn: the "target" parameter rounded (any value but 1, 2 and 3 draws as Volume).
int ScopeView::shownMode() const
{
    return juce::roundToInt (targetValue.load (std::memory_order_relaxed));
}

ScopeView::Shown ScopeView::readShown() const
{
    Shown now;
    now.mode = shownMode();
    now.windowMs = bitsOf (processor.scopeMs[(size_t) undulor::limitMode (now.mode)].load (std::memory_order_relaxed));
    now.hue = bitsOf (processor.accentHue.load (std::memory_order_acquire));
    now.gain = bitsOf (processor.displayVolumeGain.load (std::memory_order_relaxed));
    now.semitones = bitsOf (processor.displayPitchSemitones.load (std::memory_order_relaxed));
    now.pan = bitsOf (processor.displayPan.load (std::memory_order_relaxed));
    now.phase = bitsOf (processor.displayPhase.load (std::memory_order_relaxed));
    now.rings = processor.liveScopeBuffers.load (std::memory_order_acquire);
    now.fullWrite = processor.scopeFullWritePos.load (std::memory_order_acquire);
    now.fullRestart = processor.scopeFullRestartPos.load (std::memory_order_acquire);
    now.decimatedWrite = processor.scopeDecimatedWritePos.load (std::memory_order_acquire);
    now.decimatedRestart = processor.scopeDecimatedRestartPos.load (std::memory_order_acquire);
    now.rate = processor.scopeSampleRate.load (std::memory_order_acquire);
    now.decimatedRate = processor.scopeDecimatedRate.load (std::memory_order_acquire);
    now.latency = processor.scopeLatencySamples.load (std::memory_order_relaxed);
    now.editing = durationEditor != nullptr && durationEditor->isVisible();
    return now;
}

ScopeView::Frame ScopeView::makeFrame() const
{
    Frame f;
    f.mode = shownMode();
    f.ms = processor.scopeMs[(size_t) undulor::limitMode (f.mode)].load (std::memory_order_relaxed);

    f.width = (float) getWidth();
    f.height = (float) getHeight();
    f.legendH = std::min (f.height, legendHeight);
    const float gap = std::min (f.height - f.legendH, 8.0f);
    const float top = f.legendH + gap;
    const float rest = f.height - f.legendH - gap;
    f.legend = { 0.0f, 0.0f, f.width, f.legendH };

    f.accent = velmor::InstanceAccent::colourForHue (processor.accentHue.load (std::memory_order_acquire));
    // The colours change only with the accent: worked out once for it.
    const float hue = processor.accentHue.load (std::memory_order_acquire);

    if (! phaseColours.valid || phaseColours.hue != bitsOf (hue))
        phaseColours = { true, bitsOf (hue), phaseColourAt (hue, 0.0f), phaseColourAt (hue, 60.0f) };

    f.colour0 = phaseColours.at0;
    f.colour60 = phaseColours.at60;
    f.rings = processor.liveScopeBuffers.load (std::memory_order_acquire);

    if (f.mode == undulor::panMode)
    {
        const float shared = rest - std::min (rest, 4.0f);
        const float laneHeight = std::max ((shared - 10.0f) / 2.0f, 0.0f);
        f.upper = { 0.0f, top, f.width, laneHeight };
        f.lower = { 0.0f, top + shared - laneHeight, f.width, laneHeight };
    }
    else if (f.mode == undulor::phaseMode)
    {
        f.plot = { 0.0f, top, f.width, std::max (rest - 4.0f, 0.0f) };
    }
    else
    {
        const float plotH = rest - std::min (rest, 4.0f);
        const float meterW = std::min (f.width, 14.0f);
        const float meterLeft = f.width - meterW;
        const float plotW = meterLeft - std::min (meterLeft, 12.0f);
        f.trackX = meterLeft + (meterW - 3.0f) / 2.0f;
        f.plot = { 0.0f, top, plotW, plotH };
    }

    return f;
}

void ScopeView::timerCallback()
{
    // The frame drawn at the last tick is not on the screen yet: one frame at a time. (While nothing
    // paints it, the window hidden or covered, the timer slows down as when nothing arrives.)
    if (framePending)
    {
        if (++unchangedTicks == idleAfterTicks)
            startTimerHz (idlePollHz);

        return;
    }

    // Nothing arrived and nothing moved since the last picture: the same picture again is wasted.
    // After half a second of nothing new it only looks a few times a second, and goes back to 60 Hz
    // as soon as something arrives.
    const auto now = readShown();

    if (now == shown)
    {
        if (++unchangedTicks == idleAfterTicks)
            startTimerHz (idlePollHz);

        return;
    }

    if (unchangedTicks >= idleAfterTicks)
        startTimerHz (frameHz);

    unchangedTicks = 0;
    shown = now;
    ++framesAsked;

    if (! repaintWhatMoved (now))
    {
        askedLastTick = juce::RectangleList<int> (getLocalBounds());
        repaint();
    }

    // Onto the screen now, not at the window's next refresh tick. On a 60 Hz display that tick has
    // this timer's period, and JUCE fires two timers of one period in turn: every other tick it
    // would come just before this one, the frame would wait a whole tick and hold the next one back,
    // and the scope would show 30 frames a second. (Where the last frame is still on its way to the
    // screen, the window paints this one at its next tick.)
    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
}

// Where only new audio or the live values changed since the last picture drawn from the image:
// draws the next frame now and asks to repaint only where traces were or are now, and the tracks
// the live values move along. The window then copies a band of the scope instead of all of it.
// False where the whole view must be painted: nothing drawn from the image yet, or a new size,
// scale, mode, window or colour.
bool ScopeView::repaintWhatMoved (const Shown& now)
{
    if (imageScale <= 0.0f || ! fixedLayer.isValid())
        return false;

    const auto f = makeFrame();

    if (! (layerKeyFor (f, imageScale) == layerKey))
        return false;

    renderFrame (f, imageScale);
    rendered = now;
    framePending = true;

    const auto traces = screenTraces.getUnion (frameTraces);
    screenTraces = frameTraces; // once the asked areas are painted, no other trace remains on the screen

    askedLastTick.clear();
    const auto tracesArea = traces.toFloat()
                                .transformedBy (juce::AffineTransform::scale (1.0f / imageScale))
                                .getSmallestIntegerContainer()
                                .getIntersection (getLocalBounds());

    if (! tracesArea.isEmpty())
        askedLastTick.add (tracesArea);

    askedLastTick.add (indicatorArea (f));

    for (const auto& area : askedLastTick)
        repaint (area);

    return true;
}

// Everywhere a live value's dot can be: the legend's track in Phase and Pan, the side track in
// Volume and Pitch.
juce::Rectangle<int> ScopeView::indicatorArea (const Frame& f) const
{
    const auto area = f.hasLegendTrack() ? juce::Rectangle<float> (f.legendTrackX() - panTrackHalfWidth - dotSize,
                                                                   f.legendTrackY() - dotSize,
                                                                   2.0f * (panTrackHalfWidth + dotSize), 2.0f * dotSize)
                                         : juce::Rectangle<float> (f.trackX - 3.0f - dotSize, f.plot.getY() - dotSize,
                                                                   3.0f * dotSize, f.plot.getHeight() + 2.0f * dotSize);

    return area.getSmallestIntegerContainer().getIntersection (getLocalBounds());
}

void ScopeView::paint (juce::Graphics& g)
{
    durationBounds = {};

    const auto frame = makeFrame();
    durationBounds = durationArea (frame.legend);

    if (paintIntoImage (g, frame))
        return;

    shown = readShown();
    imageScale = 0.0f;
    framePending = false;
    paintDirect (g, frame);
}

// The background, the grids, the tracks and their centre ticks, the legend and the window length:
// everything that does not move with the signal.
void ScopeView::drawFixedParts (juce::Graphics& g, const Frame& f)
{
    g.fillAll (velmor::Palette::background);

    switch (f.mode)
    {
        case undulor::panMode:
            drawGrid (g, f.upper);
            drawGrid (g, f.lower);
            break;

        case undulor::phaseMode:
            drawGrid (g, f.plot);
            break;

        default:
            drawLevelTrack (g, f);
            drawGrid (g, f.plot);
            break;
    }

    g.setFont (velmor::Fonts::regular (13.0f));

    if (f.hasLegendTrack())
        drawLegend (g, f.legend, "L", f.colour0, "R", f.colour60);
    else
        drawLegend (g, f.legend, "Input", velmor::Palette::muted, "Output", f.accent);

    drawDuration (g, f.legend);

    if (f.hasLegendTrack())
    {
        g.setColour (velmor::Palette::surface);
        g.fillRoundedRectangle (f.legendTrackX() - panTrackHalfWidth, f.legendTrackY() - 1.5f, 2.0f * panTrackHalfWidth,
                                3.0f, 1.5f);
        g.setColour (velmor::Palette::muted);
        g.fillRect (f.legendTrackX() - 0.5f, f.legendTrackY() - 4.5f, 1.0f, 9.0f);
    }
}

// Volume and Pitch: the track of the level dot beside the plot, in Pitch with a tick at its centre.
void ScopeView::drawLevelTrack (juce::Graphics& g, const Frame& f)
{
    g.setColour (velmor::Palette::surface);
    g.fillRoundedRectangle (f.trackX, f.plot.getY(), 3.0f, f.plot.getHeight(), 1.5f);

    if (f.mode == undulor::pitchMode)
    {
        g.setColour (velmor::Palette::muted);
        g.fillRect (f.trackX - 3.0f, f.plot.getY() + f.plot.getHeight() / 2.0f - 0.5f, 9.0f, 1.0f);
    }
}

// The live values: Phase's two dots and Pan's one on the legend's track, Volume's and Pitch's level
// dot on the side track.
void ScopeView::drawIndicators (juce::Graphics& g, const Frame& f)
{
    const auto dotOnLegendTrack = [&] (float x, juce::Colour colour)
    {
        g.setColour (colour);
        g.fillEllipse (x - dotSize / 2.0f, f.legendTrackY() - dotSize / 2.0f, dotSize, dotSize);
    };

    switch (f.mode)
    {
        case undulor::phaseMode:
        {
            const float offset =
                limitedForDrawing (processor.displayPhase.load (std::memory_order_relaxed), -1.0f, 1.0f);
            dotOnLegendTrack (f.legendTrackX() + panTrackHalfWidth * offset, f.colour60);
            dotOnLegendTrack (f.legendTrackX() - panTrackHalfWidth * offset, f.colour0);
            break;
        }

        case undulor::panMode:
        {
            const float pan = limitedForDrawing (processor.displayPan.load (std::memory_order_relaxed), -1.0f, 1.0f);
            dotOnLegendTrack (f.legendTrackX() + panTrackHalfWidth * pan,
                              f.colour0.interpolatedWith (f.colour60, (pan + 1.0f) / 2.0f));
            break;
        }

        default:
            drawLevelDot (g, f);
            break;
    }
}

// Volume's gain or Pitch's shift as the dot's height on the side track.
void ScopeView::drawLevelDot (juce::Graphics& g, const Frame& f)
{
    // The dot's height on the track, 0 at the bottom to 1 at the top.
    const bool pitch = f.mode == undulor::pitchMode;
    const float semitones = processor.displayPitchSemitones.load (std::memory_order_relaxed);
    const float gain = processor.displayVolumeGain.load (std::memory_order_relaxed);
    const float level =
        pitch ? (limitedForDrawing (semitones, -1.0f, 1.0f) + 1.0f) / 2.0f : limitedForDrawing (gain, 0.0f, 1.0f, 1.0f);
    const float plotH = f.plot.getHeight();
    g.setColour (f.accent);
    g.fillEllipse (f.trackX - 3.0f, f.plot.getY() + plotH - level * plotH - dotSize / 2.0f, dotSize, dotSize);
}

// What each mode's plots show. Volume and Pitch: the input, behind by the Pitch latency, and the
// output's mid. Phase: the right and the left channel in one plot; its windows never exceed 2 s, so
// always from the full-rate rings. Pan: the left and the right channel in a lane each.
std::vector<ScopeView::Lane> ScopeView::lanesOf (const Frame& f) const
{
    const auto& rings = *f.rings;

    switch (f.mode)
    {
        case undulor::panMode:
            if (f.decimated())
                return { { f.upper, {}, { decimatedRange (rings.leftMin.get(), rings.leftMax.get(), f.colour0) } },
                         { f.lower, {}, { decimatedRange (rings.rightMin.get(), rings.rightMax.get(), f.colour60) } } };

            return { { f.upper, { fullRateTrace (rings.left.get(), f.colour0) }, {} },
                     { f.lower, { fullRateTrace (rings.right.get(), f.colour60) }, {} } };

        case undulor::phaseMode:
            return { { f.plot,
                       { fullRateTrace (rings.right.get(), f.colour60), fullRateTrace (rings.left.get(), f.colour0) },
                       {} } };

        default:
            if (f.decimated())
                return { { f.plot,
                           {},
                           { decimatedRange (rings.inputMin.get(), rings.inputMax.get(), velmor::Palette::muted),
                             decimatedRange (rings.outputMin.get(), rings.outputMax.get(), f.accent) } } };

            return { { f.plot, volumePitchTraces (processor, rings, f.accent), {} } };
    }
}

// Drawn with JUCE's vector drawing, straight into the context: where the view's pixels cannot be
// matched one to one with an image's (see paintIntoImage).
void ScopeView::paintDirect (juce::Graphics& g, const Frame& f)
{
    drawFixedParts (g, f);

    if (f.rings != nullptr)
    {
        for (const auto& lane : lanesOf (f))
        {
            if (lane.decimated())
            {
                const auto span = decimatedSpan (processor, f.ms);
                paintZoomColumns (g, lane.area, lane.ranges, span.samples, columnsAcross (g, lane.area.getWidth()),
                                  span.writeCount, span.oldest);
            }
            else
            {
                paintZoom (g, lane.area, lane.traces, f.ms);
            }
        }
    }

    drawIndicators (g, f);
}

// The usual way: the fixed parts come from an image drawn once for the size, mode, window and
// colours; the traces are written into a copy of it pixel by pixel (JUCE would build an edge table
// over the whole plot for every path and every column, many times the cost); the copy is drawn
// as one block of pixels. Possible when the view's pixels coincide with whole device pixels, the
// case at every scale the editor is opened or resized to in steps of its constrainer (the view
// sits at a multiple of four units): otherwise false, and the caller draws directly.
bool ScopeView::paintIntoImage (juce::Graphics& g, const Frame& f)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (! (scale > 0.0f) || scale > 8.0f || ! onWholeDevicePixels (scale))
        return false;

    const auto key = layerKeyFor (f, scale);

    if (key.width <= 0 || key.height <= 0)
        return true;

    const bool wholeView = g.getClipBounds().contains (getLocalBounds());
    const bool layerRedrawn = updateFixedLayer (f, scale);
    const auto now = readShown();

    // A frame the timer drew is painted as it is: the areas asked for were measured on it.
    if (layerRedrawn || (! framePending && now != rendered))
    {
        renderFrame (f, scale);
        rendered = now;

        // Part of the view painted with a new frame: the rest of it still shows the one before.
        if (! wholeView)
            repaint();
    }

    if (wholeView)
        screenTraces = frameTraces;

    shown = rendered;
    framePending = false;
    imageScale = scale;

    g.setOpacity (1.0f);
    g.drawImageTransformed (frameImage, juce::AffineTransform::scale (1.0f / scale));
    drawIndicators (g, f);
    return true;
}

// Draws the traces into frameImage: the fixed parts back where the last frame's traces lay, then
// this frame's, noting where they lie.
void ScopeView::renderFrame (const Frame& f, float scale)
{
    const juce::Image::BitmapData from (fixedLayer, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (frameImage, juce::Image::BitmapData::readWrite);
    ++framesDrawn;

    if (f.rings != nullptr && scrollColumns (to, from, f, scale))
    {
        ++framesScrolled;
        return;
    }

    const auto stale = frameTraces.getIntersection ({ 0, 0, to.width, to.height });

    for (int y = stale.getY(); y < stale.getBottom(); ++y)
        std::memcpy (to.getPixelPointer (stale.getX(), y), from.getPixelPointer (stale.getX(), y),
                     (size_t) stale.getWidth() * (size_t) from.pixelStride);

    frameTraces = {};
    shownColumns.count = 0;

    if (f.rings != nullptr)
        rasteriseTraces (to, f, scale);
}

void ScopeView::touchPixels (juce::Rectangle<int> pixels)
{
    frameTraces = frameTraces.getUnion (pixels);
}

// Whether the view's origin falls on a whole device pixel, with its units unrotated, at the
// context's pixel scale.
bool ScopeView::onWholeDevicePixels (float scale) const
{
    auto* top = getTopLevelComponent();
    const auto origin = top->getLocalPoint (this, juce::Point<float>());
    const auto unit = top->getLocalPoint (this, juce::Point<float> (1.0f, 0.0f)) - origin;

    if (std::abs (unit.y) > 1.0e-4f || unit.x <= 0.0f)
        return false;

    const float deviceScale = scale / unit.x;
    const auto isWhole = [] (float v) { return std::abs (v - std::round (v)) < 1.0e-3f; };

    return isWhole (origin.x * deviceScale) && isWhole (origin.y * deviceScale);
}

ScopeView::LayerKey ScopeView::layerKeyFor (const Frame& f, float scale) const
{
    return { (int) std::ceil (f.width * scale - 1.0e-3f),
             (int) std::ceil (f.height * scale - 1.0e-3f),
             f.mode,
             scale,
             bitsOf (f.ms),
             bitsOf (processor.accentHue.load (std::memory_order_acquire)),
             durationEditor != nullptr && durationEditor->isVisible() };
}

// Draws the fixed parts into their image again when the size, the mode, the window, the colours or
// the editing of the window length changed since they were drawn, and starts the frame image from
// them. True when it did.
bool ScopeView::updateFixedLayer (const Frame& f, float scale)
{
    const auto key = layerKeyFor (f, scale);

    if (fixedLayer.isValid() && key == layerKey)
        return false;

    // Opaque pixels: JUCE copies them onto the window without blending.
    fixedLayer = juce::Image (juce::Image::RGB, key.width, key.height, true, juce::SoftwareImageType());
    {
        juce::Graphics layer (fixedLayer);
        layer.addTransform (juce::AffineTransform::scale (scale));
        drawFixedParts (layer, f);
    }

    frameImage = fixedLayer.createCopy();
    frameTraces = {};
    shownColumns.count = 0;
    layerKey = key;
    return true;
}

juce::Rectangle<float> ScopeView::durationArea (juce::Rectangle<float> area) const
{
    const int mode = shownMode();
    const auto text = formatDurationMs (processor.scopeMs[(size_t) undulor::limitMode (mode)].load());

    // Measured once for each text.
    if (text != durationLabel.text)
        durationLabel = { text, textWidth (velmor::Fonts::regular (13.0f), text) };

    const float labelWidth = durationLabel.width;

    // The hit area reaches a little left of the text.
    return { area.getRight() - labelWidth - 4.0f, area.getY(), labelWidth + 4.0f, area.getHeight() };
}

void ScopeView::drawDuration (juce::Graphics& g, juce::Rectangle<float> area)
{
    durationBounds = durationArea (area);

    if (durationEditor != nullptr && durationEditor->isVisible())
        return;

    const int mode = shownMode();
    const auto text = formatDurationMs (processor.scopeMs[(size_t) undulor::limitMode (mode)].load());

    g.setFont (velmor::Fonts::regular (13.0f));
    g.setColour (velmor::Palette::muted);
    g.drawText (text, area, juce::Justification::centredRight, true);
}

void ScopeView::paintZoom (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<Trace>& traces, float ms)
{
    const auto zoom = planZoom (processor, ms, columnsAcross (g, area.getWidth()));

    if (zoom.asColumns)
    {
        paintZoomColumns (g, area, asRanges (traces), zoom.samples, zoom.columns, zoom.writeCount, zoom.oldest);
        return;
    }

    if (! zoom.drawn)
        return;

    const long long samples = zoom.samples;
    const long long start = zoom.start;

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
    for (const auto& range : ranges)
    {
        g.setColour (range.colour);

        drawJoinedColumns (
            area, samples, columns, writeCount, oldestCount,
            [&] (long long, long long first, long long end) { return columnExtremes (range, first, end); },
            [&] (float left, float top, float right, float bottom)
            { g.fillRect (juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom)); });
    }
}

namespace
{
juce::PixelRGB* linePixels (juce::Image::BitmapData& pixels, int y)
{
    jassert (pixels.pixelFormat == juce::Image::RGB && pixels.pixelStride == (int) sizeof (juce::PixelRGB));
    return static_cast<juce::PixelRGB*> (static_cast<void*> (pixels.getLinePointer (y)));
}

// A pixel of `colour` at coverage `level` (0 to 256) over what is there, as JUCE's renderer blends
// the edge pixels of a shape.
inline void blendPixel (juce::PixelRGB& pixel, juce::PixelARGB colour, int level)
{
    if (level >= 255 && colour.getAlpha() == 255)
        pixel.set (colour);
    else if (level > 0)
        pixel.blend (colour, (juce::uint32) std::min (level, 255));
}

// One colour at one coverage (1 to 255, or 256 for a colour not opaque) blended over many pixels,
// with the very result of blendPixel: there each channel comes out as
// min (255, colour's channel * level / 256 + pixel's channel * (256 - colour's alpha * level / 256) / 256),
// in whole numbers, so that it depends on the pixel's own channel alone and is looked up in a table
// worked out once per colour and coverage.
class RunBlend
{
public:
    bool isFor (juce::PixelARGB c, int l) const noexcept
    {
        return level == l && colour.getNativeARGB() == c.getNativeARGB();
    }

    void prepare (juce::PixelARGB c, int l) noexcept
    {
        colour = c;
        level = l;
        const auto extra = (juce::uint32) std::min (l, 255);
        const auto share = [extra] (juce::uint8 channel) { return (extra * channel) >> 8; };
        const juce::uint32 alpha = 0x100 - share (c.getAlpha());
        const juce::uint32 red = share (c.getRed()), green = share (c.getGreen()), blue = share (c.getBlue());

        for (juce::uint32 v = 0; v < 256; ++v)
        {
            const auto kept = (v * alpha) >> 8;
            reds[v] = (juce::uint8) std::min (red + kept, 255u);
            greens[v] = (juce::uint8) std::min (green + kept, 255u);
            blues[v] = (juce::uint8) std::min (blue + kept, 255u);
        }
    }

    void apply (juce::PixelRGB& pixel) const noexcept
    {
        pixel.setARGB (255, reds[pixel.getRed()], greens[pixel.getGreen()], blues[pixel.getBlue()]);
    }

private:
    juce::PixelARGB colour;
    int level = -1;
    std::array<juce::uint8, 256> reds {}, greens {}, blues {};
};

// The tables of the last few colours and coverages used, for the long runs of rows a rectangle
// covers at one level: at scale 0.75 a column's rows take two or three levels, the same in every
// column.
class RunBlends
{
public:
    const RunBlend& get (juce::PixelARGB colour, int level) noexcept
    {
        for (const auto& blend : blends)
            if (blend.isFor (colour, level))
                return blend;

        auto& blend = blends[next];
        next = (next + 1) % blends.size();
        blend.prepare (colour, level);
        return blend;
    }

private:
    std::array<RunBlend, 4> blends;
    size_t next = 0;
};

// Rows shorter than this are blended one by one (a table costs a few hundred pixels' blends).
constexpr int shortestTabledRun = 24;

// A rectangle in pixels filled with anti-aliased edges: each pixel covered by the fraction of its
// area inside, measured in 256ths of a pixel as JUCE's edge tables measure it. Returns the pixels
// it touched. Column by column: the scope's columns are one pixel wide and tall.
juce::Rectangle<int> fillRectPixels (juce::Image::BitmapData& pixels, juce::Rectangle<float> r, juce::PixelARGB colour,
                                     int clipLeft, int clipRight, RunBlends& blends)
{
    const auto toFixed = [] (float v) { return (int) std::floor (v * 256.0f); };
    const int left = std::max (toFixed (r.getX()), std::max (clipLeft, 0) * 256);
    const int right = std::min (toFixed (r.getRight()), std::min (clipRight, pixels.width) * 256);
    const int top = std::max (toFixed (r.getY()), 0);
    const int bottom = std::min (toFixed (r.getBottom()), pixels.height * 256);

    if (right <= left || bottom <= top)
        return {};

    const int firstRow = top >> 8;
    const int lastRow = (bottom - 1) >> 8;
    const auto rowCover = [&] (int y) { return std::min (bottom, (y + 1) * 256) - std::max (top, y * 256); };
    const bool opaque = colour.getAlpha() == 255;

    for (int x = left >> 8; x <= (right - 1) >> 8; ++x)
    {
        const int columnCover = std::min (right, (x + 1) * 256) - std::max (left, x * 256);
        const auto at = [&] (int y) -> juce::PixelRGB& { return linePixels (pixels, y)[x]; };

        blendPixel (at (firstRow), colour, (rowCover (firstRow) * columnCover) >> 8);

        if (lastRow == firstRow)
            continue;

        // The rows in between are covered across their height.
        if (opaque && columnCover >= 255)
        {
            for (int y = firstRow + 1; y < lastRow; ++y)
                at (y).set (colour);
        }
        else if (lastRow - firstRow - 1 >= shortestTabledRun && columnCover > 0)
        {
            const auto& blend = blends.get (colour, columnCover);
            for (int y = firstRow + 1; y < lastRow; ++y)
                blend.apply (at (y));
        }
        else
        {
            for (int y = firstRow + 1; y < lastRow; ++y)
                blendPixel (at (y), colour, columnCover);
        }

        blendPixel (at (lastRow), colour, (rowCover (lastRow) * columnCover) >> 8);
    }

    return juce::Rectangle<int>::leftTopRightBottom (left >> 8, firstRow, ((right - 1) >> 8) + 1, lastRow + 1);
}
} // namespace

// What one lane shows at this frame: min/max columns (from the decimated rings, or from the
// full-rate ones where the window holds too many samples for a polyline) or a polyline.
ScopeView::LanePlan ScopeView::planLane (const Frame& f, const Lane& lane, float scale) const
{
    LanePlan plan;
    const int columns = std::max ((int) std::floor (lane.area.getWidth() * std::max (scale, 1.0f)), 2);
    plan.columns.area = lane.area;
    plan.columns.columns = columns;

    if (lane.decimated())
    {
        const auto span = decimatedSpan (processor, f.ms);
        plan.asColumns = true;
        plan.columns.ranges = lane.ranges;
        plan.columns.samples = span.samples;
        plan.columns.writeCount = span.writeCount;
        plan.columns.oldest = span.oldest;
        plan.columns.restart = span.restart;
        return plan;
    }

    const auto zoom = planZoom (processor, f.ms, columns);
    plan.asColumns = zoom.asColumns;
    plan.drawn = zoom.drawn;
    plan.start = zoom.start;
    plan.columns.ranges = asRanges (lane.traces);
    plan.columns.samples = zoom.samples;
    plan.columns.writeCount = zoom.writeCount;
    plan.columns.oldest = zoom.oldest;
    plan.columns.restart = zoom.restart;
    return plan;
}

// The whole frame's traces, over the fixed parts. Notes what the column lanes show, so that the
// next frame can move them on (see scrollColumns).
void ScopeView::rasteriseTraces (juce::Image::BitmapData& pixels, const Frame& f, float scale)
{
    const auto lanes = lanesOf (f);
    jassert (lanes.size() <= shownColumns.lanes.size());
    bool allColumns = true;
    shownColumns = {};
    shownColumns.mode = f.mode;
    shownColumns.scale = scale;

    for (size_t index = 0; index < lanes.size(); ++index)
    {
        const auto plan = planLane (f, lanes[index], scale);

        if (plan.asColumns)
        {
            auto& drawn = shownColumns.lanes[index];
            drawn.top.assign ((size_t) pixels.width, pixels.height);
            drawn.bottom.assign ((size_t) pixels.width, 0);
            drawColumnLane (pixels, plan.columns, drawn, scale, 0, plan.columns.columns, 0, pixels.width);
            drawn.plan = plan.columns;
            continue;
        }

        allColumns = false;

        if (plan.drawn)
            for (const auto& trace : lanes[index].traces)
                rasterisePolyline (pixels, lanes[index].area, trace, plan.start, plan.columns.samples, scale);
    }

    shownColumns.count = allColumns ? lanes.size() : 0;
}

// One lane's min/max columns [firstColumn, endColumn) (the first drawn as if it were the plot's
// first), their pixels limited to the pixel columns [clipLeft, clipRight); notes the rows each
// pixel column's traces cover.
void ScopeView::drawColumnLane (juce::Image::BitmapData& pixels, const ColumnLane& lane, ShownLane& drawn, float scale,
                                int firstColumn, int endColumn, int clipLeft, int clipRight)
{
    RunBlends blends;

    for (const auto& range : lane.ranges)
    {
        const auto colour = range.colour.getPixelARGB();
        auto& cache = columnCacheFor (range, lane.samples, lane.columns, lane.restart, lane.writeCount);

        drawJoinedColumns (
            lane.area, lane.samples, lane.columns, lane.writeCount, lane.oldest,
            [&] (long long column, long long first, long long end)
            { return cache.extremes (range, column, first, end); },
            [&] (float left, float top, float right, float bottom)
            {
                const auto touched = fillRectPixels (pixels,
                                                     juce::Rectangle<float>::leftTopRightBottom (
                                                         left * scale, top * scale, right * scale, bottom * scale),
                                                     colour, clipLeft, clipRight, blends);

                for (int x = touched.getX(); x < touched.getRight() && x < (int) drawn.top.size(); ++x)
                {
                    drawn.top[(size_t) x] = std::min (drawn.top[(size_t) x], touched.getY());
                    drawn.bottom[(size_t) x] = std::max (drawn.bottom[(size_t) x], touched.getBottom());
                }

                touchPixels (touched);
            },
            firstColumn, endColumn);
    }
}

// Where every lane shows min/max columns one pixel wide, all drawn, and the window, the data's
// restart and the size are those of the last frame: moves the columns already drawn left by the
// columns that have completed since (whole pixels), draws the new ones at the right and the first
// one again (it no longer joins a column before it), and notes where the traces lie. False where
// the frame must be drawn whole.
bool ScopeView::scrollColumns (juce::Image::BitmapData& pixels, const juce::Image::BitmapData& fixed, const Frame& f,
                               float scale)
{
    const auto lanes = lanesOf (f);

    if (shownColumns.count == 0 || shownColumns.count != lanes.size() || shownColumns.mode != f.mode ||
        shownColumns.scale != scale)
        return false;

    std::array<ColumnLane, 2> next;
    std::array<int, 2> shifts {};

    for (size_t index = 0; index < lanes.size(); ++index)
    {
        const auto plan = planLane (f, lanes[index], scale);
        const auto& before = shownColumns.lanes[index].plan;
        const auto& lane = plan.columns;
        const float left = lane.area.getX() * scale;
        const auto shift = firstColumnOf (lane.samples, lane.columns, lane.writeCount) -
                           firstColumnOf (before.samples, before.columns, before.writeCount);

        if (! plan.asColumns || lane.area != before.area || lane.samples != before.samples ||
            lane.columns != before.columns || lane.restart != before.restart || ! isSteady (before) ||
            ! isSteady (lane) || lane.area.getWidth() * scale != (float) lane.columns || left != std::round (left) ||
            shift < 0 || shift > lane.columns - 4)
            return false;

        next[index] = lane;
        shifts[index] = (int) shift;
    }

    frameTraces = {};

    for (size_t index = 0; index < lanes.size(); ++index)
    {
        auto& drawn = shownColumns.lanes[index];
        const auto& lane = next[index];
        const int x0 = (int) (lane.area.getX() * scale);
        const int shift = shifts[index];
        const int kept = lane.columns - shift;

        if (shift > 0)
        {
            int top = pixels.height, bottom = 0;

            for (int x = x0; x < x0 + lane.columns; ++x)
            {
                top = std::min (top, drawn.top[(size_t) x]);
                bottom = std::max (bottom, drawn.bottom[(size_t) x]);
            }

            for (int y = top; y < bottom; ++y)
                std::memmove (pixels.getPixelPointer (x0, y), pixels.getPixelPointer (x0 + shift, y),
                              (size_t) kept * (size_t) pixels.pixelStride);

            std::move (drawn.top.begin() + x0 + shift, drawn.top.begin() + x0 + lane.columns, drawn.top.begin() + x0);
            std::move (drawn.bottom.begin() + x0 + shift, drawn.bottom.begin() + x0 + lane.columns,
                       drawn.bottom.begin() + x0);
        }

        drawn.plan = lane;

        // The new columns and the one before them (its bridge to the first new one), then the first.
        redrawColumns (pixels, fixed, drawn, scale, kept - 1, lane.columns);
        redrawColumns (pixels, fixed, drawn, scale, 0, 1);

        for (int x = x0; x < x0 + lane.columns; ++x)
            if (drawn.top[(size_t) x] < drawn.bottom[(size_t) x])
                frameTraces = frameTraces.getUnion (
                    { x, drawn.top[(size_t) x], 1, drawn.bottom[(size_t) x] - drawn.top[(size_t) x] });
    }

    return true;
}

// Draws the pixel columns of a lane's columns [from, to) again from the fixed parts: the walk starts
// two columns earlier, so that the first of them joins its neighbour as in the whole frame.
void ScopeView::redrawColumns (juce::Image::BitmapData& pixels, const juce::Image::BitmapData& fixed, ShownLane& drawn,
                               float scale, int from, int to)
{
    const auto& lane = drawn.plan;
    const int x0 = (int) (lane.area.getX() * scale);
    const int left = x0 + std::max (from, 0);
    const int right = x0 + std::min (to, lane.columns);

    if (right <= left)
        return;

    // The rows a column can reach: the lane, and a column's width below it.
    const int top = std::max ((int) std::floor (lane.area.getY() * scale) - 1, 0);
    const int bottom = std::min ((int) std::ceil (lane.area.getBottom() * scale) + 2, pixels.height);

    for (int y = top; y < bottom; ++y)
        std::memcpy (pixels.getPixelPointer (left, y), fixed.getPixelPointer (left, y),
                     (size_t) (right - left) * (size_t) pixels.pixelStride);

    for (int x = left; x < right; ++x)
    {
        drawn.top[(size_t) x] = pixels.height;
        drawn.bottom[(size_t) x] = 0;
    }

    drawColumnLane (pixels, lane, drawn, scale, from - 2, to + 1, left, right);
}

bool ScopeView::isSteady (const ColumnLane& lane)
{
    const auto first = firstColumnOf (lane.samples, lane.columns, lane.writeCount);
    const double perColumn = (double) lane.samples / (double) lane.columns;
    return first >= 0 && (long long) std::ceil (perColumn * (double) first) >= lane.oldest;
}

// The polyline of paintZoom, 1.5 units wide with round ends, written into the pixels: each pixel is
// covered by how far its centre lies inside the stroke (the distance to the nearest segment, with
// a one-pixel soft edge), the pixels of one trace blended once with their largest coverage.
void ScopeView::rasterisePolyline (juce::Image::BitmapData& pixels, juce::Rectangle<float> area, const Trace& trace,
                                   long long start, long long samples, float scale)
{
    const float half = area.getHeight() / 2.0f;
    const float centre = area.getY() + half;
    const double step = (double) area.getWidth() / (double) (samples - 1);
    const float reach = 0.75f * scale + 0.5f; // half the stroke and half a pixel

    tracePath.clear();

    for (long long k = 0; k < samples; ++k)
    {
        const auto x = (float) (area.getX() + step * (double) k);
        const auto y = centre - limitedForDrawing (half * trace.valueAt (start + k), -half, half);
        tracePath.add (x * scale, y * scale);
    }

    if (tracePath.xs.size() < 2)
        return;

    tracePath.finish();
    columnLevels.resize ((size_t) (pixels.height + undulor::traceLevelsSpare));

    const auto& kernels = undulor::bestTraceKernels();
    const undulor::TraceBlend blends (trace.colour.getPixelARGB());
    const int firstColumn = std::max ((int) std::floor (tracePath.xs.front() - reach), 0);
    const int lastColumn = std::min ((int) std::ceil (tracePath.xs.back() + reach), pixels.width - 1);
    int segment = 0;
    int left = pixels.width, top = pixels.height, right = -1, bottom = -1;

    for (int x = firstColumn; x <= lastColumn; ++x)
    {
        undulor::TraceColumn column;

        if (! kernels.coverColumn (tracePath, x, reach, pixels.height, segment, columnLevels.data(), column))
            continue;

        auto* const topPixel = static_cast<juce::uint8*> (static_cast<void*> (linePixels (pixels, column.top) + x));
        const auto rowPixel = [&] (int y) { return topPixel + (y - column.top) * pixels.lineStride; };

        if (column.fullTop > column.fullBottom)
        {
            blends.blendRows (topPixel, pixels.lineStride, columnLevels.data(), column.bottom - column.top + 1);
        }
        else
        {
            // The levels of the rows above the full ones, then of those below.
            blends.blendRows (topPixel, pixels.lineStride, columnLevels.data(), column.fullTop - column.top);
            blends.fillRows (rowPixel (column.fullTop), pixels.lineStride, column.fullBottom - column.fullTop + 1);
            blends.blendRows (rowPixel (column.fullBottom + 1), pixels.lineStride,
                              columnLevels.data() + (column.fullTop - column.top), column.bottom - column.fullBottom);
        }

        left = std::min (left, x);
        right = x;
        top = std::min (top, column.top);
        bottom = std::max (bottom, column.bottom);
    }

    if (right >= left)
        touchPixels (juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1));
}

ScopeView::ColumnCache& ScopeView::columnCacheFor (const RangeTrace& range, long long samples, int columns,
                                                   long long restart, long long writeCount)
{
    const auto matches = [&] (const ColumnCache& c)
    {
        return c.low == range.low.samples && c.high == range.high.samples && c.paired == range.low.pairedSamples &&
               c.delay == range.low.delay && c.fromRawSamples == range.fromRawSamples && c.samples == samples &&
               c.columns == columns && c.restart == restart && c.lastWriteCount <= writeCount;
    };

    auto* cache = &columnCaches.front();

    for (auto& c : columnCaches)
    {
        if (matches (c))
        {
            cache = &c;
            break;
        }

        if (c.lastUsed < cache->lastUsed)
            cache = &c;
    }

    if (! matches (*cache))
    {
        cache->low = range.low.samples;
        cache->high = range.high.samples;
        cache->paired = range.low.pairedSamples;
        cache->delay = range.low.delay;
        cache->fromRawSamples = range.fromRawSamples;
        cache->samples = samples;
        cache->columns = columns;
        cache->restart = restart;
        cache->tags.assign ((size_t) columns * 2 + 16, -1);
        cache->lows.resize (cache->tags.size());
        cache->highs.resize (cache->tags.size());
    }

    cache->lastWriteCount = writeCount;
    cache->lastUsed = framesDrawn;
    return *cache;
}

std::pair<float, float> ScopeView::ColumnCache::extremes (const RangeTrace& range, long long column, long long first,
                                                          long long end)
{
    const auto slot = (size_t) (column % (long long) tags.size());

    if (tags[slot] != column)
    {
        std::tie (lows[slot], highs[slot]) = columnExtremes (range, first, end);
        tags[slot] = column;
    }

    return { lows[slot], highs[slot] };
}
