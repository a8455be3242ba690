#include "PluginProcessor.h"

#include <cmath>

// Placeholder until the modulation engine lands: audio passes through unchanged. The Pitch centre
// delay is already reported as latency, so that hosts see what they will see with the engine.

void UndulorProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    lfoSampleRate = newSampleRate;

    const int centreDelay = (int) std::nearbyint (newSampleRate * 0.016);
    pitchLatencySamples.store (centreDelay, std::memory_order_release);

    const int mode =
        juce::jlimit (0, undulor::numModes - 1, juce::roundToInt (targetParam->load (std::memory_order_acquire)));
    const int latency = mode == undulor::pitchMode ? centreDelay : 0;
    setLatencySamples (latency);
    scopeLatencySamples.store (latency, std::memory_order_relaxed);
}

void UndulorProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
