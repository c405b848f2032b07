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

    /** Solves g = coef * g0 - (1 - coef) * S(L + g - T) with at most four Newton steps from g0;
        k0 and amount0 are the knee and S already evaluated at g0. */
    static double solveGain (double g0, double coef, double levelOverThreshold, KneePoint k0, double amount0,
                             double ratioSlope, double curveOver20, const KneeShape& shape) noexcept
    {
        const double oneMinusCoef = 1.0 - coef;

        // Newton's next step is at most |F''| / (2 F') * step^2, and F' >= 1 while |F''| is at
        // most (1 - coef) * S''max, with S''max = slope * (1 / W + 3 curve / 20) (in the knee,
        // where K'' = 1 / W and K <= W / 2; above it S'' is smaller).
        const double curvature = 0.5 * oneMinusCoef * ratioSlope * (shape.invWidth + 3.0 * curveOver20);
        const double pulled = coef * g0;

        // Below the knee S is 0 all the way from g0 (which is at most pulled) to pulled, so the
        // first step lands on the root exactly and the others stay there.
        if (2.0 * (levelOverThreshold + pulled) < -shape.width)
            return pulled;

        double g = g0;
        KneePoint kn = k0;
        double amount = amount0;

        for (int step = 0; step < 4; ++step)
        {
            if (step > 0)
            {
                kn = softKnee (levelOverThreshold + g, shape);
                amount = ratioSlope * kn.k * (1.0 + curveOver20 * kn.k);
            }

            const double amountSlope = ratioSlope * kn.slope * (1.0 + 2.0 * curveOver20 * kn.k);
            const double f = g - pulled + oneMinusCoef * amount;
            const double fPrime = 1.0 + oneMinusCoef * amountSlope;
            const double delta = f / fPrime;
            g -= delta;

            // Once the steps left could move g by less than 1e-12 dB (a gain error of 1e-13)
            // they are skipped; the cost stays bounded by four steps.
            if (curvature * delta * delta < 1.0e-12)
                break;
        }

        return g;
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
    // (which would otherwise spill every register) and lets independent calls overlap. Each
    // sample still sees exactly the same arithmetic, in the same order.
    template <bool stereo> void processPass (float* ch0, [[maybe_unused]] float* ch1, int n) noexcept
    {
        auto& p = pass;
        detect<stereo> (ch0, ch1, n, p.a, p.b, p.level);
        computeGains (p.level, n, p.gains);
        shapeOutput<stereo> (ch0, ch1, n, p.a, p.b, p.gains);
    }

    /** Moves a gain in dB one smoother step per sample towards its target and writes each
        step as the exponent whose exp is that gain; currentDb ends where the pass left it. */
    void glideExponents (double& currentDb, double targetDb, double* exponents, int n) const noexcept
    {
        const double sc = smoothCoef;
        const double step = (1.0 - sc) * targetDb;
        double db = currentDb;

        for (int i = 0; i < n; ++i)
        {
            db = sc * db + step;
            exponents[i] = db * dbToGainExponent;
        }

        currentDb = db;
    }

    /** Input gain, then the level of the louder channel in dB. */
    template <bool stereo>
    void detect (const float* ch0, [[maybe_unused]] const float* ch1, int n, double* a, [[maybe_unused]] double* b,
                 double* level) noexcept
    {
        // The smoother is a short chain from sample to sample; the exp that turns its dB into
        // a gain and the log10 of the level are not, and run over the whole pass at once.
        double* inG = pass.exps;
        glideExponents (inGainDb, inGainDbTarget, inG, n);
        math->exp (inG, inG, n);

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
        const double atk = attackCoef;
        const double riseCoef = programRiseCoef;
        const double fallCoef = programFallCoef;

        double rel = releaseCoef;
        double g0 = gainDb;
        double prog = program;
        int counter = releaseCounter;
        float peak = peakGrDb;

        for (int i = 0; i < n; ++i)
        {
            const double t = baseThreshold - programThresholdDb * prog;
            const double levelOverThreshold = level[i] - t;

            const KneePoint k0 = softKnee (levelOverThreshold + g0, shape);
            const double amount0 = ratioSlope * k0.k * (1.0 + curveOver20 * k0.k);
            const double coef = g0 > -amount0 ? atk : rel;

            const double g = std::min (solveGain (g0, coef, levelOverThreshold, k0, amount0, ratioSlope, curveOver20, shape), 0.0);

            // A product rather than a division: this sits on the chain from sample to sample.
            const double u = std::min (g * (-1.0 / 12.0), 1.0);
            prog = u + (prog - u) * (u > prog ? riseCoef : fallCoef);

            // The exp for the release is only worth paying every 32 samples.
            if (counter >= 31)
            {
                rel = releaseCoefFor (prog);
                counter = 0;
            }
            else
            {
                ++counter;
            }

            peak = std::max (peak, (float)-g);
            gains[i] = g;
            g0 = g;
        }

        releaseCoef = rel;
        gainDb = g0;
        program = prog;
        releaseCounter = counter;
        peakGrDb = peak;
    }

    /** Gain, saturation, DC blocker and output gain, back into the buffers. */
    template <bool stereo>
    void shapeOutput (float* ch0, [[maybe_unused]] float* ch1, int n, const double* a, [[maybe_unused]] const double* b,
                      const double* gains) noexcept
    {
        // The exps and tanhs depend on nothing but this sample: they run over the whole pass
        // first, and only the smoother and the DC blockers remain a chain.
        double* outG = pass.exps;
        double* gr = pass.exps + passLength;
        double* shaped0 = pass.shaped;
        [[maybe_unused]] double* shaped1 = pass.shaped + passLength;

        glideExponents (outGainDb, outGainDbTarget, outG, n);

        for (int i = 0; i < n; ++i)
            gr[i] = gains[i] * dbToGainExponent;

        // One call for both: outG and gr are contiguous when the pass is full.
        if (n == passLength)
        {
            math->exp (outG, outG, 2 * passLength);
        }
        else
        {
            math->exp (outG, outG, n);
            math->exp (gr, gr, n);
        }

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
        double dcIn0 = dcState[0].dcIn, dcOut0 = dcState[0].dcOut;
        double dcIn1 = dcState[1].dcIn, dcOut1 = dcState[1].dcOut;

        for (int i = 0; i < n; ++i)
        {
            const double s0 = (shaped0[i] - tb) * norm;
            const double z0 = dcc * dcOut0 + s0 - dcIn0;
            dcIn0 = s0;
            dcOut0 = z0;
            ch0[i] = (float)(outG[i] * z0);

            if constexpr (stereo)
            {
                const double s1 = (shaped1[i] - tb) * norm;
                const double z1 = dcc * dcOut1 + s1 - dcIn1;
                dcIn1 = s1;
                dcOut1 = z1;
                ch1[i] = (float)(outG[i] * z1);
            }
        }

        dcState[0] = {dcIn0, dcOut0};

        if constexpr (stereo)
            dcState[1] = {dcIn1, dcOut1};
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
    double dcCoef = 0.0;
    double drive = 1.0;
    double bias = 0.0;
    double satNorm = 1.0;
    double tanhBias = 0.0;
    double inGainDb = 0.0;       // smoothed input gain, dB
    double inGainDbTarget = 0.0;
    double outGainDb = 0.0;      // smoothed output gain, dB, trim included
    double outGainDbTarget = 0.0;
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
        double exps[2 * passLength];   // gains in dB, then as factors: input or output, then the gain computer's
        double shaped[2 * passLength]; // channel 0, then channel 1
    };
    PassBuffers pass;
};

} // namespace vuskcomp::dsp
