#pragma once

// The engine's vector stages, written once over xsimd's batch types and compiled once per instruction
// set (EngineKernelsBase.cpp, EngineKernelsAvx2.cpp). Include it from those files only: everything
// here has internal linkage, so that no inline function compiled for AVX2 can be picked by the linker
// for the baseline build.

#include "plugin/dsp/EngineKernels.h"
#include "plugin/dsp/PwmIntegral.h"

#include <xsimd/xsimd.hpp>

#include <cstdint>

#ifdef __AVX2__
#include <immintrin.h>
#endif

namespace
{
// Single-precision constants of the waveforms and the pan law.
constexpr float twoPi = 6.2831855f;
constexpr float inverseTwoPi = 0.15915494f;
constexpr float halfPi = 1.5707964f;

// Waveform indices as the parameters hold them (checked against undulor::Waveform in
// EngineKernelsBase.cpp; JUCE's headers stay out of the AVX2 build).
enum ShapeIndex : int
{
    sineShape = 0,
    triangleShape = 1,
    sawUpShape = 2,
    sawDownShape = 3,
    pwmShape = 4,
    randomShape = 5
};

template <class Arch>
struct KernelsFor
{
    using Floats = xsimd::batch<float, Arch>;
    using Ints = xsimd::batch<std::int32_t, Arch>;
    static constexpr int width = (int) Floats::size;

    static_assert (undulor::engineChunkLength % width == 0, "chunks hold whole vectors");

    static int vectorEnd (int numSamples) noexcept
    {
        return (numSamples + width - 1) / width * width;
    }

    static Floats load (const float* source) noexcept
    {
        return Floats::load_unaligned (source);
    }

    static void store (float* destination, const Floats& value) noexcept
    {
        value.store_unaligned (destination);
    }

    static void shapes (const float* phase, const float* level, int waveform, float pulseWidth, float* wave,
                        float* integral, int numSamples)
    {
        const int end = vectorEnd (numSamples);
        const Floats one (1.0f), two (2.0f), four (4.0f);

        switch (waveform)
        {
            case sineShape:
            case randomShape:
                for (int i = 0; i < end; i += width)
                {
                    const auto sinCos = xsimd::sincos (load (phase + i) * Floats (twoPi));
                    auto value = sinCos.first;
                    auto area = (one - sinCos.second) * Floats (inverseTwoPi);

                    if (waveform == randomShape)
                    {
                        const auto amplitude = load (level + i);
                        value *= amplitude;
                        area *= amplitude;
                    }

                    store (wave + i, value);
                    store (integral + i, area);
                }
                break;

            case triangleShape:
                for (int i = 0; i < end; i += width)
                {
                    const auto p = load (phase + i);
                    const auto rising = p < Floats (0.25f);
                    const auto falling = p < Floats (0.75f);
                    const auto rest = one - p;
                    store (wave + i,
                           xsimd::select (rising, four * p, xsimd::select (falling, two - four * p, four * p - four)));
                    store (integral + i, xsimd::select (rising, two * p * p,
                                                        xsimd::select (falling, two * p - two * p * p - Floats (0.25f),
                                                                       two * rest * rest)));
                }
                break;

            case sawUpShape:
                for (int i = 0; i < end; i += width)
                {
                    const auto p = load (phase + i);
                    store (wave + i, two * p - one);
                    store (integral + i, p * p - p);
                }
                break;

            case sawDownShape:
                for (int i = 0; i < end; i += width)
                {
                    const auto p = load (phase + i);
                    store (wave + i, one - two * p);
                    store (integral + i, p - p * p);
                }
                break;

            case pwmShape:
            {
                // The integral of the pulse without its mean, scaled so that the longer part of the
                // cycle has a slope of magnitude 1.
                const auto pwm = undulor::pwmIntegral (pulseWidth);
                const Floats highSlope (pwm.high / pwm.shorter), lowSlope (pwm.low / pwm.shorter);
                const Floats clampedWidth (pwm.width), pulseEdge (pulseWidth);

                for (int i = 0; i < end; i += width)
                {
                    const auto p = load (phase + i);
                    store (wave + i, xsimd::select (p < pulseEdge, one, -one));
                    store (integral + i, xsimd::select (p < clampedWidth, p * highSlope, (one - p) * lowSlope));
                }
                break;
            }

            default:
                for (int i = 0; i < end; ++i)
                    wave[i] = integral[i] = 0.0f;
                break;
        }
    }

    static void targetDrives (undulor::EngineChunk& chunk, const undulor::TargetSettings& settings, int numSamples)
    {
        const int end = vectorEnd (numSamples);
        const Floats one (1.0f), half (0.5f), hundred (100.0f);
        const Floats maxCents (settings.maxCents), centre (settings.pitchCentre), maxDelay (settings.pitchMaxDelay);
        const Floats samplesPerCent (settings.samplesPerCent), integralCentre (settings.integralCentre);
        const Floats maxPhase (settings.maxPhaseSamples);
        const Floats fast (settings.fastTake), slow (settings.slowTake);

        for (int i = 0; i < end; i += width)
        {
            const auto depth = load (chunk.depth.data() + i);
            const auto wave = load (chunk.wave.data() + i);

            // Pitch: the delay that reads at 1 + K x cents x wave, kept inside the line's headroom.
            const auto cents = xsimd::min (maxCents, depth * hundred);
            auto delay = centre - samplesPerCent * cents * (load (chunk.integral.data() + i) - integralCentre);
            delay = xsimd::min (delay, maxDelay);
            delay = xsimd::select (delay < one, one, delay);
            store (chunk.pitchDrive.data() + i, slow * delay);

            const auto unipolar = half * wave + half;
            store (chunk.volumeDrive.data() + i, fast * (one - depth * (one - unipolar)));
            store (chunk.phaseDrive.data() + i, slow * (depth * maxPhase * wave));
            store (chunk.panDrive.data() + i, fast * (depth * wave));
        }
    }

    // keep x value + drive, rounded once where the instruction set fuses it.
    static float onePole (float keep, float value, float drive) noexcept
    {
#ifdef __FMA__
        return __builtin_fmaf (keep, value, drive);
#else
        return keep * value + drive;
#endif
    }

    // floor() of a phase that lies well inside the 64-bit range.
    static std::int64_t cycleOf (double phase) noexcept
    {
        auto cycle = (std::int64_t) phase;
        if ((double) cycle > phase)
            --cycle;
        return cycle;
    }

    // 32-bit xorshift, one step per draw; the low 24 bits give a level in 0.2..1.0.
    static float drawRandomLevel (std::uint32_t& state) noexcept
    {
        std::uint32_t x = state;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        state = x;
        return (float) (x & 0xFFFFFFu) * 0.8f / 16777215.0f + 0.2f;
    }

    static void serialStage (undulor::EngineChunk& chunk, undulor::SmootherState& smoothers, int numSmoothed,
                             undulor::LfoState& lfo, float* phaseOut, float* levelOut, int numLfoSamples)
    {
        float pitch = smoothers.pitchDelay, volume = smoothers.volumeGain;
        float offset = smoothers.phaseOffset, pan = smoothers.panPosition;
        const float fastKeep = smoothers.fastKeep, slowKeep = smoothers.slowKeep;

        double phase = lfo.phase;
        const double increment = lfo.increment;
        std::int64_t lastCycle = lfo.lastCycle;
        float level = lfo.randomLevel;
        std::uint32_t rng = lfo.rngState;

        const auto smooth = [&] (size_t i)
        {
            pitch = onePole (slowKeep, pitch, chunk.pitchDrive[i]);
            volume = onePole (fastKeep, volume, chunk.volumeDrive[i]);
            offset = onePole (slowKeep, offset, chunk.phaseDrive[i]);
            pan = onePole (fastKeep, pan, chunk.panDrive[i]);

            chunk.pitchDelay[i] = pitch;
            chunk.volumeGain[i] = volume;
            chunk.phaseOffset[i] = offset;
            chunk.panPosition[i] = pan;
        };

        const auto advance = [&] (size_t i)
        {
            // Every new cycle draws the Random level, whatever the waveform, and so does a jump of the
            // phase into another cycle.
            const auto cycle = cycleOf (phase);
            if (cycle != lastCycle)
            {
                lastCycle = cycle;
                level = drawRandomLevel (rng);
            }

            phaseOut[i] = (float) (phase - (double) cycle);
            levelOut[i] = level;
            phase += increment;
        };

        // Both in one loop where they overlap, so that the processor interleaves their dependency chains.
        const auto smoothed = (size_t) numSmoothed, advanced = (size_t) numLfoSamples;
        const auto together = smoothed < advanced ? smoothed : advanced;
        size_t i = 0;
        for (; i < together; ++i)
        {
            smooth (i);
            advance (i);
        }
        for (size_t j = i; j < smoothed; ++j)
            smooth (j);
        for (size_t j = i; j < advanced; ++j)
            advance (j);

        smoothers.pitchDelay = pitch;
        smoothers.volumeGain = volume;
        smoothers.phaseOffset = offset;
        smoothers.panPosition = pan;

        lfo.phase = phase;
        lfo.lastCycle = lastCycle;
        lfo.randomLevel = level;
        lfo.rngState = rng;
    }

    // Lane-by-lane loads: xsimd 8.1 sends batch::gather of floats to a slower generic fallback even
    // where AVX2 has an instruction for it, so AVX2 asks for its kernel directly.
    static Floats gather (const float* source, const Ints& index) noexcept
    {
#ifdef __AVX2__
        return xsimd::kernel::gather<Arch> (source, index, Arch {});
#else
        alignas (64) std::int32_t slots[Floats::size];
        alignas (64) float values[Floats::size];
        index.store_aligned (slots);
        for (size_t lane = 0; lane < Floats::size; ++lane)
            values[lane] = source[slots[lane]];
        return Floats::load_aligned (values);
#endif
    }

    // Where a vector of reads falls in a line: the slot below each position (masked into the line) and
    // the fraction towards the next slot.
    struct Taps
    {
        Ints index;
        Floats fraction;
    };

    static Taps locate (const Ints& mask, const Floats& position) noexcept
    {
        const auto whole = xsimd::floor (position);
        return { xsimd::to_int (whole) & mask, position - whole };
    }

    static Floats interpolate (const Floats& earlier, const Floats& later, const Floats& fraction) noexcept
    {
        return earlier + fraction * (later - earlier);
    }

    // Linear interpolation between the two slots around each located position, for each of the lines
    // (the Pitch target reads both lines at the same delay).
    template <size_t numLines>
    static void readDelayed (const float* const (&lines)[numLines], const Ints& mask, const Taps& taps,
                             Floats (&results)[numLines]) noexcept
    {
#ifdef __AVX2__
        // While a delay moves slowly, neighbouring samples read a slot apart: when every slot and the one
        // after it lie within 16 slots from two below the first lane's, two contiguous loads and lane
        // permutes replace the gathers.
        const int base = _mm256_cvtsi256_si32 (taps.index) - 2;
        const Ints offsets = taps.index - Ints (base);
        const int length = _mm256_cvtsi256_si32 (mask) + 1;

        if (base >= 0 && base + 16 <= length && xsimd::all ((offsets >= Ints (0)) & (offsets < Ints (15))))
        {
            const __m256i earlierOffsets = offsets, laterOffsets = offsets + Ints (1);
            const __m256 earlierHigh = _mm256_castsi256_ps (_mm256_cmpgt_epi32 (earlierOffsets, _mm256_set1_epi32 (7)));
            const __m256 laterHigh = _mm256_castsi256_ps (_mm256_cmpgt_epi32 (laterOffsets, _mm256_set1_epi32 (7)));

            for (size_t line = 0; line < numLines; ++line)
            {
                const __m256 low = _mm256_loadu_ps (lines[line] + base);
                const __m256 high = _mm256_loadu_ps (lines[line] + base + 8);
                const Floats earlier = _mm256_blendv_ps (_mm256_permutevar8x32_ps (low, earlierOffsets),
                                                         _mm256_permutevar8x32_ps (high, earlierOffsets), earlierHigh);
                const Floats later = _mm256_blendv_ps (_mm256_permutevar8x32_ps (low, laterOffsets),
                                                       _mm256_permutevar8x32_ps (high, laterOffsets), laterHigh);
                results[line] = interpolate (earlier, later, taps.fraction);
            }
            return;
        }
#endif
        const auto next = (taps.index + Ints (1)) & mask;
        for (size_t line = 0; line < numLines; ++line)
            results[line] = interpolate (gather (lines[line], taps.index), gather (lines[line], next), taps.fraction);
    }

    static Ints laneOffsets() noexcept
    {
        alignas (64) std::int32_t offsets[Floats::size];
        for (std::int32_t lane = 0; lane < width; ++lane)
            offsets[(size_t) lane] = lane;
        return Ints::load_aligned (offsets);
    }

    static void renderStereo (undulor::EngineChunk& chunk, const undulor::DelayLines& lines, int numSamples)
    {
        const int end = vectorEnd (numSamples);
        const Ints mask (lines.mask), lanes = laneOffsets();
        const Floats zero (0.0f), one (1.0f);

        for (int i = 0; i < end; i += width)
        {
            const auto slot = xsimd::to_float ((Ints (lines.writeIndex + i) + lanes) & mask);
            const auto offset = load (chunk.phaseOffset.data() + i);
            const auto pitchDelay = load (chunk.pitchDelay.data() + i);

            // A positive Phase offset delays the right channel, a negative one the left.
            const float* const left[1] = { lines.left };
            const float* const right[1] = { lines.right };
            const float* const both[2] = { lines.left, lines.right };
            Floats phaseLeft[1], phaseRight[1], pitch[2];
            readDelayed (left, mask, locate (mask, slot - xsimd::max (-offset, zero)), phaseLeft);
            readDelayed (right, mask, locate (mask, slot - xsimd::max (offset, zero)), phaseRight);
            readDelayed (both, mask, locate (mask, slot - pitchDelay), pitch);

            // The channel opposite the LFO's side is lowered.
            const auto position = load (chunk.panPosition.data() + i);
            const auto lowered = xsimd::cos (position * Floats (halfPi));
            const auto panLeft = xsimd::select (position > zero, lowered, one);
            const auto panRight = xsimd::select (position < zero, lowered, one);

            const auto volume = load (chunk.volumeGain.data() + i);
            const auto w0 = load (chunk.weight[0].data() + i), w1 = load (chunk.weight[1].data() + i);
            const auto w2 = load (chunk.weight[2].data() + i), w3 = load (chunk.weight[3].data() + i);
            const auto gain = load (chunk.gain.data() + i);
            const auto inLeft = load (chunk.inLeft.data() + i), inRight = load (chunk.inRight.data() + i);

            store (chunk.outLeft.data() + i,
                   gain * (w0 * volume * inLeft + w1 * phaseLeft[0] + w2 * pitch[0] + w3 * panLeft * inLeft));
            store (chunk.outRight.data() + i,
                   gain * (w0 * volume * inRight + w1 * phaseRight[0] + w2 * pitch[1] + w3 * panRight * inRight));
        }
    }

    static void renderMono (undulor::EngineChunk& chunk, const undulor::DelayLines& lines, int numSamples)
    {
        const int end = vectorEnd (numSamples);
        const Ints mask (lines.mask), lanes = laneOffsets();

        for (int i = 0; i < end; i += width)
        {
            const auto slot = xsimd::to_float ((Ints (lines.writeIndex + i) + lanes) & mask);
            const float* const left[1] = { lines.left };
            Floats pitch[1];
            readDelayed (left, mask, locate (mask, slot - load (chunk.pitchDelay.data() + i)), pitch);

            const auto volume = load (chunk.volumeGain.data() + i);
            const auto w0 = load (chunk.weight[0].data() + i), w1 = load (chunk.weight[1].data() + i);
            const auto w2 = load (chunk.weight[2].data() + i), w3 = load (chunk.weight[3].data() + i);
            const auto gain = load (chunk.gain.data() + i);
            const auto input = load (chunk.inLeft.data() + i);

            // Phase and Pan have nothing to move on one channel: they pass the input.
            store (chunk.outLeft.data() + i, gain * (w0 * volume * input + w1 * input + w2 * pitch[0] + w3 * input));
        }
    }

    static constexpr undulor::EngineKernels table() noexcept
    {
        return { Arch::name(), &shapes, &targetDrives, &serialStage, &renderStereo, &renderMono };
    }
};
} // namespace
