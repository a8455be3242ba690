/*
 * Turns a comma-separated list of names into inputs, renders an input as a two-channel loop in
 * memory, and deals that loop out in blocks of whatever size the caller brings. Rendering happens
 * once, up front, so playing costs only copies. The player keeps its place between calls without a
 * lock, so one thread at a time may draw from it.
 */
#include "BenchInput.h"

#include "common/DemoSignal.h"

#include <cmath>

namespace undulor::bench
{
namespace
{
juce::AudioBuffer<float> noise (double sampleRate)
{
    // Four seconds of it: long enough that the loop's repeat shows in no window of the scope but
    // the 10 s ones, where a repeat of noise looks like noise.
    const int length = juce::roundToInt (4.0 * sampleRate);
    juce::AudioBuffer<float> audio (2, length);
    // The fixed seed gives the same samples on every run, so readings stay comparable.
    juce::Random random (11);

    // One generator fills the left channel and then the right, so each gets its own stretch of the
    // sequence.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            audio.setSample (channel, i, random.nextFloat() - 0.5f);

    return audio;
}

juce::AudioBuffer<float> sine (double sampleRate)
{
    // One second: 220 whole periods at 48 kHz.
    const int length = juce::roundToInt (sampleRate);
    const auto amplitude = juce::Decibels::decibelsToGain (-6.0);
    juce::AudioBuffer<float> audio (2, length);

    for (int i = 0; i < length; ++i)
    {
        const auto sample =
            (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / sampleRate));
        audio.setSample (0, i, sample);
        audio.setSample (1, i, sample);
    }

    return audio;
}
} // namespace

const char* inputName (Input input)
{
    switch (input)
    {
        case Input::demo:
            return "demo";
        case Input::noise:
            return "noise";
        case Input::sine:
            return "sine";
    }
    return "?";
}

// Names are matched through inputName, ignoring case and surrounding spaces. Order and duplicates
// are kept. An empty text or an empty entry, as in "demo,,sine", gives false, and names read
// before a bad one stay in the list.
bool parseInputs (const juce::String& text, std::vector<Input>& inputs)
{
    inputs.clear();

    for (const auto& name : juce::StringArray::fromTokens (text, ",", ""))
    {
        bool known = false;

        for (const auto input : { Input::demo, Input::noise, Input::sine })
        {
            if (name.trim().equalsIgnoreCase (inputName (input)))
            {
                inputs.push_back (input);
                known = true;
            }
        }

        if (! known)
            return false;
    }

    return ! inputs.empty();
}

juce::AudioBuffer<float> makeInput (Input input, double sampleRate)
{
    switch (input)
    {
        case Input::noise:
            return noise (sampleRate);
        case Input::sine:
            return sine (sampleRate);
        case Input::demo:
            break;
    }
    return undulor::demo::makeSignal (sampleRate, 2);
}

LoopPlayer::LoopPlayer (juce::AudioBuffer<float> loop) : audio (std::move (loop)) {}

void LoopPlayer::next (juce::AudioBuffer<float>& block)
{
    for (int done = 0; done < block.getNumSamples();)
    {
        // Stops at whichever ends first, block or loop. With a loop of 48000 and blocks of 512,
        // the 94th block takes 384 samples, wraps to 0 and takes 128 more.
        const int count = juce::jmin (block.getNumSamples() - done, audio.getNumSamples() - position);

        for (int channel = 0; channel < juce::jmin (2, block.getNumChannels()); ++channel)
            block.copyFrom (channel, done, audio, channel, position, count);

        done += count;
        // The loop must hold at least one sample, since its length is the divisor here.
        position = (position + count) % audio.getNumSamples();
    }
}
} // namespace undulor::bench
