#include "plugin/params/DepthText.h"
#include "plugin/params/Parameters.h"

juce::String undulor::depthToText (int mode, double percent)
{
    const auto plusMinus = juce::String::charToString (0x00b1);

    switch (mode)
    {
        case undulor::pitchMode:
            return plusMinus + juce::String (juce::roundToInt (percent * 0.01 * 100.0)) + " cents";
        case undulor::phaseMode:
            return plusMinus + juce::String (percent * 0.01 * 10.0, 1) + " ms";
        default:
            return juce::String (juce::roundToInt (percent)) + " %";
    }
}

double undulor::depthFromText (int mode, const juce::String& text)
{
    const double number = text.replaceCharacter (',', '.').retainCharacters ("0123456789.").getDoubleValue();
    double percent = number;

    switch (mode)
    {
        case undulor::pitchMode:
            percent = number / 100.0 * 100.0;
            break;
        case undulor::phaseMode:
            percent = number / 10.0 * 100.0;
            break;
        default:
            break;
    }

    // Like any out-of-range value, a depth beyond the full excursion (up to infinity) is limited.
    return juce::jlimit (0.0, 100.0, percent);
}
