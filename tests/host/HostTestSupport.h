#pragma once

#include "host/HostedPlugin.h"

#include <functional>

namespace undulor::hosttest
{
/** The bundle this build made (the tests depend on it being built first). */
juce::File builtBundle();

/** The folder holding undulor-host and undulor-snapshot. */
juce::File toolsDirectory();

/** The built bundle, loaded through JUCE's VST3 hosting. */
host::HostedPlugin loadBuiltBundle (double sampleRate = 48000.0, int blockSize = 512);

/** Keeps the hosted instance running as a host would, blocks of silence on its input while the
    message loop turns, until `done` returns true or `timeoutMilliseconds` pass. Returns `done()`. */
bool runHostUntil (juce::AudioProcessor& instance, const std::function<bool()>& done, int timeoutMilliseconds);

/** Music that makes every mode do something, with seeded noise added so that the channels differ
    and every sample is non-trivial. */
juce::AudioBuffer<float> testInput (double sampleRate, int numChannels, int numSamples);

/** The parameters' normalised values, in the order the processor lists them. */
std::vector<float> parameterValues (juce::AudioProcessor& processor);

/** What undulor-host printed and its exit status. */
struct ToolRun
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

/** Runs the built undulor-host with these arguments and waits for it (a minute at most). */
ToolRun runHostTool (const juce::StringArray& arguments);

/** A fresh empty folder under the system's temporary folder, deleted with this object. */
struct TemporaryFolder
{
    TemporaryFolder();
    ~TemporaryFolder();

    juce::File folder;
};
} // namespace undulor::hosttest
