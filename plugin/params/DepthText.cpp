#include "plugin/params/DepthText.h"
#include "plugin/params/Parameters.h"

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

double undulor::depthFromText (int mode, const juce::String& text)
{
    const double number = text.replaceCharacter (',', '.').retainCharacters ("0123456789.").getDoubleValue();
    // Pitch's cents are already percent (its full excursion is 100 cents); Phase's full one is 10 ms.
    const double percent = mode == undulor::phaseMode ? number / 10.0 * 100.0 : number;

    // Like any out-of-range value, a depth beyond the full excursion (up to infinity) is limited.
    return juce::jlimit (0.0, 100.0, percent);
}
