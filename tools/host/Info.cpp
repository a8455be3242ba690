/*
 * Turns a loaded plug-in into the text a user reads: a heading, a table of facts and a table of
 * parameters. describePlugin collects label and value rows and briefly prepares the instance to
 * learn its latency, while describeParameters builds one row per parameter and can also be called
 * alone to show current values. Both hand their rows to table, which aligns the columns. Apart
 * from that preparation, the plug-in is only asked questions.
 */
#include "host/Info.h"
#include "host/ParameterSettings.h"

#include <vector>

namespace undulor::host
{
namespace
{
juce::String describeSet (const juce::AudioChannelSet& set)
{
    return set.isDisabled() ? juce::String ("disabled") : set.getDescription().toLowerCase();
}

// Lists inputs before outputs, each as direction, quoted name and current layout, such as: in
// "Input" stereo, out "Output" stereo.
juce::String describeBuses (juce::AudioPluginInstance& instance)
{
    juce::StringArray buses;

    for (const bool isInput : { true, false })
        for (int i = 0; i < instance.getBusCount (isInput); ++i)
            if (const auto* bus = instance.getBus (isInput, i))
                buses.add (juce::String (isInput ? "in" : "out") + " \"" + bus->getName() + "\" " +
                           describeSet (bus->getCurrentLayout()));

    return buses.isEmpty() ? juce::String ("none") : buses.joinIntoString (", ");
}

// Which of the plain layouts the plug-in takes on its main buses.
juce::String describeLayouts (juce::AudioPluginInstance& instance)
{
    using Set = juce::AudioChannelSet;
    const std::pair<Set, Set> candidates[] = { { Set::mono(), Set::mono() },
                                               { Set::stereo(), Set::stereo() },
                                               { Set::mono(), Set::stereo() },
                                               { Set::stereo(), Set::mono() } };
    juce::StringArray accepted, rejected;
    // Starts from the current layout and replaces only bus 0 on each side, so side chains keep
    // their present sets. It is a local copy, and checkBusesLayoutSupported only asks: the
    // plug-in's own layout does not change.
    auto layout = instance.getBusesLayout();

    // The loop below takes references to element 0 of both arrays, so neither may be empty.
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return "no main input and output";

    for (const auto& [in, out] : candidates)
    {
        layout.inputBuses.getReference (0) = in;
        layout.outputBuses.getReference (0) = out;
        const auto text = describeSet (in) + " -> " + describeSet (out);
        (instance.checkBusesLayoutSupported (layout) ? accepted : rejected).add (text);
    }

    return "takes " + (accepted.isEmpty() ? juce::String ("none of") : accepted.joinIntoString (", ")) +
           (rejected.isEmpty() ? juce::String() : "; not " + rejected.joinIntoString (", "));
}

juce::String describeRange (const juce::AudioProcessorParameter& parameter)
{
    const auto texts = valueTexts (parameter);

    // A parameter with a list of value texts shows them all; any other shows the texts of its two
    // ends, normalised 0 and 1, as the plug-in writes them.
    if (! texts.isEmpty())
        return texts.joinIntoString (", ");

    return parameter.getText (0.0f, 64) + " .. " + parameter.getText (1.0f, 64);
}

// Works in two passes, as a column's width is known only after every row has been seen. Rows may
// differ in length. Each column but a row's last is padded to its widest cell plus 2: with
// "parameters" (10) as the longest label, values start after 2 + 12 = 14 characters.
juce::String table (const std::vector<juce::StringArray>& rows)
{
    std::vector<int> widths;

    for (const auto& row : rows)
        for (int column = 0; column < row.size(); ++column)
        {
            // Columns are visited in order, so at most one width is missing at a time and a single
            // push_back is enough.
            if ((size_t) column >= widths.size())
                widths.push_back (0);
            widths[(size_t) column] = juce::jmax (widths[(size_t) column], row[column].length());
        }

    juce::String text;
    for (const auto& row : rows)
    {
        juce::String line ("  ");
        for (int column = 0; column < row.size(); ++column)
            line << (column + 1 < row.size() ? row[column].paddedRight (' ', widths[(size_t) column] + 2)
                                             : row[column]);
        text << line.trimEnd() << "\n";
    }

    return text;
}
} // namespace

juce::String describeParameters (juce::AudioPluginInstance& instance, bool withValues)
{
    std::vector<juce::StringArray> rows;
    // The header and the rows below are matched by position only: a column added to one must be
    // added to the other at the same place, as with Value before Range.
    juce::StringArray header { "#", "VST3 ID", "ID", "Name", "Default" };
    if (withValues)
        header.add ("Value");
    header.add ("Range");
    rows.push_back (header);

    // Compared by pointer in the loop; when the plug-in has no bypass parameter this is null and
    // marks no row.
    const auto* bypass = instance.getBypassParameter();

    for (auto* parameter : instance.getParameters())
    {
        const auto stringId = stringIdOf (*parameter);
        const auto vst3Id = vst3IdOf (*parameter);
        juce::StringArray row { juce::String (parameter->getParameterIndex()),
                                vst3Id != 0 ? juce::String (vst3Id) : juce::String ("-"),
                                stringId.isNotEmpty() ? stringId : juce::String ("-"),
                                parameter->getName (256) + (parameter == bypass ? " (host bypass)" : ""),
                                parameter->getText (parameter->getDefaultValue(), 256) };
        if (withValues)
            row.add (parameter->getCurrentValueAsText());
        row.add (describeRange (*parameter));
        rows.push_back (row);
    }

    return table (rows);
}

juce::String describePlugin (HostedPlugin& plugin, double sampleRate, int blockSize)
{
    auto& instance = *plugin;
    const auto& description = plugin.description;

    juce::String text;
    text << description.name << (description.version.isNotEmpty() ? " " + description.version : juce::String()) << "\n";

    // The unique ID is a signed int, cast so that a negative one prints as its 32 bits and padded
    // to a constant width: -1 gives ffffffff, 0x1a2b gives 00001a2b.
    std::vector<juce::StringArray> facts {
        { "vendor", description.manufacturerName },
        { "category", description.category },
        { "format", description.pluginFormatName + ", unique ID " +
                        juce::String::toHexString ((juce::uint32) description.uniqueId).paddedLeft ('0', 8) },
        { "bundle", describeLocation (plugin) },
    };

    if (plugin.uri.isNotEmpty())
        facts.push_back ({ "URI", plugin.uri });

    facts.insert (facts.end(), {
                                   { "buses", describeBuses (instance) },
                                   { "layouts", describeLayouts (instance) },
                                   { "MIDI", juce::String (instance.acceptsMidi() ? "in" : "no input") + ", " +
                                                 (instance.producesMidi() ? "out" : "no output") },
                               });

    // Settings applied before the call are in effect here, so the latency is the one they cause.
    // The release pairs with the preparation inside prepareAndSettle.
    const int latency = prepareAndSettle (instance, sampleRate, blockSize);
    instance.releaseResources();

    // The milliseconds follow from the rate: 480 samples at 48000 Hz are 1000 * 480 / 48000 = 10.0
    // ms. The sample rate must not be 0.
    facts.push_back ({ "latency", juce::String (latency) + " samples at " + juce::String (sampleRate, 0) + " Hz (" +
                                      juce::String (1000.0 * latency / sampleRate, 1) + " ms)" });
    facts.push_back ({ "tail", juce::String (instance.getTailLengthSeconds(), 2) + " s" });
    facts.push_back ({ "parameters", juce::String (instance.getParameters().size()) });

    text << table (facts) << "\n" << describeParameters (instance, false);
    return text;
}
} // namespace undulor::host
