// undulor-make-presets: turns the factory presets' text into VST3 preset files, or into LV2 presets
// inside the LV2 bundle, at build time.
//
//   undulor-make-presets FACTORY.txt FOLDER
//   undulor-make-presets --lv2 FACTORY.txt BUNDLE
//
// Each preset's settings are applied to a fresh processor, in-process, through the parameters' own
// text parsing; a value the plug-in would show differently from the text stops the build. The
// processor's saved state, with JUCE's VST3 wrapper's private trailer as the wrapper's getState
// writes it, becomes the preset's component state; files that did not change are left alone, and
// preset files in FOLDER that the text no longer names are removed. With --lv2 the same state, as
// JUCE's LV2 client stores it, goes into one preset file per preset in BUNDLE/presets, listed in
// BUNDLE/manifest.ttl (see presets/Lv2Presets.h).

#include "host/CommandLine.h"
#include "host/ParameterSettings.h"
#include "host/VstPresetFile.h"
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/Lv2Presets.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
using namespace undulor;
using host::ToolError;

// The processor's state without the instance's accent hue, so that a preset recolours no instance:
// restoring a state that lacks the hue keeps the one the instance has.
juce::MemoryBlock stateWithoutAccentHue (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr)
        throw ToolError ("the processor saved a state that it cannot read back");

    xml->removeAttribute ("accentHue");
    juce::MemoryBlock stripped;
    juce::AudioProcessor::copyXmlToBinary (*xml, stripped);
    return stripped;
}

// What JUCE's VST3 wrapper appends to the plug-in's state in getState: a zero, its private data
// (the state of the bypass switch it adds when the plug-in has none), the private data's size and
// the marker that lets it find the data again.
void appendWrapperTrailer (juce::MemoryBlock& state, const juce::AudioProcessor& processor)
{
    juce::MemoryOutputStream extra;
    extra.writeInt64 (0);

    if (processor.getBypassParameter() == nullptr)
    {
        juce::ValueTree privateData ("JUCEPrivateData");
        privateData.setProperty ("Bypass", juce::var (false), nullptr);
        privateData.writeToStream (extra);
    }

    const auto privateDataSize = (juce::int64) (extra.getDataSize() - sizeof (juce::int64));
    extra.writeInt64 (privateDataSize);
    extra << "JUCEPrivateData";
    state.append (extra.getData(), extra.getDataSize());
}

// The state a fresh processor saves with the preset's settings, without the accent hue.
juce::MemoryBlock presetState (const presets::FactoryPreset& preset)
{
    UndulorProcessor processor;

    for (const auto& setting : preset.settings)
    {
        const auto applied = host::applySetting (processor, setting);
        const auto written = setting.fromFirstOccurrenceOf ("=", false, false);

        if (applied.limited || applied.shownText != written)
            throw ToolError ("the preset '" + preset.name + "': the plug-in shows '" + setting + "' as '" +
                             applied.shownText + "'; write the value as it is shown");
    }

    return stateWithoutAccentHue (processor);
}

juce::MemoryBlock makePreset (const presets::FactoryPreset& preset)
{
    UndulorProcessor processor;

    host::VstPreset file;
    file.classId =
        host::vst3ComponentClassId ((juce::uint32) JucePlugin_ManufacturerCode, (juce::uint32) JucePlugin_PluginCode);
    file.componentState = presetState (preset);
    appendWrapperTrailer (file.componentState, processor);
    file.hasControllerState = true; // JUCE's controller keeps no state: the SDK writes its chunk empty
    file.metaInfo = host::presetMetaInfo (preset.name, preset.category, JucePlugin_Name, JucePlugin_Vst3Category);
    return host::writeVstPreset (file);
}

int writeLv2 (const juce::File& source, const juce::File& bundle)
{
    const auto presets = presets::readFactoryPresets (source);
    const juce::ScopedJuceInitialiser_GUI juce;

    std::vector<presets::Lv2Preset> lv2Presets;
    for (const auto& preset : presets)
        lv2Presets.push_back ({ preset, presetState (preset) });

    presets::writeLv2Presets (bundle, UNDULOR_PRODUCT_URL, lv2Presets); // the LV2 URI
    std::cout << presets.size() << " factory presets in " << bundle.getFullPathName() << "\n";
    return 0;
}

int run (int argc, char** argv)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    if (argc == 4 && juce::String (argv[1]) == "--lv2")
        return writeLv2 (cwd.getChildFile (argv[2]), cwd.getChildFile (argv[3]));

    if (argc != 3)
        throw ToolError ("usage: undulor-make-presets FACTORY.txt FOLDER\n"
                         "       undulor-make-presets --lv2 FACTORY.txt LV2_BUNDLE");

    const auto source = cwd.getChildFile (argv[1]);
    const auto folder = cwd.getChildFile (argv[2]);

    const auto presets = presets::readFactoryPresets (source);
    if (! folder.createDirectory())
        throw ToolError ("cannot create " + folder.getFullPathName());

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray written;

    for (const auto& preset : presets)
    {
        const auto data = makePreset (preset);
        const auto file = folder.getChildFile (preset.name + ".vstpreset");
        written.add (file.getFileName());

        juce::MemoryBlock existing;
        if (file.existsAsFile() && file.loadFileAsData (existing) && existing == data)
            continue;

        juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
        if (! temporary.getFile().replaceWithData (data.getData(), data.getSize()) ||
            ! temporary.overwriteTargetFileWithTemporary())
            throw ToolError ("cannot write " + file.getFullPathName());
    }

    for (const auto& stale : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        if (! written.contains (stale.getFileName()))
            stale.deleteFile();

    std::cout << presets.size() << " factory presets in " << folder.getFullPathName() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    return undulor::host::runTool ("undulor-make-presets", [&] { return run (argc, argv); });
}
