#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace undulor::presets
{
/** One factory preset as the repository keeps it: presets/factory.txt. */
struct FactoryPreset
{
    juce::String name;          // also the file name: "<name>.vstpreset"
    juce::String category;      // the mode it shows off
    juce::String description;   // one line
    juce::StringArray settings; // "Parameter Name=value as the plug-in shows it", in order
    int line = 0;               // where its block starts in the text
};

/** Reads the presets' text: a block per preset, "[Name]", then "Category: ...", "About: ..." and one
    setting a line; '#' starts a comment line and blank lines are ignored. Fails with a
    host::ToolError naming the line of anything else (a setting outside a block, a block without a
    category or settings, a name used twice or one that cannot be a file name). */
std::vector<FactoryPreset> parseFactoryPresets (const juce::String& text, const juce::String& source);

/** The same, read from a file. */
std::vector<FactoryPreset> readFactoryPresets (const juce::File& file);
} // namespace undulor::presets
