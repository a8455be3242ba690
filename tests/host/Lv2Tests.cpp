// The built LV2 bundle through JUCE's LV2 hosting (lilv), as an LV2 host loads it: the same plug-in
// as the VST3 in identity, parameters, sound, latency and state.

#include "CraftedStates.h"
#include "HostStates.h"
#include "HostTestSupport.h"
#include "Lv2TestSupport.h"
#include "host/ParameterSettings.h"
#include "host/SimulatedTransport.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>

namespace
{
using namespace undulor;
using namespace undulor::lv2test;

constexpr int reportTimeoutMs = 2000;

int centreDelay (double sampleRate)
{
    return (int) std::nearbyint (sampleRate * 0.016);
}

// As a host does, the state is loaded while the plug-in is not running; the host's parameters learn
// the plug-in's new values from its next run.
void loadState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    instance.setStateInformation (state.getData(), (int) state.getSize());
    host::exchangeParameterChanges (instance, false);
}

const char* const nonDefaultSettings[] = { "target=Pan",      "pitchDepth=80",     "volumeDivision=1/16 T",
                                           "output=-3.5",     "phaseWaveform=PWM", "panRate=2.5",
                                           "volumeSync=Free", "pitchWidth=12",     "panSync=Sync" };

// Settings made through the host's parameters reach the plug-in in its next run.
void applyNonDefaultSettings (juce::AudioPluginInstance& instance)
{
    for (const auto* setting : nonDefaultSettings)
        host::applySetting (instance, setting);

    host::exchangeParameterChanges (instance, false);
}

// A parameter's value in its own units as the hosted LV2 parameter shows it (JUCE's LV2 hosting
// shows the number for a continuous parameter).
double shownNumber (const juce::AudioProcessorParameter& parameter, float normalised)
{
    return parameter.getText (normalised, 64).getDoubleValue();
}

// The host's parameters take the values the plug-in sends back in their own units, normalised again
// by the host: equal to a float's rounding.
void expectSameValues (const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-6f) << "parameter " << i;
}

} // namespace

TEST (Lv2Identity, NameVendorUriAndStereoBuses)
{
    auto plugin = loadBuiltLv2();
    const auto& description = plugin.description;

    EXPECT_EQ (description.pluginFormatName, "LV2");
    EXPECT_EQ (description.name, "Undulor");
    EXPECT_EQ (description.manufacturerName, "Velmor Hesk");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin.uri, UNDULOR_PRODUCT_URL);
    EXPECT_EQ (description.fileOrIdentifier, UNDULOR_PRODUCT_URL);
    EXPECT_EQ (plugin.bundle.getFileName(), "Undulor.lv2");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    // LV2 ports are fixed: the plug-in's default layout, stereo in and out.
    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

// The plug-in's own parameters as an LV2 host finds them in the bundle: its dsp.ttl declares the
// 26 in the plug-in's order; JUCE's LV2 hosting lists them sorted by URI, after LV2's "enabled" port,
// which it offers as the host's bypass.
TEST (Lv2Parameters, TheBundleDeclaresTheTwentySixInOrder)
{
    UndulorProcessor reference;
    const auto dsp = builtLv2Bundle().getChildFile ("dsp.ttl").loadFileAsString();
    juce::StringArray declared;

    for (int at = dsp.indexOf ("\nplug:"); at >= 0; at = dsp.indexOf (at + 1, "\nplug:"))
    {
        const auto statement = dsp.substring (at + 6, dsp.indexOf (at + 1, "\n\n"));
        if (statement.contains ("a lv2:Parameter"))
            declared.add (statement.upToFirstOccurrenceOf ("\n", false, false).trim());
    }

    juce::StringArray own;
    for (auto* parameter : reference.getParameters())
        own.add (dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->getParameterID());

    EXPECT_EQ (declared, own);

    auto plugin = loadBuiltLv2();
    ASSERT_EQ (plugin->getParameters().size(), own.size() + 1);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter()->getName (256), "Bypass");
}

// The same parameters as the plug-in's own: string IDs, names, choices and switches with the same
// texts, continuous ones with the same range and default in their own units.
TEST (Lv2Parameters, TheTwentySixAreThePluginsOwn)
{
    auto plugin = loadBuiltLv2();
    UndulorProcessor reference;
    const auto& own = reference.getParameters();
    ASSERT_EQ (own.size(), 26);

    std::map<juce::String, juce::AudioProcessorParameter*> hosted;
    for (auto* parameter : plugin->getParameters())
        if (parameter != plugin->getBypassParameter())
            hosted[host::stringIdOf (*parameter)] = parameter;

    ASSERT_EQ (hosted.size(), own.size());

    for (auto* ownParameterBase : own)
    {
        const auto& ownParameter = *dynamic_cast<juce::RangedAudioParameter*> (ownParameterBase);
        SCOPED_TRACE (ownParameter.getParameterID().toStdString());
        ASSERT_EQ (hosted.count (ownParameter.getParameterID()), 1u);
        const auto& hostedParameter = *hosted[ownParameter.getParameterID()];

        EXPECT_EQ (hostedParameter.getName (256), ownParameter.getName (256));
        EXPECT_EQ (host::valueTexts (hostedParameter), host::valueTexts (ownParameter));

        if (host::valueTexts (ownParameter).isEmpty())
        {
            const auto& range = ownParameter.getNormalisableRange();
            const double tolerance = 1.0e-4 * (range.end - range.start);
            EXPECT_NEAR (shownNumber (hostedParameter, 0.0f), range.start, tolerance);
            EXPECT_NEAR (shownNumber (hostedParameter, 1.0f), range.end, tolerance);
            EXPECT_NEAR (shownNumber (hostedParameter, hostedParameter.getDefaultValue()),
                         ownParameter.convertFrom0to1 (ownParameter.getDefaultValue()), tolerance);
        }
        else
        {
            EXPECT_EQ (hostedParameter.getText (hostedParameter.getDefaultValue(), 256),
                       ownParameter.getText (ownParameter.getDefaultValue(), 256));
        }
    }
}

// A host that offers a stepped parameter's labels sends the value that goes with the label: each
// label chosen through the LV2 parameter reaches the plug-in as that choice.
TEST (Lv2Parameters, EveryChoiceChosenByItsLabelArrives)
{
    auto plugin = loadBuiltLv2();
    for (const auto* mode : { "Phase", "Pitch", "Pan", "Volume" })
    {
        host::applySetting (*plugin, juce::String ("target=") + mode);
        host::exchangeParameterChanges (*plugin, false);
        const auto state = hoststate::save (*plugin);
        UndulorProcessor reference;
        const auto own = pluginsOwnState (state);
        reference.setStateInformation (own.getData(), (int) own.getSize());
        EXPECT_EQ (reference.getParameters()[25]->getCurrentValueAsText(), mode);
        EXPECT_EQ (host::findParameter (*plugin, "target")->getCurrentValueAsText(), mode);
    }
}

// Audio through the LV2 and through the VST3, with the same settings, changes and transport.
struct FormatCase
{
    const char* name;
    double sampleRate;
    std::vector<const char*> settings;
    host::SimulatedTransport::Settings transport;
    std::vector<const char*> automation; // applied to both before the block at automationBlock
    int automationBlock;
};

const FormatCase formatCases[] = {
    { "Volume synced, playing",
      48000.0,
      { "target=Volume", "volumeSync=Sync", "volumeDivision=1/16", "volumeWaveform=Triangle", "volumeDepth=80",
        "output=-3" },
      { 97.0, true, 3.3 },
      { "volumeDepth=30", "output=4.5", "volumeWaveform=PWM", "volumeWidth=20" },
      40 },
    { "Phase free, stopped, 44.1 kHz",
      44100.0,
      { "target=Phase", "phaseSync=Free", "phaseRate=3.7", "phaseWaveform=Sine", "phaseDepth=100" },
      { 140.0, false, 5.0 },
      { "phaseWaveform=Saw Up", "phaseRate=0.9", "phaseDepth=60" },
      50 },
    { "Pitch synced to 8 bars, 96 kHz, then Volume",
      96000.0,
      { "target=Pitch", "pitchSync=Sync", "pitchDivision=8 bars", "pitchWaveform=PWM", "pitchWidth=20",
        "pitchDepth=100" },
      { 128.0, true, 0.0 },
      { "target=Volume", "volumeDepth=100", "volumeSync=Free", "volumeRate=5" },
      80 },
    { "Pan random, late in the song, then Pitch",
      48000.0,
      { "target=Pan", "panWaveform=Random", "panRate=6", "panDepth=100", "output=6" },
      { 60.0, true, 1000.5 },
      { "target=Pitch", "pitchWaveform=Sine", "pitchRate=5", "pitchDepth=100" },
      60 },
};

void PrintTo (const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class Lv2Output : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (Lv2Output, EqualsTheVst3s)
{
    const auto& c = GetParam();
    constexpr int maxBlockSize = 512;
    const int blockSizes[] = { 512, 37, 256, 1, 400, 129 };

    auto vst3 = hosttest::loadBuiltBundle (c.sampleRate, maxBlockSize);
    auto lv2 = loadBuiltLv2 (c.sampleRate, maxBlockSize);
    juce::AudioPluginInstance* const instances[] = { vst3.instance.get(), lv2.instance.get() };

    host::SimulatedTransport transports[] = { { c.transport, c.sampleRate }, { c.transport, c.sampleRate } };
    for (size_t k = 0; k < 2; ++k)
    {
        // Settings made before playing are in place when the host starts (an LV2 plug-in takes
        // them in a run before), as a host restores a song before it plays it.
        for (const auto* setting : c.settings)
            host::applySetting (*instances[k], setting);
        host::exchangeParameterChanges (*instances[k], false);
        instances[k]->setPlayHead (&transports[k]);
        instances[k]->prepareToPlay (c.sampleRate, maxBlockSize);
    }

    const int length = juce::roundToInt (1.5 * c.sampleRate);
    const auto input = hosttest::testInput (c.sampleRate, 2, length);
    juce::AudioBuffer<float> outputs[] = { { 2, length }, { 2, length } };

    int block = 0;
    for (int position = 0; position < length; ++block)
    {
        const int numSamples = juce::jmin (blockSizes[(size_t) block % std::size (blockSizes)], length - position);

        for (size_t k = 0; k < 2; ++k)
        {
            if (block == c.automationBlock)
                for (const auto* setting : c.automation)
                    host::applySetting (*instances[k], setting);

            juce::AudioBuffer<float> buffer (2, numSamples);
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, input, channel, position, numSamples);

            juce::MidiBuffer midi;
            instances[k]->processBlock (buffer, midi);
            transports[k].advance (numSamples);

            for (int channel = 0; channel < 2; ++channel)
                outputs[k].copyFrom (channel, position, buffer, channel, 0, numSamples);
        }

        position += numSamples;
    }

    for (auto* instance : instances)
    {
        instance->releaseResources();
        instance->setPlayHead (nullptr);
    }

    // JUCE's LV2 client prepares the plug-in when the host creates it, with the defaults, and the host
    // restores the settings after that, before the first block (JUCE's LV2 hosting creates it again in
    // every prepareToPlay): the plug-in starts its first block settled at the restored settings, so
    // every sample from the first one on must be the VST3's. The first quarter of a second, where the
    // 20 ms ramps and smoothers would still glide from the defaults, is counted apart.
    const int settled = juce::roundToInt (0.25 * c.sampleRate);
    float largestAtStart = 0.0f, largestSettled = 0.0f;
    int differingAtStart = 0, differingSettled = 0, firstAtStart = -1;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
        {
            const float difference = std::abs (outputs[0].getSample (channel, i) - outputs[1].getSample (channel, i));
            if (difference == 0.0f)
                continue;

            if (i < settled)
            {
                largestAtStart = juce::jmax (largestAtStart, difference);
                firstAtStart = firstAtStart < 0 ? i : juce::jmin (firstAtStart, i);
                ++differingAtStart;
            }
            else
            {
                largestSettled = juce::jmax (largestSettled, difference);
                ++differingSettled;
            }
        }

    std::cout << "[ figures  ] " << c.name << ": first " << settled << " samples: " << differingAtStart << " of "
              << 2 * settled << " differ, the first at sample " << firstAtStart << ", largest difference "
              << largestAtStart << "; then " << differingSettled << " of " << 2 * (length - settled)
              << " differ, largest " << largestSettled << "\n";

    EXPECT_EQ (differingAtStart, 0) << "the LV2 starts elsewhere than the VST3: from sample " << firstAtStart
                                    << ", largest difference " << largestAtStart;
    EXPECT_EQ (differingSettled, 0) << "largest difference " << largestSettled;
    EXPECT_GT (outputs[1].getMagnitude (0, length), 0.01f) << "the LV2 produced no signal";
}

std::string formatCaseName (const ::testing::TestParamInfo<FormatCase>& param)
{
    return juce::String (param.param.name).upToFirstOccurrenceOf (" ", false, false).toStdString();
}

INSTANTIATE_TEST_SUITE_P (EveryMode, Lv2Output, ::testing::ValuesIn (formatCases), formatCaseName);

// The latency port: 0, the Pitch centre delay while the mode is Pitch, and 0 again.
TEST (Lv2Latency, FollowsTheModeWhileTheHostRuns)
{
    for (const double sampleRate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        auto plugin = loadBuiltLv2 (sampleRate);
        auto& instance = *plugin;
        instance.prepareToPlay (sampleRate, 512);

        hosttest::runHostUntil (
            instance, [] { return false; }, host::latencySettleMilliseconds);
        EXPECT_EQ (instance.getLatencySamples(), 0) << "Volume";

        host::applySetting (instance, "target=Pitch");
        EXPECT_TRUE (hosttest::runHostUntil (
            instance, [&] { return instance.getLatencySamples() == centreDelay (sampleRate); }, reportTimeoutMs))
            << "Pitch: " << instance.getLatencySamples();

        host::applySetting (instance, "target=Volume");
        EXPECT_TRUE (hosttest::runHostUntil (
            instance, [&] { return instance.getLatencySamples() == 0; }, reportTimeoutMs))
            << "back to Volume: " << instance.getLatencySamples();

        instance.releaseResources();
    }
}

// A host creates the plug-in, restores a saved song into it and reads the latency port after the
// first block (Ardour measures the latency so when it opens a session): the restored mode's latency
// is there at once.
TEST (Lv2Latency, TheFirstBlockAfterARestoreReportsTheRestoredMode)
{
    for (const double sampleRate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        auto source = loadBuiltLv2 (sampleRate);
        host::applySetting (*source, "target=Pitch");
        host::exchangeParameterChanges (*source, false);
        const auto saved = hoststate::save (*source);

        // JUCE's LV2 hosting keeps the state and restores it into the instance it creates in
        // prepareToPlay, before that instance's first block.
        auto plugin = loadBuiltLv2 (sampleRate);
        loadState (*plugin, saved);
        plugin->prepareToPlay (sampleRate, 512);

        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
        EXPECT_EQ (plugin->getLatencySamples(), centreDelay (sampleRate));
        plugin->releaseResources();
    }
}

TEST (Lv2State, SavedFromOneInstanceRestoresIntoAnother)
{
    auto first = loadBuiltLv2();
    applyNonDefaultSettings (*first);
    const auto saved = hoststate::save (*first);

    auto second = loadBuiltLv2();
    ASSERT_NE (hosttest::parameterValues (*second), hosttest::parameterValues (*first));

    loadState (*second, saved);

    expectSameValues (hosttest::parameterValues (*second), hosttest::parameterValues (*first));
    EXPECT_EQ (host::findParameter (*second, "target")->getCurrentValueAsText(), "Pan");
    EXPECT_EQ (pluginsOwnState (hoststate::save (*second)), pluginsOwnState (saved))
        << "saving the restored instance gives another state";
}

// The LV2 state carries the same blob of the plug-in's own as the VST3's component state: the VST3's
// blob, put into an LV2 state, restores the same settings and accent there.
TEST (Lv2State, HoldsTheSameBlobAsTheVst3)
{
    auto vst3 = hosttest::loadBuiltBundle();
    applyNonDefaultSettings (*vst3);
    juce::MemoryBlock vst3State;
    vst3->getStateInformation (vst3State);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (vst3State.getData(), (int) vst3State.getSize());
    ASSERT_NE (xml, nullptr);
    juce::MemoryBlock component;
    component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    const auto vst3Own = crafted::withoutSection (component);
    ASSERT_GT (vst3Own.getSize(), 8u);
    ASSERT_LT (vst3Own.getSize(), component.getSize());

    auto lv2 = loadBuiltLv2();
    const auto fresh = hoststate::save (*lv2);
    ASSERT_FALSE (stateStringLiteral (fresh.toString()).isEmpty()) << fresh.toString();

    loadState (*lv2, withPluginsOwnState (fresh, vst3Own));
    EXPECT_EQ (pluginsOwnState (hoststate::save (*lv2)), vst3Own);
    EXPECT_EQ (plainValuesFromOwnState (pluginsOwnState (hoststate::save (*lv2))), plainValuesFromOwnState (vst3Own));
    EXPECT_EQ (host::findParameter (*lv2, "target")->getCurrentValueAsText(), "Pan");
}

// Unusable data of the plug-in's own inside an LV2 state leaves the instance as it was. Text that is
// no LV2 state is kept from JUCE's LV2 hosting by the host tool (lilv, inside JUCE 7.0.5's hosting,
// crashes on Turtle that names no preset), a state cut short is ignored.
TEST (Lv2State, UnusableStateLeavesTheInstanceUnchanged)
{
    auto plugin = loadBuiltLv2();
    applyNonDefaultSettings (*plugin);
    const auto before = hoststate::save (*plugin);
    const auto values = hosttest::parameterValues (*plugin);
    ASSERT_TRUE (host::isHostStateBlob (before, *plugin));

    juce::MemoryBlock randomBytes (1000);
    juce::Random (99).fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());
    const juce::String notXml ("this is not a state");
    juce::MemoryBlock wrappedText;
    wrappedText.append ("VC2!", 4);
    const auto length = (juce::uint32) notXml.getNumBytesAsUTF8();
    wrappedText.append (&length, 4);
    wrappedText.append (notXml.toRawUTF8(), length);

    const auto turtle = [] (const juce::String& text)
    { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };

    struct Case
    {
        const char* name;
        juce::MemoryBlock state;
        bool reachesTheHosting;
    };

    const Case cases[] = {
        { "random bytes as the plug-in's state", withPluginsOwnState (before, randomBytes), true },
        { "text as the plug-in's state", withPluginsOwnState (before, wrappedText), true },
        { "an empty plug-in's state", withPluginsOwnState (before, {}), true },
        { "a state cut short", turtle (before.toString().substring (0, (int) before.getSize() / 2)), true },
        { "random bytes as the LV2 state", randomBytes, false },
        { "Turtle that names no preset", turtle ("@prefix x: <http://example.org/> . x:a x:b x:c ."), false },
        { "a preset in a comment", turtle ("# <s> a pset:Preset .\n@prefix x: <http://example.org/> . x:a x:b x:c ."),
          false },
        { "nothing", {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (host::isHostStateBlob (c.state, *plugin), c.reachesTheHosting);

        if (c.reachesTheHosting)
            loadState (*plugin, c.state);

        expectSameValues (hosttest::parameterValues (*plugin), values);
        EXPECT_EQ (pluginsOwnState (hoststate::save (*plugin)), pluginsOwnState (before));
    }
}

// undulor-host writes an LV2 state with the prefixes it uses declared, so that it reads as Turtle on
// its own: loading it again reports no prefix it cannot expand.
TEST (Lv2State, TheHostToolsStateFileDeclaresItsPrefixes)
{
    hosttest::TemporaryFolder temporary;
    const auto file = temporary.folder.getChildFile ("pan.state").getFullPathName();
    const auto bundle = builtLv2Bundle().getFullPathName();

    const auto save = hosttest::runHostTool ({ "state", "save", file, "--plugin", bundle, "target=Pan" });
    ASSERT_EQ (save.exitCode, 0) << save.output;

    const auto text = juce::File (file).loadFileAsString();
    for (const auto* prefix : { "lv2", "pset", "state" })
        EXPECT_TRUE (text.startsWith ("@prefix") && text.contains (juce::String ("@prefix ") + prefix + ": <"))
            << prefix << " in\n"
            << text;

    const auto load = hosttest::runHostTool ({ "state", "load", file, "--plugin", bundle });
    ASSERT_EQ (load.exitCode, 0) << load.output;
    EXPECT_FALSE (load.output.contains ("error")) << load.output;
    EXPECT_TRUE (load.output.contains ("Pan")) << load.output;
}

TEST (Lv2State, PrefixesAreDeclaredWhereUsedAndUndeclared)
{
    struct Case
    {
        const char* name;
        const char* turtle;
        juce::StringArray added;
    };

    const Case cases[] = {
        { "used",
          "<s> a pset:Preset ; lv2:appliesTo <p> ; state:state [ <p:x> \"1\"^^xsd:int ] .",
          { "lv2", "pset", "state", "xsd" } },
        { "already declared", "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n<s> lv2:appliesTo <p> .", {} },
        { "inside an IRI", "<s> <http://example.org/lv2:appliesTo> <pset:Preset> .", {} },
        { "inside a string or a comment", "# pset:Preset\n<s> <p> \"state:state \\\" lv2:x\" .", {} },
        { "not a known prefix", "<s> a foo:Bar .", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = host::withDeclaredPrefixes (c.turtle);
        EXPECT_TRUE (result.endsWith (c.turtle));

        juce::StringArray added;
        juce::StringArray lines;
        lines.addLines (result.dropLastCharacters (juce::String (c.turtle).length()));
        for (const auto& line : lines)
            if (line.startsWith ("@prefix "))
                added.add (
                    line.fromFirstOccurrenceOf ("@prefix ", false, false).upToFirstOccurrenceOf (":", false, false));
        EXPECT_EQ (added, c.added);
    }
}
