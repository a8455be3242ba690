#include "plugin/Credits.h"

#include <pluginterfaces/vst/vsttypes.h>

#include <gtest/gtest.h>

TEST (Credits, NameTheVersionsCompiledIn)
{
    // JUCE's runtime version text and the SDK's numeric version macros, not the strings the
    // credits are built from.
    const auto juceVersion = juce::SystemStats::getJUCEVersion().fromFirstOccurrenceOf ("JUCE v", false, false);
    const auto sdkVersion =
        juce::String (kVstVersionMajor) + "." + juce::String (kVstVersionMinor) + "." + juce::String (kVstVersionSub);

    EXPECT_EQ (undulor::dependencyCredits(),
               juce::StringArray ("JUCE " + juceVersion, "Steinberg VST3 SDK " + sdkVersion));
}

TEST (Credits, VST3SdkCreditComesFromTheSdkVersionString)
{
    const std::pair<const char*, const char*> cases[] = {
        { "VST 3.7.2", "Steinberg VST3 SDK 3.7.2" },
        { "VST 3.8.0", "Steinberg VST3 SDK 3.8.0" },
        { "  VST 3.7.12 ", "Steinberg VST3 SDK 3.7.12" },
        { "3.7.2", "Steinberg VST3 SDK 3.7.2" }, // no prefix: shown as it is
        { "VST", "Steinberg VST3 SDK" },
        { "", "Steinberg VST3 SDK" },
    };

    for (const auto& [versionString, credit] : cases)
        EXPECT_EQ (undulor::vst3SdkCredit (versionString), juce::String (credit)) << versionString;
}
