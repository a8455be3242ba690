// What a host sees of the built bundle: identity, buses and the parameter list.

#include "HostTestSupport.h"
#include "host/ParameterSettings.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using undulor::hosttest::loadBuiltBundle;

// The VST3 parameter IDs that hosts have stored in automation and projects since the first release.
// JUCE's VST3 wrapper derives them from the string IDs; a change here breaks every saved song.
struct PinnedParameter
{
    // The key from which the expected VST3 ID is recomputed, besides being read from the hosted
    // parameter.
    const char* stringId;
    const char* name;
    juce::uint32 vst3Id;
};

// clang-format off
const PinnedParameter pinnedParameters[] = {
    { "volumeSync",     "Volume Sync",      594893013u }, { "volumeWaveform", "Volume Waveform", 2091191415u },
    { "volumeRate",     "Volume Rate",      594840346u }, { "volumeDivision", "Volume Division", 1851703783u },
    { "volumeWidth",    "Volume Width",    1265022668u }, { "volumeDepth",    "Volume Depth",    1247368137u },
    { "phaseSync",      "Phase Sync",      1721459382u }, { "phaseWaveform",  "Phase Waveform",  1208040920u },
    { "phaseRate",      "Phase Rate",      1721406715u }, { "phaseDivision",  "Phase Division",   968553288u },
    { "phaseWidth",     "Phase Width",     1828841739u }, { "phaseDepth",     "Phase Depth",     1811187208u },
    { "pitchSync",      "Pitch Sync",       544190971u }, { "pitchWaveform",  "Pitch Waveform",  1424122525u },
    { "pitchRate",      "Pitch Rate",       544138304u }, { "pitchDivision",  "Pitch Division",  1184634893u },
    { "pitchWidth",     "Pitch Width",     1840743014u }, { "pitchDepth",     "Pitch Depth",     1823088483u },
    { "panSync",        "Pan Sync",        1349888216u }, { "panWaveform",    "Pan Waveform",     287810298u },
    { "panRate",        "Pan Rate",        1349835549u }, { "panDivision",    "Pan Division",      48322666u },
    { "panWidth",       "Pan Width",       1047553833u }, { "panDepth",       "Pan Depth",       1029899302u },
    { "output",         "Output",          1141971201u }, { "target",         "Target",          1266577809u },
};
// clang-format on

// JUCE's VST3 wrapper adds a bypass parameter with the fixed ID 'byps' when the plug-in has none.
constexpr juce::uint32 wrapperBypassId = 0x62797073u;
} // namespace

// The description and the running instance are asked separately, so the name is checked on both.
TEST (HostedIdentity, NameVendorVersionAndCategory)
{
    auto plugin = loadBuiltBundle();
    const auto& description = plugin.description;

    EXPECT_EQ (description.name, "Undulor");
    EXPECT_EQ (description.manufacturerName, "Velmor Hesk");
    EXPECT_EQ (description.version, "0.1.4");
    EXPECT_EQ (description.category, "Fx|Modulation");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin->getName(), "Undulor");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
}

// The current layout must be stereo in and out; other layouts are then only proposed. Acceptance
// needs the same mono or stereo set on both sides, so mono to stereo is refused, and so is 5.1 to
// 5.1.
TEST (HostedIdentity, OneStereoInputAndOutputTakingMonoOrStereo)
{
    using Set = juce::AudioChannelSet;
    auto plugin = loadBuiltBundle();

    // These checks are fatal because bus 0 is dereferenced right after them in both directions.
    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), Set::stereo());

    struct Case
    {
        Set input, output;
        bool accepted;
    };

    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        // Each case starts from a fresh copy of the current layout and replaces bus 0 in it. The
        // check asks without applying, so the instance keeps its stereo layout and the order of
        // the cases does not matter.
        auto layout = plugin->getBusesLayout();
        layout.inputBuses.getReference (0) = c.input;
        layout.outputBuses.getReference (0) = c.output;
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

// Position counts as well as ID: parameter i in the host's list must match row i of the table, so
// inserting, removing or swapping a parameter fails here. The bypass takes the place after the
// last row, index 26.
TEST (HostedParameters, TheTwentySixInOrderWithPinnedVst3IdsThenTheWrapperBypass)
{
    auto plugin = loadBuiltBundle();
    const auto& parameters = plugin->getParameters();
    constexpr int count = (int) std::size (pinnedParameters);

    // Fatal, since the loop and parameters[count] rely on this size for their indexing: 26 rows
    // need 27 parameters.
    ASSERT_EQ (parameters.size(), count + 1);

    for (int i = 0; i < count; ++i)
    {
        const auto& pinned = pinnedParameters[i];
        SCOPED_TRACE (pinned.stringId);

        EXPECT_EQ (parameters[i]->getName (256), pinned.name);
        EXPECT_EQ (undulor::host::vst3IdOf (*parameters[i]), pinned.vst3Id);
        // The ID is reached in two ways, read from the hosted parameter above and computed from
        // the string ID here, and both must give the pinned number.
        EXPECT_EQ (undulor::host::vst3IdForStringId (pinned.stringId), pinned.vst3Id);
        EXPECT_TRUE (parameters[i]->isAutomatable());
    }

    auto* bypass = parameters[count];
    EXPECT_EQ (plugin->getBypassParameter(), bypass);
    EXPECT_EQ (bypass->getName (256), "Bypass");
    EXPECT_EQ (undulor::host::vst3IdOf (*bypass), wrapperBypassId);
}

// The host shows the plug-in's own texts and steps: defaults, ends of every range, and each
// choice, compared with the processor compiled into this test.
TEST (HostedParameters, TextsAndStepsAreThePluginsOwn)
{
    auto plugin = loadBuiltBundle();
    UndulorProcessor reference;
    const auto& hosted = plugin->getParameters();
    const auto& own = reference.getParameters();
    // The host's list ends with the extra bypass, so it may be longer; the loop stays within the
    // processor's own count.
    ASSERT_GE (hosted.size(), own.size());

    for (int i = 0; i < own.size(); ++i)
    {
        SCOPED_TRACE (own[i]->getName (256));
        EXPECT_FLOAT_EQ (hosted[i]->getDefaultValue(), own[i]->getDefaultValue());
        EXPECT_EQ (hosted[i]->isDiscrete(), own[i]->isDiscrete());

        const bool stepped = own[i]->isDiscrete();
        // A stepped parameter is tried at each of its steps, a continuous one at 0, 0.25, 0.5,
        // 0.75 and 1.
        const int points = stepped ? own[i]->getNumSteps() : 5;
        if (stepped)
        {
            EXPECT_EQ (hosted[i]->getNumSteps(), own[i]->getNumSteps());
        }

        for (int k = 0; k < points; ++k)
        {
            // Spreads the points evenly from 0 to 1 with both ends included: with four steps, k =
            // 1 gives 1/3. This needs at least two points, as a single one would divide by zero.
            const float value = (float) k / (float) (points - 1);
            const auto text = own[i]->getText (value, 256);
            EXPECT_EQ (hosted[i]->getText (value, 256), text) << value;
            // Both sides parse the same text and are compared with each other, not with value,
            // because a text rounded for display need not read back as the exact number.
            EXPECT_FLOAT_EQ (hosted[i]->getValueForText (text), own[i]->getValueForText (text)) << text;
        }
    }
}
