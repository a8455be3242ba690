#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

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

/** As paintEditor, but instead of painting, calls `use` with the open editor after the music (for
    several pictures from one playing). Message thread. False when the plug-in has no editor. */
bool withEditorAfterDemo (juce::AudioProcessor& processor, const Options& options,
                          const std::function<void (juce::Component& editor)>& use);

/** The area of `editor` that a child component covers, in the editor's pixels, grown by `margin`
    of the child's units on every side and kept inside the editor. */
juce::Rectangle<int> areaOf (juce::Component& editor, juce::Component& child, float margin);

/** Writes a PNG beside the destination and moves it into place; false when that fails. */
bool writePng (const juce::Image& image, const juce::File& destination);
} // namespace undulor::snapshot
