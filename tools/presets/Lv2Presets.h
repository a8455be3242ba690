#pragma once

// The factory presets as LV2 presets inside the LV2 bundle. JUCE's LV2 client restores the
// plug-in's whole state from the state property <plug-in URI>:StateString (the base64 text, in
// JUCE's own encoding, of what getStateInformation wrote) when a preset gives no program index; a
// preset file per factory preset carries that property, and the bundle's manifest lists the presets
// with rdfs:seeAlso, as lilv-based hosts (jalv, Ardour, Carla) look for them.

#include "presets/FactoryPresets.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace undulor::presets
{
/** One factory preset with the plug-in state it restores. */
struct Lv2Preset
{
    FactoryPreset preset;
    juce::MemoryBlock state; // the plug-in's own state (getStateInformation's bytes)
};

/** The property JUCE's LV2 client stores the plug-in's state under: "<plug-in URI>:StateString". */
juce::String lv2StateProperty (const juce::String& pluginUri);

/** The preset's URI: "<plug-in URI>:preset:<slug>", the slug being the name in lower case with
    every run of other characters than letters and digits as one '-' ("Eighth Auto-Pan" gives
    "eighth-auto-pan"). */
juce::String lv2PresetUri (const juce::String& pluginUri, const FactoryPreset& preset);

/** The preset's file inside the bundle: "presets/<slug>.ttl". */
juce::String lv2PresetPath (const FactoryPreset& preset);

/** The preset file's Turtle: the preset, its label, description and the state it restores. */
juce::String lv2PresetTurtle (const juce::String& pluginUri, const Lv2Preset& preset);

/** The bundle's manifest with the presets listed after what JUCE's LV2 helper wrote, in place of the
    helper's own program presets (the single program "Default", which restores nothing) and of
    presets listed by an earlier run. */
juce::String manifestWithPresets (const juce::String& manifest, const juce::String& pluginUri,
                                  const std::vector<Lv2Preset>& presets);

/** Writes the preset files into BUNDLE/presets (removing preset files no longer listed) and lists
    them in BUNDLE/manifest.ttl. Files that would not change are left alone. Fails with a
    host::ToolError when the bundle has no manifest or a file cannot be written. */
void writeLv2Presets (const juce::File& bundle, const juce::String& pluginUri, const std::vector<Lv2Preset>& presets);
} // namespace undulor::presets
