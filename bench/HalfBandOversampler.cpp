/*
 * Doubles and halves the sample rate with half-band FIR filters, a block at a time. The
 * constructor designs one filter per direction and sizes the histories of each channel; processUp
 * and processDown append the new block behind the kept samples, filter the whole stretch, then
 * slide its tail to the front for the next call. Blocks must therefore arrive in order and be no
 * longer than maxBlockSize.
 */
#include "HalfBandOversampler.h"

#include <algorithm>

namespace vuskbench
{

HalfBandOversampler::Filter HalfBandOversampler::makeFilter (float transitionWidth, float stopbandDb, bool forUpsampling)
{
    // The first (and only) stage of juce::dsp::Oversampling at maximum quality.
    const auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopbandDb);
    const auto* fir = coefficients->getRawCoefficients();
    const auto numTaps = (int) coefficients->getFilterOrder() + 1;
    const auto half = numTaps / 2;

    // In a half-band filter every second tap except the centre one is zero, so only the even taps
    // up to the middle are kept, symmetry supplying the rest. With 11 taps, half is 5, length 6,
    // the pairs use fir[0], fir[2] and fir[4], and the centre delay is 2 going up, 3 coming down.
    Filter filter;
    filter.length = (numTaps + 1) / 2;
    for (int k = 0; k < half; k += 2)
        filter.pairTaps.push_back (fir[k]);
    filter.centreTap = fir[half];
    filter.centreDelay = forUpsampling ? filter.length - 1 - (half + 1) / 2 : half / 2 + 1;
    return filter;
}

HalfBandOversampler::HalfBandOversampler (int numChannels, int maxBlockSize)
    : up (makeFilter (0.05f, -90.0f, true)), down (makeFilter (0.06f, -75.0f, false))
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        Channel channel;
        channel.upHistory.assign ((size_t) (up.length - 1 + maxBlockSize), 0.0f);
        channel.downEvenHistory.assign ((size_t) (down.length - 1 + maxBlockSize), 0.0f);
        channel.downOddHistory.assign ((size_t) (down.centreDelay + maxBlockSize), 0.0f);
        channels.push_back (std::move (channel));
    }

    scratch.resize ((size_t) maxBlockSize);
}

namespace
{
/** out[t] = sum over j of taps[j] * (h[t + j] + h[t + last - j]), for t in 0..n-1. */
void symmetricFir (const float* h, int last, const std::vector<float>& taps, float* out, int n) noexcept
{
    std::fill (out, out + n, 0.0f);

    for (size_t j = 0; j < taps.size(); ++j)
    {
        const auto tap = taps[j];
        const auto* older = h + j;
        const auto* newer = h + last - (int) j;

        for (int t = 0; t < n; ++t)
            out[t] += (older[t] + newer[t]) * tap;
    }
}

/** Keeps the last `keep` samples of a history for the next block. */
void slide (std::vector<float>& history, int keep, int consumed) noexcept
{
    // The ranges overlap when keep exceeds consumed; copying front to back keeps that correct.
    std::copy (history.begin() + consumed, history.begin() + consumed + keep, history.begin());
}
} // namespace

void HalfBandOversampler::processUp (const float* const* input, float* const* output, int n) noexcept
{
    const auto keep = up.length - 1;

    for (size_t ch = 0; ch < channels.size(); ++ch)
    {
        auto& history = channels[ch].upHistory;
        // Inserting a zero between input samples halves the level, so doubling restores it.
        for (int t = 0; t < n; ++t)
            history[(size_t) (keep + t)] = 2.0f * input[ch][t];

        symmetricFir (history.data(), keep, up.pairTaps, scratch.data(), n);

        const auto* centre = history.data() + keep - up.centreDelay;
        for (int t = 0; t < n; ++t)
        {
            output[ch][2 * t] = scratch[(size_t) t];
            output[ch][2 * t + 1] = centre[t] * up.centreTap;
        }

        slide (history, keep, n);
    }
}

void HalfBandOversampler::processDown (const float* const* input, float* const* output, int n) noexcept
{
    const auto keep = down.length - 1;

    for (size_t ch = 0; ch < channels.size(); ++ch)
    {
        auto& even = channels[ch].downEvenHistory;
        auto& odd = channels[ch].downOddHistory;

        for (int t = 0; t < n; ++t)
        {
            even[(size_t) (keep + t)] = input[ch][2 * t];
            odd[(size_t) (down.centreDelay + t)] = input[ch][2 * t + 1];
        }

        // The input has been copied into the histories by now, so output[ch] may be the same
        // memory as input[ch].
        symmetricFir (even.data(), keep, down.pairTaps, output[ch], n);

        // The odd history is centreDelay samples longer than the block, so index t already reads
        // the delayed sample.
        for (int t = 0; t < n; ++t)
            output[ch][t] += odd[(size_t) t] * down.centreTap;

        slide (even, keep, n);
        slide (odd, down.centreDelay, n);
    }
}

} // namespace vuskbench
