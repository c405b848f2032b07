/*
 * Checks a renderer that paints a gain reduction meter into a caller's pixel buffer and returns
 * how many rows it used, or 0 if it refuses the size. Canvas surrounds the drawing area with guard
 * pixels, so a stray write shows as a changed guard and a gap in the drawing as a surviving one.
 * The bar's length is measured by counting pixels of its colour in one row.
 */
#include "lv2/InlineMeter.h"
#include "support/RealtimeTrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using vuskcomp::lv2::inlinemeter::fullScaleDb;
using vuskcomp::lv2::inlinemeter::render;

constexpr uint32_t guard = 0x5A5A5A5Au;
constexpr uint32_t barColour = 0xFFB01020u;

/** A canvas with room around the area the meter may draw in, all of it a guard value. */
struct Canvas
{
    // The buffer's size uses stride, so stride has to stay declared before pixels: members are
    // initialised in the order of their declaration.
    Canvas (int w, int maxH, int extraColumns) : width (w), maxHeight (maxH), stride (w + extraColumns), pixels ((size_t) (stride * (maxH + 2)), guard) {}

    /** Renders into the canvas one row down, so that the rows above and below stay guards. */
    int draw (float grDb) { return render (pixels.data() + stride, width, maxHeight, stride, grDb); }

    // Rows count from the drawing area: -1 is the guard row above it and maxHeight the one below.
    // With a stride of 10, at (3, -1) reads pixels[3].
    uint32_t at (int x, int row) const { return pixels[(size_t) ((row + 1) * stride + x)]; }

    int barPixelsInRow (int row) const
    {
        int count = 0;
        for (int x = 0; x < width; ++x)
            count += at (x, row) == barColour;
        return count;
    }

    int width, maxHeight, stride;
    std::vector<uint32_t> pixels;
};

TEST (InlineMeter, DrawsOnlyWithinItsRowsAndColumnsAndAllocatesNothing)
{
    struct Case
    {
        int width, maxHeight, extraColumns;
        float grDb;
    };
    const Case cases[] {
        { 120, 60, 7, 6.0f },
        { 8, 4, 0, 20.0f },
        { 512, 256, 3, 0.0f },
        { 60, 5, 1, 100.0f },
        { 33, 9, 2, -3.0f },
        { 90, 40, 0, std::numeric_limits<float>::quiet_NaN() },
        { 90, 40, 5, std::numeric_limits<float>::infinity() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + " x " + std::to_string (c.maxHeight) + " at " + std::to_string (c.grDb) + " dB");
        Canvas canvas (c.width, c.maxHeight, c.extraColumns);

        int rows = 0;
        {
            // The scope opens after the canvas has allocated its pixels, so that this allocation
            // is not held against the renderer.
            realtimetrap::CountingScope trap;
            rows = canvas.draw (c.grDb);
            if (realtimetrap::isAvailable())
            {
                EXPECT_EQ (trap.counts().allocations + trap.counts().mutexLocks, 0u);
            }
        }

        ASSERT_GT (rows, 0);
        ASSERT_LE (rows, c.maxHeight);

        for (int row = -1; row <= c.maxHeight; ++row)
            for (int x = 0; x < canvas.stride; ++x)
            {
                // Works in both directions: inside, no guard may survive, and outside, none may
                // change. Rows that were offered but not counted in the return value are outside
                // too.
                const auto inside = row >= 0 && row < rows && x < c.width;
                ASSERT_EQ (canvas.at (x, row) != guard, inside) << "pixel " << x << ", row " << row;
            }
    }
}

TEST (InlineMeter, TheBarGrowsFromTheRightWithGainReduction)
{
    Canvas canvas (100, 40, 0);
    int previous = -1;
    for (const auto grDb : { 0.0f, 2.0f, 5.0f, 10.0f, 15.0f, fullScaleDb, 40.0f })
    {
        const auto rows = canvas.draw (grDb);
        ASSERT_GE (rows, 3);
        const auto bar = canvas.barPixelsInRow (rows / 2);
        EXPECT_GE (bar, previous) << grDb << " dB";
        // The canvas is 100 pixels wide, so the expected bar is the percentage of full scale, and
        // a reading above full scale is held to 100.
        EXPECT_NEAR (bar, std::round (std::min (grDb, fullScaleDb) / fullScaleDb * 100.0f), 2.0f) << grDb << " dB";
        previous = bar;

        // The bar hangs from the right edge (the 0 dB mark stands there).
        if (bar > 2)
        {
            EXPECT_EQ (canvas.at (98, rows / 2), barColour);
        }
    }

    // The canvas still holds the drawing for 40 dB, as nothing clears it between draws, so a bar
    // left standing in this row would be counted.
    canvas.draw (0.0f);
    EXPECT_EQ (canvas.barPixelsInRow (1), 0) << "no bar without gain reduction";
}

TEST (InlineMeter, NoSizeItCannotDrawIn)
{
    std::vector<uint32_t> pixels (64 * 64, guard);
    // The first test draws at 8 by 4, so 7 columns or 3 rows are just one too few.
    EXPECT_EQ (render (pixels.data(), 7, 40, 64, 5.0f), 0);
    EXPECT_EQ (render (pixels.data(), 40, 3, 64, 5.0f), 0);
    EXPECT_EQ (render (pixels.data(), 40, 40, 39, 5.0f), 0) << "rows narrower than the width";
    EXPECT_EQ (render (nullptr, 40, 40, 64, 5.0f), 0);
    for (const auto pixel : pixels)
        ASSERT_EQ (pixel, guard);
}
} // namespace
