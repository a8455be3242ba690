/*
 * Finds preset files, checks them, and moves presets into and out of a hosted plug-in through
 * JUCE's VST3 client interface. resolvePreset looks names up through findPresets, so a name leads
 * to the same file that the listing shows. Files are read through readPresetFile and parsed by
 * readVstPreset; a ToolError from either drops the file from a listing but ends a load. loadPreset
 * also calls savePresetData, to learn which class ID the instance accepts.
 */
#include "host/Presets.h"
#include "host/CommandLine.h"
#include "host/VstPresetFile.h"

#include <algorithm>

namespace undulor::host
{
namespace
{
// 16 MiB, or 16,777,216 bytes; a file of exactly this size is still accepted, since both tests use
// a strict comparison.
constexpr juce::int64 maxPresetFileBytes = 16 * 1024 * 1024;

// Reaches the VST3 interfaces JUCE's hosting keeps behind the plug-in instance.
struct Vst3Access : juce::ExtensionsVisitor
{
    std::function<void (const VST3Client&)> use;
    // Stays false when the instance offers no VST3 client, because the visit below is then not
    // made.
    bool isVst3 = false;

    void visitVST3Client (const VST3Client& client) override
    {
        isVst3 = true;
        use (client);
    }
};

// The callback runs inside getExtensions, before this returns, so callers may capture locals by
// reference. For an instance that is not VST3 it does not run, and the callers' locals keep their
// starting values: false in loadPreset, empty in savePresetData.
bool withVst3 (juce::AudioPluginInstance& instance,
               std::function<void (const juce::ExtensionsVisitor::VST3Client&)> use)
{
    Vst3Access access;
    access.use = std::move (use);
    instance.getExtensions (access);
    return access.isVst3;
}

// The modes rank 0 to 3 in any letter case, so "pitch" gives 2. Any other category, or none, gives
// 4 and sorts after them.
int categoryRank (const juce::String& category)
{
    const juce::StringArray modes { "Volume", "Phase", "Pitch", "Pan" };
    const int index = modes.indexOf (category, true);
    return index >= 0 ? index : modes.size();
}

juce::MemoryBlock readPresetFile (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (! file.existsAsFile())
        throw ToolError ("cannot read " + path + ": no such file");
    // Tested before loading, so an oversized file is not read into memory.
    if (file.getSize() > maxPresetFileBytes)
        throw ToolError (path + " is not a VST3 preset: it is far too large");

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        throw ToolError ("cannot read " + path + ": permission denied or unreadable");

    return data;
}
} // namespace

// The order is the precedence: findPresets keeps the first file of a name, so a preset in the
// extra folder hides one of the same name further down. Folders need not exist.
juce::Array<juce::File> presetFolders (const std::optional<juce::File>& extra)
{
    const auto under = [] (const juce::File& root)
    { return root.getChildFile ("presets").getChildFile (UNDULOR_VENDOR).getChildFile (UNDULOR_PRODUCT_NAME); };

    juce::Array<juce::File> folders;
    if (extra.has_value())
        folders.add (*extra);

    folders.add (under (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3")));
    folders.add (under (juce::File ("/usr/local/share/vst3")));
    folders.add (under (juce::File ("/usr/share/vst3")));

    // A build folder keeps the tools in tools/ and the factory presets in presets/.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    // Goes up one level from the program's own folder: build/tools/program leads to build/presets.
    folders.add (self.getParentDirectory().getSiblingFile ("presets"));
    return folders;
}

std::vector<PresetEntry> findPresets (const juce::Array<juce::File>& folders)
{
    std::vector<PresetEntry> found;

    for (const auto& folder : folders)
    {
        if (! folder.isDirectory())
            continue;

        auto files = folder.findChildFiles (juce::File::findFiles, true, "*.vstpreset");
        // Sorting makes the winner among equal names in one folder tree independent of the order
        // in which the file system lists them.
        files.sort();

        for (const auto& file : files)
        {
            const auto name = file.getFileNameWithoutExtension();
            // Only files already accepted are compared, so a damaged preset does not hide a good
            // one of the same name found later.
            const bool hidden = std::any_of (found.begin(), found.end(),
                                             [&] (const auto& e) { return e.name.equalsIgnoreCase (name); });

            if (hidden || file.getSize() > maxPresetFileBytes)
                continue;

            try
            {
                const auto preset = readVstPreset (readPresetFile (file), file.getFullPathName());
                found.push_back ({ name, presetAttribute (preset.metaInfo, "MusicalCategory"), file });
            }
            catch (const ToolError&)
            {
                // Not a preset: a host's listing leaves it out as well.
            }
        }
    }

    // Sorts by mode rank, then category text, then name. The text keeps categories of equal rank
    // together, with the empty one ahead of other unknown ones. The natural comparison puts "Pad
    // 2" before "Pad 10".
    std::stable_sort (found.begin(), found.end(),
                      [] (const PresetEntry& a, const PresetEntry& b)
                      {
                          const auto rankA = categoryRank (a.category), rankB = categoryRank (b.category);
                          if (rankA != rankB)
                              return rankA < rankB;
                          if (a.category != b.category)
                              return a.category < b.category;
                          return a.name.compareNatural (b.name) < 0;
                      });
    return found;
}

juce::File resolvePreset (const juce::String& nameOrPath, const juce::Array<juce::File>& folders)
{
    // A path skips the folder search and is not checked here; a missing file is reported by
    // readPresetFile when it is loaded.
    if (nameOrPath.containsChar ('/') || nameOrPath.endsWithIgnoreCase (".vstpreset"))
        return juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);

    for (const auto& entry : findPresets (folders))
        if (entry.name.equalsIgnoreCase (nameOrPath))
            return entry.file;

    juce::StringArray searched;
    for (const auto& folder : folders)
        searched.add (folder.getFullPathName());

    throw ToolError ("no preset named '" + nameOrPath + "' (looked in " + searched.joinIntoString (", ") +
                     "; undulor-host presets lists them)");
}

void loadPreset (juce::AudioPluginInstance& instance, const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto data = readPresetFile (file);
    const auto preset = readVstPreset (data, path);

    // The instance's own class ID, from the preset a host would save from it.
    const auto own = savePresetData (instance);
    // Empty data is how savePresetData reports an instance without a VST3 client.
    if (own.isEmpty())
        throw ToolError (instance.getName() + " is no VST3 plug-in: it cannot load " + path);

    // Both class IDs come out of readVstPreset, so they can be compared as text.
    const auto ownClassId = readVstPreset (own, instance.getName() + "'s own preset").classId;
    if (preset.classId != ownClassId)
        throw ToolError (path + " belongs to another plug-in (class ID " + preset.classId + ", " + instance.getName() +
                         "'s is " + ownClassId + ")");

    // Expects the component state to be XML in JUCE's binary wrapping; a state stored in another
    // form is refused here too. The size fits an int because the whole file is at most 16 MiB.
    if (juce::AudioProcessor::getXmlFromBinary (preset.componentState.getData(),
                                                (int) preset.componentState.getSize()) == nullptr)
        throw ToolError (path + " holds no readable state of " + instance.getName() + " (damaged)");

    bool loaded = false;
    // The plug-in gets the whole file's bytes; the parsed copy serves only the checks above. The
    // flag stays false if the callback does not run, so that case also counts as a refusal.
    withVst3 (instance, [&] (const auto& client) { loaded = client.setPreset (data); });

    if (! loaded)
        throw ToolError (instance.getName() + " refused the preset " + path);

    // The plug-in tells the host about the preset's parameter values once the load has returned, and
    // JUCE's hosting takes them only when its message loop turns next. Its state handed back as JUCE
    // restores a state brings the hosted parameters up to date at once.
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    instance.setStateInformation (state.getData(), (int) state.getSize());
}

juce::MemoryBlock savePresetData (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock data;
    withVst3 (instance, [&] (const auto& client) { data = client.getPreset(); });
    return data;
}
} // namespace undulor::host
