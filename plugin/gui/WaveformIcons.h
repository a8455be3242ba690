#pragma once

#include <juce_graphics/juce_graphics.h>

namespace undulor
{
/** Draws the icon of waveform `index` (0 Sine ... 5 Random) in the segment `area`, in the colour
    already set on `g`. The waveform selector's painter. */
void paintWaveformIcon (juce::Graphics& g, int index, juce::Rectangle<float> area);

/** The stroke of one icon in `area`; the "PWM" caption is drawn by paintWaveformIcon. */
juce::Path waveformIconPath (int index, juce::Rectangle<float> area);
} // namespace undulor
