// The Phase, Pitch and Pan targets beside the Volume gain: delay lines, the Pitch delay with its cents
// limit, the one-pole smoothers of the four control values, the rendered chunk, and the values the
// editor shows.
#include "plugin/dsp/Engine.h"
#include "plugin/dsp/PwmIntegral.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace undulor
{
namespace
{
// Relative frequency change of one cent (about ln 2 / 1200).
constexpr double centConstant = 0.0005776226504666667;
// The Pitch delay may move through 98 % of its centre delay at most.
constexpr double pitchHeadroom = 0.98;

struct IntegralRange
{
    float centre;
    double halfRange; // 0: the waveform does not modulate
};

// Centre and half-range of a waveform's cycle integral (the kernels compute the integral itself).
IntegralRange integralRange (int waveform, float width) noexcept
{
    constexpr float inverseTwoPi = 0.15915494f;

    switch (waveform)
    {
        case sineWave:
        case randomWave: // the centre does not follow the Random level
            return { inverseTwoPi, (double) inverseTwoPi };
        case triangleWave:
        case sawDownWave:
            return { 0.125f, 0.125 };
        case sawUpWave:
            return { -0.125f, 0.125 };
        case pwmWave:
        {
            const auto pwm = pwmIntegral (width);
            const float halfPeak = pwm.width * pwm.high / pwm.shorter * 0.5f;
            return { halfPeak, (double) halfPeak };
        }
        default:
            return { 0.0f, 0.0 };
    }
}

int delayLineLengthFor (int centreDelay, float maxPhaseSamples) noexcept
{
    // The smallest power of two above the longest reach plus room for the interpolation.
    auto needed = (std::uint32_t) (std::ceil (std::max ((float) (2 * centreDelay), maxPhaseSamples)) + 3.0f);
    needed |= needed >> 1;
    needed |= needed >> 2;
    needed |= needed >> 4;
    needed |= needed >> 8;
    needed |= needed >> 16;
    return (int) needed + 1;
}
} // namespace

void Engine::prepareTargets (double rate)
{
    maxPhaseSamples = (float) (rate * 0.01);

    const int centre = (int) std::nearbyint (rate * 0.016);
    pitchLatency.store (centre, std::memory_order_release);

    const int length = delayLineLengthFor (centre, maxPhaseSamples);
    delayMask = length - 1;
    delayLeft.assign ((size_t) length, 0.0f);
    delayRight.assign ((size_t) length, 0.0f);

    coeff5ms = (float) (1.0 - std::exp (-1.0 / (rate * 0.005)));
    restTargets();

    // A chunk's input is written to the lines before its reads. The reads reach back at most the
    // longest delay plus one slot, so a chunk must not overwrite what the chunk's first read needs.
    const int reach = (int) std::ceil (std::max ((float) (2 * centre), maxPhaseSamples)) + 1;
    maxChunkSamples = std::clamp (length - 2 - reach, 1, engineChunkLength);
}

void Engine::restTargets() noexcept
{
    std::fill (delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill (delayRight.begin(), delayRight.end(), 0.0f);
    delayWriteIndex = 0;

    smoothedPitchDelay = (float) pitchLatency.load (std::memory_order_relaxed);
    smoothedPhaseOffset = 0.0f;
    smoothedPanPosition = 0.0f;
}

void Engine::beginTargetsBlock() noexcept
{
    const int centre = pitchLatency.load (std::memory_order_relaxed);
    const double centreSeconds = centre / sampleRate;
    const double period = 1.0 / std::max ((double) hz, 0.001);
    const auto range = integralRange (currentWaveform, currentWidth);

    targetSettings.maxCents = range.halfRange > 0.0
                                  ? (float) (pitchHeadroom * centreSeconds / (period * centConstant * range.halfRange))
                                  : 0.0f;
    targetSettings.pitchCentre = (float) (sampleRate * centreSeconds);
    targetSettings.pitchMaxDelay = (float) (2 * centre);
    targetSettings.samplesPerCent = (float) (sampleRate * period * centConstant);
    targetSettings.integralCentre = range.centre;
    targetSettings.maxPhaseSamples = maxPhaseSamples;

    // The one-pole y += k (x - y) as keep x y + take x x, with keep = 1 - k rounded and take = 1 - keep
    // (within 2^-25 of k). Whenever keep >= 0.5 (a time constant above 1.5 samples) take is exact and
    // keep + take is exactly 1, so a value at rest does not drift.
    targetSettings.fastTake = 1.0f - (1.0f - coeff1ms);
    targetSettings.slowTake = 1.0f - (1.0f - coeff5ms);

    pitchDelayAtBlockStart = smoothedPitchDelay;
}

SmootherState Engine::smootherState() const noexcept
{
    return { smoothedPitchDelay,
             smoothedVolumeGain,
             smoothedPhaseOffset,
             smoothedPanPosition,
             1.0f - targetSettings.fastTake,
             1.0f - targetSettings.slowTake };
}

void Engine::keepSmootherState (const SmootherState& smoothers) noexcept
{
    smoothedPitchDelay = smoothers.pitchDelay;
    smoothedVolumeGain = smoothers.volumeGain;
    smoothedPhaseOffset = smoothers.phaseOffset;
    smoothedPanPosition = smoothers.panPosition;
}

void Engine::renderTargets (float* left, float* right, int numSamples) noexcept
{
    const auto count = (size_t) numSamples;

    // Without a channel the controls still run, on silence.
    if (left != nullptr)
        std::copy (left, left + count, chunk.inLeft.begin());
    else
        std::fill (chunk.inLeft.begin(), chunk.inLeft.begin() + (std::ptrdiff_t) count, 0.0f);

    if (right != nullptr)
        std::copy (right, right + count, chunk.inRight.begin());

    // The chunk's input goes into the lines first (in at most two runs around the wrap), so that a
    // delay of 0 reads the current sample.
    const auto start = (size_t) delayWriteIndex;
    const auto firstRun = std::min (count, delayLeft.size() - start);
    std::memcpy (delayLeft.data() + start, chunk.inLeft.data(), firstRun * sizeof (float));
    std::memcpy (delayLeft.data(), chunk.inLeft.data() + firstRun, (count - firstRun) * sizeof (float));

    if (right != nullptr)
    {
        std::memcpy (delayRight.data() + start, chunk.inRight.data(), firstRun * sizeof (float));
        std::memcpy (delayRight.data(), chunk.inRight.data() + firstRun, (count - firstRun) * sizeof (float));
    }

    const DelayLines lines { delayLeft.data(), delayRight.data(), delayMask, delayWriteIndex };
    if (right != nullptr)
        engineKernels->renderStereo (chunk, lines, numSamples);
    else
        engineKernels->renderMono (chunk, lines, numSamples);

    delayWriteIndex = (delayWriteIndex + numSamples) & delayMask;

    if (left != nullptr)
        std::copy (chunk.outLeft.begin(), chunk.outLeft.begin() + (std::ptrdiff_t) count, left);
    if (right != nullptr)
        std::copy (chunk.outRight.begin(), chunk.outRight.begin() + (std::ptrdiff_t) count, right);
}

void Engine::publishTargetDisplays (int numSamples) noexcept
{
    displays.displayPan.store (smoothedPanPosition, std::memory_order_relaxed);
    displays.displayVolumeGain.store (smoothedVolumeGain, std::memory_order_relaxed);

    // The block's mean pitch deviation, from how fast the Pitch delay moved.
    if (numSamples > 0)
    {
        const float ratio = 1.0f - (smoothedPitchDelay - pitchDelayAtBlockStart) / (float) numSamples;
        const float cents = ratio > 0.0f ? 1200.0f * std::log2 (ratio) : 0.0f;
        displays.displayPitchSemitones.store (cents / 100.0f, std::memory_order_relaxed);
    }

    displays.displayPhase.store (maxPhaseSamples > 0.0f ? smoothedPhaseOffset / maxPhaseSamples : 0.0f,
                                 std::memory_order_relaxed);
}
} // namespace undulor
