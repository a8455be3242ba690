/*
 * Stores presets in an LV2 bundle, as one Turtle file each and as entries in the bundle's
 * manifest. A slug of the preset's name ties the two together: it ends the preset's URI and names
 * its file. writeLv2Presets checks the manifest and the slugs before it changes anything on disk,
 * then writes the preset files, removes leftover ones and updates the manifest. The manifest's
 * listing is cut off and rebuilt each time and files with equal content are left alone, so a
 * second run with the same presets rewrites nothing.
 */
#include "presets/Lv2Presets.h"
#include "host/CommandLine.h"

namespace undulor::presets
{
namespace
{
// Where the presets' listing starts in the manifest: everything from here on is rewritten each run.
const char* const listingHeading = "# The factory presets";

// Keeps ASCII letters and digits in lower case and turns each run of other characters between them
// into one dash: "Warm Pad (2)" gives "warm-pad-2". Names can collide, as "A+B" and "A-B" both
// give "a-b"; writeLv2Presets refuses such a pair.
juce::String slugOf (const juce::String& name)
{
    juce::String slug;
    bool pendingDash = false;

    for (auto c : name.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
        {
            // The dash waits for the next kept character, so that none ends up at the start or the
            // end.
            if (pendingDash && slug.isNotEmpty())
                slug << '-';
            slug << juce::String::charToString (c);
            pendingDash = false;
        }
        else
        {
            pendingDash = true;
        }
    }

    return slug;
}

juce::String turtleString (const juce::String& text)
{
    // Backslashes are doubled first; done later, this would also double the ones added for quotes
    // and line breaks.
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", "\\n").replace ("\r", "\\r") + "\"";
}

// JUCE's LV2 helper ends every statement of the manifest with " .", a blank line between them; its
// program presets are the statements about "<plug-in URI>:preset<number>".
bool isProgramPreset (const juce::String& statement, const juce::String& pluginUri)
{
    const auto start = "<" + pluginUri + ":preset";
    // The digit tells the helper's ":preset1" from the URIs of lv2PresetUri, which have a colon in
    // that place.
    return statement.startsWith (start) && juce::CharacterFunctions::isDigit (statement[start.length()]) &&
           statement.contains ("a pset:Preset");
}

// Leaves an unchanged file alone, including its modification time. Otherwise the new text goes to
// a temporary file that then replaces the target, so a failed write does not leave half a file.
void replaceIfChanged (const juce::File& file, const juce::String& text)
{
    if (file.existsAsFile() && file.loadFileAsString() == text)
        return;

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    if (! temporary.getFile().replaceWithText (text, false, false, "\n") ||
        ! temporary.overwriteTargetFileWithTemporary())
        throw host::ToolError ("cannot write " + file.getFullPathName());
}
} // namespace

juce::String lv2StateProperty (const juce::String& pluginUri)
{
    return pluginUri + ":StateString";
}

juce::String lv2PresetUri (const juce::String& pluginUri, const FactoryPreset& preset)
{
    return pluginUri + ":preset:" + slugOf (preset.name);
}

// Relative to the bundle, with a forward slash: it serves both as a link in the manifest and as a
// path for getChildFile.
juce::String lv2PresetPath (const FactoryPreset& preset)
{
    return "presets/" + slugOf (preset.name) + ".ttl";
}

juce::String lv2PresetTurtle (const juce::String& pluginUri, const Lv2Preset& preset)
{
    juce::String text;
    text << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
            "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
            "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
            "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
            "\n"
         << "<" << lv2PresetUri (pluginUri, preset.preset) << ">\n"
         << "\ta pset:Preset ;\n"
         << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
         << "\trdfs:label " << turtleString (preset.preset.name) << " ;\n";

    if (preset.preset.description.isNotEmpty())
        text << "\trdfs:comment " << turtleString (preset.preset.description) << " ;\n";

    // The state is in JUCE's own base64 form, which puts the byte count in front, so it has to be
    // read back with MemoryBlock::fromBase64Encoding. The closing bracket and dot end the
    // statement, which is why the lines before end in semicolons.
    text << "\tstate:state [\n"
         << "\t\t<" << lv2StateProperty (pluginUri) << "> " << turtleString (preset.state.toBase64Encoding()) << "\n"
         << "\t] .\n";
    return text;
}

juce::String manifestWithPresets (const juce::String& manifest, const juce::String& pluginUri,
                                  const std::vector<Lv2Preset>& presets)
{
    // Negative on the first run, when the whole manifest is the helper's.
    const auto previousListing = manifest.indexOf (listingHeading);
    const auto helpersPart = previousListing < 0 ? manifest : manifest.substring (0, previousListing);

    juce::StringArray statements;
    // Line ends are unified first, since the split looks for "\n\n" and would miss a blank line
    // written with "\r\n".
    for (auto rest = helpersPart.replace ("\r\n", "\n"); rest.isNotEmpty();)
    {
        const auto end = rest.indexOf ("\n\n");
        statements.add (end < 0 ? rest : rest.substring (0, end));
        rest = end < 0 ? juce::String() : rest.substring (end + 2);
    }

    juce::String text;
    for (const auto& statement : statements)
        if (statement.trim().isNotEmpty() && ! isProgramPreset (statement.trim(), pluginUri))
            text << statement.trimEnd() << "\n\n";

    // Must begin with listingHeading, by which the next run finds where to cut.
    text << listingHeading << " (" << (int) presets.size() << "); each file holds the state it restores.\n\n";

    // The manifest carries type, plug-in and label, enough for a host to list the preset; seeAlso
    // leads to the file with the state.
    for (const auto& preset : presets)
        text << "<" << lv2PresetUri (pluginUri, preset.preset) << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
             << "\trdfs:label " << turtleString (preset.preset.name) << " ;\n"
             << "\trdfs:seeAlso <" << lv2PresetPath (preset.preset) << "> .\n\n";

    return text.trimEnd() + "\n";
}

void writeLv2Presets (const juce::File& bundle, const juce::String& pluginUri, const std::vector<Lv2Preset>& presets)
{
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    if (! manifestFile.existsAsFile())
        throw host::ToolError ("no LV2 bundle at " + bundle.getFullPathName() + " (manifest.ttl is missing)");

    const auto manifest = manifestFile.loadFileAsString();
    // The listing uses these three prefixes without declaring them, so the helper's part has to.
    if (! manifest.contains ("@prefix pset:") || ! manifest.contains ("@prefix rdfs:") ||
        ! manifest.contains ("@prefix lv2:"))
        throw host::ToolError (manifestFile.getFullPathName() + " lacks the prefixes lv2:, rdfs: and pset:");

    // Collisions are found before the first write. The list is used again below to tell current
    // files from leftover ones.
    juce::StringArray written;
    for (const auto& preset : presets)
    {
        const auto path = lv2PresetPath (preset.preset);
        if (written.contains (path))
            throw host::ToolError ("two presets would share the LV2 preset file " + path);
        written.add (path);
    }

    const auto folder = bundle.getChildFile ("presets");
    if (! folder.createDirectory())
        throw host::ToolError ("cannot create " + folder.getFullPathName());

    for (const auto& preset : presets)
        replaceIfChanged (bundle.getChildFile (lv2PresetPath (preset.preset)), lv2PresetTurtle (pluginUri, preset));

    // Removes the files of presets that were renamed or dropped; only .ttl files directly in this
    // folder are considered.
    for (const auto& stale : folder.findChildFiles (juce::File::findFiles, false, "*.ttl"))
        if (! written.contains ("presets/" + stale.getFileName()))
            stale.deleteFile();

    // Comes last, so that the files the new listing links to are already there.
    replaceIfChanged (manifestFile, manifestWithPresets (manifest, pluginUri, presets));
}
} // namespace undulor::presets
