#pragma once

// The scope window: how long a stretch of audio the scope shows, per mode. Its limits, and the
// reading of a length the user typed. GUI-free: the state reads windows with the same limits.

#include "plugin/params/Parameters.h"

#include <array>
#include <optional>

namespace undulor
{
/** Shortest window of every mode, longest and default window per mode, in milliseconds. */
inline constexpr float minScopeMs = 20.0f;
inline constexpr std::array<float, numModes> maxScopeMs { { 10000.0f, 2000.0f, 2000.0f, 10000.0f } };
inline constexpr std::array<float, numModes> defaultScopeMs { { 2000.0f, 20.0f, 20.0f, 2000.0f } };

/** The scope window length a user typed, in milliseconds, before limiting. Case and spaces do not
    matter and a decimal comma counts as a point; the number may end in "ms" (or nothing) for
    milliseconds or "s" for seconds: "1.5s", "1,5 S" and "1500" are all 1500. Empty when the text is
    not a length: no digits, other characters (signs, exponents, other units) or two decimal points.
    A pure function of the text: any string is safe to pass. */
std::optional<float> parseScopeDurationMs (const juce::String& typed);

/** A window length limited to 20 ms up to the longest window of `mode` (10 s for Volume and Pan,
    2 s for Phase and Pitch); `mode` is clamped to a valid one and a NaN length gives 20 ms. */
float limitScopeMs (float ms, int mode);

/** A window length as the scope's label shows it: "20 ms", "250 ms", "1 s", "1.5 s", "1.25 s". */
juce::String scopeWindowText (float ms);
} // namespace undulor
