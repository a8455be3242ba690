#pragma once

// Helpers for the engine and capture tests: parameter setting, a play head the test controls and
// block-wise processing.

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace enginetest
{
/** Sets a parameter to a plain value (choice index, hertz, percent, decibels). */
inline void setParam (UndulorProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline void setModeParam (UndulorProcessor& processor, int mode, const char* suffix, float value)
{
    setParam (processor, UndulorProcessor::paramId (mode, suffix), value);
}

/** Free-running settings for one mode (the mode is also selected). */
inline void selectFreeRunning (UndulorProcessor& processor, int mode, int waveform, float rateHz, float depthPercent)
{
    setParam (processor, "target", (float) mode);
    setModeParam (processor, mode, "Sync", 0.0f);
    setModeParam (processor, mode, "Waveform", (float) waveform);
    setModeParam (processor, mode, "Rate", rateHz);
    setModeParam (processor, mode, "Depth", depthPercent);
}

/** A play head whose position the test sets between blocks. */
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        return info;
    }

    void set (juce::Optional<double> bpm, juce::Optional<double> ppq, bool playing)
    {
        info = {};
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        hasPosition = true;
    }

    PositionInfo info;
    bool hasPosition = false;
};

/** Stereo (or mono) audio held per channel. */
struct Signal
{
    std::vector<std::vector<float>> channels;

    Signal (int numChannels, int numSamples, float value = 0.0f)
        : channels ((size_t) numChannels, std::vector<float> ((size_t) numSamples, value))
    {
    }

    int numSamples() const
    {
        return channels.empty() ? 0 : (int) channels[0].size();
    }

    std::vector<float>& operator[] (size_t channel)
    {
        return channels[channel];
    }
    const std::vector<float>& operator[] (size_t channel) const
    {
        return channels[channel];
    }
};

/** White noise in -0.5..0.5, the same for a given seed. */
inline Signal noise (int numChannels, int numSamples, juce::int64 seed = 1)
{
    juce::Random random (seed);
    Signal signal (numChannels, numSamples);
    for (auto& channel : signal.channels)
        for (auto& sample : channel)
            sample = random.nextFloat() - 0.5f;
    return signal;
}

/** Runs the signal through the processor in place, in blocks of the given length; `beforeBlock` is
    called with each block's first sample index. */
inline void process (UndulorProcessor& processor, Signal& signal, int blockSize,
                     const std::function<void (int)>& beforeBlock = {})
{
    juce::MidiBuffer midi;
    const int total = signal.numSamples();

    for (int start = 0; start < total; start += blockSize)
    {
        const int count = std::min (blockSize, total - start);
        std::vector<float*> pointers;
        for (auto& channel : signal.channels)
            pointers.push_back (channel.data() + start);

        if (beforeBlock)
            beforeBlock (start);

        juce::AudioBuffer<float> buffer (pointers.data(), (int) pointers.size(), count);
        processor.processBlock (buffer, midi);
    }
}

/** Processes `numSamples` of a constant input and returns the output. */
inline Signal processConstant (UndulorProcessor& processor, int numChannels, int numSamples, float value,
                               int blockSize = 512)
{
    Signal signal (numChannels, numSamples, value);
    process (processor, signal, blockSize);
    return signal;
}

/** A processor with the given bus width (1 mono, 2 stereo), prepared at a sample rate. */
inline std::unique_ptr<UndulorProcessor> makeProcessor (double sampleRate, int numChannels = 2)
{
    auto processor = std::make_unique<UndulorProcessor>();
    if (numChannels == 1)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        EXPECT_TRUE (processor->setBusesLayout (layout));
    }
    processor->setRateAndBufferSizeDetails (sampleRate, 512);
    processor->prepareToPlay (sampleRate, 512);
    return processor;
}
} // namespace enginetest
