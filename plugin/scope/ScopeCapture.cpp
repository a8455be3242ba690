// The audio thread's half of the scope capture: it stores the input and output into the rings a scope
// view created, at full rate and as min/max frames, and publishes the write counts once per block.
#include "plugin/scope/ScopeCapture.h"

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

namespace undulor
{
ScopeBuffers::ScopeBuffers()
    : inputMin (new float[decimatedLength] {}), inputMax (new float[decimatedLength] {}),
      outputMin (new float[decimatedLength] {}), outputMax (new float[decimatedLength] {}),
      leftMin (new float[decimatedLength] {}), leftMax (new float[decimatedLength] {}),
      rightMin (new float[decimatedLength] {}), rightMax (new float[decimatedLength] {}),
      input (new float[fullLength] {}), left (new float[fullLength] {}), right (new float[fullLength] {})
{
}

ScopeFeed::~ScopeFeed()
{
    liveScopeBuffers.store (nullptr, std::memory_order_release);
}

void ScopeFeed::startScopeCapture()
{
    if (scopeBuffers == nullptr)
    {
        scopeBuffers = std::make_unique<ScopeBuffers>();
        liveScopeBuffers.store (scopeBuffers.get(), std::memory_order_release);
    }

    scopeActive.store (true, std::memory_order_relaxed);
}

void ScopeFeed::stopScopeCapture()
{
    scopeActive.store (false, std::memory_order_relaxed);
}

void ScopeCapture::prepare (double rate) noexcept
{
    samplesPerFrame = std::max (1, (int) std::lround (rate / decimatedFramesPerSecond));
    published.scopeDecimatedRate.store (rate / samplesPerFrame, std::memory_order_release);
    published.scopeSampleRate.store (rate, std::memory_order_release);
    decimationCounter = 0;
    // The write counts run on: readers compare them with what they read before.
}

ScopeBuffers* ScopeCapture::arm() noexcept
{
    if (! published.scopeActive.load (std::memory_order_relaxed))
        return nullptr;

    auto* rings = published.liveScopeBuffers.load (std::memory_order_acquire);
    if (rings == nullptr)
        return nullptr;

    fullCount = published.scopeFullWritePos.load (std::memory_order_relaxed);
    decimatedCount = published.scopeDecimatedWritePos.load (std::memory_order_relaxed);

    // What the rings held before the pause is stale: readers start at the present counts.
    if (interrupted)
    {
        interrupted = false;
        published.scopeDecimatedRestartPos.store (decimatedCount, std::memory_order_release);
        published.scopeFullRestartPos.store (fullCount, std::memory_order_release);
    }

    return rings;
}

void ScopeCapture::write (ScopeBuffers& rings, const float* inLeft, const float* inRight, const float* outLeft,
                          const float* outRight, int numSamples, bool stereo) noexcept
{
    auto& acc = accumulators;

    for (size_t i = 0; i < (size_t) numSamples; ++i)
    {
        const float left = outLeft[i];
        const float right = stereo ? outRight[i] : left;
        const float inputMix = stereo ? (inLeft[i] + inRight[i]) * 0.5f : inLeft[i];
        const float outputMix = stereo ? (left + right) * 0.5f : left;

        const auto slot = (size_t) (fullCount & (std::uint64_t) ScopeBuffers::fullMask);
        rings.input[slot] = inputMix;
        rings.left[slot] = left;
        rings.right[slot] = right;
        ++fullCount;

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

        if (++decimationCounter >= samplesPerFrame)
        {
            decimationCounter = 0;

            const auto frame = (size_t) (decimatedCount & (std::uint64_t) ScopeBuffers::decimatedMask);
            rings.inputMin[frame] = acc[inputLow];
            rings.inputMax[frame] = acc[inputHigh];
            rings.outputMin[frame] = acc[outputLow];
            rings.outputMax[frame] = acc[outputHigh];
            rings.leftMin[frame] = acc[leftLow];
            rings.leftMax[frame] = acc[leftHigh];
            rings.rightMin[frame] = acc[rightLow];
            rings.rightMax[frame] = acc[rightHigh];
            ++decimatedCount;
        }
    }
}

void ScopeCapture::finish (bool captured) noexcept
{
    if (captured)
    {
        // The block's data before its counts: a reader that sees a count sees what lies below it.
        published.scopeDecimatedWritePos.store (decimatedCount, std::memory_order_release);
        published.scopeFullWritePos.store (fullCount, std::memory_order_release);
        return;
    }

    // Capture is off: the partial frame is dropped and the next captured block restarts the readers.
    decimationCounter = 0;
    interrupted = true;
}
} // namespace undulor
