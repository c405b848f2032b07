/*
 * Runs the same generated audio through the optimised compressor and the plain reference, in
 * stretches of random length, and compares the two after each stretch. Both work in place on their
 * own copies and get the same settings and the same block boundaries, since the reference flushes
 * tiny gain and program values to zero at the end of a block. The samples and the peak reduction
 * are checked per stretch, the remaining gain and program state once at the end. Fixed seeds make
 * each run repeat the same input and settings.
 */
#include "MathPaths.h"
#include "ReferenceCompressor.h"
#include "dsp/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

// The optimised compressor must stay within 1e-6 (relative) of the plain reference on every
// sample, whichever way its element-wise math runs. An absolute floor of 1e-9 (-180 dBFS, far
// below any file's resolution) covers samples at the noise floor, where relative error loses
// its meaning.
namespace
{
using mathpaths::allPaths;
using mathpaths::nameOf;
using vuskcomp::Compressor;
using vuskcomp::Params;
using vuskcomp::dsp::reference::ReferenceCompressor;
using vuskcomp::dsp::vectormath::Path;

// The two limits are added, not alternatives: a reference sample of 0.5 may differ by 5.0e-7 +
// 1.0e-9 = 5.01e-7.
constexpr double relativeTolerance = 1.0e-6;
constexpr double absoluteFloor = 1.0e-9;
constexpr double pi = 3.14159265358979323846;

/** Three seconds that visit every region of the gain computer: silence, a sine under the
    threshold, decaying bursts, a level sweep up to +6 dBFS, full-scale square waves,
    clicks, and silence again for the release. The channels differ, and each is the louder
    one at times. */
std::vector<float> variedAudio (double sampleRate, int channel)
{
    std::mt19937 random (channel == 0 ? 11u : 23u);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    const auto n = (int) (3.0 * sampleRate);
    std::vector<float> samples ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        double v = 0.0;

        if (t < 0.2)
            v = 0.0;
        else if (t < 0.5)
            v = 0.003 * std::sin (2.0 * pi * 440.0 * t);
        else if (t < 1.3)
        {
            // Time since the last burst began. At t = 0.75 channel 0 is 0.05 s into its second
            // burst (envelope 0.9 * exp (-1.67), about 0.17), while channel 1 is 0.12 s into its
            // own (about 0.009). The unequal periods are what make the louder channel change.
            const double sinceHit = std::fmod (t - 0.5, channel == 0 ? 0.2 : 0.13);
            v = (channel == 0 ? 0.9 : 0.5) * std::exp (-sinceHit / 0.03) * noise (random);
        }
        else if (t < 2.1)
        {
            // Linear in dB: -40 at t = 1.3, -17 at 1.7, and close to +6 at 2.1, where the sine's
            // amplitude nears 2.
            const double levelDb = -40.0 + 46.0 * (t - 1.3) / 0.8;
            v = std::pow (10.0, levelDb / 20.0) * std::sin (2.0 * pi * (channel == 0 ? 220.0 : 330.0) * t);
        }
        else if (t < 2.4)
            v = std::sin (2.0 * pi * 100.0 * t) > 0.0 ? 1.0 : -1.0;
        else if (t < 2.7)
            v = std::fmod (t, 0.05) < 1.0 / sampleRate ? 0.95 : 0.0;
        else
            v = 0.0;

        samples[(size_t) i] = (float) v;
    }

    return samples;
}

// One row of the test table. A negative ratioIndex makes the test draw all its settings at random,
// so autoTrim and inputDb are then ignored.
struct Scenario
{
    std::string name;
    double sampleRate;
    bool stereo;
    int ratioIndex; // -1: every setting changes between stretches
    bool autoTrim;
    float inputDb;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Scenario.
void PrintTo (const Scenario& s, std::ostream* os) { *os << s.name; }

// Settings on the grid of whole tenths of a dB, microseconds and milliseconds. Multiplying two
// draws favours short times: two draws of 0.5 give an attack of 20 + 195 = 215. The remainder
// keeps ratioIndex within 0 to 4 even if rounding makes a draw come out as 1.0.
Params randomParams (std::mt19937& random)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    Params p;
    p.inputDb = std::round (600.0f * unit (random)) / 10.0f;
    p.outputDb = std::round (480.0f * unit (random) - 240.0f) / 10.0f;
    p.attackUs = std::round (20.0f + 780.0f * unit (random) * unit (random));
    p.releaseMs = std::round (50.0f + 1050.0f * unit (random) * unit (random));
    p.ratioIndex = (int) (5.0f * unit (random)) % 5;
    p.autoTrim = unit (random) > 0.5f;
    return p;
}

class ReferenceComparisonTest : public testing::TestWithParam<std::tuple<Scenario, Path>>
{
};

TEST_P (ReferenceComparisonTest, EverySampleMatchesThePlainAlgorithm)
{
    const auto& [scenario, path] = GetParam();
    const auto* kernels = vuskcomp::dsp::vectormath::kernelsFor (path);
    if (kernels == nullptr)
        GTEST_SKIP() << "this build or this processor has no " << nameOf (path) << " path";

    auto left = variedAudio (scenario.sampleRate, 0);
    auto right = variedAudio (scenario.sampleRate, 1);
    auto refLeft = left, refRight = right;
    const auto n = (int) left.size();

    Compressor compressor;
    compressor.setMathKernels (*kernels);
    ReferenceCompressor reference;
    // Preparing before any settings are given starts the reference's gain smoothers at 0 dB, so
    // the first stretch also covers their glide to the scenario's gains.
    compressor.prepare (scenario.sampleRate);
    reference.prepare (scenario.sampleRate);

    Params fixed;
    fixed.ratioIndex = scenario.ratioIndex;
    fixed.autoTrim = scenario.autoTrim;
    fixed.inputDb = scenario.inputDb;

    std::mt19937 random (5u);
    // Lengths from a single sample up to 2048 put block boundaries at irregular places. The same
    // generator also feeds randomParams, so adding or reordering a draw changes all later
    // stretches.
    std::uniform_int_distribution<int> stretchLength (1, 2048);
    double worstRelative = 0.0;
    int failures = 0;

    for (int start = 0; start < n;)
    {
        const auto length = std::min (stretchLength (random), n - start);
        const auto params = scenario.ratioIndex < 0 ? randomParams (random) : fixed;
        compressor.setParams (params);
        reference.setParams (params);

        compressor.process (left.data() + start, scenario.stereo ? right.data() + start : nullptr, length);
        reference.process (refLeft.data() + start, scenario.stereo ? refRight.data() + start : nullptr, length);

        // In mono neither compressor is given the right channel, so its two copies stay identical
        // and that pair passes trivially.
        for (int i = start; i < start + length; ++i)
            for (const auto& [mine, theirs] : { std::pair { left[(size_t) i], refLeft[(size_t) i] },
                                                std::pair { right[(size_t) i], refRight[(size_t) i] } })
            {
                const double difference = std::abs ((double) mine - (double) theirs);
                // Only reported, never asserted; samples at or below the floor are left out
                // because their ratio would swamp the figure.
                if (std::abs (theirs) > absoluteFloor)
                    worstRelative = std::max (worstRelative, difference / std::abs ((double) theirs));

                // The increment runs only once the limit is exceeded, so every failure is counted
                // but only the first five are printed.
                if (difference > relativeTolerance * std::abs ((double) theirs) + absoluteFloor && failures++ < 5)
                    ADD_FAILURE() << "sample " << i << ": " << mine << " vs reference " << theirs;
            }

        // Taking the peak also resets it in the reference, so each stretch is judged by its own
        // peak; take it exactly once per stretch from both.
        const auto peak = compressor.takePeakGrDb();
        const auto referencePeak = reference.takePeakGrDb();
        EXPECT_NEAR (peak, referencePeak, relativeTolerance * referencePeak + absoluteFloor) << "stretch at " << start;

        start += length;
    }

    EXPECT_EQ (failures, 0);
    // The input ends in 0.3 s of silence, where a wrong release would hardly show in the samples,
    // so the state itself is compared.
    EXPECT_NEAR (compressor.getGainDb(), reference.getGainDb(), 1.0e-9);
    EXPECT_NEAR (compressor.getProgram(), reference.getProgram(), 1.0e-9);
    std::ostringstream worst;
    worst << std::scientific << worstRelative;
    RecordProperty ("worstRelativeDifference", worst.str());
}

// Two rates, mono and stereo, and eight settings give 32 scenarios, or 128 tests with the four
// paths. The names become part of test names, so they must be unique and hold only letters, digits
// or underscores; the cast to int keeps a decimal point out.
std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    const char* ratioNames[] { "4", "8", "12", "20", "ALL" };

    for (const auto rate : { 88200.0, 96000.0 })
        for (const auto stereo : { false, true })
        {
            const auto where = std::string (stereo ? "Stereo" : "Mono") + std::to_string ((int) rate);

            for (int ratio = 0; ratio < 5; ++ratio)
                list.push_back ({ where + "Ratio" + ratioNames[ratio] + "TrimOn", rate, stereo, ratio, true, 28.0f });

            list.push_back ({ where + "Ratio8TrimOffInput50", rate, stereo, 1, false, 50.0f });
            list.push_back ({ where + "AllTrimOffInput60", rate, stereo, 4, false, 60.0f });
            list.push_back ({ where + "SettingsChangingEveryStretch", rate, stereo, -1, false, 0.0f });
        }

    return list;
}

// Every scenario on every way the math can run: the processor takes the fastest its
// processor has, and another may run the baseline or the C library.
INSTANTIATE_TEST_SUITE_P (Compressor, ReferenceComparisonTest,
                          testing::Combine (testing::ValuesIn (scenarios()), testing::ValuesIn (allPaths)),
                          [] (const testing::TestParamInfo<std::tuple<Scenario, Path>>& pathInfo) { return std::get<0> (pathInfo.param).name + nameOf (std::get<1> (pathInfo.param)); });
} // namespace
