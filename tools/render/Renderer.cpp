#include "Renderer.h"

#include "ProcessorSetup.h"

#include <cmath>

namespace vuskcomp::render
{

namespace
{
/** Replaces NaN and infinity by silence, noting the first (earliest sample, then channel). */
void silenceNonFinite (juce::AudioBuffer<float>& buffer, int numSamples, juce::int64 position, NonFiniteInput& found)
{
    for (int i = 0; i < numSamples; ++i)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            if (auto* sample = buffer.getWritePointer (ch, i); ! std::isfinite (*sample))
            {
                if (found.count++ == 0)
                {
                    found.firstSample = position + i;
                    found.firstChannel = ch;
                }
                *sample = 0.0f;
            }
}

bool isBypassed (VuskCompAudioProcessor& processor)
{
    return ! Parameters::isOn (processor.getTypedParameters().active);
}
} // namespace

Renderer::Renderer (VuskCompAudioProcessor& processorToUse, Config configToUse)
    : processor (processorToUse), config (configToUse)
{
    jassert (config.blockSize > 0);
}

void Renderer::preRoll (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // A host starts the processor with its gain smoothers and the mix ramp still moving
    // towards the settings. A quarter second of silence lets them settle (the 20 ms
    // smoothers to within 1e-5), so the file is rendered as if silence had preceded it.
    const auto preRollSamples = juce::roundToInt (0.25 * sampleRate);

    for (int done = 0; done < preRollSamples; done += buffer.getNumSamples())
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    processor.grPeakDb.exchange (0.0f);
    processor.outPeakPower.exchange (0.0f);
}

juce::String Renderer::render (SampleSource& source, SampleSink& sink, RenderStats& stats, LevelHistory* history,
                               const ProgressCallback& progress)
{
    const auto numChannels = source.getNumChannels();
    const auto sampleRate = source.getSampleRate();
    auto total = source.getLengthInSamples();

    if (auto error = prepareProcessor (processor, numChannels, sampleRate, config.blockSize); error.isNotEmpty())
        return error;

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    juce::AudioBuffer<float> buffer (numChannels, config.blockSize);
    preRoll (buffer, sampleRate);

    const auto latency = processor.getLatencySamples();
    const auto delayToTrim = config.compensateLatency ? latency : 0;
    auto inputEnd = total + latency; // the delayed tail is flushed with silence
    auto outputLength = inputEnd - delayToTrim;
    const auto cellSamples = (juce::int64) juce::jmax (1, juce::roundToInt (sampleRate * gainReductionResolutionSeconds));
    auto toSkip = delayToTrim;
    juce::int64 fed = 0, written = 0, cellStart = 0;
    float cellGrDb = 0.0f;

    stats.sampleRate = sampleRate;
    stats.latencySamples = latency;
    stats.bypassed = isBypassed (processor);

    while (written < outputLength)
    {
        const auto cellEnd = (fed / cellSamples + 1) * cellSamples;
        const auto numSamples = (int) juce::jmin ((juce::int64) config.blockSize, inputEnd - fed, cellEnd - fed);
        const auto numReal = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, total - fed);

        buffer.setSize (numChannels, numSamples, false, false, true);
        buffer.clear();

        if (numReal > 0)
        {
            const auto numRead = source.read (buffer, fed, numReal);
            if (numRead < 0)
            {
                const auto reason = source.describeError();
                return "reading the input failed at sample " + juce::String (fed) + (reason.isNotEmpty() ? ": " + reason : juce::String());
            }

            // A source that ends before its promised length is rendered as far as it goes:
            // what is there, then the usual tail of silence. One that gives nothing at all
            // because it cannot be decoded is a failure.
            if (numRead < numReal)
            {
                if (fed + numRead == 0 && source.describeError().isNotEmpty())
                    return "reading the input failed at sample 0: " + source.describeError();

                stats.inputEndedAt = fed + numRead;
                total = fed + numRead;
                inputEnd = total + latency;
                outputLength = inputEnd - delayToTrim;
            }

            stats.input.add (buffer, 0, numRead);
            silenceNonFinite (buffer, numRead, fed, stats.nonFinite);
            if (history != nullptr)
                history->addInput (buffer, 0, fed, numRead);
        }

        processor.processBlock (buffer, midi);
        cellGrDb = juce::jmax (cellGrDb, processor.grPeakDb.exchange (0.0f));

        if (fed + numSamples == cellEnd || fed + numSamples >= inputEnd)
        {
            const auto cellLength = (int) (fed + numSamples - cellStart);

            // Bypassed, the compressor still works, but nobody hears it.
            if (! stats.bypassed)
            {
                stats.gainReduction.add (cellGrDb, cellLength);

                // The upsampling filter holds half of the delay before the compressor sees the signal.
                if (history != nullptr)
                    history->addGainReduction (cellStart + latency / 2 - delayToTrim, cellLength, cellGrDb);
            }

            cellStart = fed + numSamples;
            cellGrDb = 0.0f;
        }

        const auto skipped = juce::jmin (toSkip, numSamples);
        toSkip -= skipped;
        const auto numOut = (int) juce::jmin ((juce::int64) (numSamples - skipped), outputLength - written);

        if (numOut > 0)
        {
            if (! sink.write (buffer, skipped, numOut))
            {
                const auto reason = sink.describeError();
                return "writing the output failed at sample " + juce::String (written) + (reason.isNotEmpty() ? ": " + reason : juce::String());
            }

            stats.output.add (buffer, skipped, numOut);
            if (history != nullptr)
                history->addOutput (buffer, skipped, written, numOut);

            written += numOut;
        }

        fed += numSamples;

        if (progress)
            progress ((double) written / (double) outputLength);
    }

    if (history != nullptr && stats.inputEndedAt >= 0)
        history->shortenTo (stats.inputEndedAt);

    stats.numSamples = outputLength;
    stats.numClipped = sink.getNumClipped();
    stats.elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - startMs) * 0.001;
    return {};
}

} // namespace vuskcomp::render
