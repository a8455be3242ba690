// The host's bypass: the input comes out delayed by exactly the latency the plug-in reports, in every
// mode and after a mode change while bypassed; switching bypass on and off, even in the middle of a
// fade, changes the output no faster than the audio itself changes, and the Pitch path resumes on
// current audio after a bypass longer than its delay lines.
#include "tests/plugin/EngineTestSupport.h"

#include <cmath>

namespace
{
using namespace enginetest;

constexpr double pi = juce::MathConstants<double>::pi;

int centreDelay (double sampleRate)
{
    return (int) std::nearbyint (sampleRate * 0.016);
}

/** Runs the signal through in blocks, each bypassed by the host or not as `bypassed` says for the
    block's first sample index; `beforeBlock` may change settings first. */
void processWithBypass (UndulorProcessor& processor, Signal& signal, int blockSize,
                        const std::function<bool (int)>& bypassed, const std::function<void (int)>& beforeBlock = {})
{
    juce::MidiBuffer midi;
    for (int start = 0; start < signal.numSamples(); start += blockSize)
    {
        const int count = std::min (blockSize, signal.numSamples() - start);
        std::vector<float*> pointers;
        for (auto& channel : signal.channels)
            pointers.push_back (channel.data() + start);

        if (beforeBlock)
            beforeBlock (start);

        juce::AudioBuffer<float> buffer (pointers.data(), (int) pointers.size(), count);
        if (bypassed (start))
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
    }
}

/** Where a signal that should be a single sample at `at` (and silence elsewhere) differs from that. */
void expectOnlyImpulseAt (const std::vector<float>& channel, int at, float value, const std::string& what)
{
    for (int i = 0; i < (int) channel.size(); ++i)
    {
        const float expected = i == at ? value : 0.0f;
        if (channel[(size_t) i] != expected)
        {
            ADD_FAILURE() << what << ": sample " << i << " is " << channel[(size_t) i] << ", expected " << expected
                          << " (impulse expected at " << at << ")";
            return;
        }
    }
}

Signal sine (int numSamples, double sampleRate, double hz = 440.0, float amplitude = 0.5f)
{
    Signal signal (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const double phase = 2.0 * pi * hz * i / sampleRate;
        signal[0][(size_t) i] = amplitude * (float) std::sin (phase);
        signal[1][(size_t) i] = amplitude * (float) std::cos (phase);
    }
    return signal;
}

float largestStep (const Signal& signal, int from = 1)
{
    float largest = 0.0f;
    for (const auto& channel : signal.channels)
        for (size_t i = (size_t) std::max (1, from); i < channel.size(); ++i)
            largest = std::max (largest, std::abs (channel[i] - channel[i - 1]));
    return largest;
}
} // namespace

TEST (Bypass, DelaysTheInputByTheReportedLatencyInEveryMode)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int mode = 0; mode < undulor::numModes; ++mode)
        {
            auto processor = makeProcessor (rate);
            setParam (*processor, "target", (float) mode);
            setModeParam (*processor, mode, "Depth", 100.0f);
            processor->prepareToPlay (rate, 512);

            const int latency = processor->getLatencySamples();
            EXPECT_EQ (latency, mode == undulor::pitchMode ? centreDelay (rate) : 0) << rate << " " << mode;

            // Bypassed from the first block on: the fade from the engine's output (silence here) is over
            // long before the impulses.
            Signal signal (2, 8192);
            const int at = 3000;
            signal[0][at] = 1.0f;
            signal[1][at + 1] = -0.5f;
            processWithBypass (*processor, signal, 512, [] (int) { return true; });

            const auto what = std::string (undulor::modeNames[(size_t) mode]) + " at " + std::to_string (rate);
            expectOnlyImpulseAt (signal[0], at + latency, 1.0f, what + ", left");
            expectOnlyImpulseAt (signal[1], at + 1 + latency, -0.5f, what + ", right");
        }
    }
}

TEST (Bypass, MonoBusIsDelayedAlike)
{
    auto processor = makeProcessor (48000.0, 1);
    setParam (*processor, "target", (float) undulor::pitchMode);
    processor->prepareToPlay (48000.0, 512);

    Signal signal (1, 4096);
    signal[0][2000] = 0.25f;
    processWithBypass (*processor, signal, 333, [] (int) { return true; });
    expectOnlyImpulseAt (signal[0], 2000 + 768, 0.25f, "mono Pitch");
}

TEST (Bypass, LatencyFollowsAModeChangeWhileBypassed)
{
    auto processor = makeProcessor (48000.0);
    setParam (*processor, "target", (float) undulor::pitchMode);
    processor->prepareToPlay (48000.0, 512);
    ASSERT_EQ (processor->getLatencySamples(), 768);

    // Pitch, then Volume from sample 4096, then Pitch again from 12288: each impulse comes 2048 samples
    // after the change, when the 20 ms move between the delays is over.
    Signal signal (2, 16384);
    for (const int at : { 2048, 6144, 14336 })
        signal[0][(size_t) at] = signal[1][(size_t) at] = 1.0f;

    std::vector<int> reported;
    processWithBypass (
        *processor, signal, 512, [] (int) { return true; },
        [&] (int start)
        {
            if (start == 4096 || start == 12288)
            {
                setParam (*processor, "target", (float) (start == 4096 ? undulor::volumeMode : undulor::pitchMode));
                processor->timerCallback(); // the processor's latency report, on the message thread
                reported.push_back (processor->getLatencySamples());
            }
        });

    EXPECT_EQ (reported, (std::vector<int> { 0, 768 }));
    for (size_t channel = 0; channel < 2; ++channel)
    {
        const auto& out = signal[channel];
        EXPECT_EQ (out[2048 + 768], 1.0f) << "Pitch, delayed";
        EXPECT_EQ (out[6144], 1.0f) << "Volume, not delayed";
        EXPECT_EQ (out[14336 + 768], 1.0f) << "Pitch again, delayed";

        int nonZero = 0;
        for (const float sample : out)
            nonZero += sample != 0.0f ? 1 : 0;
        EXPECT_EQ (nonZero, 3) << "channel " << channel << ": nothing but the three impulses";
    }
}

// A sine through every mode at full depth while the host switches bypass: on for longer than the
// delay lines (2048 samples), off, on for less than the fade and off again in mid-fade, on for one
// block. The output may change from sample to sample no more than the processed signal does without
// switching (or the sine itself), plus what a 20 ms fade between two signals adds.
TEST (Bypass, SwitchingOnAndOffIsFreeOfClicks)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int numSamples = 48 * blockSize;

    // Bypassed blocks: 8..19, 21..22, 24, 30..41 (counted in blocks of 256).
    const auto bypassed = [] (int start)
    {
        const int block = start / blockSize;
        return (block >= 8 && block < 20) || (block >= 21 && block < 23) || block == 24 || (block >= 30 && block < 42);
    };

    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        const auto settings = [&] (UndulorProcessor& processor)
        {
            setParam (processor, "target", (float) mode);
            setModeParam (processor, mode, "Depth", 100.0f);
            setModeParam (processor, mode, "Sync", 0.0f);
            setModeParam (processor, mode, "Rate", mode == undulor::pitchMode ? 6.0f : 4.0f);
            processor.prepareToPlay (rate, blockSize);
        };

        auto reference = makeProcessor (rate);
        settings (*reference);
        auto processed = sine (numSamples, rate);
        process (*reference, processed, blockSize);
        const float sineStep = (float) (0.5 * 2.0 * pi * 440.0 / rate);
        // The first 20 ms hold the lines filling up with the sine (a step into Pitch's delayed signal).
        const float allowed = std::max (largestStep (processed, 2048), sineStep) + 2.0f / 960.0f;

        auto processor = makeProcessor (rate);
        settings (*processor);
        auto switched = sine (numSamples, rate);
        processWithBypass (*processor, switched, blockSize, bypassed);

        EXPECT_LE (largestStep (switched, 2048), allowed) << undulor::modeNames[(size_t) mode];

        // Long after the last switch the output is processed again, no longer the input.
        const auto input = sine (numSamples, rate);
        float difference = 0.0f;
        for (size_t channel = 0; channel < 2; ++channel)
            for (size_t i = (size_t) numSamples - 2048; i < (size_t) numSamples; ++i)
                difference = std::max (difference, std::abs (switched[channel][i] - input[channel][i]));
        EXPECT_GT (difference, 0.01f) << undulor::modeNames[(size_t) mode] << ": processed again at the end";
    }
}
