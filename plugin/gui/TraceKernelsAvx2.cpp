// The polyline rasteriser's loop for AVX2 with FMA. The build gives this file -mavx2 -mfma; the
// table is reached only through avx2TraceKernels(), after a CPU check.
#include "plugin/gui/TraceKernels.h"

#if defined(__AVX2__) && defined(__FMA__)

// xsimd's out-of-line helpers get a namespace of their own here, as in the engine's AVX2 kernels, so
// that the linker cannot pick these AVX2 copies where the baseline code calls its own.
#define xsimd undulor_xsimd_avx2
#include "plugin/gui/TraceKernelsImpl.h"

namespace
{
constexpr undulor::TraceKernels fma3Avx2Table = TraceKernelsFor<xsimd::fma3<xsimd::avx2>>::table ("avx2");
}

namespace undulor
{
extern const TraceKernels* const fma3Avx2TraceKernels;
const TraceKernels* const fma3Avx2TraceKernels = &fma3Avx2Table;
} // namespace undulor

#else

namespace undulor
{
// Built without AVX2 and FMA (another processor, or a target that compiles our sources without the
// per-file flags): there is no such table.
extern const TraceKernels* const fma3Avx2TraceKernels;
const TraceKernels* const fma3Avx2TraceKernels = nullptr;
} // namespace undulor

#endif
