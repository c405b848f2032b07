/*
 * Checks what the plugin tells an LV2 host about its ports, and the numbers it sends to the two
 * meter ports. The first test passes ordinary, extreme and non-finite readings through the meter
 * conversions and compares the results with limits taken from the port descriptions themselves, so
 * the test follows if a range changes. The second looks at the descriptions alone: symbols, ranges
 * and tooltips.
 */
#include "lv2/HostDescription.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace vuskcomp::lv2;

TEST (Lv2HostDescription, MeterPortValuesStayWithinTheirPortsRanges)
{
    const auto gr = describeOutputPort (OutputPort::gainReduction);
    const auto level = describeOutputPort (OutputPort::outputLevel);
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    // The same input goes to both conversions, once as decibels and once as a mean square. So 12.5
    // stays 12.5 dB of gain reduction, but as a level it is about +11 dB and stops at the port's
    // maximum.
    struct Case
    {
        float in, grDb, levelDb;
    };
    // Mean squares for the level: 1 is 0 dBFS, 0.01 is -20 dBFS.
    const Case cases[] {
        { 0.0f, 0.0f, level.minimum },
        { 0.01f, 0.01f, -20.0f },
        { 1.0f, 1.0f, 0.0f },
        { 12.5f, 12.5f, level.maximum },
        { -1.0f, 0.0f, level.minimum },
        { 1000.0f, gr.maximum, level.maximum },
        { nan, 0.0f, level.minimum },
        { inf, gr.maximum, level.maximum },
        { 1.0e-30f, 1.0e-30f, level.minimum },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in);
        EXPECT_FLOAT_EQ (gainReductionDb (c.in), c.grDb);
        EXPECT_NEAR (outputLevelDb (c.in), c.levelDb, 1.0e-4f);
    }
}

TEST (Lv2HostDescription, SymbolsAreLv2SymbolsAndEveryControlHasItsTooltip)
{
    for (const auto which : { OutputPort::gainReduction, OutputPort::outputLevel })
    {
        const auto port = describeOutputPort (which);
        EXPECT_TRUE (port.symbol.containsOnly ("abcdefghijklmnopqrstuvwxyz_")) << port.symbol;
        EXPECT_LT (port.minimum, port.maximum);
        EXPECT_TRUE (port.comment.isNotEmpty());
    }

    for (const auto* id : { "input", "output", "attack", "release", "ratio", "mix", "trim", "active" })
        EXPECT_TRUE (describeControlPort (id).comment.isNotEmpty()) << id;

    // An id that no control has gives an empty comment, not an error.
    EXPECT_TRUE (describeControlPort ("nothing").comment.isEmpty());
}
} // namespace
