#pragma once

// The built LV2 bundle as the host tests load it, and the plug-in's own state inside an LV2 state.

#include "host/HostedPlugin.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace undulor::lv2test
{
inline juce::File builtLv2Bundle()
{
    return juce::File (UNDULOR_TEST_LV2_BUNDLE);
}

inline host::HostedPlugin loadBuiltLv2 (double sampleRate = 48000.0, int blockSize = 512)
{
    return host::loadBundle (builtLv2Bundle(), sampleRate, blockSize);
}

// An LV2 state as JUCE's LV2 hosting saves it (Turtle) holds the plug-in's own state as the base64
// text of the property <plug-in URI>:StateString. Where that text lies in the state.
inline juce::Range<int> stateStringLiteral (const juce::String& turtle)
{
    const int property = turtle.indexOf (juce::String (UNDULOR_PRODUCT_URL) + ":StateString>");
    const int open = property < 0 ? -1 : turtle.indexOfChar (property, '"');
    const int close = open < 0 ? -1 : turtle.indexOfChar (open + 1, '"');
    return close < 0 ? juce::Range<int>() : juce::Range<int> (open + 1, close);
}

inline juce::MemoryBlock pluginsOwnState (const juce::MemoryBlock& lv2State)
{
    const auto turtle = lv2State.toString();
    const auto literal = stateStringLiteral (turtle);
    juce::MemoryBlock own;
    own.fromBase64Encoding (turtle.substring (literal.getStart(), literal.getEnd()));
    return own;
}

inline juce::MemoryBlock withPluginsOwnState (const juce::MemoryBlock& lv2State, const juce::MemoryBlock& own)
{
    const auto turtle = lv2State.toString();
    const auto literal = stateStringLiteral (turtle);
    const auto text = turtle.replaceSection (literal.getStart(), literal.getLength(), own.toBase64Encoding());
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// The values of the plug-in's own 26 parameters, in its own units, as the in-process processor holds
// them after loading `own` (the plug-in's own state).
inline std::vector<float> plainValuesFromOwnState (const juce::MemoryBlock& own)
{
    UndulorProcessor reference;
    reference.setStateInformation (own.getData(), (int) own.getSize());

    std::vector<float> values;
    for (auto* parameter : reference.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values.push_back (ranged->convertFrom0to1 (ranged->getValue()));
    return values;
}
} // namespace undulor::lv2test
