// The engine on its own, without the processor: settings and transport in, audio, latency, display
// values and scope capture out.
#include "plugin/dsp/Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace undulor;

/** An engine with the places it publishes to, and a stereo buffer for its blocks. */
struct EngineRig
{
    // The engine is built from `displays` and `feed`, so both must stay declared above it: members
    // are constructed in order of declaration and destroyed in reverse.
    EngineDisplays displays;
    ScopeFeed feed;
    Engine engine { displays, feed };

    /** Runs `numSamples` of a constant input in blocks of `blockSize`; the output of both channels. */
    std::vector<std::vector<float>> run (int numSamples, float input, const Settings& settings,
                                         const Transport& transport = {}, int blockSize = 512, int numChannels = 2)
    {
        std::vector<std::vector<float>> out ((size_t) numChannels);
        juce::AudioBuffer<float> block (numChannels, blockSize);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int count = std::min (blockSize, numSamples - start);
            // The last block is cut to what is left: 2000 samples in blocks of 512 come as 512,
            // 512, 512 and 464. The final `true` lets the buffer shrink without a new allocation.
            block.setSize (numChannels, count, false, false, true);
            for (int channel = 0; channel < numChannels; ++channel)
                juce::FloatVectorOperations::fill (block.getWritePointer (channel), input, count);

            // The engine works in place, which is why the input is filled in again for each block.
            // Every block of a run gets the same transport, so a playing one does not move on
            // between blocks; a test that needs an exact position runs a single block.
            engine.process (block, settings, transport);

            for (int channel = 0; channel < numChannels; ++channel)
                out[(size_t) channel].insert (out[(size_t) channel].end(), block.getReadPointer (channel),
                                              block.getReadPointer (channel) + count);
        }

        return out;
    }
};

// Fields not named here, such as the sync and the output level, keep the defaults of `Settings`.
Settings freeRunning (int mode, int waveform, float rateHz, float depthPercent)
{
    Settings settings;
    settings.mode = mode;
    settings.waveform = waveform;
    settings.rateHz = rateHz;
    settings.depthPercent = depthPercent;
    return settings;
}

TEST (Engine, BlocksBeforeTheFirstPreparePassUntouched)
{
    EngineRig rig;
    juce::AudioBuffer<float> block (2, 256);
    for (int i = 0; i < 256; ++i)
    {
        // Whole numbers up to 255 are exact in a float, so the comparison below can be exact, and
        // the opposite signs would show swapped or mixed channels.
        block.setSample (0, i, (float) i);
        block.setSample (1, i, -(float) i);
    }

    // Both entry points run on the same block without a `prepare`, so a change made by either one
    // fails the checks.
    rig.engine.process (block, freeRunning (pitchMode, sineWave, 5.0f, 100.0f), {});
    rig.engine.processBypassed (block, {}, {});

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (block.getSample (0, i), (float) i);
        ASSERT_EQ (block.getSample (1, i), -(float) i);
    }
}

TEST (Engine, ReportsThePitchCentreDelayAsLatencyOnlyInPitchMode)
{
    struct Row
    {
        double sampleRate;
        // For example 44100 * 0.016 = 705.6, which rounds to 706.
        int centreDelay; // 16 ms, rounded
    };

    for (const auto& row : { Row { 44100.0, 706 }, Row { 48000.0, 768 }, Row { 96000.0, 1536 } })
    {
        EngineRig rig;
        rig.engine.prepare (row.sampleRate, {});
        EXPECT_EQ (rig.engine.pitchLatencySamples(), row.centreDelay) << row.sampleRate;

        for (int mode = 0; mode < numModes; ++mode)
        {
            EXPECT_EQ (rig.engine.latencySamples (mode), mode == pitchMode ? row.centreDelay : 0) << mode;

            // The scope places its traces by the latency of the mode that played the last block.
            rig.run (64, 0.0f, freeRunning (mode, sineWave, 1.0f, 50.0f));
            EXPECT_EQ (rig.feed.scopeLatencySamples.load(), mode == pitchMode ? row.centreDelay : 0) << mode;
        }
    }
}

TEST (Engine, VolumeGainSwingsBetweenOneMinusDepthAndOne)
{
    for (const float depth : { 100.0f, 60.0f, 0.0f })
    {
        EngineRig rig;
        const auto settings = freeRunning (volumeMode, sineWave, 2.0f, depth);
        rig.engine.prepare (48000.0, settings);

        // A constant input of 1 turns the output into the gain itself. At 2 Hz the second half of
        // this one second holds a full cycle, so it reaches both extremes: at a depth of 60 the
        // gain runs from 0.4 to 1.
        const auto out = rig.run (48000, 1.0f, settings);
        const auto [low, high] = std::minmax_element (out[0].begin() + 24000, out[0].end());
        EXPECT_NEAR (*low, 1.0f - depth / 100.0f, 1.0e-3f) << depth;
        EXPECT_NEAR (*high, 1.0f, 1.0e-3f) << depth;
        EXPECT_EQ (out[0], out[1]);
        EXPECT_NEAR (rig.displays.displayVolumeGain.load(), out[0].back(), 1.0e-6f);
    }
}

TEST (Engine, NewSettingsRampOverTwentyMilliseconds)
{
    EngineRig rig;
    auto settings = freeRunning (volumeMode, sineWave, 1.0f, 0.0f);
    rig.engine.prepare (48000.0, settings);

    // The change comes after `prepare`, so the engine has to ramp to it instead of starting there.
    // A depth of 0 keeps the oscillator out of the output.
    settings.outputDb = 24.0f;
    const auto out = rig.run (2000, 1.0f, settings, {}, 100);
    // 24 dB is a gain of 10^(24/20) = 15.848932, and 20 ms at 48 kHz are 960 samples. The ramp is
    // linear in gain, not in dB: sample 0 is already one step up, sample 479 is halfway at about
    // 8.42, and sample 959 lands on the target. With blocks of 100 it has to carry on across block
    // borders.
    const float target = 15.848932f, step = (target - 1.0f) / 960.0f;

    EXPECT_NEAR (out[0][0], 1.0f + step, 1.0e-4f);
    EXPECT_NEAR (out[0][479], 1.0f + 480.0f * step, 1.0e-3f);
    EXPECT_FLOAT_EQ (out[0][959], target);
    EXPECT_FLOAT_EQ (out[1][1999], target);
}

TEST (Engine, PlayingTransportAnchorsTheSyncedLfoEveryBlock)
{
    EngineRig rig;
    Settings settings;
    settings.sync = true;
    settings.division = 11; // 1/8: half a beat
    rig.engine.prepare (48000.0, settings);

    for (const double ppq : { 3.3, 100.25, 7.0 })
    {
        // The phase counts whole cycles too and is not wrapped to 0..1: beat 3.3 gives 6.6 cycles,
        // and 6.64 after the block. The jump back from 100.25 to 7.0 shows that the position is
        // taken from the host, not accumulated.
        rig.run (480, 0.0f, settings, { 120.0, ppq, true }, 480);
        // Two beats a second make four cycles a second: 480 samples later, 0.04 cycles on.
        EXPECT_NEAR (rig.engine.lfoPhase(), ppq / 0.5 + 0.04, 1.0e-9) << ppq;
        EXPECT_FLOAT_EQ (rig.engine.lfoHz(), 4.0f);
    }

    EXPECT_EQ (rig.displays.hostBpm.load(), 120.0);

    // Stopped, the oscillator runs on from where it is.
    const double before = rig.engine.lfoPhase();
    // At 90 bpm half a beat lasts a third of a second, so the rate is 3 Hz and the block adds 0.03
    // cycles. The tempo still counts while stopped, but the position 50.0 must be ignored.
    rig.run (480, 0.0f, settings, { 90.0, 50.0, false }, 480);
    EXPECT_NEAR (rig.engine.lfoPhase(), before + 480.0 * 3.0 / 48000.0, 1.0e-9);
    EXPECT_EQ (rig.displays.hostBpm.load(), 90.0);
}

TEST (Engine, CapturesIntoTheFeedOnlyWhileAViewWantsIt)
{
    EngineRig rig;
    const auto settings = freeRunning (panMode, sineWave, 1.0f, 100.0f);
    rig.engine.prepare (48000.0, settings);

    rig.run (512, 0.25f, settings);
    EXPECT_EQ (rig.feed.scopeFullWritePos.load(), 0u);

    rig.feed.startScopeCapture();
    rig.run (1024, 0.25f, settings);
    // The 512 samples played before the capture started are not counted, so index 1000 below lies
    // within the 1024 captured ones.
    EXPECT_EQ (rig.feed.scopeFullWritePos.load(), 1024u);
    EXPECT_EQ (rig.feed.scopeDecimatedWritePos.load(), 128u); // 6000 frames a second at 48 kHz
    EXPECT_EQ (rig.feed.liveScopeBuffers.load()->input[1000], 0.25f);

    rig.feed.stopScopeCapture();
    rig.run (512, 0.25f, settings);
    // Stopping leaves the write position where it was; it is not reset to 0.
    EXPECT_EQ (rig.feed.scopeFullWritePos.load(), 1024u);
    EXPECT_TRUE (rig.engine.capture().isInterrupted());
}
} // namespace
