#pragma once

#include <cstddef>
#include <vector>

namespace vuskcomp::dsp
{

/** 2x oversampling with two half-band FIR filters (odd length 4k - 1: every other tap is 0
    except the centre), one to interpolate and one to decimate.

    The usual direct form moves its whole delay line by two samples for every sample. Here
    each block is appended to a contiguous history instead, and every output is the same sum
    as in the direct form (the same products, added in the same order, tap pair by tap pair),
    computed for many outputs at once, which vectorises. The history is moved once per block.

    Not thread-safe; processUp / processDown never allocate, lock or throw. */
class HalfBandOversampler final
{
public:
    /** Takes the full impulse responses of both filters and sizes every buffer for blocks of
        up to maxBlockSize host samples on numChannels channels; clears the state. Allocates. */
    void prepare (const std::vector<float>& upFilter, const std::vector<float>& downFilter, int numChannels, int maxBlockSize);

    /** Clears the filter state and the oversampled buffer, as after prepare(). */
    void reset() noexcept;

    /** Latency of up- and down-sampling together, in host samples: half the sum of the two
        filter orders, at twice the rate. A whole number for half-band filters. */
    double getLatencyInSamples() const noexcept { return latencySamples; }

    int getNumChannels() const noexcept { return (int) channels.size(); }
    int getMaxBlockSize() const noexcept { return maxBlock; }

    /** Upsamples n host samples (n <= getMaxBlockSize()) of the first numChannels channels
        (numChannels <= getNumChannels()) into this object's buffer: 2n samples per channel. */
    void processUp (const float* const* input, int numChannels, int n) noexcept;

    /** The oversampled samples of one channel, as left by processUp; may be processed in place. */
    float* getOversampledChannel (int channel) noexcept { return channels[(std::size_t) channel].oversampled.data(); }

    /** Filters and decimates the 2n oversampled samples of the first numChannels channels
        back into n host samples per channel. */
    void processDown (float* const* output, int numChannels, int n) noexcept;

private:
    /** The non-zero taps of a half-band filter: the first half's even taps and the centre. */
    struct Taps
    {
        std::vector<float> pairs; // pairs[j] = h[2j]; it weighs the samples j and (size - 1 - j) of the even-tap line
        float centre = 0.0f;
        int lineLength = 0; // samples in the line of even taps
    };

    struct Channel
    {
        std::vector<float> upHistory;       // lineLength - 1 older samples, then the block
        std::vector<float> downEvenHistory; // the same for the decimator's even samples
        std::vector<float> downOddHistory;  // the centre tap's delay, then the block's odd samples
        std::vector<float> oversampled;     // 2 * maxBlock
    };

    static Taps takeTaps (const std::vector<float>& filter);

    Taps up, down;
    int upCentreDelay = 0;   // host samples between the newest input and the up filter's centre
    int downCentreDelay = 0; // host samples the decimator's odd samples wait for the centre tap
    int maxBlock = 0;
    double latencySamples = 0.0;
    std::vector<Channel> channels;
    std::vector<float> scratch; // the up filter's even outputs, before interleaving
};

} // namespace vuskcomp::dsp
