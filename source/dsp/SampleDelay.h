#pragma once

#include <cstddef>
#include <vector>

namespace vuskcomp::dsp
{

/** Delays each channel by a whole number of samples. Each block is appended to a history of
    the last `delay` samples, read from its start, and the history is moved once per block.
    Not thread-safe; process() never allocates, locks or throws. */
class SampleDelay final
{
public:
    /** Sizes the lines for blocks of up to maxBlockSize samples and clears them. Allocates. */
    void prepare (int numChannels, int delaySamples, int maxBlockSize);

    /** Clears the lines, as after prepare(). */
    void reset() noexcept;

    /** Writes the input delayed into output: n <= maxBlockSize samples of the first
        numChannels channels (numChannels <= the prepared count). */
    void process (const float* const* input, float* const* output, int numChannels, int n) noexcept;

private:
    int delay = 0;
    std::vector<std::vector<float>> lines; // delay older samples, then the block
};

} // namespace vuskcomp::dsp
