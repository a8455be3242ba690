// The audio thread's half of the scope capture: it stores the input and output into the rings a scope
// view created, at full rate and as min/max frames, and publishes the write counts once per block.
#include "plugin/scope/ScopeCapture.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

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

// What std::min (so far, next) and std::max (so far, next) give, as the frames are defined: a NaN
// counts only as a frame's first sample, and of equal values (-0 and +0) the earlier one is kept.
inline float lower (float soFar, float next) noexcept
{
    return next < soFar ? next : soFar;
}

inline float higher (float soFar, float next) noexcept
{
    return soFar < next ? next : soFar;
}

#if defined(__SSE2__)
// `lower` and `higher` four at a time: minps and maxps return their second operand unless the first is
// less (greater), also when either is NaN.
inline __m128 lower4 (__m128 soFar, __m128 next) noexcept
{
    return _mm_min_ps (next, soFar);
}

inline __m128 higher4 (__m128 soFar, __m128 next) noexcept
{
    return _mm_max_ps (next, soFar);
}

// A vector of four samples for each of the four signals.
struct Vectors
{
    __m128 of[4];
};

// The four signals a frame summarises, sample by sample: the input mix and the output's mix, left and
// right (the mono output's mix is its one channel, copied into both).
template <bool stereo>
struct Signals
{
    const float* input;
    const float* left;
    const float* right;

    float at (size_t signal, size_t i) const noexcept
    {
        switch (signal)
        {
            case 0:
                return input[i];
            case 1:
                return stereo ? (left[i] + right[i]) * 0.5f : left[i];
            case 2:
                return left[i];
            default:
                return right[i];
        }
    }

    Vectors four (size_t i) const noexcept
    {
        const __m128 l = _mm_loadu_ps (left + i), r = _mm_loadu_ps (right + i);
        return { { _mm_loadu_ps (input + i), stereo ? _mm_mul_ps (_mm_add_ps (l, r), _mm_set1_ps (0.5f)) : l, l, r } };
    }
};

// The minimum and maximum of each signal over one whole frame, equal to folding the frame's samples in
// order with `lower` and `higher`: in four lanes per signal, each starting at the frame's first sample,
// so that a NaN there fills every lane (the fold keeps it) and a NaN elsewhere never replaces a lane's
// value. A frame that is not a multiple of four ends with its last four samples again, which changes no
// minimum. Lanes can only disagree with the fold about which of two equal values wins, which matters for
// -0 and +0 alone: a zero result is taken again from the frame's first zero, the one the fold keeps.
template <bool stereo>
std::array<float, 8> frameRanges (const Signals<stereo>& signals, size_t length) noexcept
{
    Vectors lowVectors, highVectors;
    auto& low = lowVectors.of;
    auto& high = highVectors.of;

    const auto take = [&] (const Vectors& values)
    {
        for (size_t signal = 0; signal < 4; ++signal)
        {
            low[signal] = lower4 (low[signal], values.of[signal]);
            high[signal] = higher4 (high[signal], values.of[signal]);
        }
    };

    if (length < 4)
    {
        for (size_t signal = 0; signal < 4; ++signal)
            low[signal] = high[signal] = _mm_set1_ps (signals.at (signal, 0));
        for (size_t i = 1; i < length; ++i)
            take ({ { _mm_set1_ps (signals.at (0, i)), _mm_set1_ps (signals.at (1, i)), _mm_set1_ps (signals.at (2, i)),
                      _mm_set1_ps (signals.at (3, i)) } });
    }
    else
    {
        const Vectors first = signals.four (0);
        for (size_t signal = 0; signal < 4; ++signal)
            low[signal] = high[signal] = _mm_shuffle_ps (first.of[signal], first.of[signal], 0);
        take (first);

        size_t i = 4;
        for (; i + 4 <= length; i += 4)
            take (signals.four (i));
        if (i < length)
            take (signals.four (length - 4));
    }

    // Lane by lane across the signals, then the lanes folded into one vector of four signals.
    _MM_TRANSPOSE4_PS (low[0], low[1], low[2], low[3]);
    _MM_TRANSPOSE4_PS (high[0], high[1], high[2], high[3]);
    const __m128 lows = lower4 (lower4 (low[0], low[1]), lower4 (low[2], low[3]));
    const __m128 highs = higher4 (higher4 (high[0], high[1]), higher4 (high[2], high[3]));

    alignas (16) std::array<float, 4> lowest, highest;
    _mm_store_ps (lowest.data(), lows);
    _mm_store_ps (highest.data(), highs);

    const __m128 zero = _mm_setzero_ps();
    if (_mm_movemask_ps (_mm_or_ps (_mm_cmpeq_ps (lows, zero), _mm_cmpeq_ps (highs, zero))) != 0)
    {
        for (size_t signal = 0; signal < 4; ++signal)
        {
            if (lowest[signal] != 0.0f && highest[signal] != 0.0f)
                continue;
            for (size_t i = 0; i < length; ++i)
            {
                const float value = signals.at (signal, i);
                if (value == 0.0f)
                {
                    lowest[signal] = lowest[signal] == 0.0f ? value : lowest[signal];
                    highest[signal] = highest[signal] == 0.0f ? value : highest[signal];
                    break;
                }
            }
        }
    }

    return { lowest[0], highest[0], lowest[1], highest[1], lowest[2], highest[2], lowest[3], highest[3] };
}
#endif

// The full-rate rings' samples of a piece that does not wrap: the input mix, left and right.
void storeStereo (float* __restrict input, float* __restrict left, float* __restrict right,
                  const float* __restrict inLeft, const float* __restrict inRight, const float* __restrict outLeft,
                  const float* __restrict outRight, size_t count) noexcept
{
    for (size_t i = 0; i < count; ++i)
    {
        input[i] = (inLeft[i] + inRight[i]) * 0.5f;
        left[i] = outLeft[i];
        right[i] = outRight[i];
    }
}

void storeMono (float* __restrict input, float* __restrict left, float* __restrict right,
                const float* __restrict inLeft, const float* __restrict outLeft, size_t count) noexcept
{
    for (size_t i = 0; i < count; ++i)
    {
        input[i] = inLeft[i];
        left[i] = outLeft[i];
        right[i] = outLeft[i];
    }
}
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
    // A piece at a time up to the end of the full-rate rings, so that a piece never wraps.
    for (size_t done = 0; done < (size_t) numSamples;)
    {
        const auto slot = (size_t) (fullCount & (std::uint64_t) ScopeBuffers::fullMask);
        const auto count = std::min ((size_t) numSamples - done, (size_t) ScopeBuffers::fullLength - slot);
        float* const input = rings.input.get() + slot;
        float* const left = rings.left.get() + slot;
        float* const right = rings.right.get() + slot;

        if (stereo)
            storeStereo (input, left, right, inLeft + done, inRight + done, outLeft + done, outRight + done, count);
        else
            storeMono (input, left, right, inLeft + done, outLeft + done, count);

        decimate (rings, input, left, right, count, stereo);
        fullCount += count;
        done += count;
    }
}

void ScopeCapture::decimate (ScopeBuffers& rings, const float* input, const float* left, const float* right,
                             size_t count, bool stereo) noexcept
{
    const auto frameLength = (size_t) samplesPerFrame;
    size_t i = 0;

    // The frame a previous piece began.
    if (decimationCounter > 0)
    {
        const auto rest = std::min (count, frameLength - (size_t) decimationCounter);
        accumulate (input, left, right, rest, stereo);
        i = rest;
        if (decimationCounter == samplesPerFrame)
        {
            decimationCounter = 0;
            storeFrame (rings, accumulators);
        }
    }

    // Whole frames, each in one go.
#if defined(__SSE2__)
    for (; i + frameLength <= count; i += frameLength)
    {
        if (stereo)
            storeFrame (rings, frameRanges (Signals<true> { input + i, left + i, right + i }, frameLength));
        else
            storeFrame (rings, frameRanges (Signals<false> { input + i, left + i, right + i }, frameLength));
    }
#else
    for (; i + frameLength <= count; i += frameLength)
    {
        accumulate (input + i, left + i, right + i, frameLength, stereo);
        decimationCounter = 0;
        storeFrame (rings, accumulators);
    }
#endif

    // The start of a frame the next piece finishes.
    accumulate (input + i, left + i, right + i, count - i, stereo);
}

void ScopeCapture::accumulate (const float* input, const float* left, const float* right, size_t count,
                               bool stereo) noexcept
{
    auto& acc = accumulators;

    for (size_t i = 0; i < count; ++i)
    {
        const float output = stereo ? (left[i] + right[i]) * 0.5f : left[i];

        if (decimationCounter++ == 0)
        {
            acc[inputLow] = acc[inputHigh] = input[i];
            acc[outputLow] = acc[outputHigh] = output;
            acc[leftLow] = acc[leftHigh] = left[i];
            acc[rightLow] = acc[rightHigh] = right[i];
        }
        else
        {
            acc[inputLow] = lower (acc[inputLow], input[i]);
            acc[inputHigh] = higher (acc[inputHigh], input[i]);
            acc[outputLow] = lower (acc[outputLow], output);
            acc[outputHigh] = higher (acc[outputHigh], output);
            acc[leftLow] = lower (acc[leftLow], left[i]);
            acc[leftHigh] = higher (acc[leftHigh], left[i]);
            acc[rightLow] = lower (acc[rightLow], right[i]);
            acc[rightHigh] = higher (acc[rightHigh], right[i]);
        }
    }
}

void ScopeCapture::storeFrame (ScopeBuffers& rings, const std::array<float, 8>& frame) noexcept
{
    const auto slot = (size_t) (decimatedCount & (std::uint64_t) ScopeBuffers::decimatedMask);
    rings.inputMin[slot] = frame[inputLow];
    rings.inputMax[slot] = frame[inputHigh];
    rings.outputMin[slot] = frame[outputLow];
    rings.outputMax[slot] = frame[outputHigh];
    rings.leftMin[slot] = frame[leftLow];
    rings.leftMax[slot] = frame[leftHigh];
    rings.rightMin[slot] = frame[rightLow];
    rings.rightMax[slot] = frame[rightHigh];
    ++decimatedCount;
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
