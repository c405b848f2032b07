#include "InlineMeter.h"

#include <algorithm>
#include <cmath>

namespace vuskcomp::lv2::inlinemeter
{

namespace
{
// The faceplate's colours, opaque (so premultiplied as they are).
constexpr uint32_t background = 0xFF101010;
constexpr uint32_t bar = 0xFFB01020;  // blood
constexpr uint32_t tick = 0xFF6D7176; // dim chrome
constexpr uint32_t zero = 0xFFE6E2D8; // bone

constexpr int minimumWidth = 8;
constexpr int minimumHeight = 4;
constexpr int tickStepDb = 5;

void fillRect (uint32_t* pixels, int stride, int x0, int y0, int x1, int y1, uint32_t colour) noexcept
{
    for (int y = y0; y < y1; ++y)
        std::fill (pixels + (size_t) y * (size_t) stride + x0, pixels + (size_t) y * (size_t) stride + x1, colour);
}
} // namespace

int render (uint32_t* pixels, int width, int maxHeight, int strideInPixels, float grDb) noexcept
{
    if (pixels == nullptr || width < minimumWidth || maxHeight < minimumHeight || strideInPixels < width)
        return 0;

    // A flat strip: a fifth of the width, within what the host allows.
    const auto height = std::clamp (width / 5, minimumHeight, maxHeight);
    const auto amount = std::isfinite (grDb) ? std::clamp (grDb / fullScaleDb, 0.0f, 1.0f) : (grDb > 0.0f ? 1.0f : 0.0f);
    const auto barWidth = (int) std::lround (amount * (float) width);

    fillRect (pixels, strideInPixels, 0, 0, width, height, background);
    fillRect (pixels, strideInPixels, width - barWidth, 1, width, height - 1, bar);

    // Ticks along the bottom every 5 dB, from 0 dB at the right edge; 0 dB in full height.
    for (int db = 0; db <= (int) fullScaleDb; db += tickStepDb)
    {
        const auto x = std::clamp (width - 1 - (int) std::lround ((float) db / fullScaleDb * (float) (width - 1)), 0, width - 1);
        const auto top = db == 0 ? 0 : height - std::max (1, height / 3);
        fillRect (pixels, strideInPixels, x, top, x + 1, height, db == 0 ? zero : tick);
    }

    return height;
}

} // namespace vuskcomp::lv2::inlinemeter
