#pragma once

#include "dsp/Compressor.h"

#include <algorithm>
#include <cmath>

namespace vuskcomp::dsp::reference
{

/** The gain computer's static curve written out plainly from its definition: a soft knee of
    width knee, and the compression amount slope K (1 + curve K / 20). */
struct ReferenceCurve
{
    double knee, slope, curve;

    double kneeCurve (double e) const
    {
        if (2.0 * e < -knee)
            return 0.0;
        if (2.0 * e > knee)
            return e;
        return (e + knee / 2.0) * (e + knee / 2.0) / (2.0 * knee);
    }

    double kneeCurveSlope (double e) const
    {
        if (2.0 * e < -knee)
            return 0.0;
        if (2.0 * e > knee)
            return 1.0;
        return (e + knee / 2.0) / knee;
    }

    double amount (double e) const { return slope * kneeCurve (e) * (1.0 + curve * kneeCurve (e) / 20.0); }

    double amountSlope (double e) const { return slope * kneeCurveSlope (e) * (1.0 + 2.0 * curve * kneeCurve (e) / 20.0); }

    /** The gain after the last gain `previous` at a level over the threshold in force t: the
        direction from the target, then four Newton steps, no more and no fewer, clamped at 0. */
    double solveGain (double previous, double level, double t, double attackCoef, double releaseCoef) const
    {
        const double target = -amount (level + previous - t);
        const double coef = previous > target ? attackCoef : releaseCoef;

        double g = previous;
        for (int step = 0; step < 4; ++step)
        {
            const double f = g - coef * previous + (1.0 - coef) * amount (level + g - t);
            const double fPrime = 1.0 + (1.0 - coef) * amountSlope (level + g - t);
            g = g - f / fPrime;
        }
        return std::min (g, 0.0);
    }
};

/** The compressor's algorithm written out plainly, step by step, in double precision, with
    no precomputed shortcuts, no loop hoisting and no approximations. It is slow on purpose:
    it is what the optimised vuskcomp::Compressor is held to, sample for sample. */
class ReferenceCompressor final
{
public:
    void setParams (const Params& p)
    {
        // The constants come from the coefficient step, which has its own table test; what
        // this class holds the compressor to is everything per sample.
        const CompressorCoefficients c = coefficientsFor (p, rivov);
        all = c.allMode;
        slope = c.ratioMinusOne;
        knee = c.kneeDb;
        threshold = c.thresholdDb;
        curve = c.ratioCurve;
        drive = c.drive;
        bias = c.bias;
        inGainDbTarget = c.inGainDbTarget;
        outGainDbTarget = c.outGainDbTarget;
        tanhBias = std::tanh (bias);
        satNorm = 1.0 / (drive * (1.0 - tanhBias * tanhBias));

        if (! exactlyEqual (p.attackUs, attackUs) || ! exactlyEqual (p.releaseMs, releaseMs) || all != coefsForAll)
        {
            attackUs = p.attackUs;
            releaseMs = p.releaseMs;
            coefsForAll = all;
            computeAttackAndRelease();
        }
    }

    void prepare (double newSampleRate)
    {
        fs = newSampleRate;
        smoothCoef = std::exp (-1.0 / (0.02 * fs));
        // The 5 Hz pole, kept within [0, 1) at any rate.
        dcCoef = std::clamp (1.0 - 31.4159265358979 / fs, 0.0, std::nextafter (1.0, 0.0));
        programRiseCoef = std::exp (-1.0 / (0.5 * fs));
        programFallCoef = std::exp (-1.0 / (2.0 * fs));
        computeAttackAndRelease();

        gainDb = 0.0;
        program = 0.0;
        inGainDb = inGainDbTarget;
        outGainDb = outGainDbTarget;
        releaseCounter = 0;
        dcIn[0] = dcIn[1] = dcOut[0] = dcOut[1] = 0.0;
        peakGrDb = 0.0f;
    }

    void process (float* ch0, float* ch1, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
            processSample (ch0 + i, ch1 != nullptr ? ch1 + i : nullptr);

        if (std::abs (gainDb) < 1.0e-9)
            gainDb = 0.0;

        if (program < 1.0e-9)
            program = 0.0;
    }

    float takePeakGrDb()
    {
        const auto peak = peakGrDb;
        peakGrDb = 0.0f;
        return peak;
    }

    double getGainDb() const { return gainDb; }
    double getProgram() const { return program; }

private:
    static double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

    void computeAttackAndRelease()
    {
        attackCoef = attackCoefFor (fs, attackUs, coefsForAll);
        computeRelease();
    }

    void computeRelease() { releaseCoef = releaseCoefFor (fs, releaseMs, program, coefsForAll, rivov); }

    double saturate (double x, int channel)
    {
        const double s = (std::tanh (drive * x + bias) - tanhBias) * satNorm;
        const double z = dcCoef * dcOut[channel] + s - dcIn[channel];
        dcIn[channel] = s;
        dcOut[channel] = z;
        return z;
    }

    void processSample (float* sample0, float* sample1)
    {
        inGainDb = smoothCoef * inGainDb + (1.0 - smoothCoef) * inGainDbTarget;
        const double inGain = dbToGain (inGainDb);

        const double a = inGain * (double) *sample0;
        const double b = sample1 != nullptr ? inGain * (double) *sample1 : a;
        const double level = 20.0 * std::log10 (std::max (std::abs (a), std::abs (b)) + 1.0e-6);
        const double t = threshold - (double) rivov.programThresholdDb * program;

        gainDb = ReferenceCurve { knee, slope, curve }.solveGain (gainDb, level, t, attackCoef, releaseCoef);

        const double u = std::min (-gainDb / 12.0, 1.0);
        program = u + (program - u) * (u > program ? programRiseCoef : programFallCoef);

        if (releaseCounter >= 31)
        {
            computeRelease();
            releaseCounter = 0;
        }
        else
        {
            ++releaseCounter;
        }

        outGainDb = smoothCoef * outGainDb + (1.0 - smoothCoef) * outGainDbTarget;
        const double outGain = dbToGain (outGainDb);
        const double gr = std::exp (gainDb * 0.11512925464970229);

        *sample0 = (float) (outGain * saturate (a * gr, 0));
        if (sample1 != nullptr)
            *sample1 = (float) (outGain * saturate (b * gr, 1));

        peakGrDb = std::max (peakGrDb, (float) -gainDb);
    }

    double fs = 48000.0;
    float attackUs = 200.0f, releaseMs = 300.0f;
    bool coefsForAll = false, all = false;
    double slope = 3.0, knee = 4.0, threshold = -20.0, curve = 0.0;
    double attackCoef = 0.0, releaseCoef = 0.0, programRiseCoef = 0.0, programFallCoef = 0.0;
    double smoothCoef = 0.0, dcCoef = 0.0;
    double drive = 1.0, bias = 0.0, satNorm = 1.0, tanhBias = 0.0;
    double inGainDb = 0.0, inGainDbTarget = 0.0, outGainDb = 0.0, outGainDbTarget = 0.0;
    double gainDb = 0.0, program = 0.0;
    int releaseCounter = 0;
    double dcIn[2] {}, dcOut[2] {};
    float peakGrDb = 0.0f;
};

} // namespace vuskcomp::dsp::reference
