#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace undulor::snapshot
{
struct Options
{
    float scale = 1.0f;   // of the editor's initial size
    double seconds = 2.0; // of demo signal played before painting
    double sampleRate = 48000.0;
    int blockSize = 512;
};

/** The editor of `processor` as a user would see it after some music has played: the editor is
    created, opened and sized to its initial size times the scale, the demo signal runs through
    `processBlock` block by block at the pace of real time while the message loop turns (the
    editor's timers and the scope see the audio as in a host), then the editor is painted.
    Message thread. */
juce::Image paintEditor (juce::AudioProcessor& processor, const Options& options);

/** Writes a PNG beside the destination and moves it into place; false when that fails. */
bool writePng (const juce::Image& image, const juce::File& destination);
} // namespace undulor::snapshot
