#include "plugin/params/DepthText.h"
#include "plugin/params/Parameters.h"
#include "plugin/params/TypedText.h"

juce::String undulor::depthToText (int mode, double percent)
{
    const auto plusMinus = juce::String::charToString (0x00b1);

    switch (mode)
    {
        case undulor::pitchMode: // the full excursion is 100 cents: a percent is a cent
            return plusMinus + juce::String (juce::roundToInt (percent)) + " cents";
        case undulor::phaseMode:
            return plusMinus + juce::String (percent * 0.01 * 10.0, 1) + " ms";
        default:
            return juce::String (juce::roundToInt (percent)) + " %";
    }
}

std::optional<double> undulor::depthFromText (int mode, const juce::String& text)
{
    // The shown text's "±" says the depth swings both ways: the number after it is the depth. A minus
    // sign (also U+2212, as typographic texts write it) is a sign; typedNumber reads it so.
    auto typed = text.trimStart();

    if (typed.startsWithChar (0x00b1))
        typed = typed.substring (1);
    else if (typed.startsWith ("+/-"))
        typed = typed.substring (3);

    const auto number = undulor::typedNumber (typed);

    if (! number.has_value())
        return std::nullopt;

    // Pitch's cents are already percent (its full excursion is 100 cents); Phase's full one is 10 ms.
    const double percent = mode == undulor::phaseMode ? *number / 10.0 * 100.0 : *number;

    // Like any out-of-range value, a depth beyond the full excursion (up to infinity) or below none is
    // limited.
    return juce::jlimit (0.0, 100.0, percent);
}
