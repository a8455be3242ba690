#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

namespace undulor::host
{
/** A preset file found in one of the preset folders. */
struct PresetEntry
{
    juce::String name;     // the file's name without ".vstpreset", as hosts show it
    juce::String category; // the 'Info' chunk's MusicalCategory; empty when it has none
    juce::File file;
};

/** The folders searched for presets, first match wins: `extra` (when given), the user's VST3 preset
    folder ~/.vst3/presets/<vendor>/<plug-in>/, the system's under /usr/local/share/vst3/presets and
    /usr/share/vst3/presets, and the presets of the build this program belongs to. */
juce::Array<juce::File> presetFolders (const std::optional<juce::File>& extra);

/** Every .vstpreset file in the folders (and their subfolders), one per name (the first folder's),
    ordered by category (the modes' order first) and name. Files that are no VST3 preset are left
    out. */
std::vector<PresetEntry> findPresets (const juce::Array<juce::File>& folders);

/** The preset a user means: a path to a file (it has a '/' or ends in ".vstpreset"), or a preset's
    name in any letter case. Fails with a ToolError naming the folders searched. */
juce::File resolvePreset (const juce::String& nameOrPath, const juce::Array<juce::File>& folders);

/** Loads a .vstpreset file into a plug-in hosted through JUCE's VST3 hosting, as a host loads one:
    the component and controller states go to the plug-in through the VST3 interfaces. Refuses with
    a ToolError, before the plug-in sees anything, a file that is not a well-formed VST3 preset,
    belongs to another plug-in (class ID) or holds no readable state; the instance then keeps its
    settings. */
void loadPreset (juce::AudioPluginInstance& instance, const juce::File& file);

/** The hosted plug-in's current state as a host saves it into a .vstpreset file (empty when the
    instance is no VST3 plug-in). */
juce::MemoryBlock savePresetData (juce::AudioPluginInstance& instance);
} // namespace undulor::host
