#include "HalfBandOversampler.h"

#include <algorithm>
#include <cstring>

namespace vuskcomp::dsp
{

namespace
{
/** Eight or sixteen floats, one per lane: GCC's and Clang's vector extension, which every
    target compiles to its own vector unit (SSE, AVX or AVX-512 registers, NEON, or scalars),
    always with plain IEEE arithmetic per lane. */
typedef float Lanes8 __attribute__ ((vector_size (32)));
typedef float Lanes16 __attribute__ ((vector_size (64)));

// On x86-64 the filter is also built for AVX2 and for AVX-512 and picked at load time where
// the processor has them. Never with fused multiply-adds (this file is built with
// -ffp-contract=off, and AVX-512F has them): they would round differently.
// ThreadSanitizer instruments the load-time resolver, which runs before its own run time is
// up, so a build under it keeps the baseline filter alone.
#if defined(__has_feature)
    #if __has_feature(thread_sanitizer)
        #define VUSKCOMP_UNDER_TSAN 1
    #endif
#endif
#if defined(__SANITIZE_THREAD__)
    #define VUSKCOMP_UNDER_TSAN 1
#endif

#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(VUSKCOMP_UNDER_TSAN)
    #define VUSKCOMP_FIR_TARGETS __attribute__ ((target_clones ("avx2", "default")))
    #define VUSKCOMP_FIR_AVX512 1
#else
    #define VUSKCOMP_FIR_TARGETS
    #define VUSKCOMP_FIR_AVX512 0
#endif

/** Adds (older + newer) * tap to sums, lane by lane. */
template <typename Lanes>
inline void addPairs (Lanes& sums, const float* older, const float* newer, float tap) noexcept
{
    Lanes a, b;
    std::memcpy (&a, older, sizeof (a));
    std::memcpy (&b, newer, sizeof (b));
    sums += (a + b) * tap;
}

/** out[t] = sum over j = 0, 1, ... of taps[j] * (h[t + j] + h[t + last - j]), for t in 0..n-1,
    each sum started from 0 and added up in order of j. Four vectors of outputs at a time stay
    in registers across all the taps; the order of the additions within each output is the
    direct form's, whatever the vectors' width. */
template <typename Lanes>
inline void symmetricFirIn (const float* h, int last, const float* taps, int numTaps, float* out, int n) noexcept
{
    constexpr int lanes = (int) (sizeof (Lanes) / sizeof (float));
    constexpr int vectors = 4;
    constexpr int width = vectors * lanes;
    int t = 0;

    for (; t + width <= n; t += width)
    {
        Lanes sums[vectors] = {};

        for (int j = 0; j < numTaps; ++j)
        {
            const float tap = taps[j];
            const float* older = h + t + j;
            const float* newer = h + t + last - j;

            for (int v = 0; v < vectors; ++v)
                addPairs (sums[v], older + v * lanes, newer + v * lanes, tap);
        }

        std::memcpy (out + t, sums, sizeof (sums));
    }

    for (; t < n; ++t)
    {
        float sum = 0.0f;
        for (int j = 0; j < numTaps; ++j)
            sum += (h[t + j] + h[t + last - j]) * taps[j];
        out[t] = sum;
    }
}

VUSKCOMP_FIR_TARGETS void symmetricFirNarrow (const float* h, int last, const float* taps, int numTaps, float* out, int n) noexcept
{
    symmetricFirIn<Lanes8> (h, last, taps, numTaps, out, n);
}

#if VUSKCOMP_FIR_AVX512
__attribute__ ((target ("avx512f"))) void symmetricFirAvx512 (const float* h, int last, const float* taps, int numTaps, float* out,
                                                              int n) noexcept
{
    symmetricFirIn<Lanes16> (h, last, taps, numTaps, out, n);
}
#endif

using Fir = void (*) (const float*, int, const float*, int, float*, int) noexcept;

/** The widest filter this processor runs, chosen once as the library loads. */
Fir widestFir() noexcept
{
#if VUSKCOMP_FIR_AVX512
    // This may run before the compiler's own start-up code has read the processor's features.
    __builtin_cpu_init();

    if (__builtin_cpu_supports ("avx512f"))
        return symmetricFirAvx512;
#endif
    return symmetricFirNarrow;
}

const Fir symmetricFir = widestFir();

/** Keeps a history's newest `keep` samples at its start for the next block. */
void keepNewest (std::vector<float>& history, int keep, int consumed) noexcept
{
    std::copy (history.begin() + consumed, history.begin() + consumed + keep, history.begin());
}
} // namespace

HalfBandOversampler::Taps HalfBandOversampler::takeTaps (const std::vector<float>& filter)
{
    // The direct form keeps the inputs on the even taps of an N-long line (N odd) and sums
    // h[k] * (x[k] + x[N - 1 - k]) over the even k below N / 2; the centre tap N / 2 gets
    // its own delay.
    const auto size = (int) filter.size();
    const auto half = size / 2;

    Taps taps;
    taps.lineLength = (size + 1) / 2;
    for (int k = 0; k < half; k += 2)
        taps.pairs.push_back (filter[(std::size_t) k]);
    taps.centre = filter[(std::size_t) half];
    return taps;
}

void HalfBandOversampler::prepare (const std::vector<float>& upFilter, const std::vector<float>& downFilter,
                                   int numChannels, int maxBlockSize)
{
    up = takeTaps (upFilter);
    down = takeTaps (downFilter);

    // Up: the centre tap sits at line position N / 2 + 1, whose sample is this many inputs old.
    upCentreDelay = up.lineLength - 1 - ((int) upFilter.size() / 2 + 1) / 2;
    // Down: the odd samples go round a ring of N / 4 + 1 places before meeting the centre tap.
    downCentreDelay = (int) downFilter.size() / 4 + 1;

    latencySamples = ((double) upFilter.size() - 1.0 + (double) downFilter.size() - 1.0) / 4.0;
    maxBlock = std::max (1, maxBlockSize);

    channels.assign ((std::size_t) std::max (1, numChannels), {});
    for (auto& channel : channels)
    {
        channel.upHistory.resize ((std::size_t) (up.lineLength - 1 + maxBlock));
        channel.downEvenHistory.resize ((std::size_t) (down.lineLength - 1 + maxBlock));
        channel.downOddHistory.resize ((std::size_t) (downCentreDelay + maxBlock));
        channel.oversampled.resize ((std::size_t) (2 * maxBlock));
    }

    scratch.resize ((std::size_t) maxBlock);
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& channel : channels)
        for (auto* buffer : { &channel.upHistory, &channel.downEvenHistory, &channel.downOddHistory, &channel.oversampled })
            std::fill (buffer->begin(), buffer->end(), 0.0f);
}

void HalfBandOversampler::processUp (const float* const* input, int numChannels, int n) noexcept
{
    const auto keep = up.lineLength - 1;
    auto* evenOut = scratch.data();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& channel = channels[(std::size_t) ch];
        auto* history = channel.upHistory.data();
        const auto* in = input[ch];

        for (int t = 0; t < n; ++t)
            history[keep + t] = 2.0f * in[t];

        symmetricFir (history, keep, up.pairs.data(), (int) up.pairs.size(), evenOut, n);

        const auto* centre = history + keep - upCentreDelay;
        auto* out = channel.oversampled.data();
        for (int t = 0; t < n; ++t)
        {
            out[2 * t] = evenOut[t];
            out[2 * t + 1] = centre[t] * up.centre;
        }

        keepNewest (channel.upHistory, keep, n);
    }
}

void HalfBandOversampler::processDown (float* const* output, int numChannels, int n) noexcept
{
    const auto keep = down.lineLength - 1;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& channel = channels[(std::size_t) ch];
        auto* even = channel.downEvenHistory.data();
        auto* odd = channel.downOddHistory.data();
        const auto* in = channel.oversampled.data();
        auto* out = output[ch];

        for (int t = 0; t < n; ++t)
        {
            even[keep + t] = in[2 * t];
            odd[downCentreDelay + t] = in[2 * t + 1];
        }

        symmetricFir (even, keep, down.pairs.data(), (int) down.pairs.size(), out, n);

        for (int t = 0; t < n; ++t)
            out[t] += odd[t] * down.centre;

        keepNewest (channel.downEvenHistory, keep, n);
        keepNewest (channel.downOddHistory, downCentreDelay, n);
    }
}

} // namespace vuskcomp::dsp
