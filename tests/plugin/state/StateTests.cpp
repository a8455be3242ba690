/*
 * Checks what a processor keeps, limits or refuses when its state is saved and restored. The blobs
 * come from a processor's own save, from hand-written XML put into JUCE's binary wrapping, or from
 * a stored file, and go in through setStateInformation. Results are read in three places that must
 * agree: the raw parameter values, the cached accentHue and scopeMs, and the apvts.state tree.
 * Writing a property into the tree is not the same as restoring it, so tests that compare the
 * cached values first load a save of the processor into itself. Each test builds its own
 * processors, and most table tests build new ones for each case.
 */
#include "plugin/PluginProcessor.h"

#include "velmor/InstanceHue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
juce::MemoryBlock save (UndulorProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void load (UndulorProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Wraps bytes the way JUCE wraps a state: magic, length, text, zero byte; the length field may lie.
juce::MemoryBlock wrapBytes (const std::string& bytes, juce::int64 lengthField = -1)
{
    juce::MemoryOutputStream out;
    // writeInt stores the lowest byte first, so this number becomes the bytes 56 43 32 21, the
    // magic that BlobLayout expects at the start of a real save.
    out.writeInt (0x21324356);
    // A negative argument asks for the default, which counts the zero byte written below: 10 bytes
    // of text give 11. The parameter is 64 bits wide so that 0xfffffff0 arrives as a positive
    // number, is not taken for the default, and becomes -16 in the field.
    out.writeInt ((int) (lengthField >= 0 ? lengthField : (juce::int64) bytes.size() + 1));
    out.write (bytes.data(), bytes.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// For text that is valid Unicode. Cases with broken UTF-8 call wrapBytes directly, so that their
// bytes reach the blob exactly as written.
juce::MemoryBlock wrap (const juce::String& text, juce::int64 lengthField = -1)
{
    return wrapBytes (text.toStdString(), lengthField);
}

// Everything a restore may change: the raw parameter values, the hue and the scope windows.
struct Snapshot
{
    std::vector<float> values;
    float hue;
    std::vector<float> scopeMs;
    // Compares without tolerance, since "unchanged" means the very same values. A NaN is not equal
    // to itself, so one that slipped into a snapshot makes the comparison fail as well.
    bool operator== (const Snapshot& other) const
    {
        return values == other.values && hue == other.hue && scopeMs == other.scopeMs;
    }
};

// The values stand in the order of getParameters(), without ids, so two snapshots can be compared
// because both come from processors of the same class.
Snapshot snapshot (UndulorProcessor& processor)
{
    Snapshot result;
    for (auto* parameter : processor.getParameters())
    {
        // Relies on each parameter being a ranged one that the value tree state knows by its id;
        // both results are used unchecked.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        result.values.push_back (processor.apvts.getRawParameterValue (ranged->getParameterID())->load());
    }
    result.hue = processor.accentHue.load();
    for (auto& ms : processor.scopeMs)
        result.scopeMs.push_back (ms.load());
    return result;
}

// Takes the value in the parameter's own units, such as -7.5 for "output", and converts it,
// because the host-side setter expects 0 to 1. The id must exist, as the parameter is used
// unchecked.
void setValue (UndulorProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A processor whose every setting differs from the defaults.
void changeEverything (UndulorProcessor& processor)
{
    // The values also differ from mode to mode, so a restore that mixed up two modes would show.
    // Mode 2 gets sync off, waveform 2, rate 4.5, division 15, width 22 and depth 72.
    // LoadsTheStateSavedByRelease_0_1_4 compares a stored file with these numbers, so changing one
    // here breaks that test.
    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        setValue (processor, UndulorProcessor::paramId (mode, "Sync"), mode % 2 == 0 ? 0.0f : 1.0f);
        setValue (processor, UndulorProcessor::paramId (mode, "Waveform"), (float) (4 - mode));
        setValue (processor, UndulorProcessor::paramId (mode, "Rate"), 2.5f + (float) mode);
        setValue (processor, UndulorProcessor::paramId (mode, "Division"), (float) (13 + mode));
        setValue (processor, UndulorProcessor::paramId (mode, "Width"), 20.0f + (float) mode);
        setValue (processor, UndulorProcessor::paramId (mode, "Depth"), 70.0f + (float) mode);
    }
    setValue (processor, "output", -7.5f);
    setValue (processor, "target", 2.0f);
    // These go into the tree and not into accentHue or scopeMs; a caller that compares those loads
    // a save of the processor first. The phase and pan windows get no property, so they restore to
    // their defaults of 20 and 2000 ms.
    processor.apvts.state.setProperty (velmor::InstanceHue::propertyId, 123.0 / 360.0, nullptr);
    processor.apvts.state.setProperty ("volumeScopeMs", 5000.0, nullptr);
    processor.apvts.state.setProperty ("pitchScopeMs", 250.0, nullptr);
}

// Both arguments are pasted in unescaped, so a caller can write broken or unusual markup but has
// to escape whatever is meant to be valid.
juce::String stateXml (const juce::String& attributes, const juce::String& children = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Undulor " + attributes + ">" + children + "</Undulor>";
}
} // namespace

TEST (State, RoundTripIntoAFreshInstance)
{
    UndulorProcessor source;
    changeEverything (source);
    const auto blob = save (source);

    UndulorProcessor restored;
    load (restored, blob);

    // Only the parameter values are compared with the source. Its hue and windows were written to
    // the tree alone, so the restored ones are checked against literal numbers.
    const auto expected = snapshot (source);
    const auto actual = snapshot (restored);
    EXPECT_EQ (actual.values, expected.values);
    EXPECT_FLOAT_EQ (actual.hue, 123.0f / 360.0f);
    EXPECT_EQ (actual.scopeMs, (std::vector<float> { 5000.0f, 20.0f, 250.0f, 2000.0f }));
    EXPECT_EQ ((double) restored.apvts.state.getProperty ("volumeScopeMs"), 5000.0);
}

TEST (State, BlobLayout)
{
    UndulorProcessor processor;
    const auto blob = save (processor);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());
    const auto size = blob.getSize();

    // Nine bytes are the frame: four of magic, four of length and the closing zero. The check has
    // to stop the test, because size - 9 is unsigned and would wrap to a huge number for a smaller
    // blob.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    // The length counts the text alone, without the eight bytes before it or the zero after it.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) (size - 9));
    EXPECT_EQ (bytes[size - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + 8)), size - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Undulor ")) << text;
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.contains ("accentHue=\""));
    EXPECT_TRUE (text.contains ("stateVersion=\"1\""));
    EXPECT_TRUE (text.contains ("<PARAM id=\"volumeSync\" value=\"1.0\"/>")) << text;
}

TEST (State, SavingARestoredStateGivesTheSameBytes)
{
    UndulorProcessor source;
    changeEverything (source);
    const auto first = save (source);

    UndulorProcessor restored;
    load (restored, first);
    // Comparing whole blobs also covers the order of the properties and the way numbers are
    // written, which a comparison of values would miss.
    EXPECT_EQ (save (restored), first);
    EXPECT_EQ (save (restored), first) << "saving twice changes nothing";
}

TEST (State, UnusableDataChangesNothing)
{
    // JUCE's parser calls itself for each level of nesting, so this many open elements could use
    // up the stack if they ever reached it.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";

    // Hue 0.5 and output -12 differ from the 123/360 and -7.5 that changeEverything sets, so even
    // a partial restore from one of the damaged copies would be noticed.
    const auto valid = stateXml ("stateVersion=\"1\" accentHue=\"0.5\"", "<PARAM id=\"output\" value=\"-12.0\"/>");

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };

    // Keeps the magic and the length field but none of the text the length promises.
    auto truncated = wrap (valid);
    truncated.setSize (8);

    auto wrongMagic = wrap (valid);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // The half document ends right after the root's opening bracket: the declaration takes 38
    // characters, then come a space and "<". The "another root" case is well-formed and carries
    // usable settings, so the root name is the one thing that can rule it out.
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", truncated },
        { "wrong magic", wrongMagic },
        { "length field 0", wrap (valid, 0) },
        { "negative length field", wrap (valid, 0xfffffff0) },
        { "not XML", wrap ("this is not a saved state") },
        { "half a document", wrap (valid.substring (0, 40)) },
        { "another root",
          wrap ("<?xml version=\"1.0\"?> <Other accentHue=\"0.5\"><PARAM id=\"output\" value=\"-12\"/></Other>") },
        { "deeply nested", wrap ("<Undulor>" + juce::String (deep)) },
    };

    for (const auto& c : cases)
    {
        UndulorProcessor processor;
        changeEverything (processor);
        processor.apvts.state.setProperty ("volumeScopeMs", 5000.0, nullptr);
        load (processor, save (processor)); // scopeMs and hue now cached from the tree
        // Taken after the reload, so that the hue and windows being compared are the changed ones
        // and a fall back to the defaults would show.
        const auto before = snapshot (processor);

        processor.setStateInformation (c.data.getData(), (int) c.data.getSize());

        EXPECT_TRUE (snapshot (processor) == before) << c.what;
        // The snapshot reads the cached hue; this checks that the tree kept its own copy too, in
        // full double precision.
        EXPECT_EQ ((double) processor.apvts.state.getProperty (velmor::InstanceHue::propertyId), 123.0 / 360.0)
            << c.what;
    }
}

TEST (State, ALengthFieldBeyondTheDataIsCutToTheData)
{
    UndulorProcessor processor;
    const auto xml = stateXml ("accentHue=\"0.25\"", "<PARAM id=\"output\" value=\"-12.0\"/>");
    // The field claims 1048576 bytes for a document of well under a thousand. Reading has to end
    // with the data, and the complete text inside still restores.
    const auto blob = wrap (xml, 1 << 20);
    load (processor, blob);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("output")->load(), -12.0f);
    EXPECT_FLOAT_EQ (processor.accentHue.load(), 0.25f);
}

TEST (State, RootNameMatchesInAnyCase)
{
    UndulorProcessor processor;
    load (processor,
          wrap ("<?xml version=\"1.0\"?> <undulor accentHue=\"0.75\"><PARAM id=\"target\" value=\"3\"/></undulor>"));
    EXPECT_FLOAT_EQ (processor.accentHue.load(), 0.75f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("target")->load(), 3.0f);
}

TEST (State, HueAndVersionOnRestore)
{
    UndulorProcessor processor;
    // The hue is set in the tree and then brought into accentHue by loading a save, which gives
    // the instance a known hue of its own to keep.
    processor.apvts.state.setProperty (velmor::InstanceHue::propertyId, 200.0 / 360.0, nullptr);
    load (processor, save (processor));
    ASSERT_FLOAT_EQ (processor.accentHue.load(), 200.0f / 360.0f);

    // No hue in the restored state: the instance keeps its own.
    load (processor, wrap (stateXml ("stateVersion=\"7\"", "<PARAM id=\"output\" value=\"3.0\"/>")));
    EXPECT_FLOAT_EQ (processor.accentHue.load(), 200.0f / 360.0f);
    EXPECT_EQ ((double) processor.apvts.state.getProperty (velmor::InstanceHue::propertyId), 200.0 / 360.0);
    // The 7 in the loaded state is not taken over; the tree holds this build's own state version
    // after a restore.
    EXPECT_EQ ((int) processor.apvts.state.getProperty ("stateVersion"), 1);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("output")->load(), 3.0f);

    // A hue out of range is limited in the cache and kept as it is in the tree.
    load (processor, wrap (stateXml ("accentHue=\"1.7\"")));
    EXPECT_FLOAT_EQ (processor.accentHue.load(), 1.0f);
    EXPECT_EQ ((double) processor.apvts.state.getProperty (velmor::InstanceHue::propertyId), 1.7);
}

TEST (State, ScopeWindowsAreLimitedPerMode)
{
    struct Case
    {
        const char* attributes;
        // The order is volume, phase, pitch, pan, the same as the mode index.
        std::array<float, 4> expected;
    };

    // The lower limit is 20 ms; the upper one is 10000 for volume but 2000 for pitch, so 3000 is
    // cut there. Infinities go to the limit on their side. "abc" has no number to read and ends at
    // 20 rather than at volume's default of 2000; the default is for a missing attribute, as the
    // last case shows.
    const Case cases[] = {
        { "volumeScopeMs=\"50000\" phaseScopeMs=\"5\"", { 10000.0f, 20.0f, 20.0f, 2000.0f } },
        { "panScopeMs=\"9999.5\" pitchScopeMs=\"3000\"", { 2000.0f, 20.0f, 2000.0f, 9999.5f } },
        { "volumeScopeMs=\"abc\" phaseScopeMs=\"nan\" pitchScopeMs=\"inf\" panScopeMs=\"-inf\"",
          { 20.0f, 20.0f, 2000.0f, 20.0f } },
        { "", { 2000.0f, 20.0f, 20.0f, 2000.0f } },
    };

    for (const auto& c : cases)
    {
        UndulorProcessor processor;
        load (processor, wrap (stateXml (c.attributes)));
        for (size_t mode = 0; mode < 4; ++mode)
            EXPECT_EQ (processor.scopeMs[mode].load(), c.expected[mode]) << c.attributes << " mode " << mode;
    }
}

TEST (State, NonFiniteValuesNeverReachTheEngine)
{
    UndulorProcessor processor;
    // Sets known values first, so that the checks below can tell that the current value stays when
    // the stored one is not finite.
    setValue (processor, "volumeDepth", 42.0f);
    setValue (processor, "output", -3.0f);

    // An infinite output is not cut to the top of its range, as a finite 99 would be, but ignored.
    // The finite rate in the same document still restores, so one bad value does not cost the
    // others.
    load (processor, wrap (stateXml ("accentHue=\"nan\"", "<PARAM id=\"volumeDepth\" value=\"nan\"/>"
                                                          "<PARAM id=\"output\" value=\"inf\"/>"
                                                          "<PARAM id=\"volumeRate\" value=\"2.0\"/>")));

    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("volumeDepth")->load(), 42.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("output")->load(), -3.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("volumeRate")->load(), 2.0f);
    // A hue that is not a number becomes 0, unlike a missing one, which leaves the instance's hue
    // alone.
    EXPECT_EQ (processor.accentHue.load(), 0.0f);
}

TEST (State, OutOfRangeValuesAreLimitedToTheirRanges)
{
    struct Case
    {
        const char* id;
        const char* stored;
        float expected;
    };

    // -1e30 is huge but finite, so it is limited and not ignored. The two rate cases show that
    // ranges belong to the single parameter: volume goes down to 0.01, pitch only to 1.
    const Case cases[] = {
        { "output", "99", 24.0f },        { "output", "-1e30", -24.0f }, { "target", "7", 3.0f },
        { "target", "-2", 0.0f },         { "volumeRate", "-5", 0.01f }, { "pitchRate", "0.5", 1.0f },
        { "volumeDepth", "250", 100.0f },
    };

    for (const auto& c : cases)
    {
        UndulorProcessor processor;
        load (processor,
              wrap (stateXml ("", juce::String ("<PARAM id=\"") + c.id + "\" value=\"" + c.stored + "\"/>")));
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (c.id)->load(), c.expected) << c.id << " = " << c.stored;
    }
}

// JUCE applies the value of any child element whose id names a parameter, not only of PARAM elements.
TEST (State, NonFiniteValuesInElementsOfAnyNameNeverReachTheEngine)
{
    UndulorProcessor processor;
    setValue (processor, "output", -3.0f);

    // The second element names the same parameter under another element name. A check that looked
    // at PARAM elements alone would let its nan through.
    load (processor, wrap (stateXml ("", "<PARAM id=\"output\" value=\"nan\"/><PAAM id=\"output\" value=\"nan\"/>")));

    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("output")->load(), -3.0f);
}

TEST (State, HugeAttributesLoadWithoutHarm)
{
    UndulorProcessor processor;
    // Four mebibytes in a single attribute: the size of a value is no reason to refuse a state, in
    // contrast to the number of attributes.
    const juce::String junk = juce::String::repeatedString ("x", 4 << 20);
    load (processor, wrap (stateXml ("accentHue=\"0.5\" junk=\"" + junk + "\"", "<PARAM id=\"output\" value=\"6\"/>")));
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("output")->load(), 6.0f);
    EXPECT_FLOAT_EQ (processor.accentHue.load(), 0.5f);
}

// A state saved by release 0.1.4 must keep loading in every later release.
TEST (State, LoadsTheStateSavedByRelease_0_1_4)
{
    juce::MemoryBlock blob;
    // Stops the test if the file cannot be read, since an empty blob would be ignored and the
    // checks below would fail for a misleading reason.
    ASSERT_TRUE (juce::File (UNDULOR_TEST_DATA_DIR "/state-0.1.4.bin").loadFileAsData (blob));

    UndulorProcessor processor;
    load (processor, blob);

    // Serves for the parameter values alone. The hue and the windows of this instance were set in
    // its tree and never restored, so the checks below use literal numbers.
    UndulorProcessor expected;
    changeEverything (expected);
    EXPECT_EQ (snapshot (processor).values, snapshot (expected).values);
    EXPECT_FLOAT_EQ (processor.accentHue.load(), 123.0f / 360.0f);
    EXPECT_EQ (processor.scopeMs[0].load(), 5000.0f);
    EXPECT_EQ (processor.scopeMs[2].load(), 250.0f);
}

// Documents JUCE's parser would take with an assertion or read differently from what a saved copy
// writes back: the state is not ours, and the current settings stay.
TEST (State, DocumentsJuceWouldMisreadChangeNothing)
{
    // Part of nearly every document below. If one were accepted, output would move from -7.5 to
    // -12 and the snapshots would differ.
    const std::string param = "<PARAM id=\"output\" value=\"-12.0\"/>";

    // The strings hold raw bytes on purpose. A \x escape takes in all hex digits that follow it,
    // so the character after an escape must not be one: "\xc1\xb2 id" is ended by the space.
    const std::pair<const char*, std::string> cases[] = {
        { "not UTF-8", "<Undulor accentHue=\"0.5\" note=\"\xff\xfe\">" + param + "</Undulor>" },
        { "a cut UTF-8 sequence", "<Undulor accentHue=\"0.5\" note=\"\xc3\">" + param + "</Undulor>" },
        // JUCE reads "\xc1\xb2" as 'r' and then copies one byte of it: the saved name was cut UTF-8.
        { "an overlong UTF-8 form in a name",
          "<Undulor accentHue=\"0.5\"><PAR\xc1\xb2 id=\"volumeDepth\" value=\"3\"/>" + param + "</Undulor>" },
        { "an overlong UTF-8 form in a value",
          "<Undulor accentHue=\"0.5\" note=\"\xe0\x81\x81\">" + param + "</Undulor>" },
        { "a surrogate", "<Undulor accentHue=\"0.5\" note=\"\xed\xa0\x80\">" + param + "</Undulor>" },
        { "beyond U+10FFFF", "<Undulor accentHue=\"0.5\" note=\"\xf4\x90\x80\x80\">" + param + "</Undulor>" },
        { "an element name starting with a digit",
          "<Undulor accentHue=\"0.5\"><1PARAM id=\"x\" value=\"1\"/>" + param + "</Undulor>" },
        { "an element name starting with a point", "<Undulor accentHue=\"0.5\"><.x/>" + param + "</Undulor>" },
        { "an attribute name starting with a hyphen", "<Undulor accentHue=\"0.5\" -x=\"1\">" + param + "</Undulor>" },
        { "a repeated attribute",
          "<Undulor accentHue=\"0.5\"><PARAM id=\"output\" value=\"-12.0\" value=\"6.0\"/></Undulor>" },
        { "a repeated root attribute", "<Undulor accentHue=\"0.5\" accentHue=\"0.7\">" + param + "</Undulor>" },
        { "an attribute without a value", "<Undulor accentHue=\"0.5\" flag>" + param + "</Undulor>" },
        { "a document type declaring entities",
          "<!DOCTYPE Undulor [<!ENTITY h \"0.5\">]><Undulor accentHue=\"&h;\">" + param + "</Undulor>" },
    };

    for (const auto& [what, document] : cases)
    {
        UndulorProcessor processor;
        changeEverything (processor);
        load (processor, save (processor));
        const auto before = snapshot (processor);

        load (processor, wrapBytes (document));

        EXPECT_TRUE (snapshot (processor) == before) << what;
        EXPECT_EQ ((double) processor.apvts.state.getProperty (velmor::InstanceHue::propertyId), 123.0 / 360.0) << what;
    }
}

// A ValueTree has no text: text between the elements of a state is dropped and the rest restores.
TEST (State, TextBetweenElementsIsDropped)
{
    UndulorProcessor processor;
    // Text stands in four places: before an element, inside one, in a CDATA section and after the
    // last element. None of it may stop the two parameters from restoring.
    load (processor, wrap (stateXml ("accentHue=\"0.5\"", "stray<PARAM id=\"output\" value=\"-12.0\">text</PARAM>"
                                                          "<![CDATA[more]]><PARAM id=\"target\" value=\"2\"/>end")));

    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("output")->load(), -12.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("target")->load(), 2.0f);
    EXPECT_FLOAT_EQ (processor.accentHue.load(), 0.5f);

    const auto saved = save (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->toString().contains ("stray"));
    EXPECT_FALSE (xml->toString().contains ("more"));

    // Checks the live tree as well as the saved text. Text kept from inside the PARAM element
    // would appear as a child of that element.
    for (const auto& child : processor.apvts.state)
    {
        EXPECT_TRUE (child.hasType ("PARAM")) << child.getType().toString();
        EXPECT_EQ (child.getNumChildren(), 0);
    }
}

// JUCE reads numbers with an int exponent that overflows from ten digits on (a wrapped exponent made
// "1e4294967297" read as 10 and "60e-4294967296" as 60): stored numbers read as the infinity or zero
// they are.
TEST (State, OverLongExponentsReadAsInfinityOrZero)
{
    UndulorProcessor processor;
    setValue (processor, "output", -3.0f);
    setValue (processor, "volumeDepth", 42.0f);

    // 4294967297 is 2^32 + 1 and wraps to 1 in 32 bits, so a wrapped reading would give hue 0.1, a
    // volume window of 10 and output 10. The long exponents made of zeros are the opposite case:
    // they are small numbers, so 5e+00000000000003 has to be 5000 and the rate 20.
    load (processor, wrap (stateXml ("accentHue=\"1e-4294967297\" volumeScopeMs=\"1e4294967297\" "
                                     "panScopeMs=\"5e+00000000000003\"",
                                     "<PARAM id=\"output\" value=\"1e4294967297\"/>"
                                     "<PARAM id=\"volumeDepth\" value=\"60e-4294967296\"/>"
                                     "<PARAM id=\"volumeRate\" value=\"2e0000000000000000001\"/>")));

    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("output")->load(), -3.0f) << "infinite: kept";
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("volumeDepth")->load(), 0.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("volumeRate")->load(), 20.0f);
    EXPECT_EQ (processor.accentHue.load(), 0.0f);
    // Infinity is limited to the longest volume window here, while the infinite output above was
    // ignored: windows are limited, parameters keep their value.
    EXPECT_EQ (processor.scopeMs[0].load(), 10000.0f);
    EXPECT_EQ (processor.scopeMs[3].load(), 5000.0f);

    // The fresh instance was never set to -3, so equal snapshots mean that the save holds the
    // value in use and not the infinite text that was loaded.
    UndulorProcessor restored;
    load (restored, save (processor));
    EXPECT_TRUE (snapshot (restored) == snapshot (processor));
}

// "0.4999999043953552" lies between two floats: the parameter holds the nearest value it can, which is
// the value it held already, and JUCE kept the text unchanged in the tree. The saved state then differed from what the
// instance plays, and from what a restored copy saves.
TEST (State, SavedValuesAreTheValuesTheParametersHold)
{
    UndulorProcessor processor;
    setValue (processor, "panRate", 2.0f); // JUCE passes on the first change in any case
    load (processor, wrap (stateXml ("", "<PARAM id=\"panRate\" value=\"0.4999999403953552\"/>")));
    const float held = processor.apvts.getRawParameterValue ("panRate")->load();

    load (processor, wrap (stateXml ("", "<PARAM id=\"panRate\" value=\"0.4999999043953552\"/>")));
    // The case is worth something only if both texts land on the same held value, so the test
    // stops here if they do not.
    ASSERT_EQ (processor.apvts.getRawParameterValue ("panRate")->load(), held);

    const auto saved = save (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    const auto tree = juce::ValueTree::fromXml (*xml);
    // Reads the number as a double and narrows it to float, the precision in which the parameter
    // holds it, before the exact comparison.
    EXPECT_EQ ((float) (double) tree.getChildWithProperty ("id", "panRate").getProperty ("value"), held);

    UndulorProcessor restored;
    load (restored, saved);
    EXPECT_EQ (save (restored), saved);
}

// A value handed over through a skewed range can land a step of a float away, and the value it lands
// on can move once more when a fresh instance restores it from a saved copy (4.800000476 became
// 4.800002098, which a fresh instance restored as 4.800002575). The restored copy must hold and save
// exactly what the saving instance held.
TEST (State, AFreshInstanceRestoresExactlyWhatTheSavingOneHeld)
{
    // The second case starts from the value at which the first one used to arrive, so the further
    // step on the second restore is also tested by itself.
    const struct
    {
        const char* id;
        const char* value;
    } cases[] = { { "pitchRate", "4.800000476" },    { "pitchRate", "4.800002098083496" },
                  { "panRate", "0.4999999" },        { "volumeRate", "13.37" },
                  { "phaseRate", "0.0700000003" },   { "volumeRate", "39.99999" },
                  { "pitchDepth", "33.3333333333" }, { "output", "-7.4999999" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + c.value);
        UndulorProcessor first;
        load (first, wrap (stateXml ("", juce::String ("<PARAM id=\"") + c.id + "\" value=\"" + c.value + "\"/>")));
        const auto saved = save (first);

        UndulorProcessor second;
        load (second, saved);
        // Has to be exact. EXPECT_FLOAT_EQ accepts a distance of four float steps, and the drift
        // from 4.800002098 to 4.800002575 is a single step.
        EXPECT_EQ (second.apvts.getRawParameterValue (c.id)->load(), first.apvts.getRawParameterValue (c.id)->load());
        EXPECT_EQ (save (second), saved);
    }
}

// JUCE saves a tree in a time growing with the square of the attributes of an element: an element with
// thousands of them is not a state of ours, while one with a few hundred still loads.
TEST (State, AnElementWithThousandsOfAttributesIsIgnored)
{
    // The hue and the counted attributes all sit on the root element, so 200 gives 201 there,
    // below the 256 that the scanner lets through, and 20000 is far above it.
    const auto withAttributes = [] (int count)
    {
        juce::String attributes = "accentHue=\"0.5\"";
        for (int i = 0; i < count; ++i)
            attributes << " extra" << i << "=\"" << i << "\"";
        return wrap (stateXml (attributes, "<PARAM id=\"output\" value=\"-12.0\"/>"));
    };

    UndulorProcessor processor;
    setValue (processor, "output", 3.0f);
    load (processor, withAttributes (20000));
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("output")->load(), 3.0f);
    // The refused state must leave no trace in the tree either, not just in the parameters.
    EXPECT_FALSE (processor.apvts.state.hasProperty ("extra0"));

    // Uses the same processor again: a refused state does not keep the next one from loading.
    // Attributes with unknown names stay in the tree, and extra199 is the last of them.
    load (processor, withAttributes (200));
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("output")->load(), -12.0f);
    EXPECT_TRUE (processor.apvts.state.hasProperty ("extra199"));
}
