// The factory presets as LV2 hosts meet them: the presets in the built LV2 bundle, found and applied
// through lilv (inside JUCE's LV2 hosting, as jalv and Ardour apply them), against the VST3 preset
// files the build makes from the same text.

#include "CraftedStates.h"
#include "FactoryPresetNames.h"
#include "HostStates.h"
#include "HostTestSupport.h"
#include "Lv2TestSupport.h"
#include "host/ParameterSettings.h"
#include "host/VstPresetFile.h"
#include "presets/FactoryPresets.h"

#include "velmor/InstanceHue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>

namespace
{
using namespace undulor;
using namespace undulor::lv2test;

std::vector<presets::FactoryPreset> factoryPresets()
{
    return presets::readFactoryPresets (juce::File (UNDULOR_TEST_PRESET_SOURCE));
}

juce::MemoryBlock vstPresetsOwnState (const juce::String& name)
{
    juce::MemoryBlock data;
    juce::File (UNDULOR_TEST_PRESETS_DIR).getChildFile (name + ".vstpreset").loadFileAsData (data);
    return crafted::withoutSection (host::readVstPreset (data, name).componentState);
}

std::unique_ptr<juce::XmlElement> ownStateXml (const juce::MemoryBlock& own)
{
    return juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
}

int programNamed (juce::AudioProcessor& instance, const juce::String& name)
{
    for (int i = 0; i < instance.getNumPrograms(); ++i)
        if (instance.getProgramName (i) == name)
            return i;
    return -1;
}

} // namespace

// jalv, Ardour and JUCE's LV2 hosting find a plug-in's presets through lilv: every statement in the
// bundle that applies to the plug-in. The bundle offers the factory presets, by their names, and no
// other.
TEST (Lv2FactoryPresets, TheBundleOffersEveryFactoryPresetByName)
{
    auto plugin = loadBuiltLv2();
    std::set<juce::String> offered, expected;

    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        offered.insert (plugin->getProgramName (i));
    for (const auto& preset : factoryPresets())
        expected.insert (preset.name);

    EXPECT_EQ (plugin->getNumPrograms(), (int) expected.size());
    EXPECT_EQ (offered, expected);
}

class Lv2FactoryPreset : public ::testing::TestWithParam<std::string>
{
};

// Applied from a non-default starting point, a preset leaves the plug-in with exactly the state its
// VST3 preset file restores (every parameter it does not name back at its default), and keeps the
// instance's accent hue.
TEST_P (Lv2FactoryPreset, RestoresWhatItsVstPresetRestores)
{
    const juce::String name (GetParam());
    // The instance runs, as in a host where a preset is chosen: JUCE's LV2 hosting creates the
    // plug-in again in every prepareToPlay, so the host's parameters learn the preset's values from
    // runs of the prepared instance.
    auto plugin = loadBuiltLv2();
    plugin->prepareToPlay (48000.0, 512);
    for (const auto* setting : { "target=Pan", "Volume Depth=3 %", "Pitch Rate=33.0 Hz", "output=-7.5 dB" })
        host::applySetting (*plugin, setting);
    host::exchangeParameterChanges (*plugin, true);

    const auto hueBefore = ownStateXml (pluginsOwnState (hoststate::save (*plugin)));
    ASSERT_NE (hueBefore, nullptr);

    const int program = programNamed (*plugin, name);
    ASSERT_GE (program, 0) << "the bundle offers no preset named " << name;
    plugin->setCurrentProgram (program);
    host::exchangeParameterChanges (*plugin, true);

    const auto expectedOwn = vstPresetsOwnState (name);
    const auto expected = ownStateXml (expectedOwn);
    ASSERT_NE (expected, nullptr);

    const auto restoredOwn = pluginsOwnState (hoststate::save (*plugin));
    auto restored = ownStateXml (restoredOwn);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute (velmor::InstanceHue::propertyId),
               hueBefore->getStringAttribute (velmor::InstanceHue::propertyId));
    restored->removeAttribute (velmor::InstanceHue::propertyId);
    EXPECT_TRUE (restored->isEquivalentTo (expected.get(), false)) << restored->toString() << "\n"
                                                                   << expected->toString();
    EXPECT_EQ (plainValuesFromOwnState (restoredOwn), plainValuesFromOwnState (expectedOwn));

    // What the host's parameters show: the values the plug-in holds with the preset file's state (a
    // choice by its text, a continuous parameter as the number JUCE's LV2 hosting shows).
    UndulorProcessor reference;
    reference.setStateInformation (expectedOwn.getData(), (int) expectedOwn.getSize());

    for (auto* ownBase : reference.getParameters())
    {
        const auto& own = *dynamic_cast<juce::RangedAudioParameter*> (ownBase);
        SCOPED_TRACE (own.getParameterID().toStdString());
        auto* hosted = host::findParameter (*plugin, own.getParameterID());
        ASSERT_NE (hosted, nullptr);

        if (host::valueTexts (own).isEmpty())
        {
            const auto& range = own.getNormalisableRange();
            EXPECT_NEAR (hosted->getText (hosted->getValue(), 64).getDoubleValue(),
                         own.convertFrom0to1 (own.getValue()), 1.0e-4 * (range.end - range.start));
        }
        else
        {
            EXPECT_EQ (hosted->getCurrentValueAsText(), own.getCurrentValueAsText());
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EachPreset, Lv2FactoryPreset,
                          ::testing::ValuesIn (undulor::test::factoryPresetNamesIn (UNDULOR_TEST_PRESET_SOURCE)),
                          [] (const ::testing::TestParamInfo<std::string>& param)
                          {
                              std::string name;
                              for (char c : param.param)
                                  if (std::isalnum ((unsigned char) c))
                                      name += c;
                              return name;
                          });
