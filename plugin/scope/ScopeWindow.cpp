#include "plugin/scope/ScopeWindow.h"

#include <algorithm>

std::optional<float> undulor::parseScopeDurationMs (const juce::String& typed)
{
    auto text = typed.toLowerCase().removeCharacters (" ").replaceCharacter (',', '.');
    float factor = 1.0f;

    if (text.endsWith ("ms"))
    {
        text = text.dropLastCharacters (2);
    }
    else if (text.endsWith ("s"))
    {
        text = text.dropLastCharacters (1);
        factor = 1000.0f;
    }

    if (text.isEmpty() || ! text.containsOnly ("0123456789.") || text.indexOfChar ('.') != text.lastIndexOfChar ('.') ||
        ! text.containsAnyOf ("0123456789"))
        return std::nullopt;

    // Digits and at most one point: never negative or NaN. A number beyond any window (up to
    // infinity) is limited to the longest one.
    return factor * text.getFloatValue();
}

float undulor::limitScopeMs (float ms, int mode)
{
    const float longest = maxScopeMs[(size_t) limitMode (mode)];
    return ms >= minScopeMs ? std::min (ms, longest) : minScopeMs;
}

juce::String undulor::scopeWindowText (float ms)
{
    if (ms < 1000.0f)
        return juce::String (juce::roundToInt (ms)) + " ms";

    return juce::String ((double) ms / 1000.0, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " s";
}
