#include "tests/plugin/ScopeTestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace
{
using namespace undulor::test;
using velmor::test::closeTo;
using velmor::test::mouseEvent;
using velmor::test::pixelIs;

constexpr float designWidth = 640.0f;
constexpr float designHeight = 193.0f;
constexpr float plotTop = 26.0f; // legend 18, gap 8

// Where a mode draws its (first) signal at the design height, for a view `width` wide.
juce::Rectangle<float> firstPlot (int mode, float width)
{
    if (mode == undulor::panMode)
        return { 0.0f, plotTop, width, 76.5f }; // upper lane; the lower one starts at 112.5
    if (mode == undulor::phaseMode)
        return { 0.0f, plotTop, width, 163.0f };
    return { 0.0f, plotTop, width - 26.0f, 163.0f }; // the meter takes 14 and a gap of 12
}

float yOf (juce::Rectangle<float> plot, float value)
{
    return plot.getCentreY() - plot.getHeight() / 2.0f * value;
}

// A band of image rows around a value's height, between two fractions of the plot's width.
juce::Rectangle<int> band (juce::Rectangle<float> plot, float value, float fromX, float toX, float scale)
{
    const float y = yOf (plot, value) * scale;
    return juce::Rectangle<int>::leftTopRightBottom ((int) ((plot.getX() + plot.getWidth() * fromX) * scale),
                                                     (int) y - 3, (int) ((plot.getX() + plot.getWidth() * toX) * scale),
                                                     (int) y + 4);
}

TEST_F (ScopeFixture, WithoutRingsDrawsGridLegendLabelAndIndicatorsButNoTraces)
{
    // Rings full of a loud signal that would show if anything read them.
    writeFullRate (
        0, 200000, [] (long long) { return 0.5f; }, [] (long long) { return 0.5f; });
    writeDecimated (0, 100000, 0.5f);
    publishFullRate (200000, 1);
    publishDecimated (100000, 0);

    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        SCOPED_TRACE (undulor::modeNames[(size_t) mode]);
        setMode (mode);
        const auto plot = firstPlot (mode, designWidth);

        for (const bool withRings : { true, false })
        {
            auto* live = processor.liveScopeBuffers.load();
            if (! withRings)
                processor.liveScopeBuffers.store (nullptr);

            const auto image = paint();
            processor.liveScopeBuffers.store (live);

            const auto plotArea = plot.withTrimmedTop (2.0f).withTrimmedBottom (2.0f).toNearestInt();
            EXPECT_EQ (countBright (image, plotArea) > 0, withRings) << "traces";

            if (withRings)
                continue;

            // The centre line of the grid.
            EXPECT_GT (velmor::test::brightestIn (image, { 100, (int) plot.getCentreY() - 2, 1, 4 }).getRed(), 0x18);
            // The legend on the left, the window length on the right.
            EXPECT_GT (countBright (image, { 0, 0, 60, 18 }), 10);
            EXPECT_TRUE (closeTo (velmor::test::brightestIn (image, { 590, 0, 50, 18 }), velmor::Palette::muted, 12));
            EXPECT_FALSE (ScopeViewInspector (*view).durationBounds().isEmpty());
        }
    }
}

TEST_F (ScopeFixture, LegendNamesTheTracesInTheirColours)
{
    const auto accent = velmor::InstanceAccent::colourForHue (processor.accentHue.load());

    setMode (undulor::volumeMode);
    auto image = paint();
    // "Input" in muted, then "Output" in the accent further right.
    // (small text never quite reaches full coverage)
    EXPECT_TRUE (closeTo (velmor::test::brightestIn (image, { 0, 0, 28, 18 }), velmor::Palette::muted, 20));
    EXPECT_TRUE (closeTo (velmor::test::brightestIn (image, { 50, 0, 50, 18 }), accent, 12));

    setMode (undulor::panMode);
    image = paint();
    EXPECT_TRUE (closeTo (velmor::test::brightestIn (image, { 0, 0, 8, 18 }), view->getPhaseColour (0.0f), 12));
}

enum class Drawing
{
    polyline,
    fullRateColumns,
    decimatedColumns
};

struct DrawingCase
{
    const char* name;
    int mode;
    float width;
    float scale;
    float ms;
    Drawing expected;
};

// Full-rate rings hold +0.5, decimated rings -0.5, and only the newer half of each window is valid:
// columns fill from the right, a polyline needs the whole window, and the height tells which rings
// were read.
TEST_F (ScopeFixture, ChoosesPolylineFullRateColumnsOrDecimatedColumnsAtTheBoundaries)
{
    const DrawingCase cases[] = {
        { "20 ms, 614 px plot", undulor::volumeMode, 640.0f, 1.0f, 20.0f, Drawing::polyline },
        { "20 ms, 480 px: 960 samples on 480 columns", undulor::phaseMode, 480.0f, 1.0f, 20.0f, Drawing::polyline },
        { "20 ms, 479 px", undulor::phaseMode, 479.0f, 1.0f, 20.0f, Drawing::fullRateColumns },
        { "20 ms, 240 units at 2x", undulor::phaseMode, 240.0f, 2.0f, 20.0f, Drawing::polyline },
        { "20 ms, 239 units at 2x", undulor::phaseMode, 239.0f, 2.0f, 20.0f, Drawing::fullRateColumns },
        { "2000 ms, 600 px plot", undulor::volumeMode, 626.0f, 1.0f, 2000.0f, Drawing::fullRateColumns },
        { "2001 ms, 600 px plot", undulor::volumeMode, 626.0f, 1.0f, 2001.0f, Drawing::decimatedColumns },
        { "Pitch 2000 ms", undulor::pitchMode, 640.0f, 2.0f, 2000.0f, Drawing::fullRateColumns },
        { "Pan 2000 ms", undulor::panMode, 640.0f, 1.0f, 2000.0f, Drawing::fullRateColumns },
        { "Pan 10 s", undulor::panMode, 640.0f, 2.0f, 10000.0f, Drawing::decimatedColumns },
    };

    constexpr long long fullCount = 1000000;
    constexpr long long decimatedCount = 300000;
    writeFullRate (
        fullCount - Rings::fullMask, fullCount, [] (long long) { return 0.5f; }, [] (long long) { return 0.5f; });
    writeDecimated (decimatedCount - Rings::decimatedMask, decimatedCount, -0.5f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setMode (c.mode);
        processor.scopeMs[(size_t) c.mode].store (c.ms);
        view->setSize ((int) c.width, (int) designHeight);

        const auto samples = std::llround (c.ms * 48.0f);
        const auto frames = std::llround (c.ms * 6.0f);
        publishFullRate (fullCount, fullCount - samples / 2);
        publishDecimated (decimatedCount, decimatedCount - frames / 2);

        const auto plot = firstPlot (c.mode, c.width);
        const auto image = paint (c.scale);
        const bool upperLeft = countBright (image, band (plot, 0.5f, 0.1f, 0.35f, c.scale)) > 0;
        const bool upperRight = countBright (image, band (plot, 0.5f, 0.65f, 0.9f, c.scale)) > 0;
        const bool lowerLeft = countBright (image, band (plot, -0.5f, 0.1f, 0.35f, c.scale)) > 0;
        const bool lowerRight = countBright (image, band (plot, -0.5f, 0.65f, 0.9f, c.scale)) > 0;

        EXPECT_FALSE (upperLeft || lowerLeft) << "drawn before the valid data";
        EXPECT_EQ (upperRight, c.expected == Drawing::fullRateColumns);
        EXPECT_EQ (lowerRight, c.expected == Drawing::decimatedColumns);

        if (c.expected == Drawing::polyline)
        {
            // With the whole window valid the line runs across the plot.
            publishFullRate (fullCount, 1);
            const auto full = paint (c.scale);
            EXPECT_GT (countBright (full, band (plot, 0.5f, 0.1f, 0.35f, c.scale)), 0);
            EXPECT_GT (countBright (full, band (plot, 0.5f, 0.65f, 0.9f, c.scale)), 0);
        }
    }
}

// Counts are 64-bit: after 2^32 samples (about a day at 48 kHz) a 32-bit count would wrap below its
// restart position and the scope would go blank. Far past that point, every drawing still shows.
TEST_F (ScopeFixture, KeepsDrawingAfterTheCountsPassTwoToTheThirtyTwo)
{
    constexpr long long fullCount = (1LL << 32) + 123456;
    constexpr long long decimatedCount = (1LL << 32) / 8 + 4321;
    writeFullRate (
        fullCount - Rings::fullMask, fullCount, [] (long long) { return 0.5f; }, [] (long long) { return 0.5f; });
    writeDecimated (decimatedCount - Rings::decimatedMask, decimatedCount, 0.5f);
    publishFullRate (fullCount, fullCount - 400000);
    publishDecimated (decimatedCount, decimatedCount - 100000);
    setMode (undulor::volumeMode);
    const auto plot = firstPlot (undulor::volumeMode, designWidth);

    for (const float ms : { 20.0f, 2000.0f, 10000.0f })
    {
        processor.scopeMs[0].store (ms);
        const auto image = paint();
        EXPECT_GT (countBright (image, band (plot, 0.5f, 0.05f, 0.3f, 1.0f)), 0) << ms;
        EXPECT_GT (countBright (image, band (plot, 0.5f, 0.7f, 0.95f, 1.0f)), 0) << ms;
    }
}

// Above 262144 Hz a 2 s window holds more samples than the full-rate rings: only the newest 524287
// are read, and the older part of the window stays empty.
TEST_F (ScopeFixture, AWindowLongerThanTheRingsLeavesItsOlderPartUndrawn)
{
    constexpr long long count = 3000000;
    writeFullRate (
        0, count, [] (long long) { return 0.5f; }, [] (long long) { return 0.5f; });
    publishFullRate (count, 1);
    processor.scopeSampleRate.store (384000.0); // 768000 samples in 2 s: the newest 68 % fit
    setMode (undulor::volumeMode);
    processor.scopeMs[0].store (2000.0f);

    const auto plot = firstPlot (undulor::volumeMode, designWidth);
    const auto image = paint();
    EXPECT_EQ (countBright (image, band (plot, 0.5f, 0.0f, 0.3f, 1.0f)), 0);
    EXPECT_GT (countBright (image, band (plot, 0.5f, 0.34f, 1.0f, 1.0f)), 0);
}

TEST_F (ScopeFixture, ColumnsShowTheLoudestAndQuietestSampleOfTheirSpan)
{
    // One sample of +0.8 and one of -0.8 in an otherwise silent 2 s window: columns keep both peaks.
    constexpr long long count = 600000;
    writeFullRate (
        count - 96000, count, [] (long long) { return 0.0f; },
        [] (long long c) { return c == count - 48000 ? 0.8f : (c == count - 47990 ? -0.8f : 0.0f); });
    publishFullRate (count, 1);
    setMode (undulor::volumeMode);
    processor.scopeMs[0].store (2000.0f);

    const auto plot = firstPlot (undulor::volumeMode, designWidth);
    const auto image = paint();
    EXPECT_GT (countBright (image, band (plot, 0.8f, 0.4f, 0.6f, 1.0f)), 0);
    EXPECT_GT (countBright (image, band (plot, -0.8f, 0.4f, 0.6f, 1.0f)), 0);
    EXPECT_EQ (countBright (image, band (plot, 0.8f, 0.1f, 0.4f, 1.0f)), 0);
}

TEST_F (ScopeFixture, ColumnsFillWithoutSeamsAtAnyScale)
{
    // Every frame from -0.5 to +0.5: the upper Pan lane is one solid band. At a scale and offset
    // that put column borders inside pixels, those pixels must not let the background through.
    auto& r = rings();
    std::fill (r.leftMin.get(), r.leftMin.get() + Rings::decimatedMask + 1, -0.5f);
    std::fill (r.leftMax.get(), r.leftMax.get() + Rings::decimatedMask + 1, 0.5f);
    publishDecimated (200000, 0);
    setMode (undulor::panMode);
    processor.scopeMs[3].store (10000.0f);

    for (const float scale : { 1.0f, 1.37f, 2.0f, 0.75f })
    {
        SCOPED_TRACE (scale);
        const float offset = scale == 1.0f ? 0.0f : 0.3f;
        juce::Image image (juce::Image::ARGB, juce::roundToInt (designWidth * scale) + 1,
                           juce::roundToInt (designHeight * scale), true);
        {
            juce::Graphics g (image);
            g.fillAll (backdrop);
            g.addTransform (juce::AffineTransform::scale (scale).translated (offset, 0.0f));
            view->paint (g);
        }

        const auto lane = firstPlot (undulor::panMode, designWidth);
        const int row = juce::roundToInt (yOf (lane, 0.25f) * scale);
        const auto colour = view->getPhaseColour (0.0f);
        int seams = 0;

        for (int x = 4; x < juce::roundToInt (designWidth * scale) - 4; ++x)
            if (! closeTo (image.getPixelAt (x, row), colour, 3))
                ++seams;

        EXPECT_EQ (seams, 0);
    }
}

// A waveform with no period that fits the window evenly, for tests where a shift must show.
float aperiodic (long long count)
{
    const auto t = (double) count;
    return (float) (0.5 * std::sin (t * 0.05) + 0.3 * std::sin (t * 0.0123 + 1.0));
}

TEST_F (ScopeFixture, TriggerHoldsAPeriodicInputStill)
{
    setMode (undulor::volumeMode);
    processor.scopeMs[0].store (20.0f);
    const auto plot = firstPlot (undulor::volumeMode, designWidth).toNearestInt();

    const auto imagesAt = [this] (const Signal& input, long long count)
    {
        writeFullRate (count - 20000, count, input, [&] (long long c) { return 0.5f * input (c); });
        publishFullRate (count, 1);
        return paint();
    };

    const auto differingPixels = [&plot] (const juce::Image& a, const juce::Image& b)
    {
        int differing = 0;
        for (int y = plot.getY(); y < plot.getBottom(); ++y)
            for (int x = plot.getX(); x < plot.getRight(); ++x)
                if (! closeTo (a.getPixelAt (x, y), b.getPixelAt (x, y), 3))
                    ++differing;
        return differing;
    };

    // 500 Hz at 48 kHz; 37 samples later the window has moved by a fraction of a period.
    const Signal sine = [] (long long c)
    { return 0.8f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) c / 96.0 + 0.3); };
    const auto still = imagesAt (sine, 500000);
    EXPECT_EQ (differingPixels (still, imagesAt (sine, 500037)), 0);

    // It starts on the rising zero crossing: the first pixel column only holds the start of the rise
    // (at most one sample step, 4 pixels, above the centre, and 12 more up to x = 1).
    const int centreRow = (int) yOf (plot.toFloat(), 0.0f);
    EXPECT_GT (countBright (still, { 0, centreRow - 16, 1, 19 }), 0);
    EXPECT_EQ (countBright (still, { 0, plot.getY(), 1, centreRow - 16 - plot.getY() }), 0);
    EXPECT_EQ (countBright (still, { 0, centreRow + 3, 1, plot.getBottom() - centreRow - 3 }), 0);

    // Without a zero crossing the same movement shows.
    const Signal lifted = [sine] (long long c) { return 0.5f + 0.5f * sine (c); };
    EXPECT_GT (differingPixels (imagesAt (lifted, 500000), imagesAt (lifted, 500037)), 100);
}

TEST_F (ScopeFixture, PitchInputIsShiftedByTheLatencyOntoTheDelayedOutput)
{
    constexpr int latency = 768; // 16 ms at 48 kHz
    constexpr long long count = 400000;
    setMode (undulor::pitchMode);
    processor.scopeMs[2].store (20.0f);
    writeFullRate (count - 20000, count, aperiodic, [] (long long c) { return aperiodic (c - latency); });
    publishFullRate (count, 1);

    const auto mutedPixels = [this]
    {
        const auto image = paint();
        const auto plot = firstPlot (undulor::pitchMode, designWidth).toNearestInt();
        int muted = 0;
        for (int y = plot.getY() + 2; y < plot.getBottom() - 2; ++y)
            for (int x = plot.getX(); x < plot.getRight(); ++x)
                if (closeTo (image.getPixelAt (x, y), velmor::Palette::muted, 6))
                    ++muted;
        return muted;
    };

    // Lined up, the output covers the input entirely.
    processor.scopeLatencySamples.store (latency);
    EXPECT_LT (mutedPixels(), 5);

    processor.scopeLatencySamples.store (0);
    EXPECT_GT (mutedPixels(), 200);
}

struct DotCase
{
    const char* name;
    int mode;
    float value;
    juce::Point<int> centre;
    float colourDegrees;                     // -1: the accent colour
    std::optional<juce::Point<int>> outside; // just past the track's end: stays dark
};

TEST_F (ScopeFixture, IndicatorDotsFollowTheValueAndStopAtTheTrackEnds)
{
    // The Volume and Pitch track runs from y 26 to 189 at x 633; the Phase and Pan track from x 220
    // to 420 at y 9.
    const juce::Point<int> aboveTrack { 633, 19 }, leftOfTrack { 213, 9 }, rightOfTrack { 427, 9 };
    const DotCase cases[] = {
        { "gain 1", undulor::volumeMode, 1.0f, { 633, 26 }, -1.0f, aboveTrack },
        { "gain 0.5", undulor::volumeMode, 0.5f, { 633, 107 }, -1.0f, {} },
        { "gain 5", undulor::volumeMode, 5.0f, { 633, 26 }, -1.0f, aboveTrack },
        { "gain -3", undulor::volumeMode, -3.0f, { 633, 188 }, -1.0f, {} },
        { "pitch +7 semitones", undulor::pitchMode, 7.0f, { 633, 26 }, -1.0f, aboveTrack },
        { "pitch -7 semitones", undulor::pitchMode, -7.0f, { 633, 188 }, -1.0f, {} },
        { "pan 0.5", undulor::panMode, 0.5f, { 370, 9 }, 45.0f, {} },
        { "pan 3", undulor::panMode, 3.0f, { 419, 9 }, 60.0f, rightOfTrack },
        { "pan -3", undulor::panMode, -3.0f, { 220, 9 }, 0.0f, leftOfTrack },
        { "phase 3: the left dot", undulor::phaseMode, 3.0f, { 220, 9 }, 0.0f, leftOfTrack },
        { "phase 3: the right dot", undulor::phaseMode, 3.0f, { 419, 9 }, 60.0f, rightOfTrack },
        { "phase 0: both on the centre", undulor::phaseMode, 0.0f, { 322, 9 }, 0.0f, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setMode (c.mode);
        processor.displayVolumeGain.store (c.mode == undulor::volumeMode ? c.value : 1.0f);
        processor.displayPitchSemitones.store (c.mode == undulor::pitchMode ? c.value : 0.0f);
        processor.displayPan.store (c.mode == undulor::panMode ? c.value : 0.0f);
        processor.displayPhase.store (c.mode == undulor::phaseMode ? c.value : 0.0f);

        juce::Colour expected;
        if (c.colourDegrees < 0.0f)
            expected = velmor::InstanceAccent::colourForHue (processor.accentHue.load());
        else if (c.mode == undulor::panMode)
            expected =
                view->getPhaseColour (0.0f).interpolatedWith (view->getPhaseColour (60.0f), c.colourDegrees / 60.0f);
        else
            expected = view->getPhaseColour (c.colourDegrees);

        const auto image = paint();
        EXPECT_TRUE (pixelIs (image, c.centre.x, c.centre.y, expected, 3));

        if (c.outside.has_value())
        {
            EXPECT_FALSE (isBright (image.getPixelAt (c.outside->x, c.outside->y)));
        }
    }
}

struct PhaseColourCase
{
    float accentHue;
    float degrees;
};

// Linear sRGB to OKLab with the published forward matrices, inverted here to go the other way.
struct OkLab
{
    using Matrix = std::array<std::array<double, 3>, 3>;
    static constexpr Matrix toLms { { { 0.4122214708, 0.5363325363, 0.0514459929 },
                                      { 0.2119034982, 0.6806995451, 0.1073969566 },
                                      { 0.0883024619, 0.2817188376, 0.6299787005 } } };
    static constexpr Matrix toLab { { { 0.2104542553, 0.7936177850, -0.0040720468 },
                                      { 1.9779984951, -2.4285922050, 0.4505937099 },
                                      { 0.0259040371, 0.7827717662, -0.8086757660 } } };

    static Matrix inverse (const Matrix& m)
    {
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
        Matrix r {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
            {
                // Cofactor of (j, i) over the determinant.
                const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
                r[(size_t) i][(size_t) j] = (m[(size_t) r0][(size_t) c0] * m[(size_t) r1][(size_t) c1] -
                                             m[(size_t) r0][(size_t) c1] * m[(size_t) r1][(size_t) c0]) /
                                            det;
            }
        return r;
    }

    static std::array<double, 3> times (const Matrix& m, std::array<double, 3> v)
    {
        std::array<double, 3> r {};
        for (size_t i = 0; i < 3; ++i)
            r[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
        return r;
    }

    static std::array<double, 3> linearRgb (double lightness, double chroma, double degrees)
    {
        const double h = degrees * juce::MathConstants<double>::pi / 180.0;
        auto lms = times (inverse (toLab), { lightness, chroma * std::cos (h), chroma * std::sin (h) });
        for (auto& v : lms)
            v = v * v * v;
        return times (inverse (toLms), lms);
    }

    static bool fits (const std::array<double, 3>& rgb)
    {
        return std::all_of (rgb.begin(), rgb.end(), [] (double v) { return v >= -0.0001 && v <= 1.0001; });
    }

    static int encode (double v)
    {
        v = std::clamp (v, 0.0, 1.0);
        return (int) std::lround (255.0 * (v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow (v, 1.0 / 2.4) - 0.055));
    }
};

TEST_F (ScopeFixture, PhaseColoursKeepTheirLightnessAndFollowTheAccentHue)
{
    // Hues 0, 60 and 150 fit sRGB at chroma 0.15; 180, 240 and 270 need less chroma.
    const PhaseColourCase cases[] = { { 0.0f, 0.0f },  { 0.0f, 60.0f }, { 0.25f, 60.0f }, { 0.5f, 0.0f },
                                      { 0.5f, 60.0f }, { 0.75f, 0.0f }, { 0.9f, 120.0f } };

    for (const auto& c : cases)
    {
        const double hue = c.accentHue * 360.0 + c.degrees;
        SCOPED_TRACE ("hue " + std::to_string (hue));

        // The largest chroma up to 0.15 that fits, found by a plain downward scan.
        double chroma = 0.15;
        while (! OkLab::fits (OkLab::linearRgb (0.75, chroma, hue)))
            chroma -= 0.00001;

        const auto rgb = OkLab::linearRgb (0.75, chroma, hue);
        processor.accentHue.store (c.accentHue);
        const auto colour = view->getPhaseColour (c.degrees);

        EXPECT_NEAR (colour.getRed(), OkLab::encode (rgb[0]), 1);
        EXPECT_NEAR (colour.getGreen(), OkLab::encode (rgb[1]), 1);
        EXPECT_NEAR (colour.getBlue(), OkLab::encode (rgb[2]), 1);
        EXPECT_EQ (colour.getAlpha(), 255);
    }

    // The same hue reached from two accents gives the same colour.
    processor.accentHue.store (0.5f);
    const auto fromHalf = view->getPhaseColour (0.0f);
    processor.accentHue.store (0.0f);
    EXPECT_EQ (fromHalf, view->getPhaseColour (180.0f));
}

TEST (ScopeViewText, FormatDurationMs)
{
    const std::pair<float, const char*> cases[] = {
        { 20.0f, "20 ms" },    { 249.6f, "250 ms" },  { 999.0f, "999 ms" }, { 1000.0f, "1 s" },   { 1500.0f, "1.5 s" },
        { 1250.0f, "1.25 s" }, { 1234.0f, "1.23 s" }, { 2000.0f, "2 s" },   { 10000.0f, "10 s" }, { 9999.0f, "10 s" },
    };

    for (const auto& [ms, text] : cases)
        EXPECT_EQ (ScopeView::formatDurationMs (ms), juce::String (text)) << ms;
}

TEST_F (ScopeFixture, LabelShowsTheWindowAndTurnsTheCursorIntoATextCursor)
{
    processor.scopeMs[0].store (1500.0f);
    setMode (undulor::volumeMode);
    paint();

    const auto label = ScopeViewInspector (*view).durationBounds();
    const float textWidth = velmor::Fonts::regular (13.0f).getStringWidthFloat ("1.5 s");
    EXPECT_FLOAT_EQ (label.getRight(), designWidth);
    EXPECT_FLOAT_EQ (label.getWidth(), textWidth + 4.0f);
    EXPECT_EQ (label.getY(), 0.0f);
    EXPECT_EQ (label.getHeight(), 18.0f);

    const auto cursorAt = [this] (juce::Point<float> p)
    {
        view->mouseMove (mouseEvent (*view, p));
        return view->getMouseCursor();
    };

    EXPECT_EQ (cursorAt (label.getCentre()), juce::MouseCursor (juce::MouseCursor::IBeamCursor));
    EXPECT_EQ (cursorAt (label.getTopLeft()), juce::MouseCursor (juce::MouseCursor::IBeamCursor));
    EXPECT_EQ (cursorAt ({ label.getX() - 1.0f, 9.0f }), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (cursorAt ({ label.getCentreX(), 18.0f }), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (ScopeFixture, TinyViewsPaintWithoutPlots)
{
    // Below the legend's height the legend takes everything; nothing may go wrong on the way.
    writeFullRate (0, 100000, aperiodic, aperiodic);
    publishFullRate (100000, 1);

    for (const auto size : { juce::Point<int> { 640, 12 }, { 30, 193 }, { 1, 1 } })
        for (int mode = 0; mode < undulor::numModes; ++mode)
        {
            setMode (mode);
            view->setSize (size.x, size.y);
            const auto image = paint (2.0f);

            // The label keeps to the legend strip, which is never taller than the view.
            const auto label = ScopeViewInspector (*view).durationBounds();
            EXPECT_FLOAT_EQ (label.getRight(), (float) size.x);
            EXPECT_FLOAT_EQ (label.getHeight(), std::min ((float) size.y, 18.0f));

            if (size.x == 640)
            {
                EXPECT_GT (countBright (image, { 0, 0, 100, size.y * 2 }), 0) << "the legend";
            }
        }
}

TEST_F (ScopeFixture, NonFiniteSamplesAreDrawnWithinThePlot)
{
    constexpr long long count = 300000;
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 0.5f };
    const Signal nasty = [&values] (long long c) { return values[c % 4]; };
    writeFullRate (count - 100000, count, nasty, nasty);
    writeDecimated (0, 100000, std::numeric_limits<float>::quiet_NaN());
    publishFullRate (count, 1);
    publishDecimated (100000, 0);

    for (const float ms : { 20.0f, 2000.0f, 10000.0f })
    {
        setMode (undulor::volumeMode);
        processor.scopeMs[0].store (ms);
        const auto image = paint (2.0f);
        // Nothing above the plot but the legend, nothing below it.
        EXPECT_EQ (countBright (image, { 0, 40, 1228, 8 }), 0) << ms;
    }
}
} // namespace
