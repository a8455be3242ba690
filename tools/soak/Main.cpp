// undulor-soak: plays a long stretch of audio through one Undulor instance as fast as the machine
// allows, with random automation, mode switches and a moving host transport, while the scope view
// draws the captured signal on the message thread; then reports the speed, the memory and anything
// that went wrong.

#include "common/DemoSignal.h"
#include "host/CommandLine.h"
#include "plugin/PluginProcessor.h"
#include "plugin/gui/ScopeView.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <thread>

namespace juce
{
// JUCE's own loop step (juce_events, Linux): handles one pending message, if there is one.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

using undulor::host::Arguments;
using undulor::host::ToolError;

namespace
{
constexpr const char* usage = R"(undulor-soak: plays audio through Undulor for a long time and reports anomalies.

  undulor-soak [--seconds N] [--seed S] [--block N] [--no-deadline]

  --seconds N    audio to play, in seconds at 48 kHz (default 3600, one hour)
  --seed S       seed of the random automation (default 1)
  --block N      samples per block, 16 to 8192 (default 512)
  --no-deadline  blocks that take longer than their own duration are counted but are not an
                 anomaly (for runs on a busy machine, such as the test suite's short run)

The audio is played on its own thread as fast as it can go, with every parameter automated at
random, a mode switch every few seconds and a host transport that plays, stops, changes tempo and
jumps. The message thread meanwhile paints the scope view about 30 times a second. Reported:
seconds of audio, seconds of wall time, speed as a multiple of real time, the peak resident memory
(at start and at the end), the loudest output sample, and anomalies: non-finite output, output above
+24 dBFS, blocks over their real-time budget. Exits with 1 when there was an anomaly.
)";

constexpr double sampleRate = 48000.0;
// As a linear gain: 10 to the power 24 / 20 is about 15.849. The samples are compared as
// magnitudes, without a conversion to decibels for each one.
constexpr float peakLimit = 15.848932f; // +24 dBFS

/** Peak resident memory of this process so far, in MiB. */
double peakMemoryMiB()
{
    rusage resources {};
    // This is a high-water mark that never falls: memory that was freed still counts, and the
    // difference between two readings shows how far the peak rose.
    getrusage (RUSAGE_SELF, &resources);
    return (double) resources.ru_maxrss / 1024.0; // kilobytes on Linux
}

/** A host transport that plays and stops, changes tempo and loops back, moved block by block. */
class SoakPlayHead : public juce::AudioPlayHead
{
public:
    // The processor can call this during processBlock, on the thread that also calls advance
    // between blocks, so the plain members need no lock there.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        info.setTimeInSamples ((juce::int64) samples);
        return info;
    }

    // Moves the transport past the block just played. The sample count grows with every block,
    // while the musical position stands still when stopped and is the only one a loop jump moves.
    void advance (int numSamples, juce::Random& random)
    {
        samples += numSamples;
        if (playing)
            ppq += (double) numSamples / sampleRate * bpm / 60.0;

        // Roughly every 20 s: stop or start; every 30 s: a new tempo; every 45 s: a loop jump.
        const double chance = (double) numSamples / sampleRate;
        if (random.nextDouble() < chance / 20.0)
            playing = ! playing;
        // A tempo from 40 up to 300 bpm.
        if (random.nextDouble() < chance / 30.0)
            bpm = 40.0 + 260.0 * random.nextDouble();
        // Back by up to 16 quarter notes, but never before the start of the song.
        if (random.nextDouble() < chance / 45.0)
            ppq = std::max (0.0, ppq - 16.0 * random.nextDouble());
    }

private:
    double bpm = 120.0;
    double ppq = 0.0;
    double samples = 0.0;
    bool playing = true;
};

// Filled by the audio thread alone and read by run after that thread has been joined, so the
// fields need no atomics. The two sample faults are counted per channel, whereas samples counts
// stereo frames: one bad frame can add 2.
struct Findings
{
    long long blocks = 0;
    long long samples = 0;
    long long nonFiniteSamples = 0;
    long long samplesOverLimit = 0;
    long long blocksOverBudget = 0;
    float loudest = 0.0f;
    double slowestBlockMs = 0.0;
    // Time spent inside processBlock alone, for the second speed figure of the report.
    double totalBlockSeconds = 0.0;
};

/** The audio thread's whole work: blocks of the looped demo piece (stereo), automated at random. */
Findings play (UndulorProcessor& processor, const juce::AudioBuffer<float>& demo, double seconds, int blockSize,
               juce::int64 seed)
{
    Findings findings;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // One generator drives the automation and the transport, so a seed repeats a run at the same
    // block size and length. An added, removed or reordered draw changes everything that follows
    // it.
    juce::Random random (seed);
    SoakPlayHead playHead;
    processor.setPlayHead (&playHead);

    const auto parameters = processor.getParameters();
    auto* target = processor.apvts.getParameter ("target");
    const auto totalSamples = (long long) std::llround (seconds * sampleRate);
    // 512 samples give about 10.67 ms. A shorter last block is measured against this full budget
    // too.
    const double blockSeconds = (double) blockSize / sampleRate; // also each block's real-time budget
    long long played = 0;
    int demoPosition = 0;
    int nextReport = 1;

    while (played < totalSamples)
    {
        // The last block takes what is left: 0.1 s is 4800 samples, so nine blocks of 512 are
        // followed by one of 192.
        const int numSamples = (int) std::min<long long> (blockSize, totalSamples - played);
        // The last argument keeps the memory allocated for a full block, so a shorter one causes
        // no new allocation.
        buffer.setSize (2, numSamples, false, false, true);

        for (int i = 0; i < numSamples; ++i)
        {
            buffer.setSample (0, i, demo.getSample (0, demoPosition));
            buffer.setSample (1, i, demo.getSample (1, demoPosition));
            // Wraps around to loop the piece across block borders; this needs a demo of at least
            // one sample.
            demoPosition = (demoPosition + 1) % demo.getNumSamples();
        }

        // Host automation arrives with the blocks: a few parameters per block, now and then a new mode.
        if (random.nextDouble() < blockSeconds / 3.0)
            target->setValueNotifyingHost (target->convertTo0to1 ((float) random.nextInt (undulor::numModes)));
        // nextInt (4) gives 0 to 3, and the loop runs that many times. The draw is over all
        // parameters, the mode included, so the mode can also change here.
        for (int change = random.nextInt (4); --change >= 0;)
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

        // The clock runs around processBlock alone; filling the buffer, the automation and the
        // checks below do not count towards the budget.
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock (buffer, midi);
        const double took = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        findings.totalBlockSeconds += took;
        findings.slowestBlockMs = std::max (findings.slowestBlockMs, took * 1000.0);
        if (took > blockSeconds)
            ++findings.blocksOverBudget;

        for (int channel = 0; channel < 2; ++channel)
        {
            const float* samples = buffer.getReadPointer (channel);

            for (int i = 0; i < numSamples; ++i)
            {
                const float sample = samples[i];

                if (! std::isfinite (sample))
                {
                    ++findings.nonFiniteSamples;
                    // Skipped so that an infinity neither becomes the loudest sample nor is
                    // counted a second time as over the limit.
                    continue;
                }

                const float magnitude = std::abs (sample);
                findings.loudest = std::max (findings.loudest, magnitude);
                if (magnitude > peakLimit)
                    ++findings.samplesOverLimit;
            }
        }

        // After processBlock, so that the processor sees the position at which the block starts.
        playHead.advance (numSamples, random);
        played += numSamples;
        findings.samples = played;
        ++findings.blocks;

        // 600 s are ten minutes, so the first report comes at 28,800,000 samples. A block is far
        // shorter than that, so one report per block suffices.
        if ((double) played >= nextReport * 600.0 * sampleRate)
        {
            std::cout << "  " << nextReport * 10 << " min of audio played, peak memory " << peakMemoryMiB() << " MiB"
                      << std::endl;
            ++nextReport;
        }
    }

    // The play head is a local of this function; the processor must not keep a pointer to it after
    // the return.
    processor.setPlayHead (nullptr);
    return findings;
}

int run (int argc, char** argv)
{
    Arguments args (juce::StringArray (argv + 1, argc - 1));

    if (args.takeFlag ("--help") || args.takeFlag ("-h"))
    {
        std::cout << usage;
        return 0;
    }

    const double seconds = args.takeNumber ("--seconds", 0.1, 1.0e6).value_or (3600.0);
    // Read as a double, which holds whole numbers exactly up to 2^53, about 9.0e15; the upper
    // limit of 1.0e15 stays below that, so no seed is rounded.
    const auto seed = (juce::int64) args.takeNumber ("--seed", 0.0, 1.0e15).value_or (1.0);
    const int blockSize = (int) args.takeNumber ("--block", 16.0, 8192.0).value_or (512.0);
    const bool deadline = ! args.takeFlag ("--no-deadline");

    // Checked after the options have been taken, so anything still in the list is a mistake and
    // not a setting as in the snapshot tool.
    if (! args.takePositional().isEmpty())
        throw ToolError ("unexpected arguments; see --help");

    const juce::ScopedJuceInitialiser_GUI juce;
    UndulorProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    // Before the audio thread starts; blockSize is the largest block that thread will send.
    processor.prepareToPlay (sampleRate, blockSize);

    // The scope view switches capture on, as an open editor does; it is painted on this thread.
    auto view = std::make_unique<ScopeView> (processor);
    view->setSize (640, 193);
    // The same size as the view, which is painted straight into it without a window; change both
    // together or the picture is cut off or partly empty.
    juce::Image image (juce::Image::ARGB, 640, 193, true);
    const auto demo = undulor::demo::makeSignal (sampleRate, 2, undulor::demo::defaultSeconds);

    // Read after the processor, view, image and demo exist, so that a later rise comes from the
    // playing and painting.
    const double memoryAtStart = peakMemoryMiB();
    std::cout << "undulor-soak: " << seconds << " s of audio at 48 kHz in blocks of " << blockSize << ", seed " << seed
              << std::endl;

    std::atomic<bool> finished { false };
    Findings findings;
    const auto wallStart = std::chrono::steady_clock::now();

    // The lambda refers to locals of this function, which is sound because the thread is joined
    // before they go out of scope. From here on, the processor is used by both threads at once.
    std::thread audio (
        [&]
        {
            findings = play (processor, demo, seconds, blockSize, seed);
            finished.store (true);
        });

    long paints = 0;
    auto nextPaint = std::chrono::steady_clock::now();
    while (! finished.load())
    {
        {
            juce::Graphics g (image);
            // The image is reused for each paint, so the previous picture has to be covered first.
            g.fillAll (juce::Colours::black);
            view->paint (g);
        }
        ++paints;

        while (juce::dispatchNextMessageOnSystemQueue (true)) // the view's timer, repaints
        {
        }

        // Counted from the planned time and not from now, so the rate stays near 30 a second.
        // After a slow paint the planned time is already past, the sleep returns at once and the
        // loop catches up.
        nextPaint += std::chrono::milliseconds (33);
        std::this_thread::sleep_until (nextPaint);
    }

    // Has to come first: findings is complete only after the join, and neither the view nor the
    // processor's resources may go while processBlock can still run.
    audio.join();
    const double wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    view.reset();
    processor.releaseResources();

    const double audioSeconds = (double) findings.samples / sampleRate;
    // A sum of samples and blocks, used as a verdict: zero or not. With --no-deadline the slow
    // blocks are left out here but still printed.
    const long long anomalies =
        findings.nonFiniteSamples + findings.samplesOverLimit + (deadline ? findings.blocksOverBudget : 0);

    std::cout << std::fixed << std::setprecision (2);
    // The lower bound of 1.0e-9 s keeps the processBlock speed from dividing by zero, and the
    // loudest sample is shown as no less than -200 dBFS, so silence does not print as minus
    // infinity.
    std::cout << "audio seconds:      " << audioSeconds << " (" << findings.blocks << " blocks)\n"
              << "wall seconds:       " << wallSeconds << "\n"
              << "throughput:         " << audioSeconds / wallSeconds << " x real time (processBlock alone "
              << audioSeconds / std::max (findings.totalBlockSeconds, 1.0e-9) << " x)\n"
              << "slowest block:      " << findings.slowestBlockMs << " ms (budget " << 1000.0 * blockSize / sampleRate
              << " ms)\n"
              << "peak memory:        " << memoryAtStart << " MiB at start, " << peakMemoryMiB() << " MiB at end\n"
              << "scope paints:       " << paints << "\n"
              << "loudest output:     " << juce::Decibels::gainToDecibels (findings.loudest, -200.0f) << " dBFS\n"
              << "non-finite samples: " << findings.nonFiniteSamples << "\n"
              << "over +24 dBFS:      " << findings.samplesOverLimit << "\n"
              << "blocks over budget: " << findings.blocksOverBudget
              << (deadline ? "" : " (not counted: --no-deadline)") << "\n"
              << "anomalies:          " << anomalies << std::endl;

    return anomalies == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    return undulor::host::runTool ("undulor-soak", [&] { return run (argc, argv); }, { 2, 2 });
}
