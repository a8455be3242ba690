// The polyline rasteriser's loops for the instruction set every CPU of the target has (SSE2 on
// x86-64), the coverage's storage, and the choice of table at run time.
#include "plugin/gui/TraceKernelsImpl.h"

namespace undulor
{
// TraceKernelsAvx2.cpp: the AVX2 table, or nullptr when that file was built without AVX2 and FMA.
extern const TraceKernels* const fma3Avx2TraceKernels;

void TraceCoverage::setSize (int newWidth, int newHeight)
{
    if (newWidth == width && newHeight == height)
        return;

    constexpr int alignment = 64 / (int) sizeof (float);
    width = newWidth > 0 ? newWidth : 0;
    height = newHeight > 0 ? newHeight : 0;
    stride = (width + blockWidth - 1) / blockWidth * blockWidth;
    wordsPerRow = (stride / blockWidth + 63) / 64;

    distanceStorage.assign ((size_t) stride * (size_t) height + alignment, farAway);
    const auto address = reinterpret_cast<std::uintptr_t> (distanceStorage.data());
    distances = distanceStorage.data() + (alignment - (int) (address / sizeof (float) % alignment)) % alignment;

    touchedStorage.assign ((size_t) wordsPerRow * (size_t) height, 0);
    touched = touchedStorage.data();
    forgetReach();
}

void TraceCoverage::forgetReach()
{
    left = width;
    top = height;
    right = -1;
    bottom = -1;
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
