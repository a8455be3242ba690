#pragma once

#include <juce_core/juce_core.h>

namespace undulor
{
/** The depth knob's text: depth is stored in percent of each mode's full excursion, shown as ±100 cents
    in Pitch, ±10 ms in Phase and as a percentage in Volume and Pan. */
juce::String depthToText (int mode, double percent);

/** Reads a typed depth in the unit of `mode` (as depthToText shows it) and gives it in percent. Signs,
    units and spaces are dropped; a decimal comma is accepted. Any string is safe to pass. */
double depthFromText (int mode, const juce::String& text);
} // namespace undulor
