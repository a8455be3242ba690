#include "plugin/params/TypedText.h"
#include "plugin/params/Parameters.h"

#include <cstring>
#include <limits>
#include <utility>

namespace undulor
{
std::optional<double> typedNumber (const juce::String& typed)
{
    // A decimal comma reads as a point ("2,5 Hz" is 2.5, as a German or French keyboard types it) and
    // the typographic minus (U+2212) as a minus.
    const auto text = typed.replaceCharacter (0x2212, '-').replaceCharacter (',', '.');
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    // "inf" as JUCE's reading takes it; "nan" is not a number a user means.
    if (juce::String (p).startsWithIgnoreCase ("inf"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    const bool startsWithDigits = p.isDigit() || (*p == '.' && (p + 1).isDigit());

    if (! startsWithDigits)
        return std::nullopt;

    const auto limitedText = limitNumberText (text);
    auto chars = limitedText.getCharPointer();
    return juce::CharacterFunctions::readDoubleValue (chars);
}

std::optional<int> typedChoice (const juce::StringArray& choices, const juce::String& text)
{
    // Lower case without spaces, long forms shortened: "1/8 Dotted" and "1/8 D" both give "1/8d", "2 bars"
    // and "2 bar" both "2bar".
    const auto key = [] (const juce::String& name)
    {
        auto k = name.toLowerCase().removeCharacters (" \t\r\n");

        for (const auto& [longForm, shortForm] : { std::pair<const char*, const char*> { "dotted", "d" },
                                                   { "triplets", "t" },
                                                   { "triplet", "t" },
                                                   { "bars", "bar" } })
            if (k.endsWith (longForm))
                return k.dropLastCharacters ((int) std::strlen (longForm)) + shortForm;

        return k;
    };

    const auto typed = key (text);

    if (typed.isEmpty())
        return std::nullopt;

    for (int i = 0; i < choices.size(); ++i)
        if (key (choices[i]) == typed)
            return i;

    return std::nullopt;
}

std::optional<float> typedValue (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto& range = parameter.getNormalisableRange();

    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        if (const auto index = typedChoice (choice->choices, text))
            return (float) *index;

        return std::nullopt;
    }

    if (const auto number = typedNumber (text))
        return juce::jlimit (range.start, range.end, (float) *number);

    return std::nullopt;
}
} // namespace undulor
