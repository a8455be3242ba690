/*
 * Builds the credit lines from version macros in the libraries' own headers, so an upgraded
 * dependency changes its line without an edit here.
 */
#include "plugin/gui/Credits.h"

#include <pluginterfaces/vst/vsttypes.h>
#include <xsimd/config/xsimd_config.hpp>

namespace undulor
{
namespace
{
juce::String dottedVersion (int major, int minor, int patch)
{
    return juce::String (major) + "." + juce::String (minor) + "." + juce::String (patch);
}
} // namespace

juce::StringArray dependencyCredits()
{
    return { "JUCE " + dottedVersion (JUCE_MAJOR_VERSION, JUCE_MINOR_VERSION, JUCE_BUILDNUMBER),
             vst3SdkCredit (kVstVersionString),
             "xsimd " + dottedVersion (XSIMD_VERSION_MAJOR, XSIMD_VERSION_MINOR, XSIMD_VERSION_PATCH) };
}

juce::String vst3SdkCredit (const juce::String& sdkVersionString)
{
    auto version = sdkVersionString.trim();

    // Requiring the space keeps a string such as "VST3 x" whole.
    if (version == "VST" || version.startsWith ("VST "))
        version = version.substring (3).trim();

    // A bare "VST" leaves the version empty; trimEnd then drops the dangling space.
    return ("Steinberg VST3 SDK " + version).trimEnd();
}
} // namespace undulor
