#pragma once

#include "host/HostedPlugin.h"
#include "host/SimulatedTransport.h"

#include <functional>

namespace undulor::host
{
struct RenderOptions
{
    juce::File input;            // none: the built-in demo signal
    juce::File output;           // .wav, .flac or .ogg
    double demoSeconds = 8.0;    // length of the demo signal
    int demoChannels = 2;        // channels of the demo signal
    double sampleRate = 48000.0; // of the demo; a file plays at its own rate
    int blockSize = 512;         // samples per processing call
    int bitsPerSample = 24;      // of the output file
    SimulatedTransport::Settings transport;
    bool compensateLatency = false; // drop the reported latency so that output lines up with input
    juce::StringArray settings;     // "key=value" texts, applied in order
    juce::File state;               // a saved state to load before the settings; none: defaults
    juce::File preset;              // a .vstpreset to load after the state, before the settings
};

struct RenderReport
{
    juce::String inputDescription;     // "demo signal, 8.0 s" or the file's name
    juce::StringArray appliedSettings; // "Target = Pitch"
    int numChannels = 0;
    double sampleRate = 0.0;
    juce::int64 numSamples = 0;     // written to the output
    int latencySamples = 0;         // reported by the plug-in after preparing
    juce::String outputDescription; // "24-bit WAV"
};

/** Called after each block of a render of half a minute or more, with the fraction done (0..1). */
using RenderProgress = std::function<void (double)>;

/** Renders the input through the plug-in into the output file, with the plug-in's settings and the
    transport of the options. The output has the input's length and channel count (mono or stereo).
    Fails with a ToolError, leaving no output file behind. Message thread. */
RenderReport render (HostedPlugin& plugin, const RenderOptions& options, const RenderProgress& progress);

/** Loads a saved state (as `saveState` writes it) into the plug-in; fails with a ToolError for a file
    that cannot be read or is no saved state of a VST3 plug-in. */
void loadState (juce::AudioPluginInstance& instance, const juce::File& file);

/** Writes the plug-in's state as a host stores it, atomically. Returns its size in bytes. */
size_t saveState (juce::AudioPluginInstance& instance, const juce::File& file);

/** Selects the plug-in's bus layout for `numChannels` (1: mono, 2: stereo) on input and output; fails
    with a ToolError when the plug-in does not take it. */
void selectChannels (juce::AudioPluginInstance& instance, int numChannels);
} // namespace undulor::host
