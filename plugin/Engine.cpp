// The modulation engine's driver: preparation, and per block the snapshot of the parameters and the
// transport, the chunked run of the LFO, ramps, targets and capture, and the values published at the
// block's end.
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
using LinearRamp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

constexpr double rampSeconds = 0.02;

// JUCE 7's SmoothedValue restarts its ramp for any target that differs in the last bit; later JUCE
// versions (and the engine's contract) ignore targets approximately equal to the present one.
bool approximatelyEqual (float a, float b) noexcept
{
    const float difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min() ||
           difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

void setRampTarget (LinearRamp& ramp, float target) noexcept
{
    if (! approximatelyEqual (target, ramp.getTargetValue()))
        ramp.setTargetValue (target);
}

void resetRamp (LinearRamp& ramp, int rampLength, float value) noexcept
{
    ramp.reset (rampLength);
    ramp.setCurrentAndTargetValue (value);
}

// One ramp's values for the chunk. A settled ramp is a constant, written over the whole lane once and
// then left there for as long as it stays the same.
void fillRamp (LinearRamp& ramp, undulor::LaneFill& filled, undulor::EngineChunk::Lane& lane, int numSamples) noexcept
{
    if (! ramp.isSmoothing())
    {
        const float value = ramp.getTargetValue();
        if (! filled.constant || filled.value != value)
        {
            lane.fill (value);
            filled = { true, value };
        }
        return;
    }

    filled.constant = false;
    for (size_t i = 0; i < (size_t) numSamples; ++i)
        lane[i] = ramp.getNextValue();
}

// Sample rates the engine accepts: anything finite and positive, limited to a range whose delay lines
// and phase increments stay sane. A rate that is not a number leaves the default of 48 kHz.
double usableSampleRate (double rate) noexcept
{
    if (! std::isfinite (rate) || rate <= 0.0)
        return 48000.0;

    return std::clamp (rate, 1.0, 4.0e6);
}
} // namespace

int UndulorProcessor::selectedMode() noexcept
{
    return juce::jlimit (0, undulor::numModes - 1, juce::roundToInt (targetParam.read()));
}

void UndulorProcessor::prepareToPlay (double newSampleRate, int)
{
    const double rate = usableSampleRate (newSampleRate);
    sampleRate = rate;
    lfoSampleRate = rate;

    lfoPhase = 0.0;
    lastCycle = 0;
    randomLevel = 1.0f;

    // Every parameter's value now becomes the one a later value that is not finite reads as (while
    // playing, only the selected mode's parameters are read, and remembered, block by block).
    for (auto& params : modeParams)
        for (auto* limited :
             { &params.sync, &params.waveform, &params.rate, &params.division, &params.width, &params.depth })
            limited->read();

    const int rampLength = (int) std::floor (rate * rampSeconds);
    const int mode = selectedMode();
    resetRamp (depthSmoothed, rampLength, modeParams[(size_t) mode].depth.read() * 0.01f);
    resetRamp (gainSmoothed, rampLength, undulor::decibelsToGain (outputParam.read()));

    coeff1ms = (float) (1.0 - std::exp (-1.0 / (rate * 0.001)));
    volumeGain = 1.0f;

    prepareTargets (rate);

    for (size_t k = 0; k < modeWeights.size(); ++k)
        resetRamp (modeWeights[k], rampLength, (int) k == mode ? 1.0f : 0.0f);

    // The Pitch centre delay is the latency while Pitch is selected; the timer follows later changes.
    const int latency = mode == undulor::pitchMode ? pitchLatencySamples.load (std::memory_order_acquire) : 0;
    setLatencySamples (latency);
    scopeLatencySamples.store (latency, std::memory_order_relaxed);

    prepareScopeCapture (rate);

    // A host that stays bypassed across a new preparation stays bypassed; a fade under way ends.
    const bool wasBypassed = bypassFade > 0 && bypassFade == bypassFadeLength;
    bypassFadeLength = std::max (1, rampLength);
    bypassFade = wasBypassed ? bypassFadeLength : 0;
    dryLeft.assign ((size_t) bypassFadeLength, 0.0f);
    dryRight.assign ((size_t) bypassFadeLength, 0.0f);
}

void UndulorProcessor::readModeSettings (int mode) noexcept
{
    // Every value is finite and within its range here, so a choice's value truncates to a valid index.
    auto& params = modeParams[(size_t) mode];

    int waveform = (int) params.waveform.read();
    // The editor offers no saws or pulse in Phase mode; a saved or automated value plays as Sine.
    if (mode == undulor::phaseMode &&
        (waveform == undulor::sawUpWave || waveform == undulor::sawDownWave || waveform == undulor::pwmWave))
        waveform = undulor::sineWave;

    currentWaveform = waveform;
    currentSync = params.sync.read() > 0.5f;
    currentRateHz = params.rate.read();
    currentDivision = (int) params.division.read();
    currentWidth = params.width.read() * 0.01f;
}

void UndulorProcessor::setModeWeightTargets (int mode) noexcept
{
    for (size_t k = 0; k < modeWeights.size(); ++k)
        setRampTarget (modeWeights[k], (int) k == mode ? 1.0f : 0.0f);
}

void UndulorProcessor::fillRamps (int numSamples) noexcept
{
    fillRamp (depthSmoothed, rampFills[0], chunk.depth, numSamples);

    for (size_t k = 0; k < modeWeights.size(); ++k)
        fillRamp (modeWeights[k], rampFills[1 + k], chunk.weight[k], numSamples);

    fillRamp (gainSmoothed, rampFills[5], chunk.gain, numSamples);
}

void UndulorProcessor::runEngine (juce::AudioBuffer<float>& buffer, int mode) noexcept
{
    readModeSettings (mode);

    const auto transport = readTransport();
    hostBpm.store (transport.bpm, std::memory_order_relaxed);
    updateLfoRate (mode, transport);

    setRampTarget (depthSmoothed, modeParams[(size_t) mode].depth.read() * 0.01f);
    setRampTarget (gainSmoothed, undulor::decibelsToGain (outputParam.read()));
    setModeWeightTargets (mode);

    scopeLatencySamples.store (mode == undulor::pitchMode ? pitchLatencySamples.load (std::memory_order_relaxed) : 0,
                               std::memory_order_relaxed);

    auto* rings = armScopeCapture();
    beginTargetsBlock();

    // Channel 0 is left, 1 right; a mono bus runs the mono path and further channels are left alone.
    const int numChannels = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    const bool stereo = numChannels >= 2;
    float* left = numChannels >= 1 ? buffer.getWritePointer (0) : nullptr;
    float* right = stereo ? buffer.getWritePointer (1) : nullptr;
    const int numSamples = buffer.getNumSamples();

    // Chunk by chunk: the vector stages of one chunk, then the serial stage that smooths its controls
    // and already advances the LFO through the next chunk.
    auto smoothers = smootherState();
    auto lfo = lfoState();
    size_t lfoSet = 0;
    int count = std::min (maxChunkSamples, numSamples);
    engineKernels->serialStage (chunk, smoothers, 0, lfo, chunk.phase[lfoSet].data(), chunk.level[lfoSet].data(),
                                count);

    for (int start = 0; start < numSamples;)
    {
        const int nextCount = std::min (maxChunkSamples, numSamples - start - count);

        fillRamps (count);
        engineKernels->shapes (chunk.phase[lfoSet].data(), chunk.level[lfoSet].data(), currentWaveform, currentWidth,
                               chunk.wave.data(), chunk.integral.data(), count);
        engineKernels->targetDrives (chunk, targetSettings, count);
        engineKernels->serialStage (chunk, smoothers, count, lfo, chunk.phase[1 - lfoSet].data(),
                                    chunk.level[1 - lfoSet].data(), nextCount);
        renderTargets (left != nullptr ? left + start : nullptr, right != nullptr ? right + start : nullptr, count);

        if (rings != nullptr)
            captureChunk (*rings, count, stereo);

        start += count;
        count = nextCount;
        lfoSet = 1 - lfoSet;
    }

    keepSmootherState (smoothers);
    keepLfoState (lfo);

    finishScopeCapture (rings != nullptr);

    displayLfoHz.store (lfoHz, std::memory_order_release);
    publishTargetDisplays (numSamples);
}
