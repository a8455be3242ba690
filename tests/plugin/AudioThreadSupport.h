#pragma once

// A processor played on a thread of its own, block after block, as a host's audio thread plays it.

#include "plugin/PluginProcessor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <utility>

namespace undulor::test
{
/** Writes a block's input; `firstSample` counts the samples played before this block. */
using BlockFill = std::function<void (juce::AudioBuffer<float>& buffer, long long firstSample)>;

/** Runs on the audio thread after each block with its output and the blocks played so far, this one
    included: the place for host automation, a moving play head or checks of the output. */
using AfterBlock = std::function<void (const juce::AudioBuffer<float>& output, long blocksPlayed)>;

/** Uniform noise in [-1, 1) from its own seeded generator. */
inline BlockFill noiseInput (juce::int64 seed)
{
    return [random = juce::Random (seed)] (juce::AudioBuffer<float>& buffer, long long) mutable
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
    };
}

/** Two sines (220 Hz and 331 Hz) at 48 kHz, inverted in the second channel. */
inline BlockFill chordInput()
{
    return [] (juce::AudioBuffer<float>& buffer, long long firstSample)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = (double) (firstSample + i) / 48000.0;
            const auto value = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t) +
                                        0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 331.0 * t));
            buffer.setSample (0, i, value);
            if (buffer.getNumChannels() > 1)
                buffer.setSample (1, i, -value);
        }
    };
}

/** How the audio thread plays: the block size, a pause after each block, and what runs after it. */
struct AudioThreadOptions
{
    int blockSize = 256;
    std::chrono::microseconds pause { 200 };
    AfterBlock afterBlock;
};

/** Prepares the processor at 48 kHz, then plays stereo blocks on its own thread until destroyed
    (or stopped), pausing briefly between blocks so that the other threads get the processor's
    attention too. */
class AudioThread
{
public:
    using Options = AudioThreadOptions;

    AudioThread (UndulorProcessor& p, BlockFill blockFill, Options threadOptions = {})
        : processor (p), fill (std::move (blockFill)), options (std::move (threadOptions))
    {
        processor.setRateAndBufferSizeDetails (48000.0, options.blockSize);
        processor.prepareToPlay (48000.0, options.blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        stop();
    }

    /** Finishes the block under way, joins the thread and releases the processor's resources. */
    void stop()
    {
        if (! thread.joinable())
            return;

        running.store (false);
        thread.join();
        processor.releaseResources();
    }

    std::atomic<long> blocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, options.blockSize);
        juce::MidiBuffer midi;
        long long played = 0;

        while (running.load())
        {
            fill (buffer, played);
            processor.processBlock (buffer, midi);
            played += buffer.getNumSamples();
            const auto count = blocks.fetch_add (1) + 1;

            if (options.afterBlock)
                options.afterBlock (buffer, count);

            std::this_thread::sleep_for (options.pause);
        }
    }

    UndulorProcessor& processor;
    BlockFill fill;
    Options options;
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace undulor::test
