// The hosted bundle's output equals the in-process processor's for the same input, settings and
// transport: the VST3 wrapper passes audio, parameters, automation and tempo faithfully.

#include "HostTestSupport.h"
#include "host/ParameterSettings.h"
#include "host/SimulatedTransport.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace undulor;

// One run of the comparison: runBoth() feeds the same test input to the loaded bundle and to a
// directly constructed processor, and HostedOutput compares what comes back.
struct MatchCase
{
    // Up to its first space this also becomes the test's name through caseName(), so the first
    // words must differ between cases.
    const char* name;
    double sampleRate;
    // prepare() takes 1 as mono and any other number as stereo, so only 1 and 2 fit the buffers.
    int numChannels;
    double seconds;
    std::vector<const char*> settings;
    host::SimulatedTransport::Settings transport;
    std::vector<const char*> automation; // applied to both before the block at automationBlock
    // Counts blocks from 0. A run with fewer blocks would never apply the automation: in the first
    // case, block 40 starts after 8816 of 72000 samples.
    int automationBlock;
};

// Every mode, each with its own settings, transport and a change while playing. Block sizes vary.
const MatchCase matchCases[] = {
    { "Volume synced, mono, playing",
      48000.0,
      1,
      1.5,
      { "target=Volume", "volumeSync=Sync", "volumeDivision=1/16", "volumeWaveform=Triangle", "volumeDepth=80",
        "output=-3" },
      { 97.0, true, 3.3 },
      { "volumeDepth=30", "output=4.5", "volumeWaveform=PWM", "volumeWidth=20" },
      40 },
    { "Phase free, stereo, stopped",
      44100.0,
      2,
      1.5,
      { "target=Phase", "phaseSync=Free", "phaseRate=3.7", "phaseWaveform=Sine", "phaseDepth=100" },
      { 140.0, false, 5.0 },
      { "phaseWaveform=Saw Up", "phaseRate=0.9", "phaseDepth=60" },
      50 },
    { "Pitch synced to a slow division, stereo, 96 kHz",
      96000.0,
      2,
      1.2,
      { "target=Pitch", "pitchSync=Sync", "pitchDivision=8 bars", "pitchWaveform=PWM", "pitchWidth=20",
        "pitchDepth=100" },
      { 128.0, true, 0.0 },
      { "target=Volume", "volumeDepth=100", "volumeSync=Free", "volumeRate=5" },
      80 },
    { "Pan random, stereo, late in the song",
      48000.0,
      2,
      1.5,
      { "target=Pan", "panWaveform=Random", "panRate=6", "panDepth=100", "output=6" },
      { 60.0, true, 1000.5 },
      { "target=Pitch", "pitchWaveform=Sine", "pitchRate=5", "pitchDepth=100" },
      60 },
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo (const MatchCase& c, std::ostream* os)
{
    *os << c.name;
}

// Used in turn, 1335 samples a cycle; block 7 takes entry 7 % 6 = 1, so 37 samples.
const int blockSizes[] = { 512, 37, 256, 1, 400, 129 };
// Promised to prepareToPlay(), so no entry of blockSizes may be larger.
constexpr int maxBlockSize = 512;

// A failed ASSERT leaves only this function, which must return void for it; runBoth() carries on,
// but the test is marked as failed.
void applyAll (juce::AudioProcessor& hosted, juce::AudioProcessor& reference, const std::vector<const char*>& settings)
{
    for (const auto* setting : settings)
    {
        const auto hostedSetting = host::applySetting (hosted, setting);
        const auto ownSetting = host::applySetting (reference, setting);
        // Compared exactly: processors that start from different values would make the audio
        // comparison meaningless.
        ASSERT_EQ (hostedSetting.normalisedValue, ownSetting.normalisedValue) << setting;
    }
}

// The layout is set before prepareToPlay(), so that each processor prepares for the channels it
// will get. The play head is only borrowed.
void prepare (juce::AudioProcessor& processor, const MatchCase& c, juce::AudioPlayHead& playHead)
{
    const auto set = c.numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout ({ { set }, { set } }));
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (c.sampleRate, maxBlockSize);
}

// Runs the same input through both processors block by block; returns both outputs.
std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> runBoth (const MatchCase& c)
{
    auto plugin = hosttest::loadBuiltBundle (c.sampleRate, maxBlockSize);
    auto& hosted = *plugin;
    // Constructed directly, with no wrapper in between: this is the output the bundle has to
    // match.
    UndulorProcessor reference;

    applyAll (hosted, reference, c.settings);

    // Each processor needs a transport of its own, because advance() moves the position; with a
    // shared one the second processor would be a block ahead.
    host::SimulatedTransport hostedTransport (c.transport, c.sampleRate);
    host::SimulatedTransport ownTransport (c.transport, c.sampleRate);
    prepare (hosted, c, hostedTransport);
    prepare (reference, c, ownTransport);

    const int length = juce::roundToInt (c.seconds * c.sampleRate);
    const auto input = hosttest::testInput (c.sampleRate, c.numChannels, length);
    juce::AudioBuffer<float> hostedOut (c.numChannels, length), ownOut (c.numChannels, length);
    const auto processInto = [&] (juce::AudioProcessor& processor, host::SimulatedTransport& transport,
                                  juce::AudioBuffer<float>& output, int position, int numSamples)
    {
        // Processing is in place, so each call works on a fresh copy and the shared input stays
        // unchanged for the other processor.
        juce::AudioBuffer<float> buffer (c.numChannels, numSamples);
        for (int channel = 0; channel < c.numChannels; ++channel)
            buffer.copyFrom (channel, 0, input, channel, position, numSamples);

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        // Only after processBlock(), so that the play head shows the block's start while it is
        // processed.
        transport.advance (numSamples);

        for (int channel = 0; channel < c.numChannels; ++channel)
            output.copyFrom (channel, position, buffer, channel, 0, numSamples);
    };

    int block = 0;
    for (int position = 0; position < length; ++block)
    {
        // Before either processor runs this block, so the change falls on the same sample in both.
        if (block == c.automationBlock)
            applyAll (hosted, reference, c.automation);

        // The last block is cut to what is left: 72000 samples end with a block of 39 instead of
        // 129.
        const int numSamples = juce::jmin (blockSizes[(size_t) block % std::size (blockSizes)], length - position);
        processInto (hosted, hostedTransport, hostedOut, position, numSamples);
        processInto (reference, ownTransport, ownOut, position, numSamples);
        position += numSamples;
    }

    hosted.releaseResources();
    // The transports are destroyed before the processors, which must not keep pointers to them.
    hosted.setPlayHead (nullptr);
    reference.releaseResources();
    reference.setPlayHead (nullptr);
    return { hostedOut, ownOut };
}

class HostedOutput : public ::testing::TestWithParam<MatchCase>
{
};
} // namespace

TEST_P (HostedOutput, EqualsTheInProcessProcessor)
{
    const auto& c = GetParam();
    const auto [hosted, own] = runBoth (c);
    ASSERT_EQ (hosted.getNumSamples(), own.getNumSamples());

    for (int channel = 0; channel < own.getNumChannels(); ++channel)
    {
        const auto* h = hosted.getReadPointer (channel);
        const auto* o = own.getReadPointer (channel);
        int mismatches = 0;
        int first = -1;

        // The tolerance is 1e-6 up to a magnitude of 1 and grows with the sample above it: 2e-6 at
        // 2.0. The negated <= makes a NaN count as a mismatch, which a plain > would let through.
        for (int i = 0; i < own.getNumSamples(); ++i)
            if (! (std::abs (h[i] - o[i]) <= 1.0e-6f * juce::jmax (1.0f, std::abs (o[i]))))
                if (mismatches++ == 0)
                    first = i;

        EXPECT_EQ (mismatches, 0) << "channel " << channel << ", first at sample " << first << ": hosted "
                                  << h[juce::jmax (0, first)] << ", in-process " << o[juce::jmax (0, first)];
        // Two silent outputs would be equal too, so each channel must carry a signal.
        EXPECT_GT (own.getMagnitude (channel, 0, own.getNumSamples()), 0.01f) << "the run produced no signal";
    }
}

namespace
{
// "Volume synced, mono, playing" becomes "Volume"; GoogleTest accepts no spaces or commas in a
// name.
std::string caseName (const ::testing::TestParamInfo<MatchCase>& param)
{
    return juce::String (param.param.name).upToFirstOccurrenceOf (" ", false, false).toStdString();
}
} // namespace

INSTANTIATE_TEST_SUITE_P (EveryMode, HostedOutput, ::testing::ValuesIn (matchCases), caseName);
