// The engine's vector stages for AVX2 with FMA. The build gives this file -mavx2 -mfma; the table is
// reached only through avx2EngineKernels(), after a CPU check.
#include "plugin/dsp/EngineKernels.h"

#if defined(__AVX2__) && defined(__FMA__)

// xsimd's out-of-line helpers (argument reduction, constants) get a namespace of their own here, so
// that the linker cannot pick these AVX2 copies where the baseline code calls its own. The build also
// optimises this file in every configuration, which inlines the standard library's small helpers.
#define xsimd undulor_xsimd_avx2
#include "plugin/dsp/EngineKernelsImpl.h"

namespace
{
constexpr undulor::EngineKernels fma3Avx2Table = KernelsFor<xsimd::fma3<xsimd::avx2>>::table();
}

namespace undulor
{
extern const EngineKernels* const fma3Avx2EngineKernels;
const EngineKernels* const fma3Avx2EngineKernels = &fma3Avx2Table;
} // namespace undulor

#else

namespace undulor
{
// Built without AVX2 and FMA (another processor, or a target that compiles our sources without the
// per-file flags): there is no such table.
extern const EngineKernels* const fma3Avx2EngineKernels;
const EngineKernels* const fma3Avx2EngineKernels = nullptr;
} // namespace undulor

#endif
