#include "Renderer.h"

#include "ProcessorSetup.h"

namespace vuskrender
{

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
    const auto total = source.getLengthInSamples();

    if (auto error = prepareProcessor (processor, numChannels, sampleRate, config.blockSize); error.isNotEmpty())
        return error;

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    juce::AudioBuffer<float> buffer (numChannels, config.blockSize);
    preRoll (buffer, sampleRate);

    const auto latency = processor.getLatencySamples();
    const auto delayToTrim = config.compensateLatency ? latency : 0;
    const auto inputEnd = total + delayToTrim; // the tail is flushed with silence
    auto toSkip = delayToTrim;
    juce::int64 fed = 0, written = 0;

    stats.sampleRate = sampleRate;
    stats.latencySamples = latency;

    while (written < total)
    {
        const auto numSamples = (int) juce::jmin ((juce::int64) config.blockSize, inputEnd - fed);
        const auto numReal = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, total - fed);

        buffer.setSize (numChannels, numSamples, false, false, true);
        buffer.clear();

        if (numReal > 0)
        {
            if (! source.read (buffer, fed, numReal))
                return "reading the input failed at sample " + juce::String (fed);

            stats.input.add (buffer, 0, numReal);
            if (history != nullptr)
                history->addInput (buffer, 0, fed, numReal);
        }

        processor.processBlock (buffer, midi);

        const auto gainReductionDb = processor.grPeakDb.exchange (0.0f);
        stats.gainReduction.add (gainReductionDb, numSamples);

        // The upsampling filter holds half of the delay before the compressor sees the signal.
        if (history != nullptr)
            history->addGainReduction (fed + latency / 2 - delayToTrim, numSamples, gainReductionDb);

        const auto skipped = juce::jmin (toSkip, numSamples);
        toSkip -= skipped;
        const auto numOut = (int) juce::jmin ((juce::int64) (numSamples - skipped), total - written);

        if (numOut > 0)
        {
            if (! sink.write (buffer, skipped, numOut))
                return "writing the output failed at sample " + juce::String (written);

            stats.output.add (buffer, skipped, numOut);
            if (history != nullptr)
                history->addOutput (buffer, skipped, written, numOut);

            written += numOut;
        }

        fed += numSamples;

        if (progress)
            progress ((double) written / (double) total);
    }

    stats.numSamples = total;
    stats.elapsedSeconds = (juce::Time::getMillisecondCounterHiRes() - startMs) * 0.001;
    return {};
}

} // namespace vuskrender
