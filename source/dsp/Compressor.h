#pragma once

#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vuskcomp::dsp
{

/** The fixed character of the unit. The last four fields are the defaults of the
    corresponding parameters, so the knobs start where the voicing sounds right. */
struct Voicing final
{
    const char* name;
    float thresholdDb;        // dBFS; also part of the input gain
    float inputOffsetDb;      // subtracted from the input gain
    float kneeDb;             // soft-knee width (normal mode)
    float ratioCurve;         // growth of the ratio with overshoot
    float programThresholdDb; // threshold drop at full program memory
    float releaseBase;        // release-time factor at empty program memory
    float releaseProgram;     // added release-time factor at full program memory
    float driveAmount;        // saturation drive
    float asymmetry;          // saturation bias
    float allSlope;           // ratio - 1 in ALL mode
    float defaultInputDb;
    float defaultOutputDb;
    float defaultAttackUs;
    float defaultReleaseMs;
};

inline constexpr Voicing rivov{
    "DEVAZ", // name
    -18.0f,  // thresholdDb
    6.0f,    // inputOffsetDb
    10.0f,   // kneeDb
    0.15f,   // ratioCurve
    1.2f,    // programThresholdDb
    0.6f,    // releaseBase
    0.8f,    // releaseProgram
    1.1f,    // driveAmount
    0.07f,   // asymmetry
    30.0f,   // allSlope
    28.0f,   // defaultInputDb
    0.0f,    // defaultOutputDb
    450.0f,  // defaultAttackUs
    450.0f,  // defaultReleaseMs
};

/** Settings handed to the compressor once per block. */
struct Params final
{
    float inputDb = rivov.defaultInputDb;
    float outputDb = rivov.defaultOutputDb;
    float attackUs = rivov.defaultAttackUs;
    float releaseMs = rivov.defaultReleaseMs;
    int ratioIndex = 0; // 0..3 select 4:1, 8:1, 12:1, 20:1; exactly 4 selects ALL
    bool autoTrim = false;
};

/** Feedback-style compressor working on the gain in dB, with a program memory, a biased
    tanh stage and a DC blocker. Runs on the oversampled signal, one gain for both channels.
    Single-threaded; process() never allocates, locks or throws. */
class Compressor final
{
public:
    void setParams (const Params& p) noexcept
    {
        static constexpr double kForRatio[]{3.0, 7.0, 11.0, 19.0};
        const Voicing& v = *voicing;
        const bool all = p.ratioIndex == 4;

        double thresholdOffset = 0.0, curveFactor = 1.0, driveFactor = 1.0, biasFactor = 1.0;

        if (all)
        {
            slope = v.allSlope;
            knee = 1.0;
            thresholdOffset = 2.0;
            curveFactor = 2.0;
            driveFactor = 2.8;
            biasFactor = 1.6;
        }
        else
        {
            slope = kForRatio[std::clamp (p.ratioIndex, 0, 3)];
            knee = v.kneeDb;
        }

        // Both gains glide in dB with the same smoother, and the trim is part of the output
        // target: with trim on, input and output move in step and their sum stays put, so
        // no jump of the settings makes the product overshoot.
        inGainDbTarget = (double)p.inputDb + (double)v.thresholdDb - (double)v.inputOffsetDb;
        outGainDbTarget = (double)p.outputDb - (p.autoTrim ? inGainDbTarget : 0.0);

        threshold = (double)v.thresholdDb - thresholdOffset;
        curve = curveFactor * (double)v.ratioCurve;

        // Same curvature for a signal 6 dB over the threshold, whatever the threshold.
        drive = driveFactor * (double)v.driveAmount * 0.075 / decibelsToGain (threshold + 6.0);
        bias = biasFactor * (double)v.asymmetry;
        updateSaturation();
        updateTargetGains();

        if (p.attackUs != lastAttackUs || p.releaseMs != lastReleaseMs || all != lastAll)
        {
            lastAttackUs = p.attackUs;
            lastReleaseMs = p.releaseMs;
            lastAll = all;
            updateBallisticsCoefs();
        }
    }

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        smoothCoef = std::exp (-1.0 / (0.02 * sampleRate));
        smoothPowers[0] = smoothCoef;
        for (int i = 1; i < passLength; ++i)
            smoothPowers[i] = smoothPowers[i - 1] * smoothCoef;
        dcCoef = dcCoefFor (sampleRate);
        programRiseCoef = std::exp (-1.0 / (0.5 * sampleRate));
        programFallCoef = std::exp (-1.0 / (2.0 * sampleRate));
        updateBallisticsCoefs();
        clearRunningState();
    }

    /** Processes one stretch in place; ch1 is null for a single channel. */
    void process (float* ch0, float* ch1, int numSamples) noexcept
    {
        if (ch0 == nullptr || numSamples <= 0)
            return;

        if (ch1 != nullptr)
            processStretch<true> (ch0, ch1, numSamples);
        else
            processStretch<false> (ch0, nullptr, numSamples);

        if (std::abs (gainDb) < 1.0e-9)
            gainDb = 0.0;

        if (program < 1.0e-9)
            program = 0.0;

        // A NaN or Inf sample would otherwise stick in the gain, the program memory and the
        // DC blockers forever. One check per stretch keeps it off the per-sample path.
        if (!runningStateIsFinite())
            recoverFromNonFiniteState();
    }

    /** The element-wise math to run on: the fastest this processor supports, unless a test
        chooses another path to check it. */
    void setMathKernels (const vectormath::Kernels& kernels) noexcept
    {
        math = &kernels;
        updateSaturation();
        updateTargetGains();
    }

    /** Largest gain reduction (positive dB) since the last call; resets it. */
    float takePeakGrDb() noexcept { return std::exchange (peakGrDb, 0.0f); }

    // Read-only views of the state, for tests and diagnostics.
    double getSampleRate() const noexcept { return sampleRate; }
    double getSlope() const noexcept { return slope; }
    double getKneeDb() const noexcept { return knee; }
    double getThresholdDb() const noexcept { return threshold; }
    double getCurve() const noexcept { return curve; }
    double getDrive() const noexcept { return drive; }
    double getBias() const noexcept { return bias; }
    double getAttackCoef() const noexcept { return attackCoef; }
    double getReleaseCoef() const noexcept { return releaseCoef; }
    double getSmoothCoef() const noexcept { return smoothCoef; }
    double getDcCoef() const noexcept { return dcCoef; }
    double getInGainTarget() const noexcept { return decibelsToGain (inGainDbTarget); }
    /** The output gain the smoother settles at, trim included. */
    double getOutGainTarget() const noexcept { return decibelsToGain (outGainDbTarget); }
    double getGainDb() const noexcept { return gainDb; }
    double getProgram() const noexcept { return program; }
    int getReleaseCounter() const noexcept { return releaseCounter; }
    double getDcIn (int channel) const noexcept { return dcState[channel == 0 ? 0 : 1].dcIn; }
    double getDcOut (int channel) const noexcept { return dcState[channel == 0 ? 0 : 1].dcOut; }

private:
    struct DcState
    {
        double dcIn = 0.0;
        double dcOut = 0.0;
    };

    static double decibelsToGain (double db) noexcept { return std::pow (10.0, db / 20.0); }

    /** ln (10) / 20: exp (dB * this) is 10^(dB / 20). */
    static constexpr double dbToGainExponent = 0.11512925464970229;

    /** The pole of the 5 Hz DC blocker, 1 - 2 pi 5 / fs. Below about 31 Hz that form leaves
        [0, 1) and the filter would blow up, so it is held inside: 0 at the bottom, just
        under 1 at the top. */
    static double dcCoefFor (double rate) noexcept
    {
        const double pole = 1.0 - 31.4159265358979 / rate;
        constexpr double justBelowOne = 1.0 - 1.0 / 9007199254740992.0; // 1 - 2^-53
        return pole > 0.0 ? std::min (pole, justBelowOne) : 0.0;
    }

    void updateSaturation() noexcept
    {
        // The same tanh as the samples get, so that silence (tanh (bias) - tanhBias) stays
        // exactly 0 whichever math runs.
        math->tanh (&bias, &tanhBias, 1);
        satNorm = 1.0 / (drive * (1.0 - tanhBias * tanhBias));
    }

    double releaseCoefFor (double programValue) const noexcept
    {
        const Voicing& v = *voicing;
        const double m = lastAll ? 1.5 : 1.0;
        const double factor = (double)v.releaseBase + (double)v.releaseProgram * programValue * m;
        return std::exp (-1.0 / (sampleRate * (double)lastReleaseMs * 0.001 * factor));
    }

    void updateBallisticsCoefs() noexcept
    {
        const double attackUs = lastAll ? std::min ((double)lastAttackUs, 50.0) : (double)lastAttackUs;
        attackCoef = std::exp (-1.0 / (sampleRate * attackUs * 1.0e-6));
        releaseCoef = releaseCoefFor (program);
    }

    void clearRunningState() noexcept
    {
        gainDb = 0.0;
        program = 0.0;
        inGainDb = inGainDbTarget;
        outGainDb = outGainDbTarget;
        releaseCounter = 0;
        dcState[0] = {};
        dcState[1] = {};
        peakGrDb = 0.0f;
    }

    bool runningStateIsFinite() const noexcept
    {
        // Any NaN or Inf makes the sum non-finite; the values are far too small to overflow.
        const double sum = gainDb + program + releaseCoef + inGainDb + outGainDb + dcState[0].dcIn + dcState[0].dcOut +
                           dcState[1].dcIn + dcState[1].dcOut;
        return std::isfinite (sum) && std::isfinite (peakGrDb);
    }

    void recoverFromNonFiniteState() noexcept
    {
        // Start over as prepare() would, but keep a meaningful peak for the meter.
        const float keptPeakGrDb = std::isfinite (peakGrDb) ? peakGrDb : 0.0f;
        clearRunningState();
        updateBallisticsCoefs();
        peakGrDb = keptPeakGrDb;
    }

    struct KneeShape
    {
        double width, halfWidth, invWidth, invTwoWidth;
    };

    struct KneePoint
    {
        double k;     // K(e)
        double slope; // K'(e)
    };

    static KneePoint softKnee (double e, const KneeShape& shape) noexcept
    {
        if (e + e < -shape.width)
            return {0.0, 0.0};

        if (e + e > shape.width)
            return {e, 1.0};

        const double x = e + shape.halfWidth;
        return {x * x * shape.invTwoWidth, x * shape.invWidth};
    }

    /** A ballistics coefficient with the forms the solver needs of it. */
    struct Ballistic
    {
        double coef, oneMinusCoef, inverseOfOneMinusCoef;

        static Ballistic of (double c) noexcept { return {c, 1.0 - c, 1.0 / (1.0 - c)}; }
    };

    /** Solves g = coef * g0 - (1 - coef) * S(L + g - T) with at most four Newton steps from g0;
        k0 is the knee already evaluated at g0, and over0 = g0 + S there. */
    static double solveGain (double g0, const Ballistic& ballistic, double levelOverThreshold, KneePoint k0,
                             double over0, double ratioSlope, double curveOver20, const KneeShape& shape) noexcept
    {
        const double coef = ballistic.coef;
        const double oneMinusCoef = ballistic.oneMinusCoef;

        // Newton's next step is at most |F''| / (2 F') * step^2, and F' >= 1 while |F''| is at
        // most (1 - coef) * S''max, with S''max = slope * (1 / W + 3 curve / 20) (in the knee,
        // where K'' = 1 / W and K <= W / 2; above it S'' is smaller).
        const double curvature = 0.5 * oneMinusCoef * ratioSlope * (shape.invWidth + 3.0 * curveOver20);
        const double pulled = coef * g0;

        // Below the knee S is 0 all the way from g0 (which is at most pulled) to pulled, so the
        // first step lands on the root exactly and the others stay there.
        if (2.0 * (levelOverThreshold + pulled) < -shape.width)
            return pulled;

        // The first step: at g0 the equation's left side, g - coef g0 + (1 - coef) S, is
        // (1 - coef)(g0 + S), and its slope 1 + (1 - coef) S'. Divided through by (1 - coef),
        // only one sum stands between the knee and the division.
        double delta = over0 / (ballistic.inverseOfOneMinusCoef + amountSlopeAt (k0, ratioSlope, curveOver20));
        double g = g0 - delta;

        // Once the steps left could move g by less than 1e-12 dB (a gain error of 1e-13)
        // they are skipped; the cost stays bounded by four steps.
        for (int step = 1; step < 4 && curvature * delta * delta >= 1.0e-12; ++step)
        {
            const KneePoint kn = softKnee (levelOverThreshold + g, shape);
            const double f = g - pulled + oneMinusCoef * (ratioSlope * kn.k * (1.0 + curveOver20 * kn.k));
            const double fPrime = 1.0 + oneMinusCoef * amountSlopeAt (kn, ratioSlope, curveOver20);
            delta = f / fPrime;
            g -= delta;
        }

        return g;
    }

    /** S' at a point of the knee. */
    static double amountSlopeAt (KneePoint kn, double ratioSlope, double curveOver20) noexcept
    {
        return ratioSlope * kn.slope * (1.0 + 2.0 * curveOver20 * kn.k);
    }

    /** Samples per pass: few enough to keep the pass buffers at 2 KB, enough for the
        library calls to run in tight loops of independent iterations. */
    static constexpr int passLength = 64;

    template <bool stereo> void processStretch (float* ch0, [[maybe_unused]] float* ch1, int numSamples) noexcept
    {
        for (int start = 0; start < numSamples; start += passLength)
        {
            const int n = std::min (passLength, numSamples - start);
            processPass<stereo> (ch0 + start, stereo ? ch1 + start : nullptr, n);
        }
    }

    // Of a sample's work only the gain computer is a chain from sample to sample; the
    // detector before it and the output stage after it depend on it only through the gain.
    // Running each part over a whole pass keeps few values alive across the library calls
    // (which would otherwise spill every register) and lets independent calls overlap.
    template <bool stereo> void processPass (float* ch0, [[maybe_unused]] float* ch1, int n) noexcept
    {
        auto& p = pass;
        detect<stereo> (ch0, ch1, n, p.a, p.b, p.level);
        computeGains (p.level, n, p.gains);
        shapeOutput<stereo> (ch0, ch1, n, p.a, p.b, p.gains);
    }

    /** Moves a gain in dB one smoother step per sample towards its target and writes each
        step's gain as a factor; currentDb ends where the pass left it. The target holds for
        the pass, so step i is target + (start - target) coef^(i + 1): no chain from sample to
        sample. Within settledDb of its target the gain snaps onto it and the pass needs no exp. */
    void glideGains (double& currentDb, double targetDb, double targetGain, double* gains, int n) const noexcept
    {
        const double distance = currentDb - targetDb;

        if (std::abs (distance) <= settledDb)
        {
            currentDb = targetDb;
            std::fill (gains, gains + n, targetGain);
            return;
        }

        const double* powers = smoothPowers;

        for (int i = 0; i < n; ++i)
            gains[i] = (targetDb + distance * powers[i]) * dbToGainExponent;

        currentDb = targetDb + distance * powers[n - 1];
        math->exp (gains, gains, n);
    }

    /** Closer than this a gain smoother counts as settled: a gain error of 1.2e-10. */
    static constexpr double settledDb = 1.0e-9;

    /** The factors the two gain smoothers settle at, from the same exp as the samples get. */
    void updateTargetGains() noexcept
    {
        const double exponents[2]{inGainDbTarget * dbToGainExponent, outGainDbTarget * dbToGainExponent};
        double gains[2];
        math->exp (exponents, gains, 2);
        inGainTarget = gains[0];
        outGainTarget = gains[1];
    }

    /** Input gain, then the level of the louder channel in dB. */
    template <bool stereo>
    void detect (const float* ch0, [[maybe_unused]] const float* ch1, int n, double* a, [[maybe_unused]] double* b,
                 double* level) noexcept
    {
        // The gains and the log10s of the levels run over the whole pass at once.
        double* inG = pass.exps;
        glideGains (inGainDb, inGainDbTarget, inGainTarget, inG, n);

        for (int i = 0; i < n; ++i)
        {
            a[i] = inG[i] * (double)ch0[i];

            double peakIn = std::abs (a[i]);
            if constexpr (stereo)
            {
                b[i] = inG[i] * (double)ch1[i];
                peakIn = std::max (peakIn, std::abs (b[i]));
            }

            level[i] = peakIn + 1.0e-6;
        }

        math->log10 (level, level, n);

        for (int i = 0; i < n; ++i)
            level[i] *= 20.0;
    }

    /** The gain in dB for each level: ballistics, program memory and release refresh. */
    void computeGains (const double* level, int n, double* gains) noexcept
    {
        const KneeShape shape{knee, knee * 0.5, 1.0 / knee, 1.0 / (2.0 * knee)};
        const double ratioSlope = slope;
        const double curveOver20 = curve / 20.0;
        const double baseThreshold = threshold;
        const double programThresholdDb = (double)voicing->programThresholdDb;
        const Ballistic attack = Ballistic::of (attackCoef);
        const double riseCoef = programRiseCoef;
        const double fallCoef = programFallCoef;

        // The program memory's next value, u + (prog - u) keep with u = min (-g / 12, 1),
        // lowers the next threshold by T keep prog + T (1 - keep) u, T being programThresholdDb.
        // The first part is known before the gain; the second is min (g T (1 - keep) / -12,
        // T (1 - keep)). Added last, it leaves one product, one min and one sum between a
        // gain and the next sample's knee: this is the chain from one sample to the next.
        const double riseKeep = programThresholdDb * riseCoef, riseTake = programThresholdDb * (1.0 - riseCoef);
        const double fallKeep = programThresholdDb * fallCoef, fallTake = programThresholdDb * (1.0 - fallCoef);
        const double risePerGain = riseTake * (-1.0 / 12.0), fallPerGain = fallTake * (-1.0 / 12.0);

        Ballistic release = Ballistic::of (releaseCoef);
        double g0 = gainDb;
        double prog = program;
        double dropKept = programThresholdDb * prog;
        double dropTaken = 0.0;
        int counter = releaseCounter;
        double lowestGain = 0.0;

        for (int i = 0; i < n; ++i)
        {
            const double levelOverKept = (level[i] - baseThreshold) + dropKept;
            const double levelOverThreshold = levelOverKept + dropTaken;

            const KneePoint k0 = softKnee ((levelOverKept + g0) + dropTaken, shape);
            const double over0 = g0 + ratioSlope * k0.k * (1.0 + curveOver20 * k0.k);
            const bool attacking = over0 > 0.0;

            const double g = std::min (solveGain (g0, attacking ? attack : release, levelOverThreshold, k0, over0,
                                                  ratioSlope, curveOver20, shape),
                                       0.0);

            const double u = std::min (g * (-1.0 / 12.0), 1.0);
            const bool rising = u > prog;
            dropKept = (rising ? riseKeep : fallKeep) * prog;
            dropTaken = std::min (g * (rising ? risePerGain : fallPerGain), rising ? riseTake : fallTake);
            prog = u + (prog - u) * (rising ? riseCoef : fallCoef);

            // The exp for the release is only worth paying every 32 samples.
            if (counter >= 31)
            {
                release = Ballistic::of (releaseCoefFor (prog));
                counter = 0;
            }
            else
            {
                ++counter;
            }

            lowestGain = std::min (lowestGain, g);
            gains[i] = g;
            g0 = g;
        }

        releaseCoef = release.coef;
        gainDb = g0;
        program = prog;
        releaseCounter = counter;
        // The largest reduction of the pass is the lowest gain; rounding to float keeps the order.
        peakGrDb = std::max (peakGrDb, (float)-lowestGain);
    }

    /** Gain, saturation, DC blocker and output gain, back into the buffers. */
    template <bool stereo>
    void shapeOutput (float* ch0, [[maybe_unused]] float* ch1, int n, const double* a, [[maybe_unused]] const double* b,
                      const double* gains) noexcept
    {
        // The exps and tanhs depend on nothing but this sample: they run over the whole pass
        // first, and only the DC blockers remain a chain.
        double* outG = pass.exps;
        double* gr = pass.exps + passLength;
        double* shaped0 = pass.shaped;
        [[maybe_unused]] double* shaped1 = pass.shaped + passLength;

        glideGains (outGainDb, outGainDbTarget, outGainTarget, outG, n);

        for (int i = 0; i < n; ++i)
            gr[i] = gains[i] * dbToGainExponent;

        math->exp (gr, gr, n);

        const double drv = drive;
        const double bs = bias;

        for (int i = 0; i < n; ++i)
        {
            shaped0[i] = drv * a[i] * gr[i] + bs;
            if constexpr (stereo)
                shaped1[i] = drv * b[i] * gr[i] + bs;
        }

        if constexpr (stereo)
        {
            if (n == passLength)
            {
                math->tanh (shaped0, shaped0, 2 * passLength);
            }
            else
            {
                math->tanh (shaped0, shaped0, n);
                math->tanh (shaped1, shaped1, n);
            }
        }
        else
        {
            math->tanh (shaped0, shaped0, n);
        }

        const double tb = tanhBias;
        const double norm = satNorm;
        const double dcc = dcCoef;
        const double dccSquared = dcc * dcc;
        DcState dc0 = dcState[0];
        [[maybe_unused]] DcState dc1 = dcState[1];
        int i = 0;

        for (; i + 1 < n; i += 2)
        {
            const DcPair z0 = blockDcPair (dc0, (shaped0[i] - tb) * norm, (shaped0[i + 1] - tb) * norm, dcc, dccSquared);
            ch0[i] = (float)(outG[i] * z0.first);
            ch0[i + 1] = (float)(outG[i + 1] * z0.second);

            if constexpr (stereo)
            {
                const DcPair z1 = blockDcPair (dc1, (shaped1[i] - tb) * norm, (shaped1[i + 1] - tb) * norm, dcc, dccSquared);
                ch1[i] = (float)(outG[i] * z1.first);
                ch1[i + 1] = (float)(outG[i + 1] * z1.second);
            }
        }

        if (i < n)
        {
            ch0[i] = (float)(outG[i] * blockDc (dc0, (shaped0[i] - tb) * norm, dcc));

            if constexpr (stereo)
                ch1[i] = (float)(outG[i] * blockDc (dc1, (shaped1[i] - tb) * norm, dcc));
        }

        dcState[0] = dc0;

        if constexpr (stereo)
            dcState[1] = dc1;
    }

    /** The DC blocker, z[i] = dcCoef z[i - 1] + s[i] - s[i - 1], for one sample. */
    static double blockDc (DcState& state, double s, double coef) noexcept
    {
        const double z = coef * state.dcOut + (s - state.dcIn);
        state = {s, z};
        return z;
    }

    struct DcPair
    {
        double first, second;
    };

    /** The DC blocker for two samples at once: the second output comes straight from the
        state before the pair, which halves the chain from sample to sample. */
    static DcPair blockDcPair (DcState& state, double sA, double sB, double coef, double coefSquared) noexcept
    {
        const double xA = sA - state.dcIn;
        const DcPair z{coef * state.dcOut + xA, coefSquared * state.dcOut + (coef * xA + (sB - sA))};
        state = {sB, z.second};
        return z;
    }

    const Voicing* voicing = &rivov;
    double sampleRate = 48000.0;
    float lastAttackUs = 200.0f;
    float lastReleaseMs = 300.0f;
    bool lastAll = false;
    double slope = 3.0;
    double knee = 4.0;
    double threshold = -20.0;
    double curve = 0.0;
    double attackCoef = 0.0;
    double releaseCoef = 0.0;
    double programRiseCoef = 0.0;
    double programFallCoef = 0.0;
    double smoothCoef = 0.0;
    double smoothPowers[passLength] {}; // smoothCoef^(i + 1)
    double dcCoef = 0.0;
    double drive = 1.0;
    double bias = 0.0;
    double satNorm = 1.0;
    double tanhBias = 0.0;
    double inGainDb = 0.0;       // smoothed input gain, dB
    double inGainDbTarget = 0.0;
    double outGainDb = 0.0;      // smoothed output gain, dB, trim included
    double outGainDbTarget = 0.0;
    double inGainTarget = 1.0;   // the factors of the two targets
    double outGainTarget = 1.0;
    double gainDb = 0.0;
    double program = 0.0;
    int releaseCounter = 0;
    DcState dcState[2];
    float peakGrDb = 0.0f;

    const vectormath::Kernels* math = &vectormath::fastest();

    /** Hand-over between the parts of processPass; holds nothing from one pass to the next. */
    struct PassBuffers
    {
        double a[passLength], b[passLength], level[passLength], gains[passLength];
        double exps[2 * passLength];   // gains as factors: input or output, then the gain computer's
        double shaped[2 * passLength]; // channel 0, then channel 1
    };
    PassBuffers pass;
};

} // namespace vuskcomp::dsp
