// Included only by the files compiled for one instruction set each (VectorMathAvx2.cpp,
// VectorMathAvx512.cpp). Those files include nothing that other files could also
// instantiate (no standard library templates), so no code built for a wider instruction set
// can stand in for anyone else's.
#pragma once

#include "VectorMathConstants.h"

#include <immintrin.h>
#include <sleef.h>

// out[i] = function (in[i]) over n doubles, `width` at a time. A tail shorter than `width`
// goes through the same function in a padded vector, so no element takes another route.
#define VUSKCOMP_ARRAY_FUNCTION(name, function, width, loadUnaligned, storeUnaligned) \
    void name (const double* in, double* out, int n) noexcept                         \
    {                                                                                 \
        int i = 0;                                                                    \
        for (; i + (width) <= n; i += (width))                                        \
            storeUnaligned (out + i, function (loadUnaligned (in + i)));              \
        if (i < n)                                                                    \
        {                                                                             \
            double lanes[width];                                                      \
            for (int k = 0; k < (width); ++k)                                         \
                lanes[k] = in[i + k < n ? i + k : i];                                 \
            storeUnaligned (lanes, function (loadUnaligned (lanes)));                 \
            for (int k = 0; i + k < n; ++k)                                           \
                out[i + k] = lanes[k];                                                \
        }                                                                             \
    }
