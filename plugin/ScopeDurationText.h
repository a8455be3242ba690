#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace undulor
{
/** The scope window length a user typed, in milliseconds, before limiting. Case and spaces do not
    matter and a decimal comma counts as a point; the number may end in "ms" (or nothing) for
    milliseconds or "s" for seconds: "1.5s", "1,5 S" and "1500" are all 1500. Empty when the text is
    not a length: no digits, other characters (signs, exponents, other units) or two decimal points.
    A pure function of the text: any string is safe to pass. */
std::optional<float> parseScopeDurationMs (const juce::String& typed);

/** A window length limited to 20 ms up to the longest window of `mode` (10 s for Volume and Pan,
    2 s for Phase and Pitch); `mode` is clamped to a valid one and a NaN length gives 20 ms. */
float limitScopeMs (float ms, int mode);
} // namespace undulor
