#pragma once

#include <cstdint>

/** The gain-reduction meter LV2 hosts draw in their mixer strip (the inline display): a bar
    that grows from the right edge to the left as the compressor works, as the VU needle falls,
    over a scale marked every 5 dB. */
namespace vuskcomp::lv2::inlinemeter
{

/** The dB of gain reduction at the left edge. */
inline constexpr float fullScaleDb = 20.0f;

/** Draws the meter for grDb of gain reduction into 32-bit premultiplied ARGB pixels, rows
    strideInPixels apart, width pixels wide and at most maxHeight rows. Returns the rows drawn
    (0 for a size it cannot draw in). Writes nothing outside those rows and columns; allocates,
    locks and throws nothing. */
int render (uint32_t* pixels, int width, int maxHeight, int strideInPixels, float grDb) noexcept;

} // namespace vuskcomp::lv2::inlinemeter
