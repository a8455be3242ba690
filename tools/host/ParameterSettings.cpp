/*
 * Turns text typed by a user into a parameter change. applySetting splits the assignment,
 * findParameter picks the parameter by ID or name, and the plug-in parses the value. That reading
 * is then checked against valueTexts for a stepped parameter, or leadingNumber for a continuous
 * one, before anything is written. An ID of 0 from vst3IdOf means the parameter has no number, and
 * the search then falls back on stringIdOf.
 */
#include "host/ParameterSettings.h"
#include "host/CommandLine.h"

#include <optional>

namespace undulor::host
{
namespace
{
// Only the first letter of the first word is lowered and later words are joined as they stand, so
// "Pitch Depth" gives "pitchDepth" but "Pitch depth" gives "pitchdepth". The result is a guess
// that stringIdOf checks by its hash.
juce::String lowerCamelCase (const juce::String& name)
{
    juce::StringArray words;
    words.addTokens (name, " ", "");
    // A leading or doubled space yields empty words; one at index 0 would keep the first real word
    // from being lowered.
    words.removeEmptyStrings();

    juce::String result;
    for (int i = 0; i < words.size(); ++i)
        result += i == 0 ? words[i].substring (0, 1).toLowerCase() + words[i].substring (1) : words[i];

    return result;
}

// More than one step keeps the divisor steps - 1 above zero in valueTexts and applySetting. The
// upper bound limits the list of texts; a parameter with more steps is treated as continuous.
bool isStepped (const juce::AudioProcessorParameter& parameter)
{
    return parameter.isDiscrete() && parameter.getNumSteps() > 1 && parameter.getNumSteps() <= 1024;
}

// The number a text starts with, as the plug-in's own parsing reads it; nothing when it starts
// with something else.
std::optional<double> leadingNumber (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    auto chars = trimmed.getCharPointer();
    const auto first = *chars;
    const auto second = chars[1];
    // A sign or point counts only when a digit or point follows: "-3 dB" gives -3 and "1/16" gives
    // 1, while "-inf" and "Pitch" give nothing.
    const bool startsWithNumber =
        juce::CharacterFunctions::isDigit (first) || ((first == '-' || first == '+' || first == '.') &&
                                                      (juce::CharacterFunctions::isDigit (second) || second == '.'));

    if (! startsWithNumber)
        return std::nullopt;

    return juce::CharacterFunctions::readDoubleValue (chars);
}
} // namespace

juce::uint32 vst3IdForStringId (const juce::String& stringId)
{
    return (juce::uint32) stringId.hashCode() & 0x7fffffffu;
}

// The string ID is tried first, so it is hashed even when it consists of digits alone.
juce::uint32 vst3IdOf (const juce::AudioProcessorParameter& parameter)
{
    // The plug-in's own parameter, in-process, knows its string ID; a hosted one only the number.
    if (const auto* own = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return vst3IdForStringId (own->getParameterID());

    // A hosted VST3 parameter's ID is the number; a hosted LV2 parameter's is a URI.
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        if (const auto id = hosted->getParameterID(); id.containsOnly ("0123456789"))
            return (juce::uint32) id.getLargeIntValue();

    return 0;
}

juce::String stringIdOf (const juce::AudioProcessorParameter& parameter)
{
    // JUCE's LV2 client names each parameter <plug-in URI>:<string ID, URL-escaped>.
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        if (const auto id = hosted->getParameterID(); id.contains (":"))
            return juce::URL::removeEscapeChars (id.fromLastOccurrenceOf (":", false, false));

    const auto candidate = lowerCamelCase (parameter.getName (256));
    return candidate.isNotEmpty() && vst3IdForStringId (candidate) == vst3IdOf (parameter) ? candidate : juce::String();
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& key)
{
    const auto trimmed = key.trim();

    if (trimmed.isEmpty())
        return nullptr;

    const bool isNumber = trimmed.containsOnly ("0123456789");
    // The hash depends on letter case, so a string ID must be typed exactly; only the display name
    // is compared in any case.
    const auto hashed = vst3IdForStringId (trimmed);

    for (auto* parameter : processor.getParameters())
    {
        const auto id = vst3IdOf (*parameter);

        // The first parameter meeting any one condition wins, so list order settles a clash, not
        // the kind of match. The test for 0 keeps a key that hashes to 0 from matching parameters
        // without an ID.
        if ((id != 0 && id == hashed) || (isNumber && juce::String (id) == trimmed) ||
            parameter->getName (256).equalsIgnoreCase (trimmed) || (id == 0 && stringIdOf (*parameter) == trimmed))
            return parameter;
    }

    return nullptr;
}

juce::StringArray valueTexts (const juce::AudioProcessorParameter& parameter)
{
    juce::StringArray texts;

    if (! isStepped (parameter))
        return texts;

    const int steps = parameter.getNumSteps();
    // Steps are spread evenly over 0 to 1: four steps are read at 0, 1/3, 2/3 and 1. The position
    // in the list is the step number, which applySetting relies on to get back to a value.
    for (int i = 0; i < steps; ++i)
        texts.add (parameter.getText ((float) i / (float) (steps - 1), 256));

    return texts;
}

AppliedSetting applySetting (juce::AudioProcessor& processor, const juce::String& assignment)
{
    if (! assignment.contains ("="))
        throw ToolError ("'" + assignment + "' is not a setting: write parameter=value, for example target=Pitch");

    // Splitting at the first "=" leaves any later one in the value.
    const auto key = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    auto* parameter = findParameter (processor, key);

    if (parameter == nullptr)
        throw ToolError ("unknown parameter '" + key + "' (undulor-host info lists them)");

    const auto name = parameter->getName (256);
    float value = parameter->getValueForText (text);
    AppliedSetting applied { parameter, value, parameter->getText (value, 256), false };

    if (isStepped (*parameter))
    {
        // The plug-in's parsing first; then its value texts in any letter case ("pitch").
        if (applied.shownText != text || text.isEmpty())
        {
            const auto texts = valueTexts (*parameter);
            const int index = texts.indexOf (text, true);

            // An empty text is refused even if one of the value texts is itself empty.
            if (index < 0 || text.isEmpty())
                throw ToolError (name + " does not take '" + text + "' (it takes " + texts.joinIntoString (", ") + ")");

            // The inverse of the spacing in valueTexts: index 2 of four texts gives 2/3.
            value = (float) index / (float) (texts.size() - 1);
            applied = { parameter, value, texts[index], false };
        }
    }
    else
    {
        // The plug-in's parser returns a float whatever the text, so its result cannot show that
        // the text was understood.
        const auto asked = leadingNumber (text);

        if (! asked.has_value())
            throw ToolError (name + " does not take '" + text + "' (it takes a number, for example " +
                             parameter->getText (parameter->getDefaultValue(), 256) + ")");

        const auto shown = leadingNumber (applied.shownText);
        // Compares in the units shown. On a range ending at 100, asking for 120 gives value 1
        // shown as 100, and 120 > 100 marks it limited; asking for 100 does not. A shown text
        // without a number leaves the flag false.
        applied.limited =
            shown.has_value() && ((value >= 1.0f && *asked > *shown) || (value <= 0.0f && *asked < *shown));
    }

    // Comes after every check, so a refused setting leaves the parameter as it was.
    parameter->setValueNotifyingHost (value);
    return applied;
}
} // namespace undulor::host
