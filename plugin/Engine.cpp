#include "PluginProcessor.h"

// Placeholder until the modulation engine lands: audio passes through unchanged.

void UndulorProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    lfoSampleRate = newSampleRate;
}

void UndulorProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
