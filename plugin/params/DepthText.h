#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace undulor
{
/** The depth knob's text: depth is stored in percent of each mode's full excursion, shown as ±100 cents
    in Pitch, ±10 ms in Phase and as a percentage in Volume and Pan. */
juce::String depthToText (int mode, double percent);

/** Reads a typed depth in the unit of `mode` (as depthToText shows it) and gives it in percent, limited
    to 0..100. The text starts with a number, after spaces and an optional "±" (which the shown text has)
    or sign; what follows it (a unit) is not read. A decimal comma is accepted. A negative number is
    limited to 0, like any value outside the range. Nothing for a text that does not start with a number
    (letters, an empty text, "nan"). Any string is safe to pass. */
std::optional<double> depthFromText (int mode, const juce::String& text);
} // namespace undulor
