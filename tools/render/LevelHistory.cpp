/*
 * Gathers peaks and gain reduction into fixed windows while a render delivers its blocks. The add
 * methods share forEachWindow, which clips a block to the timeline and cuts it at the window
 * borders. They keep the larger of the old and new reading, so blocks may split a window or arrive
 * in a different order for input and output.
 */
#include "LevelHistory.h"

#include <cmath>

namespace vuskcomp::render
{

namespace
{
float peakOf (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = juce::jmax (peak, buffer.getMagnitude (ch, start, numSamples));
    return peak;
}
} // namespace

LevelHistory::LevelHistory (double rate, juce::int64 length)
    : sampleRate (rate),
      lengthInSamples (juce::jmax ((juce::int64) 0, length)),
      windowSamples (juce::jmax (1, juce::roundToInt (rate * 0.005)))
{
    // The windows grow with the audio that arrives: the length is what a header claims,
    // and a hostile one claims hours in a file of a few bytes.
}

// Can only shorten. A partly filled last window stays: 500 samples in windows of 240 keep (500 +
// 239) / 240 = 3 windows.
void LevelHistory::shortenTo (juce::int64 newLengthInSamples)
{
    lengthInSamples = juce::jlimit ((juce::int64) 0, lengthInSamples, newLengthInSamples);
    windows.resize (juce::jmin (windows.size(), (size_t) ((lengthInSamples + windowSamples - 1) / windowSamples)));
}

template <typename Update>
void LevelHistory::forEachWindow (juce::int64 position, int numSamples, Update&& update)
{
    auto start = juce::jmax ((juce::int64) 0, position);
    const auto end = juce::jmin (lengthInSamples, position + numSamples);

    // With windows of 240, a block of 512 samples at position -100 loses its first 100. Window 0
    // then gets offset 100, length 240, and window 1 gets offset 340, length 172.
    while (start < end)
    {
        const auto index = start / windowSamples;
        // Windows skipped by a gap in the positions are created too and read as silence.
        if ((size_t) index >= windows.size())
            windows.resize ((size_t) index + 1);

        const auto windowEnd = juce::jmin (end, (index + 1) * windowSamples);
        update (windows[(size_t) index], (int) (start - position), (int) (windowEnd - start));
        start = windowEnd;
    }
}

void LevelHistory::addInput (const juce::AudioBuffer<float>& buffer, int startInBuffer, juce::int64 position,
                             int numSamples)
{
    forEachWindow (position, numSamples, [&] (Window& window, int offset, int length) { window.inputPeak = juce::jmax (window.inputPeak, peakOf (buffer, startInBuffer + offset, length)); });
}

void LevelHistory::addOutput (const juce::AudioBuffer<float>& buffer, int startInBuffer, juce::int64 position,
                              int numSamples)
{
    forEachWindow (position, numSamples, [&] (Window& window, int offset, int length) { window.outputPeak = juce::jmax (window.outputPeak, peakOf (buffer, startInBuffer + offset, length)); });
}

// The one reading counts for every window the span touches, even partly.
void LevelHistory::addGainReduction (juce::int64 position, int numSamples, float gainReductionDb)
{
    forEachWindow (position, numSamples, [gainReductionDb] (Window& window, int, int) { window.gainReductionDb = juce::jmax (window.gainReductionDb, gainReductionDb); });
}

} // namespace vuskcomp::render
