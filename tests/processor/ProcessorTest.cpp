/*
 * Feeds whole buffers through the processor the way a host does and checks the audio, the reported
 * properties and the two meter feeds. A typical test builds a fresh processor with makePrepared,
 * sets parameters between blocks with setPlain, lets processInBlocks overwrite a buffer in place
 * and compares the result with a copy of the input or with a second processor. Where the smoothers
 * must start on the chosen settings, prepareToPlay is called again after setting them. The last
 * test leaves the processor out and runs raiseTo against an exchanging reader on a second thread.
 */
#include "common/RunningMax.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>
#include <tuple>

using namespace testhelpers;

namespace
{
constexpr int latency = 49;

// Takes the loudest channel, not an average. The floor of -400 dB lies far below JUCE's default of
// -100, so very quiet levels stay distinct instead of being clamped together; a peak of 0.1 gives
// -20 dB and pure silence -400.
double peakDb (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = juce::jmax (peak, buffer.getMagnitude (ch, start, length));
    return juce::Decibels::gainToDecibels ((double) peak, -400.0);
}

struct Settings
{
    float inputDb, outputDb;
    bool trim;
};

// Changes parameters and nothing else. A caller that wants to start on the new values, instead of
// gliding to them, must call prepareToPlay afterwards.
void apply (vuskcomp::VuskCompAudioProcessor& processor, const Settings& s)
{
    setPlain (processor, ID::input, s.inputDb);
    setPlain (processor, ID::output, s.outputDb);
    setPlain (processor, ID::trim, s.trim ? 1.0f : 0.0f);
}

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (Processor, IdentityAsTheHostSeesIt)
{
    vuskcomp::VuskCompAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "VUSK ZARA DEVAZ");
    EXPECT_EQ (processor.getProgramName (0), "VUSK ZARA DEVAZ");
    EXPECT_EQ (processor.getProgramName (7), "VUSK ZARA DEVAZ");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    // These two stop the test on failure because the next lines dereference bus 0, which would be
    // null without a bus.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST (Processor, ReportsLatencyOf49AtEveryRateAndBlockSize)
{
    // The latency is a fixed number of samples, not a fixed time: 49 samples last about 1.11 ms at
    // 44.1 kHz and 0.51 ms at 96 kHz.
    for (const auto rate : { 44100.0, 48000.0, 88200.0, 96000.0 })
        for (const auto block : { 1, 64, 512, 1000, 4096 })
        {
            auto processor = makePrepared (rate, block);
            EXPECT_EQ (processor->getLatencySamples(), latency) << rate << " Hz, block " << block;
        }
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    // Equal sets on both sides are necessary but not enough, which is why the 5.1 and quadraphonic
    // pairs are expected to be refused.
    const struct
    {
        Set in, out;
        bool accepted;
    } cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };

    vuskcomp::VuskCompAudioProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (Processor, ProcessBlockBeforePrepareLeavesTheBufferAlone)
{
    vuskcomp::VuskCompAudioProcessor processor;
    auto buffer = noise (2, 256, 0.5f);
    const auto original = buffer;
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
    EXPECT_EQ (processor.grPeakDb.load(), 0.0f);
    EXPECT_EQ (processor.outPeakPower.load(), 0.0f);
}

TEST (Processor, EmptyBlocksChangeNothing)
{
    auto processor = makePrepared();
    // Non-zero seeds reveal a feed that is reset as well as one that is raised; starting from 0
    // would hide a stray store of 0.
    processor->grPeakDb = 3.0f;
    processor->outPeakPower = 0.25f;
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> noSamples (2, 0);
    processor->processBlock (noSamples, midi);
    juce::AudioBuffer<float> noChannels (0, 64);
    processor->processBlock (noChannels, midi);

    EXPECT_EQ (processor->grPeakDb.load(), 3.0f);
    EXPECT_EQ (processor->outPeakPower.load(), 0.25f);
}

// The 4096-sample call is eight times the prepared size. The comparison is exact, so the
// processor's state must advance over it just as it does over eight calls of 512.
TEST (Processor, LongBlockEqualsTheSameAudioInPreparedSizedBlocks)
{
    auto whole = makePrepared (48000.0, 512);
    auto split = makePrepared (48000.0, 512);
    setPlain (*whole, ID::input, 45.0f);
    setPlain (*split, ID::input, 45.0f);

    auto a = noise (2, 4096, 0.7f);
    auto b = a;
    processInBlocks (*whole, a, 4096);
    processInBlocks (*split, b, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

TEST (Processor, InactiveOutputIsTheInputDelayedByTheLatency)
{
    // Both "active" off (any mix) and mix 0 leave only the aligned dry path.
    const struct
    {
        bool active;
        float mix;
    } cases[] = { { false, 1.0f }, { false, 0.3f }, { true, 0.0f } };

    for (const auto& c : cases)
    {
        auto processor = makePrepared (48000.0, 480);
        setPlain (*processor, ID::active, c.active ? 1.0f : 0.0f);
        setPlain (*processor, ID::mix, c.mix);
        setPlain (*processor, ID::input, 50.0f);

        const auto input = noise (2, 48000, 0.8f, 7);
        auto output = input;
        processInBlocks (*processor, output, 480);

        // At 48 kHz 0.05 s are 2400 samples, so the comparison starts at index 2449 and its first
        // partner is input sample 2400. Starting at 49 or later also keeps i - latency from going
        // negative.
        const int settled = 2400 + latency; // the mixer's 0.05 s ramp, then the delay line
        for (int ch = 0; ch < 2; ++ch)
            for (int i = settled; i < 48000; ++i)
                ASSERT_NEAR (output.getSample (ch, i), input.getSample (ch, i - latency), 1.0e-6f)
                    << "active " << c.active << ", mix " << c.mix << ", sample " << i;
    }
}

TEST (Processor, MixKeepsLevelAndTimingOfAnUncompressedSignal)
{
    // Input 28 dB with trim on puts the wet path at unity gain; a quiet signal is not
    // compressed, so any mix must give the same audio. A one-sample misalignment between
    // the paths would show as comb filtering at the highest partial.
    constexpr double rate = 48000.0;
    const int length = 24000;
    juce::AudioBuffer<float> input (2, length);
    input.clear();
    // Four partials of 0.0025 add up to a peak of at most 0.01, or -40 dBFS. At 12 kHz a period is
    // four samples, so paths one sample apart would be 90 degrees out of phase there, and an equal
    // mix would lose about 3 dB.
    for (const auto frequency : { 1000.0, 3000.0, 7000.0, 12000.0 })
    {
        const auto partial = sine (2, length, rate, frequency, 0.0025f);
        for (int ch = 0; ch < 2; ++ch)
            input.addFrom (ch, 0, partial, ch, 0, length);
    }

    std::vector<juce::AudioBuffer<float>> outputs;
    for (const auto mix : { 0.0f, 0.5f, 1.0f })
    {
        // Only the mix is set, so the test depends on the default parameters giving the unity wet
        // gain described above.
        auto processor = makePrepared (rate, 512);
        setPlain (*processor, ID::mix, mix);
        auto output = input;
        processInBlocks (*processor, output, 512);
        outputs.push_back (output);
    }

    const int start = 12000; // smoothers, filters and the DC blocker have settled
    const auto reference = rms (outputs[0], 0, start, length - start);
    for (size_t k = 1; k < outputs.size(); ++k)
    {
        const auto level = rms (outputs[k], 0, start, length - start);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (level / reference), 0.0, 0.05) << "output " << k;
        // The level check alone could miss a phase shift, so the samples are compared too. The
        // tolerance is 2 % of the 0.01 peak, or 0.0002.
        for (int i = start; i < length; ++i)
            ASSERT_NEAR (outputs[k].getSample (0, i), outputs[0].getSample (0, i), 0.02 * 0.01) << "output " << k << ", sample " << i;
    }
}

TEST (Processor, HalfMixIsHalfTheDelayedInputPlusHalfTheCompressedSignal)
{
    // Loud enough for heavy gain reduction: the dry and wet paths differ a lot, and a mix
    // of 0.5 must still be their plain average, sample by sample.
    constexpr double rate = 48000.0;
    const int length = 24000;
    const auto input = sine (2, length, rate, 440.0, 0.5f);

    std::vector<juce::AudioBuffer<float>> outputs;
    // Keeps the largest reduction of the three runs. The assertion on it guards against passing
    // without the compressor having worked.
    float peakReductionDb = 0.0f;
    for (const auto mix : { 0.0f, 0.5f, 1.0f })
    {
        auto processor = makePrepared (rate, 512);
        setPlain (*processor, ID::input, 40.0f);
        setPlain (*processor, ID::mix, mix);
        auto output = input;
        processInBlocks (*processor, output, 512);
        peakReductionDb = juce::jmax (peakReductionDb, processor->grPeakDb.exchange (0.0f));
        outputs.push_back (output);
    }

    ASSERT_GT (peakReductionDb, 10.0f);

    const int start = 12000; // the mix ramp and the smoothers have settled
    double differenceSquares = 0.0;
    for (int i = start; i < length; ++i)
    {
        const auto dry = outputs[0].getSample (0, i);
        const auto wet = outputs[2].getSample (0, i);
        differenceSquares += (double) (dry - wet) * (dry - wet);
        ASSERT_NEAR (outputs[1].getSample (0, i), 0.5f * dry + 0.5f * wet, 1.0e-5f) << "sample " << i;
    }
    // A mean square above 0.001 is an RMS difference of about 0.03, some 3000 times the tolerance
    // of the average check, so that check cannot pass merely because the two paths are nearly
    // equal.
    EXPECT_GT (differenceSquares / (length - start), 1.0e-3); // the paths are far apart
}

TEST (Processor, BothChannelsShareOneGain)
{
    constexpr double rate = 48000.0;
    const auto quiet = sine (1, 24000, rate, 1000.0, 0.01f);
    const auto loud = sine (1, 24000, rate, 150.0, 0.9f);

    // Returns the level of the quiet right channel over the second half of the run. Its input is
    // the same with the left channel loud or silent, so a change in level can come only from the
    // left.
    auto rightLevel = [&] (bool loudLeft) {
        auto processor = makePrepared (rate, 512);
        juce::AudioBuffer<float> buffer (2, 24000);
        buffer.copyFrom (0, 0, loud, 0, 0, 24000);
        if (! loudLeft)
            buffer.clear (0, 0, 24000);
        buffer.copyFrom (1, 0, quiet, 0, 0, 24000);
        processInBlocks (*processor, buffer, 512);
        return rms (buffer, 1, 12000, 12000);
    };

    // Silent left over loud left, so a positive figure is the extra reduction. Separate gains per
    // channel would give about 0 dB; 6 dB is a factor of about two.
    const auto reductionDb = juce::Decibels::gainToDecibels (rightLevel (false) / rightLevel (true));
    EXPECT_GT (reductionDb, 6.0) << "a loud left channel must turn the right one down too";
}

TEST (Processor, MeterFeedsHoldRunningMaxima)
{
    constexpr double rate = 48000.0;
    auto processor = makePrepared (rate, 480);
    setPlain (*processor, ID::active, 0.0f);

    // Let the dry/wet ramp finish so the output is the delayed input.
    auto silence = juce::AudioBuffer<float> (2, 4800);
    silence.clear();
    processInBlocks (*processor, silence, 480);
    EXPECT_EQ (processor->grPeakDb.exchange (0.0f), 0.0f) << "no compression, no reduction";

    // Whole periods (96 samples) of a full-scale sine fill the block after the 49-sample delay.
    auto tone = sine (2, 480 * 4, rate, 500.0, 1.0f);
    // This first tone fills the delay line, so the measured block below does not start with 49
    // samples of silence. Its 1920 samples are 20 whole periods, so the next tone joins it without
    // a step.
    processInBlocks (*processor, tone, 480);
    processor->outPeakPower.exchange (0.0f);
    auto oneBlock = sine (2, 480, rate, 500.0, 1.0f);
    processInBlocks (*processor, oneBlock, 480);
    // A full-scale sine has a mean square of 0.5, and five whole periods give that value at
    // whatever phase the delay leaves them.
    EXPECT_NEAR (processor->outPeakPower.load(), 0.5f, 1.0e-3f);

    // Silence afterwards never lowers a maximum that the editor has not taken yet.
    auto quiet = juce::AudioBuffer<float> (2, 480);
    quiet.clear();
    processInBlocks (*processor, quiet, 480);
    EXPECT_NEAR (processor->outPeakPower.load(), 0.5f, 1.0e-3f);

    // Processing leaves its output in quiet, including the last 49 samples of the tone, so without
    // clearing the tone would go round again as input.
    quiet.clear();
    processInBlocks (*processor, quiet, 480); // the delayed tail of the tone
    processor->outPeakPower.exchange (0.0f);
    quiet.clear();
    processInBlocks (*processor, quiet, 480);
    EXPECT_EQ (processor->outPeakPower.load(), 0.0f);
}

TEST (Processor, GainReductionFeedTracksCompression)
{
    auto processor = makePrepared (48000.0, 512);
    setPlain (*processor, ID::input, 50.0f);
    auto tone = sine (2, 48000, 48000.0, 200.0, 0.5f);
    processInBlocks (*processor, tone, 512);
    EXPECT_GT (processor->grPeakDb.exchange (0.0f), 10.0f);
}

TEST (Processor, RecoversFromNonFiniteInputWithinOneBlock)
{
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        // A block of four prepared stretches with bad samples in the third: the host gets
        // it back finite, the stretches before it unharmed.
        auto processor = makePrepared (48000.0, 512);
        auto burst = sine (2, 2048, 48000.0, 440.0, 0.5f);
        // Samples 1100 to 1109 lie in the third stretch, 1024 to 1535. They go into the left
        // channel alone, yet both outputs must stay finite.
        for (int i = 1100; i < 1110; ++i)
            burst.setSample (0, i, bad);
        processInBlocks (*processor, burst, 2048);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; ++i)
                ASSERT_TRUE (std::isfinite (burst.getSample (ch, i))) << "the bad block, sample " << i;
        // Sound in the second stretch rules out a recovery that simply mutes the whole block.
        EXPECT_GT (rms (burst, 0, 512, 512), 0.01);

        auto recovery = sine (2, 512, 48000.0, 440.0, 0.5f);
        processInBlocks (*processor, recovery, 512); // flushes the filters and the dry delay
        auto after = sine (2, 2048, 48000.0, 440.0, 0.5f);
        processInBlocks (*processor, after, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; ++i)
                ASSERT_TRUE (std::isfinite (after.getSample (ch, i))) << "sample " << i;
        // Silence is finite as well, so the level check is needed to show that the sound has
        // returned.
        EXPECT_GT (rms (after, 0, 0, 2048), 0.01);
    }
}

TEST (Processor, MonoAfterStereoRebuildsForOneChannel)
{
    auto processor = makePrepared (48000.0, 256, 2);
    auto stereoBlock = noise (2, 256, 0.5f);
    processInBlocks (*processor, stereoBlock, 256);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The layout has to change before prepareToPlay, which then sets up for the new channel count.
    // Had the change been refused, a mono buffer would reach a stereo processor.
    ASSERT_TRUE (processor->setBusesLayout (mono));
    processor->prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor->getLatencySamples(), latency);

    auto monoSignal = sine (1, 4800, 48000.0, 440.0, 0.5f);
    processInBlocks (*processor, monoSignal, 256);
    EXPECT_GT (rms (monoSignal, 0, 2400, 2400), 0.05);
}

TEST (Processor, SettingJumpsNeverOvershootTheLouderSettledLevel)
{
    // Automation and preset changes jump. Whatever the jump, a -20 dBFS sine must never come
    // out more than 1 dB above the louder of the levels it settles at before and after.
    const struct
    {
        Settings from, to;
    } jumps[] = {
        { { 0.0f, 0.0f, true }, { 60.0f, 0.0f, true } },
        { { 10.0f, 0.0f, true }, { 40.0f, 0.0f, true } },
        { { 60.0f, 0.0f, true }, { 0.0f, 0.0f, true } },
        { { 40.0f, 0.0f, true }, { 10.0f, 0.0f, true } },
        { { 0.0f, 0.0f, false }, { 60.0f, 0.0f, false } },
        { { 10.0f, 0.0f, false }, { 40.0f, 0.0f, false } },
        { { 60.0f, 0.0f, false }, { 0.0f, 0.0f, false } },
        { { 28.0f, -24.0f, true }, { 28.0f, 24.0f, true } },
        { { 28.0f, 24.0f, true }, { 28.0f, -24.0f, true } },
        { { 0.0f, 24.0f, true }, { 60.0f, -24.0f, true } },
        { { 60.0f, 0.0f, false }, { 60.0f, 0.0f, true } },
        { { 60.0f, 0.0f, true }, { 60.0f, 0.0f, false } },
        { { 0.0f, 0.0f, true }, { 0.0f, 0.0f, false } },
        { { 0.0f, 0.0f, false }, { 0.0f, 0.0f, true } },
    };

    constexpr double rate = 48000.0;
    constexpr int block = 480;
    const auto amplitude = juce::Decibels::decibelsToGain (-20.0f);
    const int settle = 48000, after = 48000, tail = 4800;

    // The 14 jumps have 28 end points but just 12 different settings, so the measured levels are
    // kept and each setting costs a single one-second run.
    std::map<std::tuple<float, float, bool>, double> settled;
    auto settledPeakDb = [&] (const Settings& settings) {
        const auto key = std::make_tuple (settings.inputDb, settings.outputDb, settings.trim);
        if (const auto known = settled.find (key); known != settled.end())
            return known->second;

        auto processor = makePrepared (rate, block);
        // The settings go in before the second prepareToPlay, so the run starts on them instead of
        // gliding there from the defaults.
        apply (*processor, settings);
        processor->prepareToPlay (rate, block);
        auto tone = sine (2, settle, rate, 1000.0, amplitude);
        processInBlocks (*processor, tone, block);
        return settled[key] = peakDb (tone, settle - tail, tail);
    };

    for (const auto& jump : jumps)
    {
        const auto label = juce::String (jump.from.inputDb) + "/" + juce::String (jump.from.outputDb) + " dB trim " + juce::String ((int) jump.from.trim) + " -> " + juce::String (jump.to.inputDb) + "/" + juce::String (jump.to.outputDb) + " dB trim " + juce::String ((int) jump.to.trim);

        auto processor = makePrepared (rate, block);
        apply (*processor, jump.from);
        processor->prepareToPlay (rate, block);
        auto before = sine (2, settle, rate, 1000.0, amplitude);
        processInBlocks (*processor, before, block);

        // No prepareToPlay here: the jump has to pass through the smoothers and the compressor
        // state left by the first second.
        apply (*processor, jump.to);
        auto tone = sine (2, settle + after, rate, 1000.0, amplitude);
        // A view onto the second half of the tone, so the sine carries on at the phase where the
        // first second stopped. It refers to the memory of tone, which has to outlive it.
        juce::AudioBuffer<float> rest (tone.getArrayOfWritePointers(), 2, settle, after);
        processInBlocks (*processor, rest, block);

        const auto louderDb = juce::jmax (settledPeakDb (jump.from), settledPeakDb (jump.to));
        // The whole second after the jump counts, transition included. With settled levels of -18
        // and -10 dB, for example, the limit would be -9 dB.
        EXPECT_LE (peakDb (rest, 0, after), louderDb + 1.0) << label;
    }
}

TEST (Processor, PrepareStartsEverySmootherAtTheCurrentSettings)
{
    // Right after prepareToPlay the output must be what it is once the smoothers have
    // settled (here on silence, which leaves every other state untouched).
    const struct
    {
        float inputDb, outputDb, mix;
        bool trim, active;
    } cases[] = {
        { 60.0f, 0.0f, 1.0f, true, true },
        { 60.0f, 24.0f, 1.0f, false, true },
        { 0.0f, -24.0f, 1.0f, true, true },
        { 45.0f, 6.0f, 0.3f, true, true },
        { 50.0f, 0.0f, 1.0f, true, false },
    };

    for (const auto& c : cases)
    {
        // Plays the same tone after a chosen stretch of silence. The parameters are set after the
        // first prepare, so the smoothers would still start from the old values unless the second
        // prepareToPlay moved them.
        auto run = [&] (int silenceFirst) {
            auto processor = makePrepared (48000.0, 512);
            setPlain (*processor, ID::input, c.inputDb);
            setPlain (*processor, ID::output, c.outputDb);
            setPlain (*processor, ID::mix, c.mix);
            setPlain (*processor, ID::trim, c.trim ? 1.0f : 0.0f);
            setPlain (*processor, ID::active, c.active ? 1.0f : 0.0f);
            processor->prepareToPlay (48000.0, 512);

            juce::AudioBuffer<float> silence (2, silenceFirst);
            silence.clear();
            processInBlocks (*processor, silence, 512);

            auto tone = sine (2, 4800, 48000.0, 440.0, 0.01f);
            processInBlocks (*processor, tone, 512);
            return tone;
        };

        // With 0 samples of silence the tone meets the smoothers as prepareToPlay left them; with
        // 48000 they have had a full second to settle. A smoother still gliding would show in the
        // first samples.
        const auto fresh = run (0);
        const auto settled = run (48000);
        for (int i = 0; i < 4800; ++i)
            ASSERT_NEAR (fresh.getSample (0, i), settled.getSample (0, i), 1.0e-6f)
                << "input " << c.inputDb << ", output " << c.outputDb << ", mix " << c.mix << ", trim " << c.trim
                << ", active " << c.active << ", sample " << i;
    }
}

TEST (Processor, RatesThatAreNoAudioRatesGiveSilence)
{
    const double rates[] = { 0.0, 1.0, 999.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity() };

    for (const auto rate : rates)
    {
        auto processor = makePrepared (rate, 256);
        auto signal = noise (2, 2048, 0.5f);
        processInBlocks (*processor, signal, 256);
        // The noise must be replaced with exact zeros, not passed through.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (signal.getMagnitude (ch, 0, 2048), 0.0f) << rate << " Hz";
        EXPECT_EQ (processor->getLatencySamples(), latency) << rate << " Hz";

        // A real rate afterwards brings the sound back.
        processor->prepareToPlay (48000.0, 256);
        auto tone = sine (2, 4800, 48000.0, 440.0, 0.5f);
        processInBlocks (*processor, tone, 256);
        EXPECT_GT (rms (tone, 0, 2400, 2400), 0.05) << "after " << rate << " Hz";
    }
}

TEST (Processor, NonFiniteParameterValuesActAsTheirDefaults)
{
    // JUCE's VST3 and LV2 wrappers hand a host's NaN straight to the parameter.
    const auto input = noise (2, 4096, 0.5f, 3);
    for (const auto* id : { "input", "output", "attack", "release", "ratio", "mix", "trim", "active" })
    {
        auto reference = makePrepared (48000.0, 512);
        auto processor = makePrepared (48000.0, 512);
        // setValue is the raw normalised entry, so NaN gets past any conversion from plain units.
        // An id the processor does not know would yield a null pointer here.
        processor->apvts.getParameter (id)->setValue (std::numeric_limits<float>::quiet_NaN());

        auto expected = input;
        auto output = input;
        processInBlocks (*reference, expected, 512);
        processInBlocks (*processor, output, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << id << ", sample " << i;
    }
}

TEST (Processor, HostBypassSoundsLikeSwitchingInOff)
{
    // The host's bypass must be IN off: the input delayed by the reported latency, faded
    // over the mixer's ramp both ways, and back into a compressor that kept running.
    constexpr int block = 480;
    // One entry per block of 480 samples, or 10 ms. Blocks 2 to 8 are off for 3360 samples, longer
    // than the 2400-sample ramp, so the fade completes; the later changes reverse the ramp while
    // it is still under way.
    const bool offInBlock[] = { false, false, true, true, true, true, true, true, true, false, false, false, true, false };
    const auto input = noise (2, block * (int) std::size (offInBlock), 0.8f, 11);

    auto viaBypass = makePrepared (48000.0, block);
    auto viaSwitch = makePrepared (48000.0, block);
    setPlain (*viaBypass, ID::input, 50.0f);
    setPlain (*viaSwitch, ID::input, 50.0f);
    auto bypassed = input;
    auto switched = input;
    juce::MidiBuffer midi;

    for (size_t b = 0; b < std::size (offInBlock); ++b)
    {
        juce::AudioBuffer<float> a (bypassed.getArrayOfWritePointers(), 2, (int) b * block, block);
        juce::AudioBuffer<float> s (switched.getArrayOfWritePointers(), 2, (int) b * block, block);
        if (offInBlock[b])
            viaBypass->processBlockBypassed (a, midi);
        else
            viaBypass->processBlock (a, midi);
        setPlain (*viaSwitch, ID::active, offInBlock[b] ? 0.0f : 1.0f);
        viaSwitch->processBlock (s, midi);
    }

    // The exact match also covers the blocks after bypass ends, where a compressor paused during
    // bypass could resume with a different gain.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (bypassed.getSample (ch, i), switched.getSample (ch, i)) << "sample " << i;

    // Once the ramp has finished, what passes is the input, delayed by the latency.
    for (int i = 2 * block + 2400 + latency; i < 9 * block; ++i)
        ASSERT_NEAR (bypassed.getSample (0, i), input.getSample (0, i - latency), 1.0e-6f) << "sample " << i;
}

TEST (Processor, MeterFeedMaximaAreNeverShownTwice)
{
    // The audio thread raises a feed while the editor takes it by exchange. Every value is
    // raised once, falling, so a value the editor takes twice was written back after it
    // had been taken; the largest must arrive.
    constexpr int count = 1000000;
    std::atomic<float> feed { 0.0f };
    std::atomic<bool> done { false };

    std::thread audio ([&] {
        // Counts down from 1000000 to 1. A float holds whole numbers up to 2^24 exactly, so the
        // values are all distinct, and none is 0, which the reader takes as an empty feed.
        for (int k = 0; k < count; ++k)
            vuskcomp::common::raiseTo (feed, (float) (count - k));
        done = true;
    });

    // A multiset, because a set would swallow the duplicates the test looks for.
    std::multiset<float> taken;
    for (bool last = false; ! last;)
    {
        // done is read before the exchange, so the pass that sees it true still collects what was
        // raised last. Read afterwards, a value arriving between the two would be lost.
        last = done.load();
        if (const auto value = feed.exchange (0.0f); ! juce::exactlyEqual (value, 0.0f))
            taken.insert (value);
    }
    // Joined before the assertions, since leaving the test with a joinable thread would terminate
    // the program.
    audio.join();

    for (const auto value : taken)
        ASSERT_EQ (taken.count (value), 1u) << value << " was shown more than once";
    // The largest value comes first and a smaller one must not replace it, so it has to stay in
    // the feed until it is taken.
    EXPECT_EQ (taken.count ((float) count), 1u);

    // The final exchange left 0 behind and the writer has ended, so a changed feed can come only
    // from this call.
    vuskcomp::common::raiseTo (feed, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (feed.load(), 0.0f) << "NaN is no maximum";
}
