#pragma once

// The signals the editor benchmarks play, as stereo loops. Shared by the in-process benchmark and the
// hosted one, which are built against different copies of JUCE: only juce_audio_basics is used here.

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace undulor::bench
{
enum class Input
{
    demo,  // the demo piece (tools/common/DemoSignal), peaks at -6 dBFS
    noise, // white noise, uniform in [-0.5, 0.5], the channels uncorrelated (the engine benchmark's)
    sine   // 220 Hz at -6 dBFS on both channels
};

const char* inputName (Input input);

/** Reads a comma-separated list of names ("demo,noise"); false when a name is not an input. */
bool parseInputs (const juce::String& text, std::vector<Input>& inputs);

/** One loop of the input at `sampleRate`, two channels; played from its start again at its end
    without a click (the sine loop holds whole periods at 48 kHz). */
juce::AudioBuffer<float> makeInput (Input input, double sampleRate);

/** Plays a loop block by block. */
class LoopPlayer
{
public:
    explicit LoopPlayer (juce::AudioBuffer<float> loop);

    /** Fills the block's first two channels with the next samples of the loop. */
    void next (juce::AudioBuffer<float>& block);

private:
    juce::AudioBuffer<float> audio;
    int position = 0;
};
} // namespace undulor::bench
