/*
 * Checks that a processor's state survives saving and restoring, and what a restore does with
 * damaged, foreign or out-of-range data. The bytes come from save, from XML text that stateXml and
 * wrap put together, or from a file, and reach a processor through setStateInformation. Results
 * are read from the raw parameter values, from the properties of the state tree, and from the hue
 * and scope windows cached in the processor. A load brings those caches in line with the tree, so
 * a test that sets a tree property by hand loads once before it relies on them.
 */
#include "plugin/PluginProcessor.h"

#include "velmor/LookAndFeel.h"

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

// Wraps text the way JUCE wraps a state: magic, length, text, zero byte; the length field may lie.
juce::MemoryBlock wrap (const juce::String& text, juce::int64 lengthField = -1)
{
    const auto utf8 = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    // A negative argument asks for a length worked out from the text. A negative field therefore
    // has to be passed as its unsigned 32-bit pattern: 0xfffffff0 is positive as an int64 and
    // narrows to -16 here.
    out.writeInt ((int) (lengthField >= 0 ? lengthField : (juce::int64) size + 1));
    out.write (utf8, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Everything a restore may change: the raw parameter values, the hue and the scope windows.
struct Snapshot
{
    std::vector<float> values;
    float hue;
    std::vector<float> scopeMs;
    // Compares floats exactly. A NaN makes a snapshot unequal even to itself, so one that slipped
    // into a value would fail the comparison.
    bool operator== (const Snapshot& other) const
    {
        return values == other.values && hue == other.hue && scopeMs == other.scopeMs;
    }
};

// Reads the raw values and the caches, not the tree, so a test that cares about a tree property
// has to check it separately. Values follow the order of getParameters(), which lets snapshots of
// two processors be compared by position.
Snapshot snapshot (UndulorProcessor& processor)
{
    Snapshot result;
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        result.values.push_back (processor.apvts.getRawParameterValue (ranged->getParameterID())->load());
    }
    result.hue = processor.accentHue.load();
    for (auto& ms : processor.scopeMs)
        result.scopeMs.push_back (ms.load());
    return result;
}

// Takes plain units and normalises them for the host call. The id must exist, as the pointer is
// not checked.
void setValue (UndulorProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A processor whose every setting differs from the defaults.
void changeEverything (UndulorProcessor& processor)
{
    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        // Most values depend on the mode, so settings restored to the wrong mode would show:
        // Waveform runs 4, 3, 2, 1 and Depth 70, 71, 72, 73.
        setValue (processor, UndulorProcessor::paramId (mode, "Sync"), mode % 2 == 0 ? 0.0f : 1.0f);
        setValue (processor, UndulorProcessor::paramId (mode, "Waveform"), (float) (4 - mode));
        setValue (processor, UndulorProcessor::paramId (mode, "Rate"), 2.5f + (float) mode);
        setValue (processor, UndulorProcessor::paramId (mode, "Division"), (float) (13 + mode));
        setValue (processor, UndulorProcessor::paramId (mode, "Width"), 20.0f + (float) mode);
        setValue (processor, UndulorProcessor::paramId (mode, "Depth"), 70.0f + (float) mode);
    }
    setValue (processor, "output", -7.5f);
    setValue (processor, "target", 2.0f);
    // The hue and the windows are not parameters, so they go straight into the tree. The phase and
    // pan windows are left out, which is why the round trip expects a fresh instance's 20 and 2000
    // for them.
    processor.apvts.state.setProperty (velmor::InstanceAccent::propertyId, 123.0 / 360.0, nullptr);
    processor.apvts.state.setProperty ("volumeScopeMs", 5000.0, nullptr);
    processor.apvts.state.setProperty ("pitchScopeMs", 250.0, nullptr);
}

// Both arguments are inserted as they are, without escaping, so callers must pass well-formed XML.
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

    const auto expected = snapshot (source);
    const auto actual = snapshot (restored);
    EXPECT_EQ (actual.values, expected.values);
    // The hue and windows are compared with literal numbers because source has them only in its
    // tree, while its snapshot reads the caches.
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

    // Nine bytes are the frame: four of magic, four of length and the closing zero. The assertion
    // also keeps the unsigned size - 9 below from wrapping.
    ASSERT_GT (size, 9u);
    // The magic number 0x21324356, low byte first.
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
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
    // Equal bytes ask for more than equal values: attribute order and number formatting must
    // survive the restore too.
    EXPECT_EQ (save (restored), first);
    EXPECT_EQ (save (restored), first) << "saving twice changes nothing";
}

TEST (State, UnusableDataChangesNothing)
{
    // 100000 open tags and no closing one. A parser that makes one call per level could run out of
    // stack here and end the whole test run instead of failing one case.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";

    // Its output of -12 and hue of 0.5 differ from what changeEverything sets, so even a partly
    // applied restore would show in the snapshot.
    const auto valid = stateXml ("stateVersion=\"1\" accentHue=\"0.5\"", "<PARAM id=\"output\" value=\"-12.0\"/>");

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };

    auto truncated = wrap (valid);
    // Leaves the magic and the length field with no text behind them.
    truncated.setSize (8);

    auto wrongMagic = wrap (valid);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // Each case breaks one step of reading: the size, the magic, the length, the parsing or the
    // root name. The half document's 40 characters are the 38 of the XML declaration, a space and
    // the opening bracket of the root.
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
        const auto before = snapshot (processor);

        processor.setStateInformation (c.data.getData(), (int) c.data.getSize());

        EXPECT_TRUE (snapshot (processor) == before) << c.what;
        // The snapshot sees only the cached hue, so the tree's own property is checked as well.
        EXPECT_EQ ((double) processor.apvts.state.getProperty (velmor::InstanceAccent::propertyId), 123.0 / 360.0)
            << c.what;
    }
}

TEST (State, ALengthFieldBeyondTheDataIsCutToTheData)
{
    UndulorProcessor processor;
    const auto xml = stateXml ("accentHue=\"0.25\"", "<PARAM id=\"output\" value=\"-12.0\"/>");
    // The field claims 1048576 bytes, far more than the block holds, so reading has to stop at the
    // end of the block.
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
    processor.apvts.state.setProperty (velmor::InstanceAccent::propertyId, 200.0 / 360.0, nullptr);
    // Loading its own save brings the 200 degrees from the tree into the cached hue, which the
    // next restore must leave alone.
    load (processor, save (processor));
    ASSERT_FLOAT_EQ (processor.accentHue.load(), 200.0f / 360.0f);

    // No hue in the restored state: the instance keeps its own.
    load (processor, wrap (stateXml ("stateVersion=\"7\"", "<PARAM id=\"output\" value=\"3.0\"/>")));
    EXPECT_FLOAT_EQ (processor.accentHue.load(), 200.0f / 360.0f);
    EXPECT_EQ ((double) processor.apvts.state.getProperty (velmor::InstanceAccent::propertyId), 200.0 / 360.0);
    // The 7 in the restored state is not kept: the tree holds the current version after a load.
    EXPECT_EQ ((int) processor.apvts.state.getProperty ("stateVersion"), 1);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("output")->load(), 3.0f);

    // A hue out of range is limited in the cache and kept as it is in the tree.
    load (processor, wrap (stateXml ("accentHue=\"1.7\"")));
    EXPECT_FLOAT_EQ (processor.accentHue.load(), 1.0f);
    EXPECT_EQ ((double) processor.apvts.state.getProperty (velmor::InstanceAccent::propertyId), 1.7);
}

TEST (State, ScopeWindowsAreLimitedPerMode)
{
    struct Case
    {
        const char* attributes;
        std::array<float, 4> expected;
    };

    // Expected values are in the order volume, phase, pitch, pan. A missing window takes the
    // mode's default, and one out of range moves to the nearest limit: 50000 becomes 10000 for
    // volume, 3000 becomes 2000 for pitch, 5 becomes 20. Text without a number and NaN end at the
    // lower limit, not the default, so "abc" gives volume 20 rather than 2000.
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
    // Moved off the values a new instance has, so that keeping the current value can be told from
    // falling back to a default.
    setValue (processor, "volumeDepth", 42.0f);
    setValue (processor, "output", -3.0f);

    load (processor, wrap (stateXml ("accentHue=\"nan\"", "<PARAM id=\"volumeDepth\" value=\"nan\"/>"
                                                          "<PARAM id=\"output\" value=\"inf\"/>"
                                                          "<PARAM id=\"volumeRate\" value=\"2.0\"/>")));

    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("volumeDepth")->load(), 42.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("output")->load(), -3.0f);
    // One bad value does not discard the rest of the state.
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("volumeRate")->load(), 2.0f);
    // A NaN hue becomes 0, unlike a missing one, which leaves the instance's hue as it was.
    EXPECT_EQ (processor.accentHue.load(), 0.0f);
}

TEST (State, HugeAttributesLoadWithoutHarm)
{
    UndulorProcessor processor;
    // About four million characters in an attribute placed before the child, so the parser must
    // get through all of it to reach the output parameter.
    const juce::String junk = juce::String::repeatedString ("x", 4 << 20);
    load (processor, wrap (stateXml ("accentHue=\"0.5\" junk=\"" + junk + "\"", "<PARAM id=\"output\" value=\"6\"/>")));
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue ("output")->load(), 6.0f);
    EXPECT_FLOAT_EQ (processor.accentHue.load(), 0.5f);
}

// A state saved by release 0.1.4 must keep loading in every later release.
TEST (State, LoadsTheStateSavedByRelease_0_1_4)
{
    juce::MemoryBlock blob;
    // Asserted, because a file that failed to load would leave an empty block, and restoring that
    // changes nothing.
    ASSERT_TRUE (juce::File (UNDULOR_TEST_DATA_DIR "/state-0.1.4.bin").loadFileAsData (blob));

    UndulorProcessor processor;
    load (processor, blob);

    UndulorProcessor expected;
    // Ties changeEverything to the stored file: changing a parameter value there breaks this
    // comparison, since the file keeps the old numbers.
    changeEverything (expected);
    EXPECT_EQ (snapshot (processor).values, snapshot (expected).values);
    EXPECT_FLOAT_EQ (processor.accentHue.load(), 123.0f / 360.0f);
    EXPECT_EQ (processor.scopeMs[0].load(), 5000.0f);
    EXPECT_EQ (processor.scopeMs[2].load(), 250.0f);
}
