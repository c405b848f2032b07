#pragma once

#include "CompressorCoefficients.h"
#include "DcBlocker.h"
#include "Decibels.h"
#include "ExactlyEqual.h"
#include "GainCurve.h"
#include "GainSolver.h"
#include "Inlining.h"
#include "Params.h"
#include "VectorMath.h"
#include "Voicing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vuskcomp
{

/** Feedback-style compressor working on the gain in dB, with a program memory, a biased
    tanh stage and a DC blocker. Runs on the oversampled signal, one gain for both channels.
    Single-threaded; process() never allocates, locks or throws. */
class Compressor final
{
public:
    void setParams (const Params& p) noexcept
    {
        inForce = dsp::coefficientsFor (p, *voicing);
        updateSaturation();
        updateTargetGains();

        if (! dsp::exactlyEqual (p.attackUs, lastAttackUs) || ! dsp::exactlyEqual (p.releaseMs, lastReleaseMs) || inForce.allMode != lastAll)
        {
            lastAttackUs = p.attackUs;
            lastReleaseMs = p.releaseMs;
            lastAll = inForce.allMode;
            updateBallisticsCoefs();
        }
    }

    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        smoothCoef = dsp::onePoleCoefFor (sampleRate, dsp::gainSmoothingS);
        smoothPowers[0] = smoothCoef;
        for (int i = 1; i < passLength; ++i)
            smoothPowers[i] = smoothPowers[i - 1] * smoothCoef;
        dcCoef = dsp::dcCoefFor (sampleRate);
        programRiseCoef = dsp::onePoleCoefFor (sampleRate, dsp::programRiseS);
        programFallCoef = dsp::onePoleCoefFor (sampleRate, dsp::programFallS);
        updateBallisticsCoefs();
        clearRunningState();
    }

    /** Processes one stretch in place; ch1 is null for a single channel. */
    void process (float* ch0, float* ch1, int numSamples) noexcept
    {
        if (ch0 == nullptr || numSamples <= 0)
            return;

        stretchLoops (*this, ch0, ch1, numSamples);

        if (std::abs (gainDb) < negligibleState)
            gainDb = 0.0;

        if (program < negligibleState)
            program = 0.0;

        // A NaN or Inf sample would otherwise stick in the gain, the program memory and the
        // DC blockers forever. One check per stretch keeps it off the per-sample path.
        if (! runningStateIsFinite())
            recoverFromNonFiniteState();
    }

    /** The element-wise math to run on: the fastest this processor supports, unless a test
        chooses another path to check it. */
    void setMathKernels (const dsp::vectormath::Kernels& kernels) noexcept
    {
        math = &kernels;
        stretchLoops = stretchLoopsFor (kernels.path);
        updateSaturation();
        updateTargetGains();
    }

    /** Largest gain reduction (positive dB) since the last call; resets it. */
    float takePeakGrDb() noexcept { return std::exchange (peakGrDb, 0.0f); }

    // Read-only views of the state, for tests and diagnostics.
    double getSampleRate() const noexcept { return sampleRate; }
    /** Ratio - 1 in force. */
    double getSlope() const noexcept { return inForce.ratioMinusOne; }
    double getKneeDb() const noexcept { return inForce.kneeDb; }
    double getThresholdDb() const noexcept { return inForce.thresholdDb; }
    double getCurve() const noexcept { return inForce.ratioCurve; }
    double getDrive() const noexcept { return inForce.drive; }
    double getBias() const noexcept { return inForce.bias; }
    double getAttackCoef() const noexcept { return attackCoef; }
    double getReleaseCoef() const noexcept { return releaseCoef; }
    double getSmoothCoef() const noexcept { return smoothCoef; }
    double getDcCoef() const noexcept { return dcCoef; }
    double getInGainTarget() const noexcept { return dsp::decibelsToGain (inForce.inGainDbTarget); }
    /** The output gain the smoother settles at, trim included. */
    double getOutGainTarget() const noexcept { return dsp::decibelsToGain (inForce.outGainDbTarget); }
    double getGainDb() const noexcept { return gainDb; }
    double getProgram() const noexcept { return program; }
    int getReleaseCounter() const noexcept { return releaseCounter; }
    double getDcIn (int channel) const noexcept { return dcBlockers[channel == 0 ? 0 : 1].dcIn; }
    double getDcOut (int channel) const noexcept { return dcBlockers[channel == 0 ? 0 : 1].dcOut; }

private:
    /** Added to the detected peak: silence reads -120 dB, not minus infinity. */
    static constexpr double levelFloor = 1.0e-6;

    /** A gain reduction of this much fills the program memory. */
    static constexpr double fullProgramReductionDb = 12.0;

    /** The release coefficient follows the program memory once every so many samples. */
    static constexpr int releaseRefreshSamples = 32;

    /** Gain (dB) and program memory this close to 0 are 0 at the end of a stretch. */
    static constexpr double negligibleState = 1.0e-9;

    /** Closer than this a gain smoother counts as settled: a gain error of 1.2e-10. */
    static constexpr double settledDb = 1.0e-9;

    /** Samples per pass: few enough to keep the pass buffers at 2 KB, enough for the
        library calls to run in tight loops of independent iterations. */
    static constexpr int passLength = 64;

    void updateSaturation() noexcept
    {
        // The same tanh as the samples get, so that silence (tanh (bias) - tanhBias) stays
        // exactly 0 whichever math runs.
        math->tanh (&inForce.bias, &tanhBias, 1);
        satNorm = 1.0 / (inForce.drive * (1.0 - tanhBias * tanhBias));
    }

    /** The factors the two gain smoothers settle at, from the same exp as the samples get. */
    void updateTargetGains() noexcept
    {
        const double exponents[2] { inForce.inGainDbTarget * dsp::dbToGainExponent, inForce.outGainDbTarget * dsp::dbToGainExponent };
        double gains[2];
        math->exp (exponents, gains, 2);
        inGainTarget = gains[0];
        outGainTarget = gains[1];
    }

    double releaseCoefAt (double programValue) const noexcept
    {
        return dsp::releaseCoefFor (sampleRate, lastReleaseMs, programValue, lastAll, *voicing);
    }

    void updateBallisticsCoefs() noexcept
    {
        attackCoef = dsp::attackCoefFor (sampleRate, lastAttackUs, lastAll);
        releaseCoef = releaseCoefAt (program);
        fastestReleaseOneMinusCoef = 1.0 - releaseCoefAt (0.0);
    }

    void clearRunningState() noexcept
    {
        gainDb = 0.0;
        gainCeilingDb = 0.0;
        gainFloorDb = 0.0;
        program = 0.0;
        inGainDb = inForce.inGainDbTarget;
        outGainDb = inForce.outGainDbTarget;
        releaseCounter = 0;
        dcBlockers[0] = {};
        dcBlockers[1] = {};
        peakGrDb = 0.0f;
    }

    bool runningStateIsFinite() const noexcept
    {
        // Any NaN or Inf makes the sum non-finite; the values are far too small to overflow.
        const double sum = gainDb + program + releaseCoef + inGainDb + outGainDb + dcBlockers[0].dcIn + dcBlockers[0].dcOut + dcBlockers[1].dcIn + dcBlockers[1].dcOut;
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

    /** The per-sample loops below, compiled once for each instruction set the math paths run
        on (Compressor.cpp); the math path chooses them, so a test of a path runs its loops. */
    using StretchLoops = void (*) (Compressor&, float* ch0, float* ch1, int numSamples) noexcept;
    static StretchLoops stretchLoopsFor (dsp::vectormath::Path path) noexcept;
    static void stretchLoopsBaseline (Compressor&, float*, float*, int) noexcept;
    static void stretchLoopsAvx2 (Compressor&, float*, float*, int) noexcept;
    static void stretchLoopsAvx512 (Compressor&, float*, float*, int) noexcept;

    VUSKCOMP_INLINE_INTO_CALLER void runStretch (float* ch0, float* ch1, int numSamples) noexcept
    {
        if (ch1 != nullptr)
            processStretch<true> (ch0, ch1, numSamples);
        else
            processStretch<false> (ch0, nullptr, numSamples);
    }

    /** The output stage's last part, the DC blockers and the output gain, for the pass whose
        shaped samples wait in the pass buffers: a chain of its own from sample to sample,
        which runs beside the next pass's gain computer. Holds the blockers' state while the
        stretch runs. */
    template <bool stereo>
    struct OutputTail final
    {
        explicit OutputTail (Compressor& c) noexcept
            : owner (c), dc0 (c.dcBlockers[0]), dc1 (c.dcBlockers[1]), pole (c.dcCoef), poleSquared (c.dcCoef * c.dcCoef)
        {
        }

        /** Hands the pass just shaped to the tail; the previous one must be finished. */
        void wait (float* ch0, float* ch1, int n) noexcept
        {
            out0 = ch0;
            out1 = ch1;
            count = n;
            next = 0;
        }

        /** The pair of samples from i (even), if the waiting pass has them. */
        VUSKCOMP_INLINE_INTO_CALLER void pairAt (int i) noexcept
        {
            if (i + 1 < count)
            {
                pair (i);
                next = i + 2;
            }
        }

        /** Whatever the waiting pass has left: pairs, then a single last sample. */
        VUSKCOMP_INLINE_INTO_CALLER void finish() noexcept
        {
            int i = next;

            for (; i + 1 < count; i += 2)
                pair (i);

            if (i < count)
            {
                const double* outGains = owner.pass.outGains;
                out0[i] = (float) (outGains[i] * dc0.process (owner.pass.shaped[i], pole));

                if constexpr (stereo)
                    out1[i] = (float) (outGains[i] * dc1.process (owner.pass.shaped[passLength + i], pole));
            }

            count = 0;
            next = 0;
        }

        /** Back into the compressor, at the end of the stretch. */
        void store() noexcept
        {
            owner.dcBlockers[0] = dc0;

            if constexpr (stereo)
                owner.dcBlockers[1] = dc1;
        }

    private:
        VUSKCOMP_INLINE_INTO_CALLER void pair (int i) noexcept
        {
            const double* outGains = owner.pass.outGains;
            const double* shaped = owner.pass.shaped;
            const auto z0 = dc0.processPair (shaped[i], shaped[i + 1], pole, poleSquared);
            out0[i] = (float) (outGains[i] * z0.first);
            out0[i + 1] = (float) (outGains[i + 1] * z0.second);

            if constexpr (stereo)
            {
                const auto z1 = dc1.processPair (shaped[passLength + i], shaped[passLength + i + 1], pole, poleSquared);
                out1[i] = (float) (outGains[i] * z1.first);
                out1[i + 1] = (float) (outGains[i + 1] * z1.second);
            }
        }

        Compressor& owner;
        dsp::DcBlocker dc0, dc1;
        const double pole, poleSquared;
        float* out0 = nullptr;
        float* out1 = nullptr;
        int count = 0, next = 0;
    };

    template <bool stereo>
    VUSKCOMP_INLINE_INTO_CALLER void processStretch (float* ch0, [[maybe_unused]] float* ch1, int numSamples) noexcept
    {
        OutputTail<stereo> tail (*this);

        for (int start = 0; start < numSamples; start += passLength)
        {
            const int n = std::min (passLength, numSamples - start);
            processPass<stereo> (ch0 + start, stereo ? ch1 + start : nullptr, n, tail);
        }

        tail.finish();
        tail.store();
    }

    // Of a sample's work only the gain computer and the DC blockers are chains from sample to
    // sample; the detector before the gain computer and the output stage after it depend on
    // it only through the gain. Running each part over a whole pass keeps few values alive
    // across the library calls (which would otherwise spill every register) and lets
    // independent calls overlap; the previous pass's DC blockers run inside the gain loop,
    // where their chain fills the time the gain computer's leaves idle.
    template <bool stereo>
    VUSKCOMP_INLINE_INTO_CALLER void processPass (float* ch0, [[maybe_unused]] float* ch1, int n, OutputTail<stereo>& tail) noexcept
    {
        auto& p = pass;
        detect<stereo> (ch0, ch1, n, p.a, p.b, p.level);
        const auto alongside = [&tail] (int i) { tail.pairAt (i); };

        if (releaseBySeriesIsExact (highestOf (p.level, n)))
            computeGains<true> (p.level, n, p.gains, alongside);
        else
            computeGains<false> (p.level, n, p.gains, alongside);
        tail.finish();
        shapeOutput<stereo> (n, p.a, p.b, p.gains);
        tail.wait (ch0, ch1, n);
    }

    /** Moves a gain in dB one smoother step per sample towards its target and writes each
        step's gain as a factor; currentDb ends where the pass left it. The target holds for
        the pass, so step i is target + (start - target) coef^(i + 1): no chain from sample to
        sample. Within settledDb of its target the gain snaps onto it and the pass needs no exp. */
    VUSKCOMP_INLINE_INTO_CALLER void glideGains (double& currentDb, double targetDb, double targetGain, double* gains, int n) const noexcept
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
            gains[i] = (targetDb + distance * powers[i]) * dsp::dbToGainExponent;

        currentDb = targetDb + distance * powers[n - 1];
        math->exp (gains, gains, n);
    }

    /** Input gain, then the level of the louder channel in dB. */
    template <bool stereo>
    VUSKCOMP_INLINE_INTO_CALLER void detect (const float* ch0, [[maybe_unused]] const float* ch1, int n, double* a, [[maybe_unused]] double* b,
                                             double* level) noexcept
    {
        // The gains and the log10s of the levels run over the whole pass at once.
        double* inGains = pass.exps;
        glideGains (inGainDb, inForce.inGainDbTarget, inGainTarget, inGains, n);

        for (int i = 0; i < n; ++i)
        {
            a[i] = inGains[i] * (double) ch0[i];

            double peakIn = std::abs (a[i]);
            if constexpr (stereo)
            {
                b[i] = inGains[i] * (double) ch1[i];
                peakIn = std::max (peakIn, std::abs (b[i]));
            }

            level[i] = peakIn + levelFloor;
        }

        math->log10 (level, level, n);

        for (int i = 0; i < n; ++i)
            level[i] *= 20.0;
    }

    /** The largest of n >= 1 levels, in four independent runs (a single run of maxima would be
        a chain as long as the pass). */
    static VUSKCOMP_INLINE_INTO_CALLER double highestOf (const double* level, int n) noexcept
    {
        double h0 = level[0], h1 = h0, h2 = h0, h3 = h0;
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            h0 = std::max (h0, level[i]);
            h1 = std::max (h1, level[i + 1]);
            h2 = std::max (h2, level[i + 2]);
            h3 = std::max (h3, level[i + 3]);
        }
        for (; i < n; ++i)
            h0 = std::max (h0, level[i]);
        return std::max (std::max (h0, h1), std::max (h2, h3));
    }

    /** Whether the release's step in the knee may take the series (dsp::SeriesRelease) for a
        whole pass whose levels reach at most highestLevelDb: its gains stay above the lower of
        the gain it starts from and minus the compression amount at that level over the lowest
        threshold, since each sample's root lies between its last gain and that. */
    VUSKCOMP_INLINE_INTO_CALLER bool releaseBySeriesIsExact (double highestLevelDb) const noexcept
    {
        const dsp::GainCurve curve = dsp::GainCurve::of (inForce.kneeDb, inForce.ratioMinusOne, inForce.ratioCurve);
        const double highestOvershootDb = highestLevelDb - inForce.thresholdDb + (double) voicing->programThresholdDb;
        const double gainBoundDb = std::max (-gainDb, curve.amountAt (curve.kneeAt (highestOvershootDb)));
        return dsp::seriesReleaseIsExact (fastestReleaseOneMinusCoef, gainBoundDb, curve);
    }

    /** The gain in dB for each level: ballistics, program memory and release refresh. Calls
        alongside (i - 1) after every odd i, for work that needs no gain of this pass. With
        releaseBySeries the release's steps in the knee take the series. */
    template <bool releaseBySeries, typename Alongside>
    VUSKCOMP_INLINE_INTO_CALLER void computeGains (const double* level, int n, double* gains, Alongside&& alongside) noexcept
    {
        const dsp::GainCurve curve = dsp::GainCurve::of (inForce.kneeDb, inForce.ratioMinusOne, inForce.ratioCurve);
        const double thresholdDb = inForce.thresholdDb;
        const double programThresholdDb = (double) voicing->programThresholdDb;
        const dsp::Ballistic attack = dsp::Ballistic::of (attackCoef);
        const double riseCoef = programRiseCoef;
        const double fallCoef = programFallCoef;

        // The program memory's next value, share + (program - share) keep, with the share of
        // a full reduction min (-g / 12, 1), lowers the next threshold by
        // T keep program + T (1 - keep) share, T being programThresholdDb. The first part is
        // known before the gain; the second is min (g T (1 - keep) / -12, T (1 - keep)). Added
        // last, it leaves one product, one min and one sum between a gain and the next
        // sample's knee: this is the chain from one sample to the next.
        const double riseKeep = programThresholdDb * riseCoef, riseTake = programThresholdDb * (1.0 - riseCoef);
        const double fallKeep = programThresholdDb * fallCoef, fallTake = programThresholdDb * (1.0 - fallCoef);
        constexpr double sharePerGainDb = -1.0 / fullProgramReductionDb;
        const double risePerGain = riseTake * sharePerGainDb, fallPerGain = fallTake * sharePerGainDb;

        dsp::Ballistic release = dsp::Ballistic::of (releaseCoef);
        dsp::SeriesRelease series = dsp::SeriesRelease::of (curve, release);
        // No sample of the pass sees the threshold lowered by more than this: the program
        // memory rises by at most 1 - riseCoef per sample. Known before the loop, it keeps
        // the early decision below off the program memory's chain.
        const double dropCeiling = programThresholdDb * std::min (1.0, program + n * (1.0 - riseCoef));
        // Nor by less than this: it falls by at most a share 1 - fallCoef of itself per sample.
        const double dropFloor = programThresholdDb * program * std::max (0.0, 1.0 - n * (1.0 - fallCoef));
        double g0 = gainDb;
        // Bounds of g0 known a sample early (dsp::GainStep); gainDb may have been snapped to 0 since.
        double gainCeiling = std::max (gainCeilingDb, gainDb);
        double gainFloor = std::min (gainFloorDb, gainDb);
        double programValue = program;
        double dropKept = programThresholdDb * programValue;
        double dropTaken = 0.0;
        // Whether dropTaken is its whole take, a constant, as it is once the last gain lay at
        // -12 dB or below (nearly always under heavy compression); and that take.
        bool takenInFull = true;
        double fullTake = 0.0;
        int counter = releaseCounter;
        double lowestGain = 0.0;

        for (int i = 0; i < n; ++i)
        {
            const double levelOverBase = level[i] - thresholdDb;
            const double levelOverKept = levelOverBase + dropKept;
            const double levelOverThreshold = levelOverKept + dropTaken;

            // The overshoot at g0 counted from the knee's foot, with the half knee added
            // before g0 is known: one sum less between one sample's gain and the next.
            const double footOverKept = levelOverKept + curve.halfKneeDb;
            dsp::GainStep step;

            // Where the bounds place this sample's overshoot, whatever g0 turns out to be, the
            // branch on it is decided early.
            const double levelOverCeiling = levelOverBase + dropCeiling;
            // With the whole take, known a sample early, g0 is added last: one sum between the
            // last gain and the knee instead of a product, a min and two sums.
            const double footDb = takenInFull ? (footOverKept + fullTake) + g0 : (footOverKept + g0) + dropTaken;

            if (dsp::surelyBelowKnee (levelOverCeiling, gainCeiling, release, curve))
            {
                step = dsp::GainStep::exactly (release.coef * g0);
            }
            else if (dsp::surelyNotAboveKnee (levelOverCeiling, gainCeiling, curve))
            {
                step = dsp::solveGain<dsp::KnownRegion::notAbove, releaseBySeries> (g0, attack, release, series, levelOverThreshold, footDb, curve);
            }
            else if (dsp::surelyAboveKnee (levelOverBase + dropFloor, gainFloor, curve))
            {
                step = dsp::solveGain<dsp::KnownRegion::aboveKnee> (g0, attack, release, levelOverThreshold, footDb, curve);
            }
            else
            {
                step = dsp::solveGain<dsp::KnownRegion::none, releaseBySeries> (g0, attack, release, series, levelOverThreshold, footDb, curve);
            }

            const double g = step.gainDb;
            gainCeiling = step.ceilingDb;
            gainFloor = step.floorDb;

            const double share = std::min (g * sharePerGainDb, 1.0);
            const auto followShare = [&] (double keep, double perGain, double take, double coef) {
                dropKept = keep * programValue;
                dropTaken = std::min (g * perGain, take);
                takenInFull = g * perGain >= take;
                fullTake = take;
                programValue = share + (programValue - share) * coef;
            };

            // Rising and falling as branches, each with its own coefficients: a select of the
            // coefficient would wait for the comparison, on the program memory's own chain from
            // sample to sample, which is what bounds the loop below the knee.
            if (share > programValue)
                followShare (riseKeep, risePerGain, riseTake, riseCoef);
            else
                followShare (fallKeep, fallPerGain, fallTake, fallCoef);

            // The exp for the release is only worth paying every so many samples.
            if (counter >= releaseRefreshSamples - 1)
            {
                release = dsp::Ballistic::of (releaseCoefAt (programValue));
                counter = 0;

                if constexpr (releaseBySeries)
                    series = dsp::SeriesRelease::of (curve, release);
            }
            else
            {
                ++counter;
            }

            lowestGain = std::min (lowestGain, g);
            gains[i] = g;
            g0 = g;

            if ((i & 1) != 0)
                alongside (i - 1);
        }

        releaseCoef = release.coef;
        gainDb = g0;
        gainCeilingDb = gainCeiling;
        gainFloorDb = gainFloor;
        program = programValue;
        releaseCounter = counter;
        // The largest reduction of the pass is the lowest gain; rounding to float keeps the order.
        peakGrDb = std::max (peakGrDb, (float) -lowestGain);
    }

    /** Gain and saturation, into the pass buffers, with the output gains; the output tail
        takes them from there. */
    template <bool stereo>
    VUSKCOMP_INLINE_INTO_CALLER void shapeOutput (int n, const double* a, [[maybe_unused]] const double* b, const double* gains) noexcept
    {
        // The exps and tanhs depend on nothing but this sample: they run over the whole pass.
        double* outGains = pass.outGains;
        double* reductionGains = pass.exps + passLength;
        double* shaped0 = pass.shaped;
        [[maybe_unused]] double* shaped1 = pass.shaped + passLength;

        glideGains (outGainDb, inForce.outGainDbTarget, outGainTarget, outGains, n);

        for (int i = 0; i < n; ++i)
            reductionGains[i] = gains[i] * dsp::dbToGainExponent;

        math->exp (reductionGains, reductionGains, n);

        const double drive = inForce.drive;
        const double bias = inForce.bias;

        for (int i = 0; i < n; ++i)
        {
            shaped0[i] = drive * a[i] * reductionGains[i] + bias;
            if constexpr (stereo)
                shaped1[i] = drive * b[i] * reductionGains[i] + bias;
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

        const double tanhOfBias = tanhBias;
        const double norm = satNorm;

        // The stage's offset and scale run over the whole pass too, in vectors.
        for (int k = 0; k < n; ++k)
        {
            shaped0[k] = (shaped0[k] - tanhOfBias) * norm;
            if constexpr (stereo)
                shaped1[k] = (shaped1[k] - tanhOfBias) * norm;
        }
    }

    const Voicing* voicing = &rivov;
    double sampleRate = 48000.0;
    float lastAttackUs = 200.0f;
    float lastReleaseMs = 300.0f;
    bool lastAll = false;
    /** The block's settings in force; setParams overwrites these before the first sample. */
    dsp::CompressorCoefficients inForce { false, 3.0, 4.0, -20.0, 0.0, 1.0, 0.0, 0.0, 0.0 };
    double attackCoef = 0.0;
    double releaseCoef = 0.0;
    double fastestReleaseOneMinusCoef = 1.0; // at an empty program memory, the fastest release
    double programRiseCoef = 0.0;
    double programFallCoef = 0.0;
    double smoothCoef = 0.0;
    double smoothPowers[passLength] {}; // smoothCoef^(i + 1)
    double dcCoef = 0.0;
    double satNorm = 1.0;
    double tanhBias = 0.0;
    double inGainDb = 0.0;     // smoothed input gain, dB
    double outGainDb = 0.0;    // smoothed output gain, dB, trim included
    double inGainTarget = 1.0; // the factors of the two targets
    double outGainTarget = 1.0;
    double gainDb = 0.0;
    double gainCeilingDb = 0.0; // an upper bound of gainDb known before it (dsp::GainStep)
    double gainFloorDb = 0.0;   // and a lower one
    double program = 0.0;
    int releaseCounter = 0;
    dsp::DcBlocker dcBlockers[2];
    float peakGrDb = 0.0f;

    const dsp::vectormath::Kernels* math = &dsp::vectormath::fastest();
    StretchLoops stretchLoops = stretchLoopsFor (math->path);

    /** Hand-over between the parts of processPass; only the shaped samples and the output
        gains are kept into the next pass, for the output tail. */
    struct PassBuffers
    {
        double a[passLength], b[passLength], level[passLength], gains[passLength];
        double exps[2 * passLength];   // gains as factors: input, then the gain computer's
        double outGains[passLength];   // output gains as factors, until the output tail is done
        double shaped[2 * passLength]; // channel 0, then channel 1
    };
    PassBuffers pass;
};

} // namespace vuskcomp
