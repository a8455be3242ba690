#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace undulor::host
{
/** The VST3 parameter ID that JUCE's VST3 wrapper derives from a parameter's string ID: the string's
    hash with the top bit cleared. */
juce::uint32 vst3IdForStringId (const juce::String& stringId);

/** A parameter's VST3 ID: a hosted one's as the host sees it, the plug-in's own (in-process) as the
    VST3 wrapper derives it. 0 for a parameter without one (a hosted LV2 parameter). */
juce::uint32 vst3IdOf (const juce::AudioProcessorParameter& parameter);

/** The plug-in's string ID of a hosted parameter where it can be told. An LV2 parameter's URI ends in
    it. VST3 shows hosts only the numeric ID, so the display name written in lower camel case
    ("Pitch Depth" -> "pitchDepth") is tried and kept when its hash gives that ID. Empty otherwise. */
juce::String stringIdOf (const juce::AudioProcessorParameter& parameter);

/** The parameter a user means by `key`: a string ID ("pitchDepth"), a display name in any letter
    case ("Pitch Depth"), or a VST3 ID in decimal. Null when none matches. */
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& key);

/** The value texts of a stepped parameter ("Volume", "Phase", ...); empty for a continuous one. */
juce::StringArray valueTexts (const juce::AudioProcessorParameter& parameter);

/** What a setting did. */
struct AppliedSetting
{
    juce::AudioProcessorParameter* parameter = nullptr;
    float normalisedValue = 0.0f;
    juce::String shownText; // the value as the plug-in shows it
    bool limited = false;   // the number asked for lay outside the range and was limited to it
};

/** Sets a parameter from "key=value text", the value parsed by the plug-in itself ("target=Pitch",
    "pitchDepth=80", "volumeDivision=1/16", "output=-3 dB"). Fails with a ToolError when the text is
    not an assignment, the parameter is unknown, or the plug-in does not take the text: a stepped
    parameter takes exactly one of its value texts, a continuous one text that starts with a number. */
AppliedSetting applySetting (juce::AudioProcessor& processor, const juce::String& assignment);
} // namespace undulor::host
