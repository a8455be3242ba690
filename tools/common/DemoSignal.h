#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace undulor::demo
{
/** The tempo the demo is played at: its notes and ticks fall on this grid. */
inline constexpr double tempoBpm = 120.0;

/** Length of the demo in seconds when nobody asks for another. */
inline constexpr double defaultSeconds = 8.0;

/** A short piece that makes every mode audible: a sustained A minor 7 chord (tremolo, vibrato and
    panning are plain on held notes), a plucked line on the quarter notes and a soft tick on the
    eighths (transients that show Phase's moving delay between the channels). The tick leans to the
    right, so the two channels differ. The same signal for the same arguments, peaks at -6 dBFS.

    @param numChannels  1 (the channels mixed) or 2; other counts are limited to that range.
*/
juce::AudioBuffer<float> makeSignal (double sampleRate, int numChannels, double seconds = defaultSeconds);
} // namespace undulor::demo
