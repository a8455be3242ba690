// Stereo noise at 48 kHz through the engine in each mode, in blocks of 64 and 512, against a
// reference loop that only multiplies the same blocks by a gain. Prints nanoseconds per stereo frame
// and the ratio to the reference; then, per mode and block, the cost with the scope capturing (as it
// does while a scope view is open) next to the cost without, and what the capture adds.
#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr const char* captureSuffix = " with capture";
constexpr int sourceLength = 48000;

// One second of stereo noise; each iteration copies the next block of it into the working buffer,
// so that the engine never works on its own output.
struct NoiseSource
{
    NoiseSource() : audio (2, sourceLength)
    {
        juce::Random random (11);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < sourceLength; ++i)
                audio.setSample (channel, i, random.nextFloat() - 0.5f);
    }

    void next (juce::AudioBuffer<float>& block)
    {
        const int length = block.getNumSamples();
        if (position + length > sourceLength)
            position = 0;
        for (int channel = 0; channel < 2; ++channel)
            block.copyFrom (channel, 0, audio, channel, position, length);
        position += length;
    }

    juce::AudioBuffer<float> audio;
    int position = 0;
};

void reference (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    NoiseSource source;
    juce::AudioBuffer<float> block (2, blockSize);
    float gain = 0.7f;

    for (auto _ : state)
    {
        source.next (block);
        for (int channel = 0; channel < 2; ++channel)
        {
            auto* samples = block.getWritePointer (channel);
            for (int i = 0; i < blockSize; ++i)
                samples[i] *= gain;
        }
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
        gain = 1.4f - gain; // keeps the loop from being folded across iterations
    }

    state.counters["frames"] = (double) blockSize;
}

void engine (benchmark::State& state, int mode, bool baselineKernels, bool capture)
{
    const int blockSize = (int) state.range (0);
    auto processor = std::make_unique<UndulorProcessor>();
    auto* target = processor->apvts.getParameter ("target");
    target->setValueNotifyingHost (target->convertTo0to1 ((float) mode));
    processor->prepareToPlay (sampleRate, blockSize);
    if (capture)
        processor->startScopeCapture();

    // The benchmark runs whichever kernels the CPU picks, unless it asks for the baseline ones.
    if (baselineKernels)
        processor->getEngine().useKernels (undulor::baselineEngineKernels());

    NoiseSource source;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        source.next (block);
        processor->processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    state.counters["frames"] = (double) blockSize;
}

// Collects each case's time per frame while printing the usual table, then prints the summary.
class FrameReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            const auto frames = run.counters.find ("frames");
            if (run.error_occurred || frames == run.counters.end() || run.run_type != Run::RT_Iteration)
                continue;

            // With repetitions, the fastest one counts: on a shared machine every other process only
            // ever adds time.
            const double nsPerFrame = run.GetAdjustedCPUTime() / frames->second.value;
            const auto name = run.run_name.function_name + "/" + std::to_string ((int) frames->second.value);
            auto existing = std::find_if (results.begin(), results.end(),
                                          [&] (const Result& result) { return result.name == name; });
            if (existing == results.end())
                results.push_back ({ name, nsPerFrame, (int) frames->second.value, 1 });
            else
                existing->nsPerFrame = std::min (existing->nsPerFrame, nsPerFrame), ++existing->repetitions;
        }
    }

    void printSummary() const
    {
        std::map<int, double> referenceByBlock;
        for (const auto& result : results)
            if (result.name.rfind ("Reference", 0) == 0)
                referenceByBlock[result.blockSize] = result.nsPerFrame;

        std::printf ("\n%-40s %14s %12s\n", "case (best of its repetitions)", "ns/frame", "x reference");
        for (const auto& result : results)
        {
            const auto reference = referenceByBlock.find (result.blockSize);
            const double ratio = reference != referenceByBlock.end() ? result.nsPerFrame / reference->second : 0.0;
            std::printf ("%-40s %14.3f %12.1f\n",
                         (result.name + " (" + std::to_string (result.repetitions) + ")").c_str(), result.nsPerFrame,
                         ratio);
        }

        printCaptureSummary();
    }

private:
    const double* find (const std::string& name) const
    {
        auto found =
            std::find_if (results.begin(), results.end(), [&] (const Result& result) { return result.name == name; });
        return found != results.end() ? &found->nsPerFrame : nullptr;
    }

    // Per mode and block: ns per frame without and with the capture, and the capture's share
    // (with - without) / without.
    void printCaptureSummary() const
    {
        bool header = false;
        for (const int blockSize : { 64, 512 })
        {
            for (const auto* mode : undulor::modeNames)
            {
                const auto suffix = "/" + std::to_string (blockSize);
                const auto* without = find (mode + suffix);
                const auto* with = find (std::string (mode) + captureSuffix + suffix);
                if (without == nullptr || with == nullptr)
                    continue;

                if (! header)
                {
                    std::printf ("\n%-16s %14s %14s %16s\n", "mode/block", "without ns", "with capture",
                                 "capture/without");
                    header = true;
                }
                std::printf ("%-16s %14.3f %14.3f %16.3f\n", (mode + suffix).c_str(), *without, *with,
                             (*with - *without) / *without);
            }
        }
    }

    struct Result
    {
        std::string name;
        double nsPerFrame;
        int blockSize;
        int repetitions;
    };
    std::vector<Result> results;
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (const int blockSize : { 64, 512 })
    {
        benchmark::RegisterBenchmark ("Reference gain", reference)->Arg (blockSize);

        for (int mode = 0; mode < undulor::numModes; ++mode)
        {
            const std::string name = undulor::modeNames[(size_t) mode];
            benchmark::RegisterBenchmark (name.c_str(), engine, mode, false, false)->Arg (blockSize);
            // As while a scope view is open: the engine writes the capture rings too.
            benchmark::RegisterBenchmark ((name + captureSuffix).c_str(), engine, mode, false, true)->Arg (blockSize);
        }

        // For information: the Pitch mode on the baseline kernels.
        benchmark::RegisterBenchmark ("Pitch on SSE2 kernels", engine, (int) undulor::pitchMode, true, false)
            ->Arg (blockSize);
    }

    benchmark::Initialize (&argc, argv);
    FrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
