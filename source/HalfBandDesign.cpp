#include "HalfBandDesign.h"

#include <juce_dsp/juce_dsp.h>

namespace vuskcomp
{

namespace
{
std::vector<float> designHalfBand (float normalisedTransitionWidth, float stopbandDb)
{
    const auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (normalisedTransitionWidth, stopbandDb);
    const auto* taps = coefficients->getRawCoefficients();
    return { taps, taps + coefficients->getFilterOrder() + 1 };
}
} // namespace

void prepareHalfBandOversampler (dsp::HalfBandOversampler& oversampler, int numChannels, int maxBlockSize)
{
    // The arguments juce::dsp::Oversampling passes for its first stage with
    // filterHalfBandFIREquiripple at maximum quality, computed as it computes them.
    const auto transitionUp = 0.10f * 0.5f;
    const auto transitionDown = 0.12f * 0.5f;
    const auto stopbandUpDb = -90.0f;
    const auto stopbandDownDb = -75.0f;

    oversampler.prepare (designHalfBand (transitionUp, stopbandUpDb),
                         designHalfBand (transitionDown, stopbandDownDb),
                         numChannels, maxBlockSize);
}

} // namespace vuskcomp
