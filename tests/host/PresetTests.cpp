// The factory presets as a host meets them: VST3 preset files loaded through JUCE's VST3 hosting
// into the built bundle; presets a host saves; damaged preset files.

#include "FactoryPresetNames.h"
#include "HostTestSupport.h"
#include "host/CommandLine.h"
#include "host/ParameterSettings.h"
#include "host/Presets.h"
#include "host/SimulatedTransport.h"
#include "host/VstPresetFile.h"
#include "presets/FactoryPresets.h"
#include "tests/TestMain.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <map>

namespace
{
using namespace undulor;
using hosttest::runHostTool;

// The folder of finished .vstpreset files, set by a macro at compile time. The text they are
// checked against comes from a second macro, in factoryPresets().
juce::File presetFolder()
{
    return juce::File (UNDULOR_TEST_PRESETS_DIR);
}

// Reads the text anew on each call and returns the presets by value, so callers share no state.
std::vector<presets::FactoryPreset> factoryPresets()
{
    return presets::readFactoryPresets (juce::File (UNDULOR_TEST_PRESET_SOURCE));
}

// The name goes into the file name unchanged, spaces included: "Ping Pong" gives "Ping
// Pong.vstpreset".
juce::File fileOf (const presets::FactoryPreset& preset)
{
    return presetFolder().getChildFile (preset.name + ".vstpreset");
}

// A file that cannot be read gives an empty block, so a caller must check the size before it reads
// at fixed offsets.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// Every parameter's text as the hosted plug-in shows it, by display name.
std::map<juce::String, juce::String> shownTexts (juce::AudioProcessor& instance)
{
    // Keyed by name, so two maps compare equal whatever the order of the parameters, and
    // parameters of the same name would share one entry.
    std::map<juce::String, juce::String> texts;
    for (auto* parameter : instance.getParameters())
        texts[parameter->getName (256)] = parameter->getCurrentValueAsText();
    return texts;
}

// The plug-in's own state inside a component state (JUCE's wrapper appends its private data).
std::unique_ptr<juce::XmlElement> stateXml (const juce::MemoryBlock& componentState)
{
    // JUCE checks the magic number and takes the XML's length from the blob, so the trailing
    // wrapper data does no harm. The result is null if the bytes are not such a blob.
    return juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
}

// What follows the plug-in's state blob (magic, length, XML, zero byte) in a component state.
juce::MemoryBlock wrapperTrailer (const juce::MemoryBlock& componentState)
{
    // The magic number and the length take four bytes each; with fewer than eight there is no
    // length to read.
    if (componentState.getSize() < 8)
        return {};
    // The 9 is magic, length and the closing zero byte: an XML length of 300 puts the trailer at
    // byte 309. Widening to size_t before the addition keeps a huge length from wrapping round to
    // a small one.
    const auto blobSize =
        9 + (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (componentState.getData()) + 4);
    // A length that runs past the data gives an empty trailer, the same result as a state with
    // nothing after the blob. A caller that needs a trailer must check for that.
    if (blobSize > componentState.getSize())
        return {};
    return { static_cast<const char*> (componentState.getData()) + blobSize, componentState.getSize() - blobSize };
}

// What the tool printed, without the banner a debug build of JUCE prints when it starts.
juce::StringArray printedLines (const juce::String& output)
{
    // Empty lines are dropped so that the number of lines left is the number of messages. The loop
    // below runs backwards because remove() shifts the lines after the removed one.
    juce::StringArray lines;
    lines.addLines (output);
    lines.removeEmptyStrings();
    // JUCE's banner, and the assertion a debug build of JUCE's hosting logs when the plug-in reports a
    // change from its own message thread (after a state the host gave it, say), which JUCE copes with.
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].startsWith ("JUCE v") || test::isToleratedHostingAssertion (lines[i]))
            lines.remove (i);
    return lines;
}

// The parameter is only the preset's name; each test fetches the whole preset through preset().
class FactoryPresetFile : public ::testing::TestWithParam<std::string>
{
protected:
    // The preset of this test's name, as the text gives it.
    presets::FactoryPreset preset() const
    {
        // The temporary vector lives until the loop ends, and the match is returned as a copy, so
        // nothing refers to it afterwards.
        for (auto& candidate : factoryPresets())
            if (candidate.name == juce::String (GetParam()))
                return candidate;
        // ASSERT cannot be used in a function that returns a value. The failure is recorded and
        // the test goes on with an empty preset.
        ADD_FAILURE() << "no preset named " << GetParam();
        return {};
    }
};

// GoogleTest wants plain, unique names: "Gate Chop" becomes "GateChop". Two presets that differ
// only in spaces or punctuation would collide.
std::string testName (const ::testing::TestParamInfo<std::string>& info)
{
    std::string name;
    // The cast matters for letters outside ASCII: a negative char passed to isalnum() is undefined
    // behaviour.
    for (auto c : info.param)
        if (std::isalnum ((unsigned char) c))
            name += c;
    return name;
}
} // namespace

TEST (FactoryPresets, OneFileForEveryPresetInTheTextAndNoOther)
{
    const auto all = factoryPresets();
    // Four modes with at least three presets each; this also stops an empty text from matching an
    // empty folder.
    ASSERT_GE (all.size(), 12u);

    juce::StringArray expected, found;
    std::map<juce::String, int> perCategory;
    for (const auto& preset : all)
    {
        expected.add (preset.name + ".vstpreset");
        ++perCategory[preset.category];
        EXPECT_FALSE (preset.description.isEmpty()) << preset.name;
    }
    for (const auto& file : presetFolder().findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        found.add (file.getFileName());

    // The order in which a folder lists its files is not fixed, so both lists are sorted, ignoring
    // case. Comparing them then shows a missing file as well as a surplus one.
    expected.sort (true);
    found.sort (true);
    EXPECT_EQ (found, expected);

    // Three or four for every mode, and no other category.
    EXPECT_EQ (perCategory.size(), 4u);
    // Indexing the map adds an entry of 0 for a mode it lacks, so the size has to be checked
    // before this loop and not after it.
    for (const auto* mode : { "Volume", "Phase", "Pitch", "Pan" })
    {
        EXPECT_GE (perCategory[mode], 3) << mode;
        EXPECT_LE (perCategory[mode], 4) << mode;
    }
}

TEST_P (FactoryPresetFile, IsAWellFormedPresetOfTheBuiltBundle)
{
    // The this-> is needed: the new variable already hides the method of the same name in its own
    // initialiser.
    const auto preset = this->preset();
    const auto data = bytesOf (fileOf (preset));
    // The header takes 48 bytes: "VST3", a four-byte version, 32 characters of class ID from byte
    // 8 and the eight-byte list offset from byte 40. The reads below rely on this check.
    ASSERT_GT (data.getSize(), 48u) << fileOf (preset).getFullPathName();

    const auto* bytes = static_cast<const char*> (data.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VST3");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), 1u);

    // The chunk list closes the file: 'List', a count and 20 bytes per chunk.
    const auto listOffset = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + 40);
    // Makes sure that 'List' and the count can be read before the next lines do so.
    ASSERT_LT (listOffset + 8, data.getSize());
    EXPECT_EQ (juce::String (bytes + listOffset, 4), "List");
    // Two chunks, for example, make a list of 8 + 2 * 20 = 48 bytes, which must end exactly at the
    // end of the file.
    EXPECT_EQ (listOffset + 8 + 20 * juce::ByteOrder::littleEndianInt (bytes + listOffset + 4), data.getSize());

    const auto file = host::readVstPreset (data, preset.name);

    // The class ID the bundle's factory gives the component, as a host writes it into a preset.
    auto plugin = hosttest::loadBuiltBundle();
    // A preset saved from the running bundle and read back by the same reader is the yardstick for
    // the class ID and the controller's chunk.
    const auto own = host::readVstPreset (host::savePresetData (*plugin), "the host's preset");
    EXPECT_EQ (file.classId, own.classId);
    // The literal pins the ID. The comparison above would still pass if the bundle and the preset
    // files changed together, although presets that users had saved before would no longer match.
    EXPECT_EQ (file.classId, "ABCDEF019182FAEB566C686B55647231");

    // The controller's chunk as the host writes it (JUCE's controller keeps no state of its own).
    EXPECT_EQ (file.hasControllerState, own.hasControllerState);
    EXPECT_EQ (file.controllerState, own.controllerState);

    EXPECT_EQ (host::presetAttribute (file.metaInfo, "MediaType"), "VstPreset");
    EXPECT_EQ (host::presetAttribute (file.metaInfo, "Name"), preset.name);
    EXPECT_EQ (host::presetAttribute (file.metaInfo, "MusicalCategory"), preset.category);
    EXPECT_EQ (host::presetAttribute (file.metaInfo, "PlugInName"), plugin.description.name);
    EXPECT_EQ (host::presetAttribute (file.metaInfo, "PlugInCategory"), "Fx|Modulation");
}

TEST_P (FactoryPresetFile, ComponentStateIsWhatTheWrapperSavesForTheSettingsWithoutTheAccentHue)
{
    const auto preset = this->preset();
    const auto file = host::readVstPreset (bytesOf (fileOf (preset)), preset.name);

    // A fresh instance gets the preset's settings one by one and saves its state; the file must
    // hold the same state although it was loaded from nowhere here.
    auto plugin = hosttest::loadBuiltBundle();
    for (const auto& setting : preset.settings)
        host::applySetting (*plugin, setting);
    const auto saved = host::readVstPreset (host::savePresetData (*plugin), "the host's preset");

    EXPECT_EQ (wrapperTrailer (file.componentState), wrapperTrailer (saved.componentState));
    // wrapperTrailer() returns an empty block on failure, and two empty blocks are equal, so the
    // comparison above needs this check.
    EXPECT_FALSE (wrapperTrailer (file.componentState).isEmpty());

    const auto ours = stateXml (file.componentState);
    auto hosts = stateXml (saved.componentState);
    ASSERT_NE (ours, nullptr);
    ASSERT_NE (hosts, nullptr);
    EXPECT_FALSE (ours->hasAttribute ("accentHue"));
    EXPECT_TRUE (hosts->hasAttribute ("accentHue"));
    // The hue is the one permitted difference. With it removed, the rest must agree in full; the
    // false below makes the order of the attributes count too.
    hosts->removeAttribute ("accentHue");
    EXPECT_TRUE (ours->isEquivalentTo (hosts.get(), false)) << ours->toString() << "\n" << hosts->toString();
}

TEST_P (FactoryPresetFile, LoadsThroughTheBundleWithExactlyItsSettings)
{
    const auto preset = this->preset();

    // The expected texts are the defaults of an untouched instance, overwritten by what the preset
    // sets.
    auto defaults = hosttest::loadBuiltBundle();
    auto expected = shownTexts (*defaults);
    for (const auto& setting : preset.settings)
    {
        auto* parameter = host::findParameter (*defaults, setting.upToFirstOccurrenceOf ("=", false, false));
        ASSERT_NE (parameter, nullptr) << setting;
        // The key is the parameter's display name, as in shownTexts(), because a setting may spell
        // the name differently. The text after "=" must be written just as the plug-in shows it,
        // such as "55 %".
        expected[parameter->getName (256)] = setting.fromFirstOccurrenceOf ("=", false, false);
    }

    // A non-default starting point, so that every parameter the preset leaves alone must be reset.
    auto plugin = hosttest::loadBuiltBundle();
    for (const auto* setting : { "target=Pan", "Volume Depth=3 %", "Pitch Rate=33.0 Hz", "output=-7.5 dB" })
        host::applySetting (*plugin, setting);

    host::loadPreset (*plugin, fileOf (preset));
    // Gives changes that arrive through the message thread time to get in before the texts are
    // read.
    host::pumpMessages (20);

    // The whole maps are compared, so a parameter the preset does not name must be back at its
    // default.
    EXPECT_EQ (shownTexts (*plugin), expected);
}

TEST_P (FactoryPresetFile, RendersFiniteAudioWithinTheOutputRange)
{
    const auto preset = this->preset();
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    auto plugin = hosttest::loadBuiltBundle (sampleRate, blockSize);
    // Loaded before the instance is prepared, so that rendering starts with the preset's settings
    // in place.
    host::loadPreset (*plugin, fileOf (preset));

    host::SimulatedTransport transport ({ 120.0, true, 0.0 }, sampleRate);
    plugin->setPlayHead (&transport);
    plugin->setNonRealtime (true);
    host::prepareAndSettle (*plugin, sampleRate, blockSize);

    const auto input = hosttest::testInput (sampleRate, 2, (int) sampleRate * 3);
    // A copy, since the blocks below are processed in place and the untouched input is needed for
    // comparison afterwards.
    auto output = input;
    juce::MidiBuffer midi;
    for (int position = 0; position < output.getNumSamples(); position += blockSize)
    {
        // Refers to a stretch of output without copying it. The last block is shorter: 144000
        // samples are 562 blocks of 256 and one of 128.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, position,
                                        juce::jmin (blockSize, output.getNumSamples() - position));
        plugin->processBlock (block, midi);
        transport.advance (block.getNumSamples());
    }
    plugin->releaseResources();
    plugin->setPlayHead (nullptr);

    float inputPeak = input.getMagnitude (0, input.getNumSamples());
    float peak = 0.0f, change = 0.0f;
    bool finite = true;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto sample = output.getSample (channel, i);
            // Tracked apart from the peak because jmax() ignores a NaN in its second argument, so
            // the level checks alone would not notice one.
            finite = finite && std::isfinite (sample);
            peak = juce::jmax (peak, std::abs (sample));
            change = juce::jmax (change, std::abs (sample - input.getSample (channel, i)));
        }

    EXPECT_TRUE (finite);
    // Every factory preset keeps the output at 0 dB: no mode raises the level above the input's.
    EXPECT_LE (peak, inputPeak * 1.05f) << "peak " << peak << ", input peak " << inputPeak;
    // A near-silent output would pass the upper limit, so there is a lower one as well.
    EXPECT_GT (peak, 0.05f * inputPeak);
    // The largest difference between any output sample and its input; an instance that passed the
    // audio through would give 0.
    EXPECT_GT (change, 1.0e-3f) << "the preset leaves the input unchanged";
}

// The names are taken from the preset text, so a preset added there gets all the FactoryPresetFile
// tests without a change here.
INSTANTIATE_TEST_SUITE_P (Factory, FactoryPresetFile,
                          ::testing::ValuesIn (undulor::test::factoryPresetNamesIn (UNDULOR_TEST_PRESET_SOURCE)),
                          testName);

TEST (HostSavedPreset, ReloadsIntoAFreshInstance)
{
    hosttest::TemporaryFolder temporary;
    const auto file = temporary.folder.getChildFile ("Mine.vstpreset");

    auto plugin = hosttest::loadBuiltBundle();
    for (const auto* setting : { "target=Pitch", "Pitch Waveform=Saw Up", "Pitch Rate=7.25 Hz", "Pitch Depth=64 %",
                                 "Pan Division=1/8 T", "output=-4.5 dB" })
        host::applySetting (*plugin, setting);
    // Taken from the plug-in after the settings, not from their spelling, so any rounding on entry
    // is already included.
    const auto expected = shownTexts (*plugin);

    const auto data = host::savePresetData (*plugin);
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

    auto fresh = hosttest::loadBuiltBundle();
    // The fresh instance has to differ first; otherwise a load that did nothing would pass.
    ASSERT_NE (shownTexts (*fresh), expected);
    host::loadPreset (*fresh, file);
    host::pumpMessages (20);
    EXPECT_EQ (shownTexts (*fresh), expected);
}

TEST (HostSavedPreset, TheToolSavesOneThatRendersLikeTheSettings)
{
    hosttest::TemporaryFolder temporary;
    const auto path = [&] (const char* name) { return temporary.folder.getChildFile (name).getFullPathName(); };
    const auto bundle = hosttest::builtBundle().getFullPathName();

    // The tool puts the setting on top of the named preset, so the saved file must hold the
    // preset's values with this depth.
    const auto save = runHostTool ({ "presets", "save", path ("Mine.vstpreset"), "--plugin", bundle, "--presets",
                                     presetFolder().getFullPathName(), "--preset", "Ping Pong", "Pan Depth=55 %" });
    ASSERT_EQ (save.exitCode, 0) << save.output;

    const auto show = runHostTool ({ "presets", "show", path ("Mine.vstpreset"), "--plugin", bundle });
    ASSERT_EQ (show.exitCode, 0) << show.output;
    // One text is the depth given on the command line, the other the division that comes from the
    // preset; both must have reached the file.
    EXPECT_TRUE (show.output.contains ("55 %")) << show.output;
    EXPECT_TRUE (show.output.contains ("1/4")) << show.output;

    // The same sound by two routes: the saved preset, and its settings spelled out one by one on
    // an instance with no preset.
    for (const auto& [name, arguments] :
         { std::pair { "preset.wav", juce::StringArray { "--preset", path ("Mine.vstpreset") } },
           std::pair { "settings.wav", juce::StringArray { "target=Pan", "Pan Sync=Sync", "Pan Waveform=PWM",
                                                           "Pan Division=1/4", "Pan Depth=55 %" } } })
    {
        // All but the source of the settings is the same in both runs, and 32 bits keep small
        // differences from being rounded away.
        juce::StringArray command { "render", "--plugin", bundle,     "--seconds", "1",
                                    "--bits", "32",       "--output", path (name), "--quiet" };
        command.addArray (arguments);
        const auto run = runHostTool (command);
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }

    // The files must be identical byte for byte, which needs a render that repeats exactly.
    EXPECT_EQ (bytesOf (juce::File (path ("preset.wav"))), bytesOf (juce::File (path ("settings.wav"))));
}

TEST (PresetTool, ListsTheFactoryPresetsByCategory)
{
    const auto run = runHostTool ({ "presets", "--presets", presetFolder().getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::StringArray lines;
    lines.addLines (run.output);
    int lastCategory = -1;
    for (const auto& preset : factoryPresets())
    {
        int found = -1;
        // The two spaces after the name keep a short name from matching a longer one that starts
        // with it, since words within a name are one space apart.
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains (" " + preset.name + "  ") && lines[i].trimStart().startsWith (preset.category))
                found = i;
        ASSERT_GE (found, 0) << preset.name << "\n" << run.output;
        // The path must be on the same line as the name, so it cannot belong to another preset.
        ASSERT_TRUE (lines[found].contains (fileOf (preset).getFullPathName())) << lines[found];

        const int category = juce::StringArray { "Volume", "Phase", "Pitch", "Pan" }.indexOf (preset.category);
        EXPECT_GE (category, lastCategory) << "the list follows the modes' order";
        lastCategory = category;
    }
}

TEST (PresetTool, RendersWithAPresetByName)
{
    hosttest::TemporaryFolder temporary;
    const auto output = temporary.folder.getChildFile ("chop.wav");
    // The name is given in lower case on purpose: the tool must find "Gate Chop" and report it in
    // its own spelling.
    const auto run = runHostTool ({ "render", "--plugin", hosttest::builtBundle().getFullPathName(), "--presets",
                                    presetFolder().getFullPathName(), "--preset", "gate chop", "--seconds", "0.5",
                                    "--output", output.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("settings   the preset \"Gate Chop\"")) << run.output;
    EXPECT_TRUE (output.existsAsFile());

    const auto unknown = runHostTool ({ "render", "--presets", presetFolder().getFullPathName(), "--preset",
                                        "No Such Preset", "--output", output.getFullPathName() });
    EXPECT_EQ (unknown.exitCode, 1);
    // Counted through printedLines(), because a debug build of JUCE adds lines of its own.
    EXPECT_EQ (printedLines (unknown.output).size(), 1) << unknown.output;
    EXPECT_TRUE (unknown.output.contains ("undulor-host: no preset named 'No Such Preset'")) << unknown.output;
}

// Damaged preset files: the tool refuses each in one line, exits non-zero and writes no output; the
// loader leaves the instance's settings as they were.
TEST (DamagedPreset, IsRefusedCleanly)
{
    const auto good = bytesOf (fileOf (factoryPresets().front()));
    const auto* bytes = static_cast<const char*> (good.getData());
    const auto listOffset = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + 40);

    // Every call patches a new copy of the good file, so each damaged case has a single fault and
    // cannot affect the next.
    const auto changed = [&] (size_t offset, const void* value, size_t size)
    {
        juce::MemoryBlock copy (good);
        copy.copyFrom (value, (int) offset, size);
        return copy;
    };
    // The format stores its numbers in little-endian order, so the value is swapped on a
    // big-endian machine.
    const auto int64 = [] (juce::int64 value) { return juce::ByteOrder::swapIfBigEndian (value); };
    // Far past the end of the file, and 100 bytes past the start of the list. They are variables
    // because changed() takes an address.
    const auto huge = int64 (1 << 30), beyondList = int64 ((juce::int64) listOffset + 100);
    const auto junkState = [&]
    {
        // The chunk structure intact, the component state's bytes scrambled.
        juce::MemoryBlock copy (good);
        // Starts behind the 48-byte header and eight more bytes, which stay intact. XOR with a
        // non-zero value alters every byte it touches.
        for (size_t i = 56; i < 200; ++i)
            static_cast<char*> (copy.getData())[i] ^= 0x5a;
        return copy;
    }();

    // The first chunk's entry begins 8 bytes into the list: its ID there, its offset at 12 and its
    // size at 20. Cutting 10 bytes off the end leaves half of the last 20-byte entry, and the list
    // offset of 16 (0x10) points into the header.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "empty", {} },
        { "text", juce::MemoryBlock ("not a preset at all", 19) },
        { "truncated", juce::MemoryBlock (bytes, good.getSize() / 2) },
        { "truncated list", juce::MemoryBlock (bytes, good.getSize() - 10) },
        { "wrong class ID", changed (8, "0123456789ABCDEF0123456789ABCDEF", 32) },
        { "class ID not hex", changed (8, "ABCDEF019182FAEB566C686B5564723Z", 32) },
        { "list offset beyond the end", changed (40, &huge, 8) },
        { "list offset inside the header", changed (40, "\x10\0\0\0\0\0\0\0", 8) },
        { "chunk offset beyond the list", changed (listOffset + 12, &beyondList, 8) },
        { "chunk size beyond the list", changed (listOffset + 20, &huge, 8) },
        { "no component chunk", changed (listOffset + 8, "Xomp", 4) },
        { "scrambled state", junkState },
    };

    hosttest::TemporaryFolder temporary;
    const auto bundle = hosttest::builtBundle().getFullPathName();
    // One instance takes every damaged file in turn. Its settings are not the defaults, so a load
    // that reset them would show.
    auto plugin = hosttest::loadBuiltBundle();
    host::applySetting (*plugin, "target=Phase");
    host::applySetting (*plugin, "Phase Depth=12 %");
    const auto before = shownTexts (*plugin);

    for (const auto& [name, data] : cases)
    {
        const auto file =
            temporary.folder.getChildFile (juce::String (name).replaceCharacter (' ', '-') + ".vstpreset");
        const auto output = temporary.folder.getChildFile ("out.wav");
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));

        const auto run = runHostTool ({ "render", "--plugin", bundle, "--preset", file.getFullPathName(), "--seconds",
                                        "0.2", "--output", output.getFullPathName() });
        EXPECT_EQ (run.exitCode, 1) << name << ": " << run.output;
        const auto lines = printedLines (run.output);
        // Must be an ASSERT, since the next line reads lines[0].
        ASSERT_EQ (lines.size(), 1) << name << ": " << run.output;
        EXPECT_TRUE (lines[0].startsWith ("undulor-host: ")) << name << ": " << run.output;
        EXPECT_TRUE (run.output.contains (file.getFullPathName())) << name << ": " << run.output;
        // All cases use the same output path, so a file written by one would also fail those after
        // it.
        EXPECT_FALSE (output.exists()) << name;

        // The same file goes straight to the loader, which must throw before it changes any
        // parameter; comparing the texts after each case shows a partly applied preset at once.
        EXPECT_THROW (host::loadPreset (*plugin, file), host::ToolError) << name;
        EXPECT_EQ (shownTexts (*plugin), before) << name;
    }
}
