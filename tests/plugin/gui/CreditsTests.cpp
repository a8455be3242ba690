#include "plugin/gui/Credits.h"

#include <VelmorLicenses.h>
#include <pluginterfaces/vst/vsttypes.h>
#include <xsimd/config/xsimd_config.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
/** The component names of the compiled-in licences text: each section's name stands between two
    rules of 40 equals signs. */
juce::StringArray licenceSections()
{
    juce::StringArray lines;
    lines.addLines (
        juce::String::fromUTF8 (VelmorLicenses::thirdpartylicenses_txt, VelmorLicenses::thirdpartylicenses_txtSize));
    const auto rule = juce::String::repeatedString ("=", 40);

    juce::StringArray sections;

    for (int i = 0; i + 2 < lines.size(); ++i)
        if (lines[i] == rule && lines[i + 2] == rule)
        {
            sections.add (lines[i + 1]);
            i += 2;
        }

    return sections;
}

/** "1.2.3" and the like: dot-separated numbers. */
bool isVersion (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, ".", {});
    return parts.size() >= 2 && std::all_of (parts.begin(), parts.end(),
                                             [] (const juce::String& part)
                                             { return part.isNotEmpty() && part.containsOnly ("0123456789"); });
}
} // namespace

TEST (Credits, NameTheVersionsCompiledIn)
{
    // JUCE's runtime version text and the libraries' numeric version macros, not the strings the
    // credits are built from.
    const auto juceVersion = juce::SystemStats::getJUCEVersion().fromFirstOccurrenceOf ("JUCE v", false, false);
    const auto sdkVersion =
        juce::String (kVstVersionMajor) + "." + juce::String (kVstVersionMinor) + "." + juce::String (kVstVersionSub);
    const auto xsimdVersion = juce::String (XSIMD_VERSION_MAJOR) + "." + juce::String (XSIMD_VERSION_MINOR) + "." +
                              juce::String (XSIMD_VERSION_PATCH);

    EXPECT_EQ (undulor::dependencyCredits(),
               juce::StringArray ("JUCE " + juceVersion, "Steinberg VST3 SDK " + sdkVersion, "xsimd " + xsimdVersion));
}

TEST (Credits, NameEveryComponentOfTheLicencesTextAndNoOther)
{
    // A dependency added to the licences and not to the credits (or the other way round) fails here.
    const auto sections = licenceSections();
    const auto credits = undulor::dependencyCredits();
    ASSERT_FALSE (sections.isEmpty());
    EXPECT_EQ (credits.size(), sections.size()) << credits.joinIntoString (", ").toStdString();

    for (const auto& section : sections)
    {
        const auto credit = std::find_if (credits.begin(), credits.end(),
                                          [&section] (const juce::String& c) { return c.startsWith (section + " "); });
        ASSERT_NE (credit, credits.end()) << section << " has no credit";
        EXPECT_TRUE (isVersion (credit->fromFirstOccurrenceOf (section + " ", false, false))) << credit->toStdString();
    }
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
