// undulor-snapshot: paints Undulor's editor into a PNG after some music has played through it.
// It runs the plug-in in-process: a hosted VST3 editor on Linux is a native X11 window that cannot be
// painted into an image.

#include "host/CommandLine.h"
#include "host/ParameterSettings.h"
#include "plugin/PluginProcessor.h"
#include "plugin/gui/ScopeView.h"
#include "plugin/scope/ScopeWindow.h"
#include "snapshot/EditorSnapshot.h"

#include <iostream>
#include <optional>

using undulor::host::Arguments;
using undulor::host::ToolError;

namespace
{
// The scale range and the defaults in this text are typed by hand; the code takes them from
// minScale, maxScale and the value_or calls below, so a change to one has to be made in both.
constexpr const char* usage = R"(undulor-snapshot: paints the Undulor editor into a PNG.

  undulor-snapshot --output FILE.png [--scale S] [--mode MODE] [--seconds S] [SETTING...]
  undulor-snapshot --all FOLDER [--seconds S] [SETTING...]
  undulor-snapshot --scopes FOLDER [--scale S] [--seconds S] [SETTING...]

  --scale S     editor size as a multiple of its initial size, 0.75 to 2 (default 1)
  --mode MODE   Volume, Phase, Pitch or Pan (default: the plug-in's default)
  --seconds S   demo signal played before painting (default 2)
  --all FOLDER  every mode at the scales 0.75, 1 and 2, one instance each (with one accent
                colour for the set): FOLDER/editor-volume@0.75x.png ... editor-pan@2x.png
  --scopes FOLDER  the scope alone in every mode at the windows 20 ms, 2 s and 10 s (as far as
                the mode allows), one instance per mode, at scale 2 unless --scale says
                otherwise, after 11 s of music unless --seconds says otherwise:
                FOLDER/scope-volume-20ms@2x.png ... scope-pan-10s@2x.png
  --hue H       the accent hue of a set (--all, --scopes), 0 to 1 (default: the first instance's
                random hue), so that two runs can be compared picture by picture
  SETTING       parameter=value, as for undulor-host render
)";

// A single picture and the scope set clamp --scale to this range, so 3 paints at 2 and 0.5 at
// 0.75. The --all set uses its own fixed scales.
constexpr float minScale = 0.75f;
constexpr float maxScale = 2.0f;

// Applies the settings in list order, so a later one for the same parameter has the last word, and
// returns each as "name = value" with the text the plug-in shows for it.
juce::StringArray applySettings (UndulorProcessor& processor, const juce::StringArray& settings)
{
    juce::StringArray applied;
    for (const auto& setting : settings)
    {
        const auto result = undulor::host::applySetting (processor, setting);
        applied.add (result.parameter->getName (256) + " = " + result.shownText);
    }
    return applied;
}

juce::File createFolder (const juce::String& folderName)
{
    // A relative name is resolved against the working directory; an absolute path is taken as it
    // is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (folderName);
    // Succeeds also when the folder is already there, so a repeated run writes into the same one.
    if (! folder.createDirectory())
        throw ToolError ("cannot create " + folder.getFullPathName());
    return folder;
}

// The accent hue asked for with --hue (0 to 1), so that two runs paint the same colours.
std::optional<float> takeHue (Arguments& args)
{
    if (const auto hue = args.takeNumber ("--hue", 0.0, 1.0))
        return (float) *hue;
    return std::nullopt;
}

// One instance of a set of pictures: the mode and the settings applied, and the set's one accent hue
// (every instance draws its own; the set shares the first one's).
void prepareForSet (UndulorProcessor& processor, int mode, const juce::StringArray& settings,
                    std::optional<float>& sharedHue)
{
    // Filled by the first instance of the set, or already by --hue, in which case that instance's
    // own hue is never read. The caller has to keep the optional outside its loops, or each
    // picture would get a new colour.
    if (! sharedHue.has_value())
        sharedHue = processor.accentHue.load();
    processor.accentHue.store (*sharedHue);

    // A copy, because the caller passes the same list for every mode; inserting into the original
    // would pile up one target setting per mode.
    auto modeSettings = settings;
    // In front of the user's settings, so that those are applied with the mode already chosen.
    modeSettings.insert (0, juce::String ("target=") + undulor::modeNames[(size_t) mode]);
    applySettings (processor, modeSettings);
}

// The editor in every mode at the smallest, the design and the largest size, each painted from a
// fresh instance so that no mode's picture depends on another's.
int renderAll (const juce::String& folderName, Arguments& args)
{
    // Options that make no sense for the whole set are refused here, before the folder is made and
    // before any music plays.
    for (const auto* single : { "--output", "--scale", "--mode" })
        if (args.take (single).has_value())
            throw ToolError (juce::String ("--all paints every mode and scale: leave out ") + single);

    undulor::snapshot::Options options;
    options.seconds = args.takeNumber ("--seconds", 0.0, 60.0).value_or (options.seconds);
    std::optional<float> sharedHue = takeHue (args);
    // Taken last, once the options and their values are out of the list, so that what remains is
    // the parameter=value settings.
    const auto settings = args.takePositional();

    const auto folder = createFolder (folderName);

    // Has to exist before the first processor and editor and to outlive them, since they need
    // JUCE's message manager; the loops' locals are destroyed before it.
    const juce::ScopedJuceInitialiser_GUI juce;

    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        // The scale's name is kept as text next to its number, so the file names do not depend on
        // how a float is printed: 0.75f gives "@0.75x.png" and 2.0f gives "@2x.png".
        for (const auto& [scale, scaleName] : { std::pair { 0.75f, "0.75" }, { 1.0f, "1" }, { 2.0f, "2" } })
        {
            UndulorProcessor processor;
            prepareForSet (processor, mode, settings, sharedHue);

            options.scale = scale;
            const auto image = undulor::snapshot::paintEditor (processor, options);
            const auto destination = folder.getChildFile (
                "editor-" + juce::String (undulor::modePrefixes[(size_t) mode]) + "@" + scaleName + "x.png");

            // paintEditor hands back a null image when no editor could be created, so this check
            // has to come before the image is written.
            if (! image.isValid())
                throw ToolError ("the plug-in has no editor to paint");

            if (! undulor::snapshot::writePng (image, destination))
                throw ToolError ("cannot write " + destination.getFullPathName());

            std::cout << "editor snapshot: " << destination.getFullPathName() << " (" << image.getWidth() << " x "
                      << image.getHeight() << ")\n";
        }
    }

    return 0;
}

// Depth-first search through the component and its descendants by type; returns the first match or
// nullptr. The pointer belongs to the editor and is good only while the editor is open.
ScopeView* findScope (juce::Component& component)
{
    if (auto* scope = dynamic_cast<ScopeView*> (&component))
        return scope;

    for (auto* child : component.getChildren())
        if (auto* scope = findScope (*child))
            return scope;

    return nullptr;
}

// The scope of each mode after the music, at each window the mode allows: the view reads the rings
// afresh at every paint, so one playing serves every window.
int renderScopes (const juce::String& folderName, Arguments& args)
{
    for (const auto* single : { "--output", "--mode", "--all" })
        if (args.take (single).has_value())
            throw ToolError (juce::String ("--scopes paints every mode: leave out ") + single);

    undulor::snapshot::Options options;
    // The wide range accepted by takeNumber lets an out-of-range scale through to be clamped
    // instead of refused.
    options.scale = juce::jlimit (minScale, maxScale, (float) args.takeNumber ("--scale", 0.0, 100.0).value_or (2.0));
    // Eleven seconds by default, so that the longest window, 10 s, can be filled with music.
    options.seconds = args.takeNumber ("--seconds", 0.0, 60.0).value_or (11.0);
    std::optional<float> sharedHue = takeHue (args);
    const auto settings = args.takePositional();
    // The zeros go first and the point after them: 2 becomes "2.00", "2." and then "2x", while 1.5
    // becomes "1.50" and then "1.5x". Trimming stops at the point, so zeros before it are kept.
    const auto scaleName = juce::String (options.scale, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + "x";

    const auto folder = createFolder (folderName);

    const juce::ScopedJuceInitialiser_GUI juce;

    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        UndulorProcessor processor;
        prepareForSet (processor, mode, settings, sharedHue);

        // The music plays once per mode, in real time, and the callback then takes all of that
        // mode's pictures while the editor is still open.
        const bool painted = undulor::snapshot::withEditorAfterDemo (
            processor, options,
            [&] (juce::Component& editor)
            {
                auto* scope = findScope (editor);
                if (scope == nullptr)
                    throw ToolError ("the editor has no scope");

                // Remembers the last window painted. The windows are asked for in rising order, so
                // equal results of the limit are neighbours and one remembered value is enough.
                float previous = 0.0f;
                for (const float asked : { 20.0f, 2000.0f, 10000.0f })
                {
                    // Set as the window-length field sets it.
                    const float ms = undulor::limitScopeMs (asked, mode);
                    // If a mode's limit were 2000 ms, for example, the request for 10000 would
                    // come back as 2000 too, and painting it would only write the same file again.
                    if (ms == previous)
                        continue;
                    previous = ms;
                    processor.setScopeWindow (mode, ms);

                    // The editor already has its scaled size, so the snapshot is taken at factor
                    // 1; a second factor here would enlarge the picture twice. The margin of 8 is
                    // in the scope's own units and is cut off at the editor's edge.
                    const auto image =
                        editor.createComponentSnapshot (undulor::snapshot::areaOf (editor, *scope, 8.0f), true, 1.0f);
                    // The space between number and unit is dropped for the file name, so "20 ms"
                    // becomes "20ms".
                    const auto window = ScopeView::formatDurationMs (ms).removeCharacters (" ");
                    const auto destination =
                        folder.getChildFile ("scope-" + juce::String (undulor::modePrefixes[(size_t) mode]) + "-" +
                                             window + "@" + scaleName + ".png");

                    if (! undulor::snapshot::writePng (image, destination))
                        throw ToolError ("cannot write " + destination.getFullPathName());

                    std::cout << "scope snapshot: " << destination.getFullPathName() << " (" << image.getWidth()
                              << " x " << image.getHeight() << ")\n";
                }
            });

        if (! painted)
            throw ToolError ("the plug-in has no editor to paint");
    }

    return 0;
}

// Help comes first, then the two sets, and a single picture is the fallback. Each option is
// removed from args as it is read, so the function called next sees just the rest.
int run (int argc, char** argv)
{
    Arguments args (juce::StringArray (argv + 1, argc - 1));

    if (args.takeFlag ("--help") || args.takeFlag ("-h"))
    {
        std::cout << usage;
        return 0;
    }

    if (const auto all = args.take ("--all"))
        return renderAll (*all, args);

    if (const auto scopes = args.take ("--scopes"))
        return renderScopes (*scopes, args);

    const auto output = args.take ("--output");
    // The same message covers a missing --output and a name with another ending; the image is
    // written as PNG whatever the name says.
    if (! output.has_value() || ! output->endsWithIgnoreCase (".png"))
        throw ToolError ("--output FILE.png is missing");

    const auto destination = juce::File::getCurrentWorkingDirectory().getChildFile (*output);
    // Unlike the sets, a single picture creates no folder. Checking now spares the user the wait
    // for the demo, which plays in real time, before the error.
    if (! destination.getParentDirectory().isDirectory())
        throw ToolError ("cannot write " + destination.getFullPathName() + ": the folder does not exist");

    undulor::snapshot::Options options;
    // Kept unclamped next to options.scale so that the closing report can tell that the scale was
    // limited.
    const auto askedScale = args.takeNumber ("--scale", 0.0, 100.0).value_or (1.0);
    options.scale = juce::jlimit (minScale, maxScale, (float) askedScale);
    options.seconds = args.takeNumber ("--seconds", 0.0, 60.0).value_or (options.seconds);
    const auto mode = args.take ("--mode");
    auto settings = args.takePositional();

    if (mode.has_value())
        settings.insert (0, "target=" + *mode);

    const juce::ScopedJuceInitialiser_GUI juce;
    UndulorProcessor processor;

    // Before paintEditor, which prepares the processor and plays the demo, so that the settings
    // hold for the whole of the music.
    const auto applied = applySettings (processor, settings);

    const auto image = undulor::snapshot::paintEditor (processor, options);

    if (! image.isValid())
        throw ToolError ("the plug-in has no editor to paint");

    if (! undulor::snapshot::writePng (image, destination))
        throw ToolError ("cannot write " + destination.getFullPathName());

    // The limits 0.75 and 2 are exact as floats, so asking for precisely 0.75 is not reported as
    // limited, while 2.5 is painted at 2 and reported.
    std::cout << "editor snapshot: " << destination.getFullPathName() << " (" << image.getWidth() << " x "
              << image.getHeight() << ", scale " << options.scale
              << (askedScale < minScale || askedScale > maxScale ? " (limited to 0.75 .. 2)" : "") << ", "
              << (applied.isEmpty() ? juce::String ("defaults") : applied.joinIntoString (", ")) << ")\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    return undulor::host::runTool ("undulor-snapshot", [&] { return run (argc, argv); });
}
