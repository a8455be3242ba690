/*
 * Computes the modulation for a chunk of samples, one vector per step, and applies it to the
 * audio. The shapes stage turns phase into a waveform and its integral, and targetAims combines
 * both with depth into aims for pitch, volume, phase and pan. Rendering reads other lanes,
 * pitchDelay, volumeGain, phaseOffset and panPosition, so these must be filled between targetAims
 * and the render call. No state is kept here between calls: it lives in the chunk and in the delay
 * lines, which are read but not written.
 */
#pragma once

// The engine's vector stages, written once over xsimd's batch types and compiled once per instruction
// set (EngineKernelsBase.cpp, EngineKernelsAvx2.cpp). Include it from those files only: everything
// here has internal linkage, so that no inline function compiled for AVX2 can be picked by the linker
// for the baseline build.

#include "EngineKernels.h"

#include <xsimd/xsimd.hpp>

#include <cstdint>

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

// Plain helpers instead of std::min and friends, whose out-of-line copies could otherwise differ
// between the instruction sets.
constexpr float smaller (float a, float b) noexcept
{
    return b < a ? b : a;
}

// A NaN fails both comparisons and is returned as it is.
constexpr float limited (float value, float low, float high) noexcept
{
    return value < low ? low : (high < value ? high : value);
}

// Arch sets the vector width, for example 8 floats with AVX2, so the loops step by width and not
// by a fixed number.
template <class Arch>
struct KernelsFor
{
    using Floats = xsimd::batch<float, Arch>;
    using Ints = xsimd::batch<std::int32_t, Arch>;
    static constexpr int width = (int)Floats::size;

    static_assert (undulor::engineChunkLength % width == 0, "chunks hold whole vectors");

    // Rounds up to whole vectors so that the loops need no scalar tail: 13 samples at width 8 give
    // 20 / 8 * 8 = 16. Lanes past numSamples are read and written too, so buffers need room up to
    // there; the assertion above makes that fit for a full chunk.
    static int vectorEnd (int numSamples) noexcept
    {
        return (numSamples + width - 1) / width * width;
    }

    // Unaligned access, so callers may pass pointers that are not on a vector boundary.
    static Floats load (const float* source) noexcept
    {
        return Floats::load_unaligned (source);
    }

    static void store (float* destination, const Floats& value) noexcept
    {
        value.store_unaligned (destination);
    }

    // The formulas expect a phase in cycles, from 0 to 1. The integral is taken over phase and is
    // back at 0 when the cycle ends, so the pitch delay built from it does not jump at the wrap.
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
                    // The integral of the sine from 0 to p, which peaks at 1 / pi, about 0.318, at
                    // half a cycle.
                    auto area = (one - sinCos.second) * Floats (inverseTwoPi);

                    // Random is a sine scaled by the level lane. Sine and integral are both 0 at
                    // the ends of a cycle, so a level that changes there causes no step.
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
                    // The pieces meet at the corners: p = 0.25 gives wave 1 and integral 0.125
                    // from either side, p = 0.75 gives -1 and 0.125.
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
                    // Dips to -0.25 at half a cycle and returns to 0 at the wrap, where the wave
                    // itself jumps by 2.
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
                const float w = limited (pulseWidth, 0.01f, 0.99f);
                // With w = 0.25, a is 1.5 and b and m are 0.5, so the slopes are 3 and 1 and both
                // branches reach 0.75 at p = w. The limits on w keep m from reaching 0 as a
                // divisor.
                const float a = 2.0f * (1.0f - w), b = 2.0f * w, m = smaller (a, b);
                const Floats highSlope (a / m), lowSlope (b / m), clampedWidth (w), pulseEdge (pulseWidth);

                for (int i = 0; i < end; i += width)
                {
                    const auto p = load (phase + i);
                    // The edge uses the width as given: at 0 the wave stays at -1 for the whole
                    // cycle, while the integral still works with 0.01.
                    store (wave + i, xsimd::select (p < pulseEdge, one, -one));
                    store (integral + i, xsimd::select (p < clampedWidth, p * highSlope, (one - p) * lowSlope));
                }
                break;
            }

            // An unknown index gives a flat wave and integral instead of leaving old values in the
            // lanes.
            default:
                for (int i = 0; i < end; ++i)
                    wave[i] = integral[i] = 0.0f;
                break;
        }
    }

    // Needs wave and integral from shapes for the same samples. It computes the aims of all four
    // targets whatever the mode, because the render stages mix them by weight.
    static void targetAims (undulor::EngineChunk& chunk, const undulor::TargetSettings& settings, int numSamples)
    {
        const int end = vectorEnd (numSamples);
        const Floats one (1.0f), half (0.5f), hundred (100.0f);
        const Floats maxCents (settings.maxCents), centre (settings.pitchCentre), maxDelay (settings.pitchMaxDelay);
        const Floats samplesPerCent (settings.samplesPerCent), integralCentre (settings.integralCentre);
        const Floats maxPhase (settings.maxPhaseSamples);

        for (int i = 0; i < end; i += width)
        {
            const auto depth = load (chunk.depth.data() + i);
            const auto wave = load (chunk.wave.data() + i);

            // Pitch: the delay that reads at 1 + K x cents x wave, kept inside the line's headroom.
            const auto cents = xsimd::min (maxCents, depth * hundred);
            // A shrinking delay reads faster, so the minus sign makes a positive wave raise the
            // pitch. Subtracting integralCentre shifts the swing relative to pitchCentre.
            auto delay = centre - samplesPerCent * cents * (load (chunk.integral.data() + i) - integralCentre);
            delay = xsimd::min (delay, maxDelay);
            // Applied after the upper limit, so one sample is the floor even if maxDelay is
            // smaller.
            delay = xsimd::select (delay < one, one, delay);
            store (chunk.pitchAim.data() + i, delay);

            const auto unipolar = half * wave + half;
            // At depth 0.5, wave 1 gives a gain of 1 and wave -1 gives 0.5: the volume is lowered
            // from unity, not raised.
            store (chunk.volumeAim.data() + i, one - depth * (one - unipolar));
            store (chunk.phaseAim.data() + i, depth * maxPhase * wave);
            store (chunk.panAim.data() + i, depth * wave);
        }
    }

    // Linear interpolation between the two slots around `position` (a slot index, fractional, possibly
    // negative: it wraps through the mask).
    static Floats readDelayed (const float* line, const Ints& mask, const Floats& position) noexcept
    {
        // Floor, not truncation, keeps the fraction positive below 0. With mask 7, position -0.25
        // gives index -1 and fraction 0.75, which blends slot 7 with slot 0. The mask must be a
        // power of two minus 1.
        const auto whole = xsimd::floor (position);
        const auto fraction = position - whole;
        const auto index = xsimd::to_int (whole);
        const auto earlier = Floats::gather (line, index & mask);
        const auto later = Floats::gather (line, (index + Ints (1)) & mask);
        return earlier + fraction * (later - earlier);
    }

    static Ints laneOffsets() noexcept
    {
        alignas (64) std::int32_t offsets[Floats::size];
        for (std::int32_t lane = 0; lane < width; ++lane)
            offsets[(size_t)lane] = lane;
        return Ints::load_aligned (offsets);
    }

    static void renderStereo (undulor::EngineChunk& chunk, const undulor::DelayLines& lines, int numSamples)
    {
        const int end = vectorEnd (numSamples);
        const Ints mask (lines.mask), lanes = laneOffsets();
        const Floats zero (0.0f), one (1.0f);

        for (int i = 0; i < end; i += width)
        {
            // Wrapped as integers before the conversion, because a large index would leave a float
            // too few bits for the fraction. A zero Phase offset reads this very slot, so the
            // chunk's input must already be in the lines.
            const auto slot = xsimd::to_float ((Ints (lines.writeIndex + i) + lanes) & mask);
            const auto offset = load (chunk.phaseOffset.data() + i);
            const auto pitchDelay = load (chunk.pitchDelay.data() + i);

            // A positive Phase offset delays the right channel, a negative one the left.
            const auto phaseLeft = readDelayed (lines.left, mask, slot - xsimd::max (-offset, zero));
            const auto phaseRight = readDelayed (lines.right, mask, slot - xsimd::max (offset, zero));
            const auto pitchLeft = readDelayed (lines.left, mask, slot - pitchDelay);
            const auto pitchRight = readDelayed (lines.right, mask, slot - pitchDelay);

            // The channel opposite the LFO's side is lowered.
            const auto position = load (chunk.panPosition.data() + i);
            // At position 0.5 the left gain is cos(pi / 4), about 0.707, and the right stays at 1;
            // at 1 the left is silent.
            const auto lowered = xsimd::cos (position * Floats (halfPi));
            const auto panLeft = xsimd::select (position > zero, lowered, one);
            const auto panRight = xsimd::select (position < zero, lowered, one);

            const auto volume = load (chunk.volumeGain.data() + i);
            const auto w0 = load (chunk.weight[0].data() + i), w1 = load (chunk.weight[1].data() + i);
            const auto w2 = load (chunk.weight[2].data() + i), w3 = load (chunk.weight[3].data() + i);
            const auto gain = load (chunk.gain.data() + i);
            const auto left = load (chunk.inLeft.data() + i), right = load (chunk.inRight.data() + i);

            // The weights are ramped by the engine, so a mode change crossfades between the four
            // results instead of switching.
            store (chunk.outLeft.data() + i,
                   gain * (w0 * volume * left + w1 * phaseLeft + w2 * pitchLeft + w3 * panLeft * left));
            store (chunk.outRight.data() + i,
                   gain * (w0 * volume * right + w1 * phaseRight + w2 * pitchRight + w3 * panRight * right));
        }
    }

    // Works on the left lanes and the left line alone; outRight is not written.
    static void renderMono (undulor::EngineChunk& chunk, const undulor::DelayLines& lines, int numSamples)
    {
        const int end = vectorEnd (numSamples);
        const Ints mask (lines.mask), lanes = laneOffsets();

        for (int i = 0; i < end; i += width)
        {
            const auto slot = xsimd::to_float ((Ints (lines.writeIndex + i) + lanes) & mask);
            const auto pitch = readDelayed (lines.left, mask, slot - load (chunk.pitchDelay.data() + i));

            const auto volume = load (chunk.volumeGain.data() + i);
            const auto w0 = load (chunk.weight[0].data() + i), w1 = load (chunk.weight[1].data() + i);
            const auto w2 = load (chunk.weight[2].data() + i), w3 = load (chunk.weight[3].data() + i);
            const auto gain = load (chunk.gain.data() + i);
            const auto input = load (chunk.inLeft.data() + i);

            // Phase and Pan have nothing to move on one channel: they pass the input.
            store (chunk.outLeft.data() + i, gain * (w0 * volume * input + w1 * input + w2 * pitch + w3 * input));
        }
    }

    static constexpr undulor::EngineKernels table() noexcept
    {
        // The order must match the fields of EngineKernels. The two render functions share a
        // signature, so swapping them would still compile.
        return { Arch::name(), &shapes, &targetAims, &renderStereo, &renderMono };
    }
};
} // namespace
