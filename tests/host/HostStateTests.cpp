// State as a host stores it: saved from one hosted instance, restored into another; unusable data
// inside a host's state leaves the instance as it was.

#include "HostStates.h"
#include "HostTestSupport.h"
#include "host/ParameterSettings.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace undulor;

// Settings away from every default, of every kind of parameter.
const char* const nonDefaultSettings[] = { "target=Pan",      "pitchDepth=80",     "volumeDivision=1/16 T",
                                           "output=-3.5",     "phaseWaveform=PWM", "panRate=2.5 Hz",
                                           "volumeSync=Free", "pitchWidth=12",     "panSync=Sync" };

void applyNonDefaultSettings (juce::AudioProcessor& processor)
{
    for (const auto* setting : nonDefaultSettings)
        host::applySetting (processor, setting);
}

// Builds the layout JUCE uses for XML in binary form: four magic bytes, a four-byte length, the
// UTF-8 text and a closing zero. The text need not be valid XML, which lets the cases below put
// broken content behind a correct header. For "<Undulor/>" the length is 10 and the block is 19
// bytes.
juce::MemoryBlock wrappedXml (const juce::String& text)
{
    juce::MemoryBlock blob;
    blob.append ("VC2!", 4);
    const auto length = (juce::uint32) text.getNumBytesAsUTF8();
    blob.append (&length, 4);
    blob.append (text.toRawUTF8(), length);
    // Copies the empty literal's own terminating zero, which the length field does not count.
    blob.append ("", 1);
    return blob;
}

// The seed is fixed, so a failing case meets the same bytes on the next run.
juce::MemoryBlock randomBytes (size_t size)
{
    juce::MemoryBlock block (size);
    juce::Random random (99);
    random.fillBitsRandomly (block.getData(), block.getSize());
    return block;
}

// The tags are opened and never closed, so the text is both deep and malformed: 100000 levels make
// 900000 bytes.
juce::String deeplyNested (int depth)
{
    return juce::String::repeatedString ("<Undulor>", depth);
}
} // namespace

TEST (HostState, SavedFromOneInstanceRestoresIntoAnother)
{
    auto first = hosttest::loadBuiltBundle();
    applyNonDefaultSettings (*first);
    const auto saved = hoststate::save (*first);

    auto second = hosttest::loadBuiltBundle();
    // Without a difference here, the comparison after the restore would pass even if nothing had
    // been restored.
    ASSERT_NE (hosttest::parameterValues (*second), hosttest::parameterValues (*first));

    second->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_EQ (hosttest::parameterValues (*second), hosttest::parameterValues (*first));
    // Index 25 is the last of the plug-in's own 26 parameters, the target; the wrapper's bypass
    // follows it.
    EXPECT_EQ (second->getParameters()[25]->getCurrentValueAsText(), "Pan");
    EXPECT_EQ (hoststate::save (*second), saved) << "saving the restored instance gives other bytes";
}

// What a host stored is the plug-in's own state: the same processor, in-process, reads it.
TEST (HostState, TheComponentPartIsThePluginsOwnState)
{
    auto hosted = hosttest::loadBuiltBundle();
    applyNonDefaultSettings (*hosted);
    const auto component = hoststate::componentData (hoststate::save (*hosted));
    // Eight bytes are the magic and the length field alone, so a longer block has content to
    // restore.
    ASSERT_GT (component.getSize(), 8u);

    UndulorProcessor reference;
    reference.setStateInformation (component.getData(), (int) component.getSize());

    const auto hostedValues = hosttest::parameterValues (*hosted);
    const auto ownValues = hosttest::parameterValues (reference);
    // The hosted list is longer by the wrapper's bypass, so the loop runs over the processor's own
    // values, and this check keeps its indexing in range.
    ASSERT_LE (ownValues.size(), hostedValues.size());
    for (size_t i = 0; i < ownValues.size(); ++i)
        EXPECT_FLOAT_EQ (ownValues[i], hostedValues[i]) << reference.getParameters()[(int) i]->getName (256);
}

TEST (HostState, UnusableComponentDataLeavesTheInstanceUnchanged)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
    };

    // The "too short" case is a bare header: its length field announces 10 bytes and the block
    // ends there.
    const Case cases[] = {
        { "random bytes", randomBytes (1000) },
        { "too short", juce::MemoryBlock ("VC2!\x0a\0\0", 8) },
        { "length field 0",
          []
          {
              auto blob = wrappedXml ("<Undulor/>");
              // Offset 4 skips the magic, so only the length becomes 0 and the text stays behind
              // it.
              juce::zeromem (juce::addBytesToPointer (blob.getData(), 4), 4);
              return blob;
          }() },
        { "not XML", wrappedXml ("this is not a state") },
        { "another root", wrappedXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Other volumeDepth=\"3\"/>") },
        { "deeply nested", wrappedXml (deeplyNested (100000)) },
        { "a huge attribute in another root",
          wrappedXml ("<Other volumeDepth=\"" + juce::String::repeatedString ("9", 4 * 1024 * 1024) + "\"/>") },
    };

    auto plugin = hosttest::loadBuiltBundle();
    applyNonDefaultSettings (*plugin);
    // The reference is taken once and one instance takes the cases in turn, so a change that slips
    // through in one case also shows in those after it.
    const auto before = hoststate::save (*plugin);
    const auto values = hosttest::parameterValues (*plugin);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The bad bytes go inside a well-formed host state, so that the hosting layer can unpack
        // them and pass them on to the component.
        const auto state = hoststate::withComponentData (c.data);
        plugin->setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_EQ (hosttest::parameterValues (*plugin), values);
        EXPECT_EQ (hoststate::save (*plugin), before);
    }

    // Data that is not a host's state at all never reaches the plug-in.
    const auto garbage = randomBytes (64);
    plugin->setStateInformation (garbage.getData(), (int) garbage.getSize());
    EXPECT_EQ (hoststate::save (*plugin), before);
}
