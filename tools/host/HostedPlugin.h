#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace undulor::host
{
/** Where a user's own VST3 plug-ins live on Linux, with the plug-in's bundle name:
    ~/.vst3/Undulor.vst3. */
juce::File defaultBundle();

/** A plug-in loaded through JUCE's VST3 or LV2 hosting, the path a host takes. */
struct HostedPlugin
{
    std::shared_ptr<juce::AudioPluginFormat> format; // outlives the instance, which it made
    juce::File bundle;                               // empty for an LV2 plug-in named by its URI
    juce::String uri;                                // an LV2 plug-in's URI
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

/** Loads the first audio effect in `bundle`: a VST3 bundle (a folder ending in .vst3) through JUCE's VST3
    hosting, an LV2 bundle (ending in .lv2) through JUCE's LV2 hosting. Fails with a ToolError that names
    the problem (no such bundle, no library for this machine, a library that does not load, no plug-in
    inside). Message thread only. */
HostedPlugin loadBundle (const juce::File& bundle, double sampleRate, int blockSize);

/** Loads the LV2 plug-in with this URI from where LV2 hosts look for plug-ins (~/.lv2, /usr/lib/lv2,
    /usr/local/lib/lv2). Message thread only. */
HostedPlugin loadLv2Uri (const juce::String& uri, double sampleRate, int blockSize);

/** Where the plug-in came from: its bundle's path, or <uri> for an LV2 plug-in named by its URI. */
juce::String describeLocation (const HostedPlugin& plugin);

/** Whether a --plugin argument names an LV2 plug-in by its URI rather than a bundle by its path. */
bool isPluginUri (const juce::String& text);

/** The URI of the LV2 plug-in a bundle's manifest.ttl declares; empty when it declares none. */
juce::String lv2UriInBundle (const juce::File& bundle);

/** Runs the message loop for about `milliseconds`. */
void pumpMessages (int milliseconds);

/** Runs the message loop until `done` returns true or `timeoutMilliseconds` pass; returns `done()`. */
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMilliseconds);

/** How long a VST3 plug-in's latency report may take to reach the host: the plug-in posts it from
    its own message thread and the host takes it on its message loop. */
inline constexpr int latencySettleMilliseconds = 250;

/** Prepares the instance and runs the message loop until a latency report made while preparing has
    reached the host (an LV2 plug-in runs with no samples before and after, to take the settings and
    to write its latency port); returns the latency the host then sees. */
int prepareAndSettle (juce::AudioPluginInstance& instance, double sampleRate, int blockSize);

/** JUCE's LV2 hosting hands parameter changes to the plug-in, and takes the plug-in's own changes
    (after a state was loaded) back into the host's parameters, as events of the plug-in's next run.
    Runs an LV2 instance once with no samples (prepared for it and released again when `prepared` is
    false) so that both have arrived. A VST3 instance takes them at once: nothing is done. */
void exchangeParameterChanges (juce::AudioPluginInstance& instance, bool prepared);

/** The state the instance's hosting saves, as a file holds it. JUCE's LV2 hosting saves an LV2 state
    as lilv writes it for a document that declares its prefixes elsewhere (lv2:, pset:, state:...):
    the prefixes it uses are declared at its start, so that the text reads on its own in any Turtle
    reader (lilv included, which otherwise reports each CURIE it cannot expand). */
juce::MemoryBlock savedStateOf (juce::AudioPluginInstance& instance);

/** Turtle text with an @prefix line at its start for each well-known LV2 prefix it uses but does not
    declare. */
juce::String withDeclaredPrefixes (const juce::String& turtle);

/** Whether a file holds a plug-in state in the form the instance's hosting saves it: JUCE's VST3
    hosting an XML document with the component's and the controller's data, its LV2 hosting an LV2
    state in Turtle (text that names a preset: JUCE's LV2 hosting must be given no other). */
bool isHostStateBlob (const juce::MemoryBlock& data, const juce::AudioPluginInstance& instance);
} // namespace undulor::host
