// How the SIMD math libraries in Debian's archive compare on the compressor's per-pass work:
// log10, exp and tanh in double precision, over arrays of 64 (one pass), on inputs in the
// ranges the compressor feeds them. Prints the CPU time per element (best of 200 runs of 16384
// elements) and the largest error in ulps against the long-double C library, over 2^20 inputs.
// Not part of the build; it needs libsleef-dev, libhwy-dev and libxsimd-dev:
//   g++ -O3 -std=c++17 -mavx2 -mfma -mavx512f bench/SimdMathEvaluation.cpp -o simd-eval -lsleef -lhwy && ./simd-eval
#include <sleef.h>
#include <xsimd/xsimd.hpp>
#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>
#include <immintrin.h>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <random>
#include <vector>

namespace hn = hwy::HWY_NAMESPACE;
using Fn = void (*) (const double*, double*, int);

// Scalar baseline: one library call per element, behind the same Fn signature as the vector
// versions so that main can time them all alike.
static void glibcLog10 (const double* x, double* y, int n)
{
    for (int i = 0; i < n; ++i)
        y[i] = std::log10 (x[i]);
}
static void glibcExp (const double* x, double* y, int n)
{
    for (int i = 0; i < n; ++i)
        y[i] = std::exp (x[i]);
}
static void glibcTanh (const double* x, double* y, int n)
{
    for (int i = 0; i < n; ++i)
        y[i] = std::tanh (x[i]);
}

// Handles four doubles per step with no scalar tail, so n must be a multiple of 4: with n = 6 the
// second step would read and write elements 4 to 7. The unaligned load and store are needed
// because a vector of doubles need not start on a 32-byte boundary.
#define SLEEF4(name, f)                                            \
    static void name (const double* x, double* y, int n)           \
    {                                                              \
        for (int i = 0; i < n; i += 4)                             \
            _mm256_storeu_pd (y + i, f (_mm256_loadu_pd (x + i))); \
    }
#define SLEEF2(name, f)                                      \
    static void name (const double* x, double* y, int n)     \
    {                                                        \
        for (int i = 0; i < n; i += 2)                       \
            _mm_storeu_pd (y + i, f (_mm_loadu_pd (x + i))); \
    }
// Names ending in avx2 or sse2 fix the instruction set; those without a suffix go through SLEEF's
// dispatcher, which picks an implementation at run time.
SLEEF4 (sleefLog10Avx2, Sleef_log10d4_u10avx2)
SLEEF4 (sleefExpAvx2, Sleef_expd4_u10avx2)
SLEEF4 (sleefTanhAvx2, Sleef_tanhd4_u10avx2)
SLEEF2 (sleefLog10Sse2, Sleef_log10d2_u10sse2)
SLEEF2 (sleefExpSse2, Sleef_expd2_u10sse2)
SLEEF2 (sleefTanhSse2, Sleef_tanhd2_u10sse2)
SLEEF4 (sleefLog10Disp, Sleef_log10d4_u10)
SLEEF4 (sleefExpDisp, Sleef_expd4_u10)
SLEEF4 (sleefTanhDisp, Sleef_tanhd4_u10)

#define SLEEF8(name, f)                                            \
    static void name (const double* x, double* y, int n)           \
    {                                                              \
        for (int i = 0; i < n; i += 8)                             \
            _mm512_storeu_pd (y + i, f (_mm512_loadu_pd (x + i))); \
    }
SLEEF8 (sleefLog10Avx512, Sleef_log10d8_u10avx512f)
SLEEF8 (sleefExpAvx512, Sleef_expd8_u10avx512f)
SLEEF8 (sleefTanhAvx512, Sleef_tanhd8_u10avx512f)
using XB = xsimd::batch<double, xsimd::avx2>;
// XB names its architecture, so the batch stays four doubles wide even though the build flags
// enable AVX-512.
#define XS(name, f)                                                        \
    static void name (const double* x, double* y, int n)                   \
    {                                                                      \
        for (int i = 0; i < n; i += 4)                                     \
            xsimd::f (XB::load_unaligned (x + i)).store_unaligned (y + i); \
    }
XS (xsLog10, log10)
XS (xsExp, exp)
XS (xsTanh, tanh)

#define HW(name, f)                                                 \
    static void name (const double* x, double* y, int n)            \
    {                                                               \
        const hn::ScalableTag<double> d;                            \
        for (int i = 0; i < n; i += (int) hn::Lanes (d))            \
            hn::StoreU (hn::f (d, hn::LoadU (d, x + i)), d, y + i); \
    }
HW (hwLog10, Log10)
HW (hwExp, Exp)
HW (hwTanh, Tanh)

static double ulpError (double got, long double exact)
{
    // e serves only to find the spacing of doubles at the result. The difference is taken in long
    // double, so a correctly rounded result still scores its true error, up to 0.5. For an exact
    // value of 1 the spacing is 2^-52, and being off by that much scores 1.
    const double e = (double) exact;
    const double ulp = std::nextafter (std::fabs (e), INFINITY) - std::fabs (e);
    return (double) (std::fabs ((long double) got - exact) / ulp);
}

struct Lib
{
    const char* name;
    // All three have the same type, so a row of libs with two of them swapped would still compile.
    Fn log10, exp, tanh;
};

int main()
{
    const Lib libs[] = {
        { "glibc scalar", glibcLog10, glibcExp, glibcTanh },
        { "SLEEF u10 SSE2 (2 lanes)", sleefLog10Sse2, sleefExpSse2, sleefTanhSse2 },
        { "SLEEF u10 AVX2 (4 lanes)", sleefLog10Avx2, sleefExpAvx2, sleefTanhAvx2 },
        { "SLEEF u10 dispatcher (4 lanes)", sleefLog10Disp, sleefExpDisp, sleefTanhDisp },
        { "SLEEF u10 AVX-512F (8 lanes)", sleefLog10Avx512, sleefExpAvx512, sleefTanhAvx512 },
        { "Highway contrib (compile-time target)", hwLog10, hwExp, hwTanh },
        { "xsimd AVX2", xsLog10, xsExp, xsTanh },
    };

    // n is a multiple of the widest vector used, 8 lanes with AVX-512, as the loops without a tail
    // require; count is a multiple of n.
    constexpr int n = 64, count = 1 << 20;
    std::mt19937_64 rng (1);
    std::vector<double> lx (count), ex (count), tx (count), out (count);
    std::uniform_real_distribution<double> u (0.0, 1.0);
    // The log10 input is spread evenly over the decades from 2e-6 to about 31.6; the exp input
    // spans 0 to -12, about 104 dB of gain reduction. Every library sees these same arrays.
    for (int i = 0; i < count; ++i)
    {
        lx[(size_t) i] = std::pow (10.0, -6.0 + 7.5 * u (rng)) + 1.0e-6; // peak + 1e-6
        ex[(size_t) i] = -12.0 * u (rng);                                // gain dB * ln10 / 20
        tx[(size_t) i] = -4.0 + 8.0 * u (rng);                           // drive * a * gr + bias
    }

    std::printf ("%-32s %10s %10s %10s   %8s %8s %8s\n", "library", "log10 ns", "exp ns", "tanh ns", "log10ulp", "expulp", "tanhulp");
    for (const auto& lib : libs)
    {
        double ns[3], worst[3] = {};
        const Fn fns[3] = { lib.log10, lib.exp, lib.tanh };
        const std::vector<double>* ins[3] = { &lx, &ex, &tx };
        for (int f = 0; f < 3; ++f)
        {
            fns[f](ins[f]->data(), out.data(), count);
            for (int i = 0; i < count; ++i)
            {
                const long double x = (*ins[f])[(size_t) i];
                const long double exact = f == 0 ? log10l (x) : f == 1 ? expl (x)
                                                                       : tanhl (x);
                worst[f] = std::max (worst[f], ulpError (out[(size_t) i], exact));
            }
            double best = 1e30;
            constexpr int chunk = 1 << 14;
            for (int rep = 0; rep < 200; ++rep)
            {
                // 64 chunks of 16384 cover the 2^20 inputs, so 200 repetitions time each chunk at
                // least three times; rep 64 starts over at element 0.
                const int from = (rep % 64) * chunk;
                timespec t0, t1;
                // Thread CPU time leaves out time spent descheduled, and keeping the minimum drops
                // runs slowed by cache misses or interrupts.
                clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t0);
                // 256 calls of 64 elements, so the figure includes the cost of calling through the
                // pointer.
                for (int i = from; i < from + chunk; i += n)
                    fns[f](ins[f]->data() + i, out.data() + i, n);
                clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t1);
                // tv_nsec can go backwards across a second, which the seconds term makes up: from
                // 0 s 999999900 ns to 1 s 100 ns is 1e9 - 999999800 = 200 ns.
                best = std::min (best, ((t1.tv_sec - t0.tv_sec) * 1e9 + (t1.tv_nsec - t0.tv_nsec)) / chunk);
            }
            ns[f] = best;
        }
        std::printf ("%-32s %10.2f %10.2f %10.2f   %8.3f %8.3f %8.3f\n", lib.name, ns[0], ns[1], ns[2], worst[0], worst[1], worst[2]);
    }
}
