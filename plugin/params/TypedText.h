#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace undulor
{
/** The number a typed text starts with, after spaces and an optional sign: "2.5 Hz" and "2,5 Hz" are 2.5,
    "-3 %" is -3 (also with the typographic minus, U+2212), "inf" and an overflowing exponent are
    infinities. Nothing for a text that does not start with a number (letters, an empty text, "nan", a
    lone sign or point). Any text is safe to pass. */
std::optional<double> typedNumber (const juce::String& text);

/** The index of the choice a typed text names, letter case and spaces not counted, with the usual short
    and long forms of the division names ("1/8d" and "1/8 dotted" for "1/8 D", "1/4t" and "1/4 triplet"
    for "1/4 T", "2 bar" for "2 bars"); nothing when it names none of them. */
std::optional<int> typedChoice (const juce::StringArray& choices, const juce::String& text);

/** The value a typed text gives `parameter`, in its own units and limited to its range: a choice by its
    name (typedChoice), any other by its leading number (typedNumber). Nothing when the text does not read
    as one of its values; the parameters then keep the value they hold. */
std::optional<float> typedValue (const juce::RangedAudioParameter& parameter, const juce::String& text);
} // namespace undulor
