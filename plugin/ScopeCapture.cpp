// The audio thread's half of the scope capture: it stores the input and output into the rings a scope
// view created, at full rate and as min/max frames, and publishes the write counts once per block.
#include "PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double decimatedFramesPerSecond = 6000.0;

// Accumulator slots, in the order of the eight decimated rings.
enum Accumulator : size_t
{
    inputLow,
    inputHigh,
    outputLow,
    outputHigh,
    leftLow,
    leftHigh,
    rightLow,
    rightHigh
};
} // namespace

void UndulorProcessor::prepareScopeCapture (double rate) noexcept
{
    scopeDecimation = std::max (1, (int) std::lround (rate / decimatedFramesPerSecond));
    scopeDecimatedRate.store (rate / scopeDecimation, std::memory_order_release);
    scopeSampleRate.store (rate, std::memory_order_release);
    decimationCounter = 0;
    // The write counts run on: readers compare them with what they read before.
}

UndulorProcessor::ScopeBuffers* UndulorProcessor::armScopeCapture() noexcept
{
    if (! scopeActive.load (std::memory_order_relaxed))
        return nullptr;

    auto* rings = liveScopeBuffers.load (std::memory_order_acquire);
    if (rings == nullptr)
        return nullptr;

    captureFullCount = scopeFullWritePos.load (std::memory_order_relaxed);
    captureDecimatedCount = scopeDecimatedWritePos.load (std::memory_order_relaxed);

    // What the rings held before the pause is stale: readers start at the present counts.
    if (captureInterrupted)
    {
        captureInterrupted = false;
        scopeDecimatedRestartPos.store (captureDecimatedCount, std::memory_order_release);
        scopeFullRestartPos.store (captureFullCount, std::memory_order_release);
    }

    return rings;
}

void UndulorProcessor::captureChunk (ScopeBuffers& rings, int numSamples, bool stereo) noexcept
{
    auto& acc = scopeAccumulators;

    for (size_t i = 0; i < (size_t) numSamples; ++i)
    {
        const float left = chunk.outLeft[i];
        const float right = stereo ? chunk.outRight[i] : left;
        const float inputMix = stereo ? (chunk.inLeft[i] + chunk.inRight[i]) * 0.5f : chunk.inLeft[i];
        const float outputMix = stereo ? (left + right) * 0.5f : left;

        const auto slot = (size_t) (captureFullCount & (std::uint64_t) ScopeBuffers::fullMask);
        rings.input[slot] = inputMix;
        rings.left[slot] = left;
        rings.right[slot] = right;
        ++captureFullCount;

        if (decimationCounter == 0)
        {
            acc[inputLow] = acc[inputHigh] = inputMix;
            acc[outputLow] = acc[outputHigh] = outputMix;
            acc[leftLow] = acc[leftHigh] = left;
            acc[rightLow] = acc[rightHigh] = right;
        }
        else
        {
            acc[inputLow] = std::min (acc[inputLow], inputMix);
            acc[inputHigh] = std::max (acc[inputHigh], inputMix);
            acc[outputLow] = std::min (acc[outputLow], outputMix);
            acc[outputHigh] = std::max (acc[outputHigh], outputMix);
            acc[leftLow] = std::min (acc[leftLow], left);
            acc[leftHigh] = std::max (acc[leftHigh], left);
            acc[rightLow] = std::min (acc[rightLow], right);
            acc[rightHigh] = std::max (acc[rightHigh], right);
        }

        if (++decimationCounter >= scopeDecimation)
        {
            decimationCounter = 0;

            const auto frame = (size_t) (captureDecimatedCount & (std::uint64_t) ScopeBuffers::decimatedMask);
            rings.inputMin[frame] = acc[inputLow];
            rings.inputMax[frame] = acc[inputHigh];
            rings.outputMin[frame] = acc[outputLow];
            rings.outputMax[frame] = acc[outputHigh];
            rings.leftMin[frame] = acc[leftLow];
            rings.leftMax[frame] = acc[leftHigh];
            rings.rightMin[frame] = acc[rightLow];
            rings.rightMax[frame] = acc[rightHigh];
            ++captureDecimatedCount;
        }
    }
}

void UndulorProcessor::finishScopeCapture (bool captured) noexcept
{
    if (captured)
    {
        // The block's data before its counts: a reader that sees a count sees what lies below it.
        scopeDecimatedWritePos.store (captureDecimatedCount, std::memory_order_release);
        scopeFullWritePos.store (captureFullCount, std::memory_order_release);
        return;
    }

    // Capture is off: the partial frame is dropped and the next captured block restarts the readers.
    decimationCounter = 0;
    captureInterrupted = true;
}
