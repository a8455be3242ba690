// The polyline rasteriser's loop for the instruction set every CPU of the target has (SSE2 on
// x86-64), the trace's segments, and the choice of table at run time.
#include "plugin/gui/TraceKernelsImpl.h"

namespace undulor
{
// TraceKernelsAvx2.cpp: the AVX2 table, or nullptr when that file was built without AVX2 and FMA.
extern const TraceKernels* const fma3Avx2TraceKernels;

void TracePath::clear()
{
    xs.clear();
    ys.clear();
}

void TracePath::add (float x, float y)
{
    xs.push_back (x);
    ys.push_back (y);
}

void TracePath::finish()
{
    const size_t segments = xs.size() > 1 ? xs.size() - 1 : 0;
    alongXs.resize (segments);
    alongYs.resize (segments);
    lengthsSquared.resize (segments);
    acrossScales.resize (segments);
    slopes.resize (segments);

    for (size_t k = 0; k < segments; ++k)
    {
        const float alongX = xs[k + 1] - xs[k], alongY = ys[k + 1] - ys[k];
        const float lengthSquared = alongX * alongX + alongY * alongY;
        alongXs[k] = alongX;
        alongYs[k] = alongY;
        lengthsSquared[k] = lengthSquared;
        acrossScales[k] = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
        slopes[k] = alongX > 0.0f ? alongY / alongX : 0.0f;
    }
}

const TraceKernels& baselineTraceKernels() noexcept
{
    static constexpr TraceKernels kernels = TraceKernelsFor<xsimd::default_arch>::table ("baseline");
    return kernels;
}

const TraceKernels* avx2TraceKernels() noexcept
{
#if defined(__x86_64__)
    // The compiler's CPU check also confirms that the operating system saves the AVX registers.
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return fma3Avx2TraceKernels;
#endif
    return nullptr;
}

const TraceKernels& bestTraceKernels() noexcept
{
    static const TraceKernels* const best = avx2TraceKernels();
    return best != nullptr ? *best : baselineTraceKernels();
}
} // namespace undulor
