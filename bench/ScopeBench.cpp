// The scope view's paint at its size in the panel (640 x 193 units) at scale 1 and 2, in each mode,
// at windows of 20 ms, 2 s and 10 s, with rings full of audio that went through the processor (the
// view repaints 60 times a second on the host's GUI thread). Prints milliseconds per paint; the aim
// is below 2 ms for every case at scale 2. Phase and Pitch windows stop at 2 s. The signal carries a
// little noise, the worst case for polylines (a sharp turn at every sample).
#include "plugin/PluginProcessor.h"
#include "plugin/gui/ScopeView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int viewWidth = 640;
constexpr int viewHeight = 193;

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

/** A processor in one mode after 11 s of capture (longer than every window), with a view on it. */
struct CapturedScope
{
    CapturedScope (int mode, float ms)
    {
        auto* target = processor.apvts.getParameter ("target");
        target->setValueNotifyingHost (target->convertTo0to1 ((float) mode));
        processor.scopeMs[(size_t) mode].store (ms);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        view = std::make_unique<ScopeView> (processor);
        view->setSize (viewWidth, viewHeight);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (5);
        long long sample = 0;

        while (sample < (long long) (11.0 * sampleRate))
        {
            fillBlock (block, sample, random);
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

void paintScope (benchmark::State& state, int mode, float ms, float scale)
{
    CapturedScope scope (mode, ms);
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
        fillBlock (block, sample, random);
        scope.processor.processBlock (block, midi);
        state.ResumeTiming();

        // The panel's background under the view, then the view, as the editor paints it.
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1d1e20));
        g.addTransform (juce::AffineTransform::scale (scale));
        scope.view->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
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
                benchmark::RegisterBenchmark (name.c_str(), paintScope, mode, ms, scale)
                    ->Unit (benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
    }

    // For information: the heaviest polyline, two traces of 2544 points (2 per pixel column at 2x).
    benchmark::RegisterBenchmark ("Phase 53 ms @2x (longest polyline)", paintScope, (int) undulor::phaseMode, 53.0f,
                                  2.0f)
        ->Unit (benchmark::kMillisecond)
        ->UseRealTime();

    // And at 1x: Pan's two lanes of 1280 points (2 per pixel column).
    benchmark::RegisterBenchmark ("Pan 26.7 ms @1x (longest polyline)", paintScope, (int) undulor::panMode, 26.6667f,
                                  1.0f)
        ->Unit (benchmark::kMillisecond)
        ->UseRealTime();

    benchmark::Initialize (&argc, argv);
    PaintReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
