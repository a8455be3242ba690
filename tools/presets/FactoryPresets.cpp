/*
 * Parses the factory presets' text line by line and gives up at the first fault. A heading opens a
 * preset, and the lines below it fill the last element of the vector. Whether a preset is complete
 * shows only at the next heading or at the end of the text, so finish() runs in both places.
 */
#include "presets/FactoryPresets.h"
#include "host/CommandLine.h"

namespace undulor::presets
{
namespace
{
bool isUsableFileName (const juce::String& name)
{
    // The comparison with the trimmed name refuses "[ Pad ]", whose inner spaces survive the
    // trimming of the line.
    return name.isNotEmpty() && name == name.trim() && ! name.containsAnyOf ("/\\:*?\"<>|") && ! name.startsWith (".");
}
} // namespace

std::vector<FactoryPreset> parseFactoryPresets (const juce::String& text, const juce::String& source)
{
    juce::StringArray lines;
    lines.addLines (text);

    std::vector<FactoryPreset> presets;
    const auto fail = [&source] (int line, const juce::String& why)
    { return host::ToolError (source + ":" + juce::String (line) + ": " + why); };

    // Does nothing before the first heading. Errors point to the preset's heading, not to the line
    // reached by then.
    const auto finish = [&]
    {
        if (presets.empty())
            return;
        const auto& last = presets.back();
        if (last.category.isEmpty())
            throw fail (last.line, "the preset '" + last.name + "' has no Category");
        if (last.settings.isEmpty())
            throw fail (last.line, "the preset '" + last.name + "' has no settings");
    };

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        const int number = i + 1;

        if (line.isEmpty() || line.startsWith ("#"))
            continue;

        if (line.startsWith ("[") && line.endsWith ("]"))
        {
            finish();
            const auto name = line.substring (1, line.length() - 1);
            if (! isUsableFileName (name))
                throw fail (number, "'" + name + "' cannot be a preset's file name");
            // Case is ignored because the names become file names, and "Pad" and "pad" are the
            // same file on the usual Windows and macOS volumes.
            for (const auto& other : presets)
                if (other.name.equalsIgnoreCase (name))
                    throw fail (number, "the name '" + name + "' is used twice");
            presets.push_back ({ name, {}, {}, {}, number });
            continue;
        }

        if (presets.empty())
            throw fail (number, "a line outside any preset (a preset starts with [Name])");

        // Fetched anew for each line, as push_back may move the elements.
        auto& preset = presets.back();
        const auto colon = line.indexOfChar (':');
        const auto equals = line.indexOfChar ('=');

        // The separator that comes first decides: "About: a=b" is a field, "Ratio=1:2" a setting.
        // A line that starts with its separator has no key and is refused.
        if (colon > 0 && (equals < 0 || colon < equals))
        {
            const auto key = line.substring (0, colon).trim();
            const auto value = line.substring (colon + 1).trim();

            if (key == "Category")
                preset.category = value;
            else if (key == "About")
                preset.description = value;
            else
                throw fail (number, "unknown field '" + key + "' (Category or About)");
        }
        else if (equals > 0)
        {
            // Splits at the first '=' only and drops the spaces around it: "Mix = 50 %" is stored
            // as "Mix=50 %".
            preset.settings.add (line.substring (0, equals).trim() + "=" + line.substring (equals + 1).trim());
        }
        else
        {
            throw fail (number, "'" + line + "' is neither a field nor a setting (Parameter Name=value)");
        }
    }

    finish();
    return presets;
}

std::vector<FactoryPreset> readFactoryPresets (const juce::File& file)
{
    if (! file.existsAsFile())
        throw host::ToolError ("cannot read " + file.getFullPathName() + ": no such file");

    return parseFactoryPresets (file.loadFileAsString(), file.getFullPathName());
}
} // namespace undulor::presets
