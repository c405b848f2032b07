#pragma once

namespace vuskcomp::render
{

/** The sample rates the processor is built for; a file outside them is refused before any
    rendering (a rate of 1 Hz or 2^31 Hz is a damaged or hostile header, not audio). */
inline constexpr double minSampleRateHz = 1000.0;
inline constexpr double maxSampleRateHz = 768000.0;

} // namespace vuskcomp::render
