// Writes the seed inputs of the fuzz corpus: states saved by the plug-in in every mode and with edited
// settings, and typed texts for the parameters and the text fields.
//   undulor_fuzz_seeds <source folder>   (writes into <source folder>/tests/fuzz/corpus)
#include "plugin/PluginProcessor.h"
#include "tests/host/CraftedStates.h"

#include "velmor/InstanceHue.h"

#include <cstring>
#include <iostream>

namespace
{
// Converts from the parameter's own units (Hz, dB, a choice's index) to the 0 to 1 value that
// setValueNotifyingHost takes. The id must name an existing parameter, as the pointer is used
// without a test.
void setValue (UndulorProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Creates missing folders and replaces an existing file, so the tool can be run again over an old
// corpus. A failed write ends the whole process with status 1, leaving the files written so far.
void write (const juce::File& file, const void* data, size_t size)
{
    file.getParentDirectory().createDirectory();

    if (! file.replaceWithData (data, size))
    {
        std::cerr << "cannot write " << file.getFullPathName() << std::endl;
        std::exit (1);
    }
}

// The VST3 boundary target's inputs: a first byte that chooses the mode (even: a component state).
juce::File vst3Folder;

// Relies on vst3Folder, which main sets before the first call. The mode byte goes in front of the
// data: 0 for the states written here, 1 for the parameter records.
void writeVst3 (const juce::String& fileName, juce::uint8 mode, const juce::MemoryBlock& data)
{
    juce::MemoryBlock input (&mode, 1);
    input.append (data.getData(), data.getSize());
    write (vst3Folder.getChildFile (fileName), input.getData(), input.getSize());
}

// A state as saved, and the same state with a length field beyond the data (cut to the data on restore),
// so that mutations which lengthen the text stay inside it. For the VST3 boundary, the state as the
// wrapper saves it: with the private-data section that holds the host's bypass flag.
void writeState (const juce::File& folder, const juce::String& name, UndulorProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    write (folder.getChildFile ("seed-" + name + ".bin"), state.getData(), state.getSize());
    writeVst3 ("seed-state-" + name, 0, undulor::crafted::withSection (state, undulor::crafted::privateData (false)));

    // 0x7fffffff is the largest length that is still positive as a signed 32-bit number. It
    // overwrites bytes 4 to 7, behind the four-byte magic number that JUCE puts at the start of
    // its binary XML. The files above were written from the untouched state, so only the
    // open-length file carries it.
    const juce::uint32 openLength = 0x7fffffff;
    std::memcpy (static_cast<char*> (state.getData()) + 4, &openLength, 4);
    write (folder.getChildFile ("seed-" + name + "-open-length.bin"), state.getData(), state.getSize());
}

void writeStates (const juce::File& folder)
{
    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        const juce::String modeName = juce::String (undulor::modePrefixes[(size_t) mode]);

        UndulorProcessor defaults;
        // A new instance draws its hue at random, so a fixed one is set to make the seed the same
        // on each run: 0 for mode 0, 0.25 for mode 1.
        defaults.apvts.state.setProperty (velmor::InstanceHue::propertyId, 0.25 * mode, nullptr);
        setValue (defaults, "target", (float) mode);
        writeState (folder, modeName + "-defaults", defaults);

        UndulorProcessor edited;
        edited.apvts.state.setProperty (velmor::InstanceHue::propertyId, 0.1 + 0.2 * mode, nullptr);
        setValue (edited, "target", (float) mode);
        setValue (edited, UndulorProcessor::paramId (mode, "Sync"), mode % 2 == 0 ? 1.0f : 0.0f);
        // The remainder keeps the index within the waveform list, while neighbouring modes still
        // get different waveforms.
        setValue (edited, UndulorProcessor::paramId (mode, "Waveform"), (float) ((mode + 4) % undulor::numWaveforms));
        setValue (edited, UndulorProcessor::paramId (mode, "Rate"), 3.7f + 5.0f * (float) mode);
        setValue (edited, UndulorProcessor::paramId (mode, "Division"), (float) (3 + 4 * mode));
        setValue (edited, UndulorProcessor::paramId (mode, "Width"), 12.0f + 20.0f * (float) mode);
        setValue (edited, UndulorProcessor::paramId (mode, "Depth"), 90.0f - 15.0f * (float) mode);
        // The values move with the mode so that the edited states differ from each other: output
        // is -18.5 for mode 0 and -9.5 for mode 1, the rate 3.7 and 8.7.
        setValue (edited, "output", -18.5f + 9.0f * (float) mode);
        edited.apvts.state.setProperty (UndulorProcessor::scopeMsPropertyId (mode), 250.0 * (mode + 1), nullptr);
        writeState (folder, modeName + "-edited", edited);
    }

    for (const float end : { 0.0f, 1.0f })
    {
        UndulorProcessor extreme;
        extreme.apvts.state.setProperty (velmor::InstanceHue::propertyId, (double) end, nullptr);

        // The two ends are already normalised values, so they go in directly, without the
        // conversion in setValue; 0 and 1 are the limits whatever the parameter's range.
        for (auto* parameter : extreme.getParameters())
            parameter->setValueNotifyingHost (end);

        // The scope windows are properties of the state and not parameters, so the loop above does
        // not reach them. The lower limit is shared, the upper one belongs to the mode.
        for (int mode = 0; mode < undulor::numModes; ++mode)
            extreme.apvts.state.setProperty (
                UndulorProcessor::scopeMsPropertyId (mode),
                end == 0.0f ? UndulorProcessor::minScopeMs : UndulorProcessor::maxScopeMs[(size_t) mode], nullptr);

        writeState (folder, end == 0.0f ? "all-lowest" : "all-highest", extreme);
    }
}

// Appends the text's UTF-8 bytes without a terminating zero; an empty text gives a file with the
// prefix alone.
void writeText (const juce::File& file, const juce::MemoryBlock& prefix, const juce::String& text)
{
    juce::MemoryBlock data (prefix);
    data.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    write (file, data.getData(), data.getSize());
}

const char* const parameterTexts[] = {
    "2.5 Hz", "0.01 Hz", "40 Hz", "12.34",  "-12 dB", "+6.0 dB", "0.0 dB", "50 %",   "95%",  "5",
    "Sine",   "Saw Up",  "PWM",   "Random", "Free",   "Sync",    "1/4 T",  "8 bars", "1/64", "Pitch",
    "Volume", "nan",     "-inf",  "1e3",    "1e-3",   ".5",      "",       " 7 ",
};

// The divisor 27 is the last index of the 28 texts, so the fractions run from 0 to exactly
// 0xffffffff; index 9 gives 0x55555555, a third. It has to change with the list, since a larger
// index would wrap in the cast to 32 bits. The product is formed in 64 bits because it would
// overflow 32.
void writeParameterTexts (const juce::File& folder)
{
    int index = 0;

    for (const auto* text : parameterTexts)
    {
        // The value in front: a different fraction of the range for each text.
        const auto bits = (juce::uint32) ((juce::uint64) index * 0xffffffffu / 27u);
        juce::MemoryBlock prefix (&bits, 4);
        writeText (folder.getChildFile ("seed-" + juce::String (index++).paddedLeft ('0', 2)), prefix, text);
    }
}

// The bytes c2 b1 are the plus-minus sign in UTF-8. The literals are split after them because a
// hex escape takes in all hex digits that follow, so the 5 of "50 cents" would become part of it.
const char* const depthTexts[] = { "50 %",
                                   "-12 cents",
                                   "\xc2\xb1"
                                   "50 cents",
                                   "\xc2\xb1"
                                   "3.5 ms",
                                   "1,5 ms",
                                   "100",
                                   "0",
                                   "" };
const char* const durationTexts[] = { "250 ms", "1,5 s", "1.5S", "2000", "10 s", "0.02 s", "20ms", "3..5", "" };

// The index runs on through both lists and all modes, which keeps the file names distinct: mode 0
// takes 00 to 07 for depths and 08 to 16 for durations, and mode 1 starts at 17.
void writeTypedTexts (const juce::File& folder)
{
    int index = 0;

    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        for (const auto* text : depthTexts)
        {
            // A clear lowest bit marks a depth text, with the mode in the bits above: mode 1 gives
            // 2.
            const juce::uint8 selector = (juce::uint8) (mode << 1);
            // The explicit CharPointer_UTF8 is needed for the plus-minus sign, as juce::String
            // takes a plain char pointer to be ASCII.
            writeText (folder.getChildFile ("seed-depth-" + juce::String (index++).paddedLeft ('0', 2)),
                       juce::MemoryBlock (&selector, 1), juce::CharPointer_UTF8 (text));
        }

        for (const auto* text : durationTexts)
        {
            // A set lowest bit marks a duration text; mode 1 gives (9 << 1) | 1, which is 19.
            const juce::uint8 selector = (juce::uint8) (((mode + 8) << 1) | 1);
            writeText (folder.getChildFile ("seed-duration-" + juce::String (index++).paddedLeft ('0', 2)),
                       juce::MemoryBlock (&selector, 1), text);
        }
    }
}
} // namespace

// The crafted component states that once crashed a host, around an edited state of the plug-in; and
// a state saved with the host's bypass on.
void writeCraftedStates()
{
    UndulorProcessor edited;
    setValue (edited, "target", 2.0f);
    setValue (edited, "pitchDepth", 33.0f);
    juce::MemoryBlock state;
    edited.getStateInformation (state);

    writeVst3 ("seed-state-bypassed", 0, undulor::crafted::withSection (state, undulor::crafted::privateData (true)));
    for (const auto& c : undulor::crafted::cases (state, 100000)) // nested 100,000 levels: 0.5 MB each
        writeVst3 (juce::String ("crash-") + c.name, 0, c.data);
}

// Parameter records (a parameter's index, then a raw double), in blocks of changes.
juce::MemoryBlock parameterRecords (const std::vector<std::pair<juce::uint8, double>>& records)
{
    // Records are packed without padding, nine bytes each, with the double in the machine's own
    // byte order. Appending the fields one by one avoids the gap a struct would have between them.
    juce::MemoryBlock data;
    for (const auto& [index, value] : records)
    {
        data.append (&index, 1);
        data.append (&value, sizeof (value));
    }
    return data;
}

// The bypass flag is addressed by the index just past the plug-in's own parameters. Indices share
// their byte with the route bits, so numParameters must stay below 64.
void writeParameterInputs (int numParameters)
{
    const auto bypass = (juce::uint8) numParameters;
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    // Each index byte's top bits choose the route: 0x00 the controller, 0x40 the process call, 0x80 both.
    for (const juce::uint8 route : std::array<juce::uint8, 3> { 0x00, 0x40, 0x80 })
    {
        std::vector<std::pair<juce::uint8, double>> ordinary, bypassToggles;
        // Steps through sixths of the range and starts again after seven parameters: index 3 gets
        // 0.5, index 6 gets 1 and index 7 gets 0.
        for (int i = 0; i < numParameters; ++i)
            ordinary.push_back ({ (juce::uint8) (route | i), (i % 7) / 6.0 });
        for (const double value : { 1.0, 0.0, 1.0, 0.5, 0.0 })
            bypassToggles.push_back ({ (juce::uint8) (route | bypass), value });

        const auto suffix = juce::String::toHexString ((int) route);
        writeVst3 ("seed-parameters-every-one-" + suffix, 1, parameterRecords (ordinary));
        writeVst3 ("seed-parameters-bypass-" + suffix, 1, parameterRecords (bypassToggles));

        for (const auto& [name, value] : std::vector<std::pair<const char*, double>> { { "nan", nan },
                                                                                       { "plus-infinity", inf },
                                                                                       { "minus-infinity", -inf },
                                                                                       { "minus-one", -1.0 },
                                                                                       { "two", 2.0 },
                                                                                       { "1e30", 1e30 } })
        {
            // None of these values is a normalised one in [0, 1]. The loop runs up to and
            // including numParameters, so the bypass index gets the value too.
            std::vector<std::pair<juce::uint8, double>> records;
            for (int i = 0; i <= numParameters; ++i)
                records.push_back ({ (juce::uint8) (route | i), value });
            writeVst3 ("crash-parameters-" + juce::String (name) + "-" + suffix, 1, parameterRecords (records));
        }
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: undulor_fuzz_seeds <source folder>" << std::endl;
        return 2;
    }

    // Has to exist before the first UndulorProcessor is made and outlive the last, as it holds up
    // JUCE's message queue and timers.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory; getChildFile returns an
    // absolute path as it is.
    const juce::File source (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto corpus = source.getChildFile ("tests/fuzz/corpus");

    // Must come before writeStates, which also writes a VST3 copy of each state.
    vst3Folder = corpus.getChildFile ("vst3");
    writeStates (corpus.getChildFile ("state"));
    writeCraftedStates();
    // A temporary instance is made just to count the parameters, so the records follow the plug-in
    // when parameters are added.
    writeParameterInputs (UndulorProcessor().getParameters().size());
    source.getChildFile ("tests/data/state-0.1.4.bin")
        .copyFileTo (corpus.getChildFile ("state/seed-release-0.1.4.bin"));
    writeParameterTexts (corpus.getChildFile ("parameter-text"));
    writeTypedTexts (corpus.getChildFile ("typed-text"));
    return 0;
}
