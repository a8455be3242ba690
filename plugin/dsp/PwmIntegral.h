#pragma once

// The shape of the PWM waveform's cycle integral, shared by the shape kernels (EngineKernelsImpl.h)
// and the Pitch target's limits (ModulationTargets.cpp). Internal linkage: the kernels include it in
// builds for different instruction sets, and no copy compiled for one may serve another.

namespace undulor
{
namespace
{
/** The integral of the pulse without its mean rises with slope high / shorter until the clamped
    width, then falls with slope low / shorter, so that the longer part of the cycle has a slope of
    magnitude 1. */
struct PwmIntegral
{
    float width;   // the pulse width limited to 0.01 .. 0.99
    float high;    // 2 (1 - width)
    float low;     // 2 width
    float shorter; // the smaller of the two
};

constexpr PwmIntegral pwmIntegral (float pulseWidth) noexcept
{
    const float w = pulseWidth < 0.01f ? 0.01f : (0.99f < pulseWidth ? 0.99f : pulseWidth);
    const float high = 2.0f * (1.0f - w), low = 2.0f * w;
    return { w, high, low, low < high ? low : high };
}
} // namespace
} // namespace undulor
