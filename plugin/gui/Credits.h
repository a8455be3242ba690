#pragma once

#include <juce_core/juce_core.h>

namespace undulor
{
/** The dependencies compiled into this build, each with the version it really has, for the about
    panel: "JUCE 7.0.5", "Steinberg VST3 SDK 3.7.2", "xsimd 8.1.0". The licences text names the
    same components. */
juce::StringArray dependencyCredits();

/** The VST3 SDK's credit from the SDK's own version string ("VST 3.7.2"). */
juce::String vst3SdkCredit (const juce::String& sdkVersionString);
} // namespace undulor
