// The latency a host sees: the Pitch centre delay while the mode is Pitch, else 0. The plug-in
// reports a change from its own timer; the report reaches the host through its message loop.

#include "HostTestSupport.h"
#include "host/ParameterSettings.h"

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
