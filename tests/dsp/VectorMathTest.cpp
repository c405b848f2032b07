/*
 * Runs each path's kernels over arrays of inputs and checks the results against long double
 * references, a list of special values, and the same kernel's output at other array lengths. The
 * tests share one parameterised fixture, which looks up the kernels of its path before each test
 * and skips when there are none. Functions are named by pointer to member, so one list of cases
 * serves all paths.
 */
#include "MathPaths.h"
#include "dsp/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// Each path's element-wise math against the C library's long double functions, in units of
// the last place of the double result; and the property the compressor relies on, that an
// element's result does not depend on the length of the array it comes in.
namespace
{
using mathpaths::allPaths;
using mathpaths::nameOf;
using vuskcomp::dsp::vectormath::ArrayFunction;
using vuskcomp::dsp::vectormath::Kernels;
using vuskcomp::dsp::vectormath::Path;

struct FunctionCase
{
    const char* name;
    ArrayFunction Kernels::*function;
    long double (*exact) (long double);
    double from, to; // the inputs, evenly spaced; logarithmically where both are positive
    double maxUlps;
};

const FunctionCase functionCases[] {
    // The levels the detector takes the log of: the floor of 1e-6 up to far beyond full scale.
    { "log10", &Kernels::log10, [] (long double x) { return std::log10 (x); }, 1.0e-6, 1.0e4, 5.0 },
    { "log10 near 1", &Kernels::log10, [] (long double x) { return std::log10 (x); }, 0.5, 2.0, 5.0 },
    { "log10 of every exponent", &Kernels::log10, [] (long double x) { return std::log10 (x); }, 1.0e-300, 1.0e300, 5.0 },
    { "exp", &Kernels::exp, [] (long double x) { return std::exp (x); }, -30.0, 10.0, 1.5 },
    { "tanh", &Kernels::tanh, [] (long double x) { return std::tanh (x); }, -25.0, 25.0, 6.0 },
    { "tanh near 0", &Kernels::tanh, [] (long double x) { return std::tanh (x); }, 1.0e-12, 0.5, 6.0 },
};

std::vector<double> inputsFor (const FunctionCase& c, int n)
{
    std::vector<double> x ((size_t) n);
    const bool logarithmic = c.from > 0.0 && c.to > 0.0;

    for (int i = 0; i < n; ++i)
    {
        // t includes both ends, so n must be at least 2. In the first case, with 20001 inputs,
        // index 10000 has t = 0.5 and gives 1e-6 * (1e10)^0.5 = 0.1, where linear spacing would
        // give about 5000.
        const double t = (double) i / (n - 1);
        x[(size_t) i] = logarithmic ? c.from * std::pow (c.to / c.from, t) : c.from + (c.to - c.from) * t;
    }

    return x;
}

// The unit is the gap from the rounded reference's magnitude to the next double above it. Against
// an exact 1.0 that is 2^-52, so a value of 1 + 2^-51 is 2 units off. Against an exact 0 it is the
// smallest subnormal, so even a tiny nonzero result counts as a huge error.
double ulpsApart (double value, long double exact)
{
    const double rounded = (double) exact;
    const double ulp = std::nextafter (std::abs (rounded), std::numeric_limits<double>::infinity()) - std::abs (rounded);
    return (double) (std::abs ((long double) value - exact) / (long double) ulp);
}

class VectorMathTest : public testing::TestWithParam<Path>
{
protected:
    // Skipping in SetUp keeps the test body from running, so the bodies use this pointer without a
    // check of their own.
    const Kernels* kernels = nullptr;

    void SetUp() override
    {
        kernels = vuskcomp::dsp::vectormath::kernelsFor (GetParam());
        if (kernels == nullptr)
            GTEST_SKIP() << "this build or this processor lacks the path";
    }
};

TEST_P (VectorMathTest, EveryFunctionIsWithinItsBoundInUlps)
{
    for (const auto& c : functionCases)
    {
        const auto x = inputsFor (c, 20001);
        std::vector<double> y (x.size());
        (kernels->*c.function) (x.data(), y.data(), (int) x.size());

        // Keeping the worst element gives one report per function, with the input that caused it,
        // instead of one per failing element.
        double worst = 0.0;
        double worstAt = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double ulps = ulpsApart (y[i], c.exact ((long double) x[i]));
            if (ulps > worst)
            {
                worst = ulps;
                worstAt = x[i];
            }
        }

        EXPECT_LE (worst, c.maxUlps) << c.name << " at " << worstAt;
    }
}

TEST_P (VectorMathTest, SpecialValuesComeOutAsTheCLibrarysDo)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Special
    {
        ArrayFunction Kernels::*function;
        double in, out; // out NaN: must be NaN
    };

    const Special specials[] {
        { &Kernels::log10, 0.0, -inf },
        { &Kernels::log10, -0.0, -inf },
        { &Kernels::log10, -1.0, nan },
        { &Kernels::log10, 1.0, 0.0 },
        { &Kernels::log10, inf, inf },
        { &Kernels::log10, nan, nan },
        { &Kernels::exp, 0.0, 1.0 },
        { &Kernels::exp, -inf, 0.0 },
        { &Kernels::exp, inf, inf },
        { &Kernels::exp, nan, nan },
        { &Kernels::tanh, 0.0, 0.0 },
        { &Kernels::tanh, inf, 1.0 },
        { &Kernels::tanh, -inf, -1.0 },
        { &Kernels::tanh, nan, nan },
    };

    for (const auto& s : specials)
    {
        // Matches none of the expected results, so a kernel that leaves the output unwritten
        // fails.
        double out = 12345.0;
        (kernels->*s.function) (&s.in, &out, 1);

        // NaN compares unequal to itself and needs its own test. EXPECT_EQ holds 0.0 and -0.0
        // equal, so the sign of a zero result is not checked.
        if (std::isnan (s.out))
            EXPECT_TRUE (std::isnan (out)) << "input " << s.in;
        else
            EXPECT_EQ (out, s.out) << "input " << s.in;
    }
}

TEST_P (VectorMathTest, AnElementsResultDoesNotDependOnTheArrayLength)
{
    // 19 elements: whole vectors and a tail on every path; log10 gets their magnitudes.
    std::vector<double> signedInputs (19), positiveInputs (19);
    // The inputs run from -2.9 to 3.76. Adding 0.01 keeps the magnitudes clear of zero for log10:
    // the smallest, 0.06 at index 8, becomes 0.07.
    for (size_t i = 0; i < signedInputs.size(); ++i)
    {
        signedInputs[i] = 0.37 * (double) i - 2.9;
        positiveInputs[i] = std::abs (signedInputs[i]) + 0.01;
    }

    for (auto function : { &Kernels::log10, &Kernels::exp, &Kernels::tanh })
    {
        const auto& x = function == &Kernels::log10 ? positiveInputs : signedInputs;
        const auto* in = x.data();
        std::vector<double> whole (x.size());
        (kernels->*function) (in, whole.data(), (int) x.size());

        // Every prefix starts at the same element, so an element changes between vector and tail
        // as n grows. With vectors of four, for instance, element 5 is in the tail at n = 6 and in
        // a whole vector at n = 8; both must equal the 19-element result with no tolerance.
        for (int n = 1; n < (int) x.size(); ++n)
        {
            std::vector<double> part ((size_t) n);
            (kernels->*function) (in, part.data(), n);
            for (int i = 0; i < n; ++i)
                EXPECT_EQ (part[(size_t) i], whole[(size_t) i]) << "element " << i << " of " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (AllPaths, VectorMathTest, testing::ValuesIn (allPaths), [] (const testing::TestParamInfo<Path>& path) { return std::string (nameOf (path.param)); });

} // namespace
