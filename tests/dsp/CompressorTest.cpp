#include "dsp/Compressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace
{

using vuskcomp::Compressor;
using vuskcomp::Params;

constexpr double sampleRate = 88200.0; // twice a 44.1 kHz host
constexpr int stretchSize = 1024;      // 512 host samples, oversampled
constexpr double pi = 3.14159265358979323846;

double dbToGain (double db)
{
    return std::pow (10.0, db / 20.0);
}
double gainToDb (double gain)
{
    return 20.0 * std::log10 (gain);
}
int seconds (double s)
{
    return (int) std::lround (s * sampleRate);
}

/** Input knob at 24 dB: the input gain is unity, so test levels are levels at the detector. */
Params unityParams()
{
    Params p;
    p.inputDb = 24.0f;
    return p;
}

/** Same order as the processor: prepare, then the block's settings. */
Compressor preparedCompressor (const Params& p = unityParams())
{
    Compressor c;
    c.prepare (sampleRate);
    c.setParams (p);
    return c;
}

std::vector<float> constant (double value, int numSamples)
{
    return std::vector<float> ((size_t) numSamples, (float) value);
}

std::vector<float> sine (double amplitude, double hz, int numSamples)
{
    std::vector<float> v ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        v[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * hz * i / sampleRate));
    return v;
}

void processInStretches (Compressor& c, std::vector<float>& ch0, std::vector<float>* ch1 = nullptr)
{
    const int numSamples = (int) ch0.size();
    for (int start = 0; start < numSamples; start += stretchSize)
    {
        const int len = std::min (stretchSize, numSamples - start);
        c.process (ch0.data() + start, ch1 != nullptr ? ch1->data() + start : nullptr, len);
    }
}

double rmsDb (const std::vector<float>& v, int from)
{
    double sum = 0.0;
    for (size_t i = (size_t) from; i < v.size(); ++i)
        sum += (double) v[i] * (double) v[i];
    return 10.0 * std::log10 (sum / (double) (v.size() - (size_t) from));
}

bool allFinite (const std::vector<float>& v)
{
    return std::all_of (v.begin(), v.end(), [] (float x) { return std::isfinite (x); });
}

//==============================================================================
TEST (CompressorCoefficients, MatchDesignValuesAt88200Hz)
{
    auto c = preparedCompressor(); // attack 450 us, release 450 ms, empty program memory

    EXPECT_NEAR (c.getSmoothCoef(), 0.99943327, 1e-8);
    EXPECT_NEAR (c.getAttackCoef(), 0.97511949, 1e-8);
    EXPECT_NEAR (c.getReleaseCoef(), 0.99995801, 1e-8);
    EXPECT_NEAR (c.getDcCoef(), 0.99964381, 1e-8);
}

TEST (CompressorCoefficients, PrepareUsesTheLastAttackAndReleaseAtTheNewRate)
{
    Compressor c;
    c.setParams (unityParams()); // before any prepare, at the default rate
    c.prepare (sampleRate);

    EXPECT_NEAR (c.getAttackCoef(), 0.97511949, 1e-8);
    EXPECT_NEAR (c.getReleaseCoef(), 0.99995801, 1e-8);
}

TEST (CompressorCoefficients, DcBlockerStaysStableAtAnyRate)
{
    // 1 - 2 pi 5 / fs leaves [0, 1) below about 31 Hz; a pole outside makes every sample NaN.
    for (const double rate : { 1.0e-3, 1.0, 2.0, 31.0, 32.0, 100.0, 88200.0, 1.0e9, 1.0e30 })
    {
        SCOPED_TRACE ("rate " + std::to_string (rate));
        Compressor c;
        c.prepare (rate);
        c.setParams (unityParams());
        EXPECT_GE (c.getDcCoef(), 0.0);
        EXPECT_LT (c.getDcCoef(), 1.0);

        auto x = sine (0.5, 440.0, 20000);
        processInStretches (c, x);
        EXPECT_TRUE (allFinite (x));
    }
}

TEST (CompressorVoicing, NameAndParameterDefaults)
{
    // The parameter layout takes its defaults from here; nothing else would notice a slip.
    EXPECT_STREQ (vuskcomp::rivov.name, "DEVAZ");
    EXPECT_EQ (vuskcomp::rivov.defaultInputDb, 28.0f);
    EXPECT_EQ (vuskcomp::rivov.defaultOutputDb, 0.0f);
    EXPECT_EQ (vuskcomp::rivov.defaultAttackUs, 450.0f);
    EXPECT_EQ (vuskcomp::rivov.defaultReleaseMs, 450.0f);
}

TEST (CompressorModes, RatioIndexSelectsConstantsAndOnlyFourIsAll)
{
    struct Case
    {
        int ratioIndex;
        double slope, kneeDb, thresholdDb, curve, drive, bias;
    };

    const Case cases[] = {
        { 0, 3.0, 10.0, -18.0, 0.15, 0.328, 0.07 }, { 1, 7.0, 10.0, -18.0, 0.15, 0.328, 0.07 }, { 2, 11.0, 10.0, -18.0, 0.15, 0.328, 0.07 }, { 3, 19.0, 10.0, -18.0, 0.15, 0.328, 0.07 }, { 4, 30.0, 1.0, -20.0, 0.30, 1.158, 0.112 }, // ALL: 31:1
        { 5, 19.0, 10.0, -18.0, 0.15, 0.328, 0.07 },                                                                                                                                                                                   // above 4 acts as 20:1
        { 99, 19.0, 10.0, -18.0, 0.15, 0.328, 0.07 },
        { -1, 3.0, 10.0, -18.0, 0.15, 0.328, 0.07 }, // below 0 acts as 4:1
    };

    auto c = preparedCompressor();

    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("ratioIndex " + std::to_string (tc.ratioIndex));
        auto p = unityParams();
        p.ratioIndex = tc.ratioIndex;
        c.setParams (p);

        EXPECT_DOUBLE_EQ (c.getSlope(), tc.slope);
        EXPECT_DOUBLE_EQ (c.getKneeDb(), tc.kneeDb);
        EXPECT_DOUBLE_EQ (c.getThresholdDb(), tc.thresholdDb);
        EXPECT_NEAR (c.getCurve(), tc.curve, 1e-6);
        EXPECT_NEAR (c.getDrive(), tc.drive, 1e-3);
        EXPECT_NEAR (c.getBias(), tc.bias, 1e-6);
    }
}

TEST (CompressorModes, AllModeCapsTheAttackAt50Us)
{
    struct Case
    {
        int ratioIndex;
        float attackUs;
        double attackCoef; // exp (-1 / (88200 * attack * 1e-6)) with the attack in force
    };

    // Run in sequence on one compressor: entering or leaving ALL with the same attack
    // setting must still recompute the coefficient.
    const Case cases[] = {
        { 0, 800.0f, 0.9859276192 },
        { 4, 800.0f, 0.7971141629 }, // acts as 50 us
        { 4, 30.0f, 0.6852791885 },  // below the cap: unchanged
        { 4, 50.0f, 0.7971141629 },
        { 0, 50.0f, 0.7971141629 },
        { 0, 800.0f, 0.9859276192 },
        { 4, 800.0f, 0.7971141629 },
        { 3, 800.0f, 0.9859276192 },
    };

    auto c = preparedCompressor();

    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("ratioIndex " + std::to_string (tc.ratioIndex) + ", attack " + std::to_string (tc.attackUs));
        auto p = unityParams();
        p.ratioIndex = tc.ratioIndex;
        p.attackUs = tc.attackUs;
        c.setParams (p);
        EXPECT_NEAR (c.getAttackCoef(), tc.attackCoef, 1e-9);
    }
}

TEST (CompressorGainStaging, InputAndTrimSetTheGainTargets)
{
    struct Case
    {
        float inputDb, outputDb;
        bool trim;
        double inTargetDb, outTargetDb;
    };

    const Case cases[] = {
        { 24.0f, 0.0f, false, 0.0, 0.0 }, // input knob at 24 dB is unity
        { 28.0f, 0.0f, false, 4.0, 0.0 }, // default input: +4 dB
        { 30.0f, 0.0f, true, 6.0, -6.0 }, // +6 dB in, trim takes 6 dB off
        { 30.0f, 0.0f, false, 6.0, 0.0 },
        { 24.0f, 0.0f, true, 0.0, 0.0 }, // at unity, trim changes nothing
        { 28.0f, 3.0f, true, 4.0, -1.0 },
        { 18.0f, -2.0f, true, -6.0, 4.0 }, // trim also raises when the input lowers
    };

    auto c = preparedCompressor();

    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("input " + std::to_string (tc.inputDb) + ", output " + std::to_string (tc.outputDb) + ", trim " +
                      std::to_string (tc.trim));
        Params p;
        p.inputDb = tc.inputDb;
        p.outputDb = tc.outputDb;
        p.autoTrim = tc.trim;
        c.setParams (p);

        EXPECT_NEAR (gainToDb (c.getInGainTarget()), tc.inTargetDb, 1e-5);
        EXPECT_NEAR (gainToDb (c.getOutGainTarget()), tc.outTargetDb, 1e-5);
    }
}

//==============================================================================
// A constant level settles where g = -S(L + g - T), with T lowered by the program memory.
// DC input makes the level constant; the DC blocker only acts after the detector.
TEST (CompressorSteadyState, ConstantLevelsSettleAtTheDesignGains)
{
    struct Case
    {
        double ch0Dbfs;
        std::optional<double> ch1Dbfs; // empty: mono
        double gainDb, program;
    };

    const Case cases[] = {
        { -28.0, {}, 0.0, 0.0 },
        { -18.0, {}, -1.76, 0.147 },
        { -8.0, {}, -8.42, 0.702 },
        { 2.0, {}, -16.05, 1.0 },
        { -8.0, -8.0, -8.42, 0.702 },
        { -28.0, -8.0, -8.42, 0.702 }, // the louder channel drives the shared gain
        { -8.0, -28.0, -8.42, 0.702 },
        { -18.0, -40.0, -1.76, 0.147 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("ch0 " + std::to_string (tc.ch0Dbfs) + " dBFS, ch1 " +
                      (tc.ch1Dbfs ? std::to_string (*tc.ch1Dbfs) + " dBFS" : std::string ("none")));

        auto c = preparedCompressor();
        const int n = seconds (6.0); // ten times the slowest time constant involved
        auto ch0 = constant (dbToGain (tc.ch0Dbfs), n);
        auto ch1 = constant (tc.ch1Dbfs ? dbToGain (*tc.ch1Dbfs) : 0.0, n);

        processInStretches (c, ch0, tc.ch1Dbfs ? &ch1 : nullptr);

        EXPECT_NEAR (c.getGainDb(), tc.gainDb, 0.01);
        EXPECT_NEAR (c.getProgram(), tc.program, 0.001);
        EXPECT_LE (c.getGainDb(), 0.0);
    }
}

// The gain computer's compression law, written out again independently of the implementation.
double compressionAmountDb (double overshootDb)
{
    constexpr double slope = 3.0, kneeDb = 10.0, curve = 0.15;
    double k = 0.0;
    if (2.0 * overshootDb > kneeDb)
        k = overshootDb;
    else if (2.0 * overshootDb >= -kneeDb)
        k = (overshootDb + kneeDb / 2.0) * (overshootDb + kneeDb / 2.0) / (2.0 * kneeDb);
    return slope * k * (1.0 + curve * k / 20.0);
}

TEST (CompressorBallistics, AttackSolvesTheFeedbackEquationWithinTheSample)
{
    auto c = preparedCompressor();
    const double attack = c.getAttackCoef();
    const double release = c.getReleaseCoef();

    const float loud = (float) dbToGain (2.0);
    float sample = loud; // processed in place
    c.process (&sample, nullptr, 1);

    // The detector sees the gain being computed, not the previous one: g = -(1 - c) S(L + g - T).
    const double levelDb = 20.0 * std::log10 ((double) loud + 1e-6);
    const double g = c.getGainDb();
    const double residual = g + (1.0 - attack) * compressionAmountDb (levelDb + g + 18.0);
    EXPECT_NEAR (residual, 0.0, 1e-7); // the voicing stores its constants as floats

    const double feedForward = -(1.0 - attack) * compressionAmountDb (levelDb + 18.0);
    EXPECT_GT (std::abs (g - feedForward), 0.1);

    // Far below the threshold nothing pulls: the gain recovers by the release coefficient.
    float quiet = 0.0f;
    c.process (&quiet, nullptr, 1);
    EXPECT_NEAR (c.getGainDb(), release * g, 1e-12);
}

TEST (CompressorSteadyState, FullProgramMemoryLowersTheThresholdTo19Point2)
{
    // +2 dBFS keeps the reduction past 12 dB, so the memory fills; the settled gain then
    // balances the compression law at the lowered threshold, and at no other.
    auto c = preparedCompressor();
    auto loud = constant (dbToGain (2.0), seconds (6.0));
    processInStretches (c, loud);
    ASSERT_GT (c.getProgram(), 0.9999);

    const double levelDb = gainToDb (dbToGain (2.0) + 1e-6);
    const double g = c.getGainDb();
    const auto residualAt = [&] (double thresholdDb) { return g + compressionAmountDb (levelDb + g - thresholdDb); };

    EXPECT_NEAR (residualAt (-19.2), 0.0, 0.005);
    EXPECT_GT (std::abs (residualAt (-18.0)), 1.0);
}

TEST (CompressorBallistics, ReleaseCoefficientFollowsProgramEvery32Samples)
{
    struct Case
    {
        int ratioIndex;
        double releaseFactorPerProgram; // release-time factor is 0.6 + this * program
    };

    const Case cases[] = { { 0, 0.8 }, { 4, 1.2 } };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("ratioIndex " + std::to_string (tc.ratioIndex));
        auto p = unityParams();
        p.ratioIndex = tc.ratioIndex;
        p.attackUs = 20.0f; // so the program memory starts to rise at once
        auto c = preparedCompressor (p);

        const auto expectedRelease = [&] (double program) { return std::exp (-1.0 / (sampleRate * 0.450 * (0.6 + tc.releaseFactorPerProgram * program))); };

        double coef = c.getReleaseCoef();
        EXPECT_NEAR (coef, expectedRelease (0.0), 1e-11);

        float loud = (float) dbToGain (12.0);

        for (int refresh = 0; refresh < 3; ++refresh)
        {
            for (int i = 0; i < 31; ++i)
            {
                float x = loud;
                c.process (&x, nullptr, 1);
                ASSERT_EQ (c.getReleaseCoef(), coef) << "refreshed early, sample " << i;
            }

            float x = loud;
            c.process (&x, nullptr, 1);
            ASSERT_GT (c.getProgram(), 0.0);
            EXPECT_NE (c.getReleaseCoef(), coef);
            EXPECT_NEAR (c.getReleaseCoef(), expectedRelease (c.getProgram()), 1e-11);
            coef = c.getReleaseCoef();
        }
    }
}

TEST (CompressorBallistics, ProgramMemoryRisesInHalfASecondAndFallsInTwo)
{
    auto p = unityParams();
    p.releaseMs = 1.0f; // the gain itself recovers at once, leaving the memory's own fall
    auto c = preparedCompressor (p);

    // At +2 dBFS the reduction is well over 12 dB, so the memory heads for 1.
    auto loud = constant (dbToGain (2.0), seconds (0.5));
    processInStretches (c, loud);
    EXPECT_NEAR (c.getProgram(), 1.0 - std::exp (-1.0), 0.01);

    loud = constant (dbToGain (2.0), seconds (5.5));
    processInStretches (c, loud);
    const double full = c.getProgram();
    EXPECT_GT (full, 0.999);

    auto silence = constant (0.0, seconds (2.0));
    processInStretches (c, silence);
    EXPECT_NEAR (c.getProgram(), full * std::exp (-1.0), 0.01);
}

//==============================================================================
TEST (CompressorSignal, SilenceGivesExactZeros)
{
    for (const bool stereo : { false, true })
    {
        for (const bool afterLoudSignal : { false, true })
        {
            SCOPED_TRACE (std::string (stereo ? "stereo" : "mono") +
                          (afterLoudSignal ? ", re-prepared after a loud signal" : ""));
            auto c = preparedCompressor();

            if (afterLoudSignal)
            {
                auto l = sine (1.0, 100.0, seconds (0.2));
                auto r = sine (0.5, 150.0, seconds (0.2));
                processInStretches (c, l, &r);
                c.prepare (sampleRate);
            }

            auto ch0 = constant (0.0, seconds (0.5));
            auto ch1 = constant (0.0, seconds (0.5));
            processInStretches (c, ch0, stereo ? &ch1 : nullptr);

            EXPECT_TRUE (std::all_of (ch0.begin(), ch0.end(), [] (float x) { return vuskcomp::dsp::exactlyEqual (x, 0.0f); }));
            EXPECT_TRUE (std::all_of (ch1.begin(), ch1.end(), [] (float x) { return vuskcomp::dsp::exactlyEqual (x, 0.0f); }));
            EXPECT_EQ (c.getGainDb(), 0.0);
            const float peak = c.takePeakGrDb();
            EXPECT_EQ (peak, 0.0f);
            EXPECT_FALSE (std::signbit (peak));
        }
    }
}

TEST (CompressorSignal, LowLevelSineKeepsItsLevelApartFromTheGains)
{
    struct Case
    {
        float inputDb, outputDb;
        bool trim, stereo;
        double levelChangeDb;
    };

    const Case cases[] = {
        { 24.0f, 0.0f, false, false, 0.0 },
        { 24.0f, 0.0f, false, true, 0.0 },
        { 24.0f, 6.0f, false, false, 6.0 },
        { 18.0f, 0.0f, false, true, -6.0 },
        { 30.0f, 0.0f, false, false, 6.0 }, // -54 dBFS at the detector: still no
                                            // reduction
        { 30.0f, 0.0f, true, true, 0.0 },   // trim gives the input gain back
    };

    const double amplitude = dbToGain (-60.0);
    const double inputRmsDb = gainToDb (amplitude / std::sqrt (2.0));

    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("input " + std::to_string (tc.inputDb) + ", output " + std::to_string (tc.outputDb) + ", trim " +
                      std::to_string (tc.trim) + ", stereo " + std::to_string (tc.stereo));
        Params p;
        p.inputDb = tc.inputDb;
        p.outputDb = tc.outputDb;
        p.autoTrim = tc.trim;
        auto c = preparedCompressor (p);

        // The gains glide from unity over 20 ms and the 5 Hz blocker removes the bias's DC:
        // measure after a second.
        const int settle = seconds (1.0);
        auto ch0 = sine (amplitude, 1000.0, settle + seconds (0.5));
        auto ch1 = ch0;
        processInStretches (c, ch0, tc.stereo ? &ch1 : nullptr);

        EXPECT_NEAR (rmsDb (ch0, settle) - inputRmsDb, tc.levelChangeDb, 0.01);
        if (tc.stereo)
        {
            EXPECT_NEAR (rmsDb (ch1, settle) - inputRmsDb, tc.levelChangeDb, 0.01);
        }
        EXPECT_EQ (c.takePeakGrDb(), 0.0f);
    }
}

TEST (CompressorSignal, DcIsBlockedByAFiveHertzHighPass)
{
    auto c = preparedCompressor();
    const double level = dbToGain (-28.0); // below the knee: no reduction
    auto x = constant (level, seconds (1.0));
    processInStretches (c, x);

    // Unity small-signal gain lets the step through, then it decays with tau = 1 / (2 pi 5 Hz).
    const auto tau = (size_t) seconds (1.0 / (2.0 * pi * 5.0));
    EXPECT_NEAR (x[0], level, level * 0.01);
    EXPECT_NEAR (x[tau], level * std::exp (-1.0), level * 0.01);
    EXPECT_LT (std::abs (x.back()), level * 1e-6);
    EXPECT_EQ (c.getGainDb(), 0.0);
}

TEST (CompressorSignal, MonoStretchLeavesChannelOneUntouched)
{
    auto c = preparedCompressor();

    auto l = sine (0.3, 220.0, 4096);
    auto r = sine (0.7, 330.0, 4096);
    processInStretches (c, l, &r);

    const double dcIn1 = c.getDcIn (1), dcOut1 = c.getDcOut (1);
    const double dcIn0 = c.getDcIn (0);
    ASSERT_NE (dcIn1, 0.0);

    auto mono = sine (1.0, 440.0, 4096);
    processInStretches (c, mono);

    EXPECT_EQ (c.getDcIn (1), dcIn1);
    EXPECT_EQ (c.getDcOut (1), dcOut1);
    EXPECT_NE (c.getDcIn (0), dcIn0);
}

TEST (CompressorSignal, NonFiniteInputDoesNotPoisonLaterStretches)
{
    const float poisons[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

    for (const float poison : poisons)
    {
        for (const bool stereo : { false, true })
        {
            SCOPED_TRACE (std::to_string (poison) + (stereo ? ", stereo" : ", mono"));
            auto c = preparedCompressor();

            auto l = sine (0.5, 440.0, 2048);
            auto r = l;
            processInStretches (c, l, stereo ? &r : nullptr);

            // A burst, then music again within the same call.
            auto burstL = sine (0.5, 440.0, 1024);
            auto burstR = burstL;
            std::fill (burstL.begin() + 100, burstL.begin() + 164, poison);
            std::fill (burstR.begin() + 100, burstR.begin() + 164, poison);
            c.process (burstL.data(), stereo ? burstR.data() : nullptr, (int) burstL.size());

            auto afterL = sine (0.5, 440.0, 1024);
            auto afterR = afterL;
            c.process (afterL.data(), stereo ? afterR.data() : nullptr, (int) afterL.size());

            EXPECT_TRUE (allFinite (afterL));
            if (stereo)
            {
                EXPECT_TRUE (allFinite (afterR));
            }

            // It still compresses: a loud sine is turned down again.
            EXPECT_TRUE (std::isfinite (c.getGainDb()));
            EXPECT_TRUE (std::isfinite (c.getProgram()));
            EXPECT_LT (c.getGainDb(), 0.0);

            const float peak = c.takePeakGrDb();
            EXPECT_TRUE (std::isfinite (peak));
            EXPECT_GT (peak, 0.0f);
        }
    }
}

TEST (CompressorSignal, PeakGainReductionIsTheBlockMaximumAndResets)
{
    auto c = preparedCompressor();

    // Attack on a loud burst, then release in silence, one sample per call so the
    // largest reduction can be observed independently.
    double largestDb = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        float x = i < 2000 ? (float) dbToGain (0.0) : 0.0f;
        c.process (&x, nullptr, 1);
        largestDb = std::max (largestDb, -c.getGainDb());
    }

    ASSERT_GT (largestDb, 10.0);
    EXPECT_LT (-c.getGainDb(), largestDb); // the last sample is not the largest
    EXPECT_FLOAT_EQ (c.takePeakGrDb(), (float) largestDb);
    EXPECT_EQ (c.takePeakGrDb(), 0.0f);

    auto quiet = sine (dbToGain (-40.0), 1000.0, 4096);
    processInStretches (c, quiet);
    const float peak = c.takePeakGrDb();
    EXPECT_GE (peak, 0.0f);
    EXPECT_FALSE (std::signbit (peak));
}

} // namespace
