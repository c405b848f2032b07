/*
 * Each block goes in behind the samples carried over from the last one, so prepare has to size the
 * lines before process runs.
 */
#include "SampleDelay.h"

#include <algorithm>

namespace vuskcomp::dsp
{

void SampleDelay::prepare (int numChannels, int delaySamples, int maxBlockSize)
{
    delay = std::max (0, delaySamples);
    lines.assign ((std::size_t) std::max (1, numChannels), std::vector<float> ((std::size_t) (delay + std::max (1, maxBlockSize))));
}

void SampleDelay::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
}

void SampleDelay::process (const float* const* input, float* const* output, int numChannels, int n) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* line = lines[(std::size_t) ch].data();
        // Input is stored before output is written, so a channel's two pointers may be equal.
        std::copy (input[ch], input[ch] + n, line + delay);
        std::copy (line, line + n, output[ch]);
        // With delay 3 and n 2, line[2..4] moves to line[0..2].
        std::copy (line + n, line + n + delay, line);
    }
}

} // namespace vuskcomp::dsp
