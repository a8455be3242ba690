// The engine's vector stages for the instruction set every CPU of the target has (SSE2 on x86-64),
// and the choice of table at run time.
#include "plugin/dsp/EngineKernelsImpl.h"
#include "plugin/params/Parameters.h"

static_assert ((int) sineShape == undulor::sineWave && (int) triangleShape == undulor::triangleWave &&
                   (int) sawUpShape == undulor::sawUpWave && (int) sawDownShape == undulor::sawDownWave &&
                   (int) pwmShape == undulor::pwmWave && (int) randomShape == undulor::randomWave,
               "the kernels' waveform indices follow the parameters");

namespace undulor
{
// EngineKernelsAvx2.cpp: the AVX2 table, or nullptr when that file was built without AVX2 and FMA.
extern const EngineKernels* const fma3Avx2EngineKernels;

const EngineKernels& baselineEngineKernels() noexcept
{
    static constexpr EngineKernels kernels = KernelsFor<xsimd::default_arch>::table();
    return kernels;
}

const EngineKernels* avx2EngineKernels() noexcept
{
#if defined(__x86_64__)
    // The compiler's CPU check also confirms that the operating system saves the AVX registers.
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
        return fma3Avx2EngineKernels;
#endif
    return nullptr;
}

const EngineKernels& bestEngineKernels() noexcept
{
    static const EngineKernels* const best = avx2EngineKernels();
    return best != nullptr ? *best : baselineEngineKernels();
}
} // namespace undulor
