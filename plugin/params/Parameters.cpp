/*
 * Builds the plugin's parameter layout from the tables in Parameters.h and converts between values
 * and text. createParameterLayout makes its parameters through makeChoice and makeFloat, which
 * wrap the JUCE classes in TypedTextParameter. Text typed for a parameter goes through typedValue
 * and comes back as a normalised value. limitNumberText shortens huge exponents before JUCE reads
 * a number. The functions share no mutable state.
 */
#include "plugin/params/Parameters.h"
#include "plugin/params/TypedText.h"

#include <cmath>

namespace undulor
{
int pitchSyncedDivision (int division, double bpm) noexcept
{
    const double beatsPerSecond = bpm / 60.0;

    // The tolerance lets a division of exactly one second pass when its quotient rounds just below
    // 1. At 120 bpm there are 2 beats per second, so a search from index 0 stops at 5, "1/2", with
    // 2 / 2 = 1.
    for (int i = juce::jlimit (0, numDivisions - 1, division); i < numDivisions; ++i)
        if (beatsPerSecond / divisions[(size_t) i].beats >= 0.999999999)
            return i;

    // Below 3.75 bpm even "1/64" lasts longer than a second; a tempo of zero or NaN also ends
    // here.
    return numDivisions - 1;
}

juce::String rateToText (float hz)
{
    // Two decimals below 10 Hz, judged on the rounded value: 9.996 Hz shows as "10.0 Hz", as 10 Hz does,
    // not as "10.00 Hz".
    return juce::String ((double) hz, (double) hz * 100.0 < 999.5 ? 2 : 1) + " Hz";
}

juce::String percentToText (float percent)
{
    return juce::String (juce::roundToInt (percent)) + " %";
}

juce::String decibelsToText (float dB)
{
    // Without this, -0.04 would show as "-0.0 dB".
    const float shown = std::abs (dB) < 0.05f ? 0.0f : dB;
    const juce::String prefix = dB > 0.05f ? "+" : "";
    return prefix + juce::String ((double) shown, 1) + " dB";
}

float leadingNumber (const juce::String& text)
{
    const auto limitedText = limitNumberText (text);
    auto chars = limitedText.getCharPointer();
    const double value = juce::CharacterFunctions::readDoubleValue (chars);
    return std::isnan (value) ? 0.0f : (float) value;
}

juce::String limitNumberText (const juce::String& text)
{
    // Five digits are enough: 99999 is far beyond 308, a double's largest decimal exponent, so an
    // ordinary mantissa still overflows, or underflows after a minus.
    constexpr int maxExponentDigits = 5;

    // The same steps as JUCE's reading: spaces, a sign, digits with at most one point, then the exponent.
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '-' || *p == '+')
        ++p;

    bool digitsFound = false, pointFound = false;

    for (;; ++p)
    {
        if (p.isDigit())
            digitsFound = true;
        else if (*p == '.' && ! pointFound)
            pointFound = true;
        else
            break;
    }

    if (! digitsFound || (*p != 'e' && *p != 'E'))
        return text;

    ++p;

    if (*p == '-' || *p == '+')
        ++p;

    // Leading zeros are not counted: "1e0000005" has one significant digit and stays unchanged.
    while (*p == '0')
        ++p;

    const auto firstSignificant = p;
    int significantDigits = 0;

    while (p.isDigit())
    {
        ++p;
        ++significantDigits;
    }

    if (significantDigits <= maxExponentDigits)
        return text;

    // The sign, the zeros and the text after the number are kept: "2e-00123456 Hz" becomes
    // "2e-0099999 Hz".
    return juce::String (text.getCharPointer(), firstSignificant) +
           juce::String::repeatedString ("9", maxExponentDigits) + juce::String (p);
}

float decibelsToGain (float dB) noexcept
{
    // A twentieth of the decibels is the power of ten: -20 dB gives 0.1. At -100 dB and below, and
    // for NaN, the gain is exactly 0.
    return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;
}
} // namespace undulor

namespace
{
using namespace undulor;

juce::StringArray toStringArray (const char* const* names, size_t count)
{
    juce::StringArray result;
    for (size_t i = 0; i < count; ++i)
        result.add (names[i]);
    return result;
}

juce::StringArray divisionNames()
{
    juce::StringArray result;
    for (const auto& division : divisions)
        result.add (division.name);
    return result;
}

// Skew putting the middle of the normalised range on `centre`, evaluated in single precision.
float skewForCentre (float start, float end, float centre)
{
    // JUCE raises the linear proportion to the skew, so this solves proportion^skew = 0.5. Pitch's
    // rate, 1 to 40 Hz centred on 6.3, has the proportion 5.3 / 39 = 0.136 and a skew of about
    // 0.347. The centre must lie strictly between start and end.
    return std::log (0.5f) / std::log ((centre - start) / (end - start));
}

juce::AudioParameterFloatAttributes floatAttributes (juce::String (*toText) (float))
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([toText] (float value, int) { return toText (value); })
        .withValueFromStringFunction ([] (const juce::String& text) { return leadingNumber (text); });
}

// A typed text that reads as none of the parameter's values leaves it as it is: the host (VST3's
// getParamValueByString goes through getValueForText) and the editor's knobs get the value it holds.
template <typename Base>
class TypedTextParameter : public Base
{
public:
    using Base::Base;

    float getValueForText (const juce::String& text) const override
    {
        // typedValue answers in the parameter's own units, while JUCE expects 0..1 here: "1/2"
        // typed for a Division is index 5 of 0..17, so 5 / 17 = 0.294.
        if (const auto typed = typedValue (*this, text))
            return this->convertTo0to1 (*typed);

        // The value held, through the public base (the JUCE classes make their own override private).
        return static_cast<const juce::AudioProcessorParameter&> (*this).getValue();
    }
};

std::unique_ptr<juce::AudioParameterChoice> makeChoice (const juce::String& id, const juce::String& name,
                                                        const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<TypedTextParameter<juce::AudioParameterChoice>> (juce::ParameterID { id, 1 }, name, choices,
                                                                             defaultIndex);
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name,
                                                      juce::NormalisableRange<float> range, float defaultValue,
                                                      juce::String (*toText) (float))
{
    return std::make_unique<TypedTextParameter<juce::AudioParameterFloat>> (juce::ParameterID { id, 1 }, name, range,
                                                                            defaultValue, floatAttributes (toText));
}
} // namespace

juce::String undulor::paramId (int mode, const char* suffix)
{
    // The value tree state stores values by these IDs, so changing a prefix or suffix would lose
    // saved settings. An invalid mode still gives a valid ID: 7 with "Rate" is "panRate".
    return juce::String (modePrefixes[(size_t) limitMode (mode)]) + suffix;
}

juce::AudioProcessorValueTreeState::ParameterLayout undulor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (int mode = 0; mode < numModes; ++mode)
    {
        const auto& defaults = modeDefaults[(size_t) mode];
        const juce::String modeName = modeNames[(size_t) mode];
        // Pitch's free rate starts at 1 Hz, in line with the one-second limit of
        // pitchSyncedDivision.
        const float rateStart = mode == pitchMode ? 1.0f : 0.01f;
        const float rateCentre = mode == pitchMode ? 6.3f : 1.0f;

        layout.add (makeChoice (paramId (mode, "Sync"), modeName + " Sync",
                                toStringArray (syncNames.data(), syncNames.size()), defaults.sync));
        layout.add (makeChoice (paramId (mode, "Waveform"), modeName + " Waveform",
                                toStringArray (waveformNames.data(), waveformNames.size()), defaults.waveform));
        layout.add (makeFloat (paramId (mode, "Rate"), modeName + " Rate",
                               { rateStart, 40.0f, 0.0f, skewForCentre (rateStart, 40.0f, rateCentre) },
                               defaults.rateHz, rateToText));
        layout.add (
            makeChoice (paramId (mode, "Division"), modeName + " Division", divisionNames(), defaults.division));
        layout.add (
            makeFloat (paramId (mode, "Width"), modeName + " Width", { 5.0f, 95.0f, 1.0f }, 50.0f, percentToText));
        // Hosts see the stored percent in every mode; the cents and milliseconds come from
        // depthToText.
        layout.add (makeFloat (paramId (mode, "Depth"), modeName + " Depth", { 0.0f, 100.0f, 1.0f },
                               defaults.depthPercent, percentToText));
    }

    layout.add (makeFloat ("output", "Output", { -24.0f, 24.0f, 0.1f }, 0.0f, decibelsToText));
    // volumeMode can serve as the default index because the Mode values follow the order of
    // modeNames.
    layout.add (makeChoice ("target", "Target", toStringArray (modeNames.data(), modeNames.size()), volumeMode));

    return layout;
}
