// The modulation engine's driver: preparation, and per block the snapshot of the parameters and the
// transport, the chunked run of the LFO, ramps, targets and capture, and the values published at the
// block's end.
#include "plugin/dsp/Engine.h"

#include <algorithm>
#include <cmath>

namespace undulor
{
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
void fillRamp (LinearRamp& ramp, LaneFill& filled, EngineChunk::Lane& lane, int numSamples) noexcept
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

int rampLengthFor (double rate) noexcept
{
    return (int) std::floor (rate * rampSeconds);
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

Engine::Engine (EngineDisplays& displaysToPublish, ScopeFeed& feed) noexcept
    : displays (displaysToPublish), scope (feed)
{
}

void Engine::prepare (double newSampleRate, const Settings& settings)
{
    const double rate = usableSampleRate (newSampleRate);
    sampleRate = rate;

    coeff1ms = (float) (1.0 - std::exp (-1.0 / (rate * 0.001)));
    prepareTargets (rate);
    settle (settings);
    scope.prepare (rate);

    const int rampLength = rampLengthFor (rate);

    // A host that stays bypassed across a new preparation stays bypassed; a fade under way ends.
    const bool wasBypassed = bypassFade > 0 && bypassFade == bypassFadeLength;
    bypassFadeLength = std::max (1, rampLength);
    bypassFade = wasBypassed ? bypassFadeLength : 0;
    dryLeft.assign ((size_t) bypassFadeLength, 0.0f);
    dryRight.assign ((size_t) bypassFadeLength, 0.0f);
}

void Engine::settle (const Settings& settings) noexcept
{
    phase = 0.0;
    lastCycle = 0;
    random = 1.0f;

    const int rampLength = rampLengthFor (sampleRate);
    resetRamp (depthSmoothed, rampLength, settings.depthPercent * 0.01f);
    resetRamp (gainSmoothed, rampLength, decibelsToGain (settings.outputDb));

    for (size_t k = 0; k < modeWeights.size(); ++k)
        resetRamp (modeWeights[k], rampLength, (int) k == settings.mode ? 1.0f : 0.0f);

    smoothedVolumeGain = 1.0f;
    restTargets();

    scope.feed().scopeLatencySamples.store (latencySamples (settings.mode), std::memory_order_relaxed);
}

void Engine::takeSettings (const Settings& settings) noexcept
{
    currentWaveform = settings.waveform;
    currentSync = settings.sync;
    currentRateHz = settings.rateHz;
    currentDivision = settings.division;
    currentWidth = settings.widthPercent * 0.01f;
}

void Engine::setModeWeightTargets (int mode) noexcept
{
    for (size_t k = 0; k < modeWeights.size(); ++k)
        setRampTarget (modeWeights[k], (int) k == mode ? 1.0f : 0.0f);
}

void Engine::fillRamps (int numSamples) noexcept
{
    fillRamp (depthSmoothed, rampFills[0], chunk.depth, numSamples);

    for (size_t k = 0; k < modeWeights.size(); ++k)
        fillRamp (modeWeights[k], rampFills[1 + k], chunk.weight[k], numSamples);

    fillRamp (gainSmoothed, rampFills[5], chunk.gain, numSamples);
}

void Engine::run (juce::AudioBuffer<float>& audio, const Settings& settings, const Transport& transport) noexcept
{
    const int mode = settings.mode;
    takeSettings (settings);

    displays.hostBpm.store (transport.bpm, std::memory_order_relaxed);
    updateLfoRate (mode, transport);

    setRampTarget (depthSmoothed, settings.depthPercent * 0.01f);
    setRampTarget (gainSmoothed, decibelsToGain (settings.outputDb));
    setModeWeightTargets (mode);

    scope.feed().scopeLatencySamples.store (mode == pitchMode ? pitchLatency.load (std::memory_order_relaxed) : 0,
                                            std::memory_order_relaxed);

    auto* rings = scope.arm();
    beginTargetsBlock();

    // Channel 0 is left, 1 right; a mono bus runs the mono path and further channels are left alone.
    const int numChannels = audio.getNumChannels();
    const bool stereo = numChannels >= 2;
    float* left = numChannels >= 1 ? audio.getWritePointer (0) : nullptr;
    float* right = stereo ? audio.getWritePointer (1) : nullptr;
    const int numSamples = audio.getNumSamples();

    runChunks (left, right, numSamples, rings);

    scope.finish (rings != nullptr);
    publishTargetDisplays (numSamples);
}

void Engine::runChunks (float* left, float* right, int numSamples, ScopeBuffers* rings) noexcept
{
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
            scope.write (*rings, chunk.inLeft.data(), chunk.inRight.data(), chunk.outLeft.data(), chunk.outRight.data(),
                         count, right != nullptr);

        start += count;
        count = nextCount;
        lfoSet = 1 - lfoSet;
    }

    keepSmootherState (smoothers);
    keepLfoState (lfo);
}
} // namespace undulor
