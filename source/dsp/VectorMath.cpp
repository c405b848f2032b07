/*
 * Offers log10, exp and tanh over arrays as constant tables, one per instruction set, and picks
 * among them at run time. kernelsFor turns a path into its table, or null where it cannot run;
 * fastest tries the paths through it from widest to narrowest and keeps the first hit.
 */
#include "VectorMath.h"

#include <cmath>
#include <initializer_list>

#if VUSKCOMP_HAVE_SLEEF
    #include "VectorMathKernels.h"

    #include <immintrin.h>
    #include <sleef.h>
#endif

namespace vuskcomp::dsp::vectormath
{
namespace
{
void scalarLog10 (const double* in, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = std::log10 (in[i]);
}

void scalarExp (const double* in, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = std::exp (in[i]);
}

void scalarTanh (const double* in, double* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = std::tanh (in[i]);
}

constexpr Kernels scalarKernels { Path::scalar, scalarLog10, scalarExp, scalarTanh };

#if VUSKCOMP_HAVE_SLEEF
// The x86-64 baseline takes SLEEF's SSE2 exp; its SSE2 log10 and tanh (without FMA) measured
// slower than the C library's, which the baseline therefore keeps.
void sse2Exp (const double* in, double* out, int n) noexcept
{
    int i = 0;
    for (; i + 2 <= n; i += 2)
        _mm_storeu_pd (out + i, Sleef_expd2_u10sse2 (_mm_loadu_pd (in + i)));
    // An odd last element fills both lanes of the same SLEEF call rather than going to std::exp,
    // which could round differently. With n = 5, pairs start at 0 and 2, and in[4] is left for
    // here.
    if (i < n)
        out[i] = _mm_cvtsd_f64 (Sleef_expd2_u10sse2 (_mm_set1_pd (in[i])));
}

constexpr Kernels sse2Kernels { Path::sse2, scalarLog10, sse2Exp, scalarTanh };
constexpr Kernels avx2Kernels { Path::avx2, avx2::log10, avx2::exp, avx2::tanh };
constexpr Kernels avx512Kernels { Path::avx512, avx512::log10, avx512::exp, avx512::tanh };

// GCC's and Clang's checks include the operating system's support for the wide registers.
bool processorHasAvx2() noexcept { return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"); }
bool processorHasAvx512() noexcept { return __builtin_cpu_supports ("avx512f"); }
#endif
} // namespace

const Kernels* kernelsFor (Path path) noexcept
{
    switch (path)
    {
        case Path::scalar:
            return &scalarKernels;
#if VUSKCOMP_HAVE_SLEEF
        case Path::sse2:
            return &sse2Kernels;
        case Path::avx2:
            // Asked before the table is handed out, since its functions would fault on a processor
            // without these instructions.
            return processorHasAvx2() ? &avx2Kernels : nullptr;
        case Path::avx512:
            return processorHasAvx512() ? &avx512Kernels : nullptr;
#else
        case Path::sse2:
        case Path::avx2:
        case Path::avx512:
            return nullptr;
#endif
    }
    return nullptr;
}

const Kernels& fastest() noexcept
{
    // The static's initialiser runs once, even when threads race to the first call; later calls
    // just return the reference.
    static const Kernels& chosen = []() -> const Kernels& {
        for (auto path : { Path::avx512, Path::avx2, Path::sse2 })
            if (const auto* kernels = kernelsFor (path))
                return *kernels;
        // Reached only in builds without SLEEF, because the sse2 path has no processor check and
        // always yields a table.
        return scalarKernels;
    }();
    return chosen;
}

} // namespace vuskcomp::dsp::vectormath
