#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace vuskbench
{

/** The processor's 2x oversampler (JUCE's maximum-quality equiripple half-band FIRs, the
    same coefficients and the same delays) computed without moving the filter state every
    sample: each block's history is laid out contiguously and every tap runs over the
    whole block at once, which vectorises. Here only to measure what the oversampling could
    cost; its output matches JUCE's to float rounding (the bench reports the difference). */
class HalfBandOversampler final
{
public:
    HalfBandOversampler (int numChannels, int maxBlockSize);

    /** n host samples per channel in, 2n out. */
    void processUp (const float* const* input, float* const* output, int n) noexcept;

    /** 2n samples per channel in, n host samples out. */
    void processDown (const float* const* input, float* const* output, int n) noexcept;

private:
    struct Filter
    {
        std::vector<float> pairTaps; // fir[2j], applied to the pair (oldest + j, newest - j)
        float centreTap = 0.0f;
        int length = 0;              // samples in the even-tap delay line
        int centreDelay = 0;         // delay of the centre tap's sample, in host samples
    };

    struct Channel
    {
        std::vector<float> upHistory, downEvenHistory, downOddHistory;
    };

    static Filter makeFilter (float transitionWidth, float stopbandDb, bool forUpsampling);

    Filter up, down;
    std::vector<Channel> channels;
    std::vector<float> scratch;
};

} // namespace vuskbench
