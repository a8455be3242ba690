// The latency a host sees: the Pitch centre delay while the mode is Pitch, else 0. The plug-in
// reports a change from its own timer; the report reaches the host through its message loop.

#include "HostTestSupport.h"
#include "host/ParameterSettings.h"
#include "plugin/params/Parameters.h"

#include <gtest/gtest.h>

namespace
{
using namespace undulor;

constexpr int reportTimeoutMs = 2000;

int centreDelay (double sampleRate)
{
    return (int) std::nearbyint (sampleRate * 0.016);
}
} // namespace

TEST (HostedLatency, FollowsTheModeWhileTheHostRuns)
{
    auto plugin = hosttest::loadBuiltBundle();
    auto& instance = *plugin;
    instance.prepareToPlay (48000.0, 512);

    // Long enough for any report from preparing to have arrived.
    hosttest::runHostUntil (
        instance, [] { return false; }, host::latencySettleMilliseconds);
    EXPECT_EQ (instance.getLatencySamples(), 0) << "Volume";

    host::applySetting (instance, "target=Pitch");
    EXPECT_TRUE (hosttest::runHostUntil (
        instance, [&] { return instance.getLatencySamples() == centreDelay (48000.0); }, reportTimeoutMs))
        << "Pitch: " << instance.getLatencySamples();

    host::applySetting (instance, "target=Volume");
    EXPECT_TRUE (hosttest::runHostUntil (
        instance, [&] { return instance.getLatencySamples() == 0; }, reportTimeoutMs))
        << "back to Volume: " << instance.getLatencySamples();

    instance.releaseResources();
}

TEST (HostedLatency, PreparedInPitchReportsTheCentreDelayOfTheSampleRate)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        auto plugin = hosttest::loadBuiltBundle (sampleRate);
        host::applySetting (*plugin, "target=Pitch");

        EXPECT_EQ (host::prepareAndSettle (*plugin, sampleRate, 512), centreDelay (sampleRate)) << sampleRate;
        plugin->releaseResources();
    }
}

// With the host's bypass on, the input comes out delayed by exactly the latency the host sees, so that a
// host that compensates latency keeps the bypassed track in time with the others.
TEST (HostedBypass, ImpulseComesOutAtTheReportedLatencyInEveryMode)
{
    constexpr int blockSize = 512;

    for (int mode = 0; mode < numModes; ++mode)
    {
        const std::string name = modeNames[(size_t) mode];
        auto plugin = hosttest::loadBuiltBundle (48000.0, blockSize);
        auto& instance = *plugin;
        host::applySetting (instance, juce::String ("target=") + name);
        const int latency = host::prepareAndSettle (instance, 48000.0, blockSize);
        EXPECT_EQ (latency, mode == pitchMode ? centreDelay (48000.0) : 0) << name;

        auto* bypass = instance.getBypassParameter();
        ASSERT_NE (bypass, nullptr) << "the hosted instance offers the host's bypass";
        bypass->setValueNotifyingHost (1.0f);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        // Silence until the fade into bypass is long over, then one impulse per channel.
        for (int i = 0; i < 4; ++i)
        {
            block.clear();
            instance.processBlock (block, midi);
        }

        std::vector<std::vector<float>> output (2);
        for (int i = 0; i < 4; ++i)
        {
            block.clear();
            if (i == 0)
            {
                block.setSample (0, 100, 1.0f);
                block.setSample (1, 101, -0.5f);
            }
            instance.processBlock (block, midi);
            for (int channel = 0; channel < 2; ++channel)
                output[(size_t) channel].insert (output[(size_t) channel].end(), block.getReadPointer (channel),
                                                 block.getReadPointer (channel) + blockSize);
        }

        for (int channel = 0; channel < 2; ++channel)
        {
            const int at = 100 + channel + latency;
            const float value = channel == 0 ? 1.0f : -0.5f;
            const auto& samples = output[(size_t) channel];
            EXPECT_EQ (samples[(size_t) at], value) << name << ", channel " << channel << ": the impulse at " << at;
            int nonZero = 0;
            for (const float sample : samples)
                nonZero += sample != 0.0f ? 1 : 0;
            EXPECT_EQ (nonZero, 1) << name << ", channel " << channel << ": the impulse alone";
        }

        instance.releaseResources();
    }
}
