#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace undulor::host
{
/** Where a user's own VST3 plug-ins live on Linux, with the plug-in's bundle name:
    ~/.vst3/Undulor.vst3. */
juce::File defaultBundle();

/** A plug-in loaded from a VST3 bundle through JUCE's VST3 hosting, the path a host takes. */
struct HostedPlugin
{
    juce::File bundle;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;

    juce::AudioPluginInstance* operator->() const noexcept
    {
        return instance.get();
    }
    juce::AudioPluginInstance& operator*() const noexcept
    {
        return *instance;
    }
};

/** Loads the first audio effect in `bundle`. Fails with a ToolError that names the problem (no such
    bundle, no library for this machine, a library that does not load, no plug-in inside).
    Message thread only. */
HostedPlugin loadBundle (const juce::File& bundle, double sampleRate, int blockSize);

/** Runs the message loop for about `milliseconds`. */
void pumpMessages (int milliseconds);

/** Runs the message loop until `done` returns true or `timeoutMilliseconds` pass; returns `done()`. */
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMilliseconds);

/** How long a VST3 plug-in's latency report may take to reach the host: the plug-in posts it from
    its own message thread and the host takes it on its message loop. */
inline constexpr int latencySettleMilliseconds = 250;

/** Prepares the instance and runs the message loop until a latency report made while preparing has
    reached the host; returns the latency the host then sees. */
int prepareAndSettle (juce::AudioPluginInstance& instance, double sampleRate, int blockSize);

/** Whether a file holds a plug-in state in the form JUCE's VST3 hosting saves it. */
bool isHostStateBlob (const juce::MemoryBlock& data);
} // namespace undulor::host
