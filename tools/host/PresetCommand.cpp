/*
 * Runs the presets command, which lists presets, shows one loaded into the plug-in, or saves a new
 * one. runPresets reads the options and then the positional words, which choose the branch.
 * Listing needs no plug-in; the other two load one and use resolvePreset to turn a name into a
 * file. Success returns 0, and failures leave as a ToolError.
 */
#include "host/PresetCommand.h"
#include "host/HostedPlugin.h"
#include "host/Info.h"
#include "host/ParameterSettings.h"
#include "host/Presets.h"

#include <iostream>

namespace undulor::host
{
namespace
{
// A relative path counts from the working directory; getChildFile returns an absolute path
// unchanged.
juce::File fileArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// Without the option an empty optional is passed on, and only the standard folders are searched.
juce::Array<juce::File> takeFolders (Arguments& args)
{
    const auto folder = args.take ("--presets");
    return presetFolders (folder.has_value() ? std::optional<juce::File> (fileArgument (*folder)) : std::nullopt);
}

HostedPlugin loadPlugin (const std::optional<juce::String>& path)
{
    return loadBundle (path.has_value() ? fileArgument (*path) : defaultBundle(), 48000.0, 512);
}

int listPresets (const juce::Array<juce::File>& folders)
{
    const auto presets = findPresets (folders);

    // Finding nothing is not an error: the folders are printed so the user can see where a preset
    // would have to be, and the result is still 0.
    if (presets.empty())
    {
        std::cout << "no presets found; looked in:\n";
        for (const auto& folder : folders)
            std::cout << "  " << folder.getFullPathName() << "\n";
        return 0;
    }

    // The longest name sets the column, plus two spaces, so that the paths line up.
    int width = 0;
    for (const auto& preset : presets)
        width = juce::jmax (width, preset.name.length());

    std::cout << presets.size() << " presets:\n";
    for (const auto& preset : presets)
        std::cout << "  " << (preset.category.isEmpty() ? juce::String ("-") : preset.category).paddedRight (' ', 8)
                  << preset.name.paddedRight (' ', width + 2) << preset.file.getFullPathName() << "\n";
    return 0;
}

// The values printed are read back from the plug-in after the load, not from the file.
int showPreset (HostedPlugin& plugin, const juce::File& file, bool normalised)
{
    loadPreset (*plugin, file);

    // One line per parameter, its index and the normalised value a host holds (for scripts that compare
    // a host's values with the preset's).
    if (normalised)
    {
        for (auto* parameter : plugin->getParameters())
            std::cout << parameter->getParameterIndex() << " " << juce::String (parameter->getValue(), 6) << "\n";
        std::cout << std::flush;
        return 0;
    }

    std::cout << "loaded " << file.getFullPathName() << " into " << plugin.description.name << ":\n"
              << describeParameters (*plugin, true) << std::flush;
    return 0;
}

// The order matters: the preset is the base, the settings change it, and only then is the state
// captured. A ToolError from any of these steps leaves the target file untouched.
int savePreset (HostedPlugin& plugin, const juce::File& preset, const juce::StringArray& settings,
                const juce::File& file)
{
    // Checked first, so that a mistyped folder fails before the plug-in's settings are changed.
    if (! file.getParentDirectory().isDirectory())
        throw ToolError ("cannot write " + file.getFullPathName() + ": the folder " +
                         file.getParentDirectory().getFullPathName() + " does not exist");

    // A default-constructed File stands for no preset; the save then starts from the settings the
    // plug-in already has.
    if (preset != juce::File())
        loadPreset (*plugin, preset);

    // Applied in the order given, so for a repeated parameter the last one holds: target=Pitch
    // target=Pan ends at Pan.
    for (const auto& setting : settings)
        applySetting (*plugin, setting);

    const auto data = savePresetData (*plugin);
    // The data goes to a hidden file beside the target, which then replaces it, so a failed write
    // does not leave a half-written preset under the target's name.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    // Empty data means the instance gave no VST3 preset. The tests stop at the first failure, so
    // the target is replaced only after a complete write.
    if (data.isEmpty() || ! temporary.getFile().replaceWithData (data.getData(), data.getSize()) ||
        ! temporary.overwriteTargetFileWithTemporary())
        throw ToolError ("cannot write " + file.getFullPathName());

    std::cout << "saved a preset of " << plugin.description.name << " to " << file.getFullPathName() << " ("
              << data.getSize() << " bytes)\n";
    return 0;
}
} // namespace

juce::File takePreset (Arguments& args)
{
    const auto preset = args.take ("--preset");
    const auto folders = takeFolders (args);
    return preset.has_value() ? resolvePreset (*preset, folders) : juce::File();
}

int runPresets (Arguments& args)
{
    const auto preset = args.take ("--preset");
    const auto folders = takeFolders (args);
    const auto plugin = args.take ("--plugin");
    const bool normalised = args.takeFlag ("--normalised");
    const auto positional = args.takePositional();

    if (positional.isEmpty())
    {
        // Listing uses neither option, so they are refused rather than silently ignored.
        if (preset.has_value() || plugin.has_value())
            throw ToolError ("presets alone lists them; show NAME or save FILE use a plug-in");
        return listPresets (folders);
    }

    // The preset to show is the second word, so a --preset beside it falls through to the usage
    // error at the end.
    if (positional[0] == "show" && positional.size() == 2 && ! preset.has_value())
    {
        auto hosted = loadPlugin (plugin);
        return showPreset (hosted, resolvePreset (positional[1], folders), normalised);
    }

    if (positional[0] == "save" && positional.size() >= 2)
    {
        auto hosted = loadPlugin (plugin);
        // The words after the file name are the settings: save FILE target=Pitch pitchDepth=80 has
        // four words, and the last two are passed on. With just two words the list is empty.
        return savePreset (hosted, preset.has_value() ? resolvePreset (*preset, folders) : juce::File(),
                           juce::StringArray (positional.begin() + 2, positional.size() - 2),
                           fileArgument (positional[1]));
    }

    throw ToolError ("presets takes no argument (a list), show NAME|FILE, or save FILE [SETTING...]");
}
} // namespace undulor::host
