#pragma once

#include "dsp/HalfBandOversampler.h"

namespace vuskcomp
{

/** Prepares the oversampler with the very filters juce::dsp::Oversampling<float> designs
    for one 2x half-band equiripple FIR stage at maximum quality, so that it reproduces
    that class's output sample for sample, with the same latency (49 host samples). */
void prepareHalfBandOversampler (dsp::HalfBandOversampler& oversampler, int numChannels, int maxBlockSize);

} // namespace vuskcomp
