// The ways the element-wise math can run, as the parameterised tests name and list them.
#pragma once

#include "dsp/VectorMath.h"

#include <array>

namespace mathpaths
{
using vuskcomp::dsp::vectormath::Path;

inline constexpr std::array<Path, 4> allPaths { Path::scalar, Path::sse2, Path::avx2, Path::avx512 };

/** The path's name in a test's name. */
inline const char* nameOf (Path path)
{
    switch (path)
    {
        case Path::scalar:
            return "Scalar";
        case Path::sse2:
            return "Sse2";
        case Path::avx2:
            return "Avx2";
        case Path::avx512:
            return "Avx512";
    }
    return "Unknown";
}

} // namespace mathpaths
