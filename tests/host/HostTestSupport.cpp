/*
 * Gives the host tests their shared means: locating the built bundle and tools through paths fixed
 * at compile time, running the command-line host as a child process, and driving a hosted instance
 * inside the test. Loading and message pumping are handed to the host library; the bundle path and
 * the blocks of silence come from here. The functions keep no state between calls, and a temporary
 * folder lives as long as its object.
 */
#include "HostTestSupport.h"
#include "common/DemoSignal.h"

namespace undulor::hosttest
{
juce::File builtBundle()
{
    return juce::File (UNDULOR_TEST_BUNDLE);
}

juce::File toolsDirectory()
{
    return juce::File (UNDULOR_TEST_TOOLS_DIR);
}

ToolRun runHostTool (const juce::StringArray& arguments)
{
    juce::StringArray command { toolsDirectory().getChildFile ("undulor-host").getFullPathName() };
    command.addArray (arguments);

    juce::ChildProcess process;
    if (! process.start (command))
        return { -1, "could not start " + command[0] };

    ToolRun run;
    // Reading comes before waiting, because a child that fills the pipe would block until it is
    // emptied.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    // JUCE's reader on Windows stops when the pipe is empty and the process has ended; under Wine
    // the last output can reach the pipe after the end is seen: what is left is read now.
    run.output += process.readAllProcessOutput();
    run.exitCode = (int) process.getExitCode();
    return run;
}

host::HostedPlugin loadBuiltBundle (double sampleRate, int blockSize)
{
    return host::loadBundle (builtBundle(), sampleRate, blockSize);
}

bool runHostUntil (juce::AudioProcessor& instance, const std::function<bool()>& done, int timeoutMilliseconds)
{
    const int blockSize = juce::jmax (1, instance.getBlockSize());
    juce::AudioBuffer<float> silence (
        juce::jmax (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    return host::pumpMessagesUntil (
        [&]
        {
            // processBlock writes its output over the input, so the buffer must be cleared again
            // before each block.
            silence.clear();
            instance.processBlock (silence, midi);
            return done();
        },
        timeoutMilliseconds);
}

juce::AudioBuffer<float> testInput (double sampleRate, int numChannels, int numSamples)
{
    // The extra 10 ms keeps rounding of the duration from leaving the signal short; setSize then
    // trims it to numSamples.
    auto signal = demo::makeSignal (sampleRate, numChannels, numSamples / sampleRate + 0.01);
    signal.setSize (numChannels, numSamples, true, true);

    // One generator runs on from channel to channel, so their noise differs, and the fixed seed
    // repeats it on each run.
    juce::Random noise (1234);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            signal.addSample (channel, i, 0.05f * (noise.nextFloat() * 2.0f - 1.0f));

    return signal;
}

std::vector<float> parameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

TemporaryFolder::TemporaryFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("undulor-host-test", "", false))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}
} // namespace undulor::hosttest
