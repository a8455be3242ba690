/*
 * Builds the library credits from the version macros that JUCE and the VST3 SDK supply at compile
 * time.
 */
#include "Credits.h"

#include <pluginterfaces/vst/vsttypes.h>

namespace undulor
{
juce::StringArray dependencyCredits()
{
    const auto juceVersion = juce::String (JUCE_MAJOR_VERSION) + "." + juce::String (JUCE_MINOR_VERSION) + "." +
                             juce::String (JUCE_BUILDNUMBER);

    return { "JUCE " + juceVersion, vst3SdkCredit (kVstVersionString) };
}

juce::String vst3SdkCredit (const juce::String& sdkVersionString)
{
    auto version = sdkVersionString.trim();

    // Drops a leading "VST", so "VST 3" ends up as "Steinberg VST3 SDK 3".
    if (version == "VST" || version.startsWith ("VST "))
        version = version.substring (3).trim();

    return ("Steinberg VST3 SDK " + version).trimEnd();
}
} // namespace undulor
