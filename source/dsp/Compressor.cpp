#include "Compressor.h"

// The compressor's loops, compiled for the x86-64 baseline and, where the build can, for AVX2
// and AVX-512 as well: the same source, wider vectors for the loops around the gain computer.
// Never with fused multiply-adds (this file is built with -ffp-contract=off), so that every
// path rounds each product and sum as the baseline does.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && VUSKCOMP_HAVE_SLEEF
    #define VUSKCOMP_WIDER_LOOPS 1
#else
    #define VUSKCOMP_WIDER_LOOPS 0
#endif

namespace vuskcomp
{
void Compressor::stretchLoopsBaseline (Compressor& c, float* ch0, float* ch1, int numSamples) noexcept
{
    c.runStretch (ch0, ch1, numSamples);
}

#if VUSKCOMP_WIDER_LOOPS
__attribute__ ((target ("avx2"))) void Compressor::stretchLoopsAvx2 (Compressor& c, float* ch0, float* ch1, int numSamples) noexcept
{
    c.runStretch (ch0, ch1, numSamples);
}

__attribute__ ((target ("avx512f"))) void Compressor::stretchLoopsAvx512 (Compressor& c, float* ch0, float* ch1, int numSamples) noexcept
{
    c.runStretch (ch0, ch1, numSamples);
}
#endif

Compressor::StretchLoops Compressor::stretchLoopsFor ([[maybe_unused]] dsp::vectormath::Path path) noexcept
{
#if VUSKCOMP_WIDER_LOOPS
    // A path exists only where the processor has its instruction set (vectormath::kernelsFor).
    if (path == dsp::vectormath::Path::avx512)
        return stretchLoopsAvx512;

    if (path == dsp::vectormath::Path::avx2)
        return stretchLoopsAvx2;
#endif
    return stretchLoopsBaseline;
}

} // namespace vuskcomp
