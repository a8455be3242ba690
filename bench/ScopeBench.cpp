// The scope view's paint at its size in the panel (640 x 193 units) at scale 1 and 2, in each mode,
// at windows of 20 ms, 2 s and 10 s, with rings full of audio that went through the processor (the
// view repaints 60 times a second on the host's GUI thread). Prints milliseconds per paint; the aim
// is below 2 ms for every case at scale 2. Phase and Pitch windows stop at 2 s. The signal carries a
// little noise, the worst case for polylines (a sharp turn at every sample).
//
// Then the same with white noise in (uniform in [-0.5, 0.5], left and right uncorrelated, a fixed
// seed: dense lanes filled from top to bottom), every mode at scales 0.75, 1 and 2 and the windows
// 20 ms, the longest polyline (two samples per pixel column), 2 s and 10 s.
//
//   undulor_scope_bench --pictures DIR [--frames N] [--only TEXT]
//
// paints each white-noise case (those whose name holds TEXT) N frames (2 unless told), a block of
// noise before each, and writes the last picture into DIR as a PNG (for tools/compare_pictures.py)
// instead of timing. Every frame after the first is painted by paintCounted, for a profiler to
// count alone: valgrind --tool=callgrind --toggle-collect='*paintCounted*'.
#include "plugin/PluginProcessor.h"
#include "plugin/gui/ScopeView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int viewWidth = 640;
constexpr int viewHeight = 193;
constexpr float plotWidthVolumePitch = 602.0f; // the plot's width in units, beside the level track
constexpr float plotWidthPhasePan = 640.0f;

enum class Input
{
    chord,
    noise
};

// A chord with a little noise, panned apart, so that every trace and column has something to show.
void fillBlock (juce::AudioBuffer<float>& block, long long& sample, juce::Random& random)
{
    for (int i = 0; i < block.getNumSamples(); ++i, ++sample)
    {
        const double t = (double) sample / sampleRate;
        const double twoPi = juce::MathConstants<double>::twoPi;
        const auto chord = (float) (0.2 * std::sin (twoPi * 220.0 * t) + 0.15 * std::sin (twoPi * 261.63 * t) +
                                    0.12 * std::sin (twoPi * 329.63 * t));
        const float noise = 0.05f * (random.nextFloat() - 0.5f);
        block.setSample (0, i, chord + noise);
        block.setSample (1, i, 0.8f * chord - noise);
    }
}

// White noise, uniform in [-0.5, 0.5], the two channels drawn apart.
void fillNoise (juce::AudioBuffer<float>& block, juce::Random& random)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            block.setSample (channel, i, random.nextFloat() - 0.5f);
}

void fill (Input input, juce::AudioBuffer<float>& block, long long& sample, juce::Random& random)
{
    if (input == Input::noise)
    {
        fillNoise (block, random);
        sample += block.getNumSamples();
    }
    else
    {
        fillBlock (block, sample, random);
    }
}

/** A processor in one mode after 11 s of capture (longer than every window), with a view on it. */
struct CapturedScope
{
    CapturedScope (int mode, float ms, Input input)
    {
        auto* target = processor.apvts.getParameter ("target");
        target->setValueNotifyingHost (target->convertTo0to1 ((float) mode));
        processor.scopeMs[(size_t) mode].store (ms);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        // One accent colour for every instance (each new one draws its own): pictures of two runs
        // compare pixel by pixel.
        processor.accentHue.store (0.6f);

        view = std::make_unique<ScopeView> (processor);
        view->setSize (viewWidth, viewHeight);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (5);
        long long sample = 0;

        while (sample < (long long) (11.0 * sampleRate))
        {
            fill (input, block, sample, random);
            processor.processBlock (block, midi);
        }
    }

    ~CapturedScope()
    {
        view.reset();
        processor.releaseResources();
    }

    UndulorProcessor processor;
    std::unique_ptr<ScopeView> view;
};

// The panel's background under the view, then the view, as the editor paints it.
void paintView (CapturedScope& scope, juce::Image& image, float scale)
{
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1d1e20));
    g.addTransform (juce::AffineTransform::scale (scale));
    scope.view->paintEntireComponent (g, false);
}

// The frames a profiler counts (see --pictures).
[[gnu::noinline]] void paintCounted (CapturedScope& scope, juce::Image& image, float scale)
{
    paintView (scope, image, scale);
}

void paintScope (benchmark::State& state, int mode, float ms, float scale, Input input)
{
    CapturedScope scope (mode, ms, input);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (viewWidth * scale), juce::roundToInt (viewHeight * scale),
                       true);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (7);
    long long sample = 0;

    for (auto _ : state)
    {
        // A block of new audio before each paint, as in a host playing (not timed): a picture of
        // the same audio again would only be copied.
        state.PauseTiming();
        fill (input, block, sample, random);
        scope.processor.processBlock (block, midi);
        state.ResumeTiming();

        paintView (scope, image, scale);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

// The white-noise windows of a mode at a scale: 20 ms, the longest polyline (two samples per pixel
// column of the plot), 2 s, and 10 s where the mode allows it.
std::vector<float> noiseWindowsFor (int mode, float scale)
{
    const float plotWidth =
        (mode == undulor::phaseMode || mode == undulor::panMode) ? plotWidthPhasePan : plotWidthVolumePitch;
    const int columns = std::max ((int) std::floor (plotWidth * std::max (scale, 1.0f)), 2);

    std::vector<float> windows { 20.0f, (float) (2.0 * columns / sampleRate * 1000.0), 2000.0f };
    if (UndulorProcessor::maxScopeMs[(size_t) mode] > 2000.0f)
        windows.push_back (10000.0f);
    return windows;
}

struct NoiseCase
{
    std::string name;
    int mode;
    float ms, scale;
};

std::vector<NoiseCase> noiseCases()
{
    std::vector<NoiseCase> cases;

    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        for (const float scale : { 0.75f, 1.0f, 2.0f })
        {
            for (const float ms : noiseWindowsFor (mode, scale))
            {
                char name[96];
                std::snprintf (name, sizeof (name), "noise %s %s @%gx", undulor::modeNames[(size_t) mode],
                               ScopeView::formatDurationMs (ms).toRawUTF8(), (double) scale);
                cases.push_back ({ name, mode, ms, scale });
            }
        }
    }

    return cases;
}

// Each white-noise case holding `only` in its name painted `frames` times after its capture, a block
// more before each, the last into DIR/<case>.png.
int writePictures (const juce::File& folder, int frames, const std::string& only)
{
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    for (const auto& c : noiseCases())
    {
        if (c.name.find (only) == std::string::npos)
            continue;

        CapturedScope scope (c.mode, c.ms, Input::noise);
        juce::Image image (juce::Image::ARGB, juce::roundToInt (viewWidth * c.scale),
                           juce::roundToInt (viewHeight * c.scale), true);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);
        long long sample = 0;

        // As in a host playing: each frame after the first may move the one before's columns on.
        for (int frame = 0; frame < frames; ++frame)
        {
            fill (Input::noise, block, sample, random);
            scope.processor.processBlock (block, midi);

            if (frame == 0)
                paintView (scope, image, c.scale);
            else
                paintCounted (scope, image, c.scale);
        }

        auto fileName = juce::String (c.name)
                            .replaceCharacters (" @", "__")
                            .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") +
                        ".png";
        const auto file = folder.getChildFile (fileName);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }

        std::printf ("%s\n", file.getFullPathName().toRawUTF8());
    }

    return 0;
}

// Prints the usual table, then the fastest repetition of each case in milliseconds per paint.
class PaintReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;

            // On a shared machine every other process only ever adds time: the best one counts.
            const double ms = run.GetAdjustedRealTime() * 1.0e3 / benchmark::GetTimeUnitMultiplier (run.time_unit);
            const auto name = run.run_name.function_name;
            auto existing = std::find_if (results.begin(), results.end(),
                                          [&] (const Result& result) { return result.name == name; });
            if (existing == results.end())
                results.push_back ({ name, ms });
            else
                existing->ms = std::min (existing->ms, ms);
        }
    }

    void printSummary() const
    {
        std::printf ("\n%-34s %10s\n", "case (best repetition)", "ms/paint");
        for (const auto& result : results)
            std::printf ("%-34s %10.3f%s\n", result.name.c_str(), result.ms,
                         result.name.find ("@2x") != std::string::npos && result.ms >= 2.0 ? "  over 2 ms" : "");
    }

private:
    struct Result
    {
        std::string name;
        double ms;
    };
    std::vector<Result> results;
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    {
        const char* pictures = nullptr;
        int frames = 2;
        std::string only;

        for (int i = 1; i + 1 < argc; i += 2)
        {
            if (std::strcmp (argv[i], "--pictures") == 0)
                pictures = argv[i + 1];
            else if (std::strcmp (argv[i], "--frames") == 0)
                frames = std::max (std::atoi (argv[i + 1]), 1);
            else if (std::strcmp (argv[i], "--only") == 0)
                only = argv[i + 1];
        }

        if (pictures != nullptr)
            return writePictures (juce::File::getCurrentWorkingDirectory().getChildFile (pictures), frames, only);
    }

    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        for (const float ms : { 20.0f, 2000.0f, 10000.0f })
        {
            if (ms > UndulorProcessor::maxScopeMs[(size_t) mode])
                continue;

            for (const float scale : { 1.0f, 2.0f })
            {
                const auto name = std::string (undulor::modeNames[(size_t) mode]) + " " +
                                  ScopeView::formatDurationMs (ms).toStdString() + (scale > 1.0f ? " @2x" : " @1x");
                benchmark::RegisterBenchmark (name.c_str(), paintScope, mode, ms, scale, Input::chord)
                    ->Unit (benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }

    // For information: the heaviest polyline, two traces of 2544 points (2 per pixel column at 2x).
    benchmark::RegisterBenchmark ("Phase 53 ms @2x (longest polyline)", paintScope, (int) undulor::phaseMode, 53.0f,
                                  2.0f, Input::chord)
        ->Unit (benchmark::kMillisecond)
        ->UseRealTime();

    // And at 1x: Pan's two lanes of 1280 points (2 per pixel column).
    benchmark::RegisterBenchmark ("Pan 26.7 ms @1x (longest polyline)", paintScope, (int) undulor::panMode, 26.6667f,
                                  1.0f, Input::chord)
        ->Unit (benchmark::kMillisecond)
        ->UseRealTime();

    // White noise: every mode, window and scale.
    for (const auto& c : noiseCases())
        benchmark::RegisterBenchmark (c.name.c_str(), paintScope, c.mode, c.ms, c.scale, Input::noise)
            ->Unit (benchmark::kMillisecond)
            ->UseRealTime();

    benchmark::Initialize (&argc, argv);
    PaintReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
