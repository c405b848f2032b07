#pragma once

/** Marks a function to be inlined into every caller, so that a caller compiled for a wider
    instruction set (Compressor.cpp) compiles the whole of it for that set too. */
#if defined(__GNUC__) || defined(__clang__)
    #define VUSKCOMP_INLINE_INTO_CALLER __attribute__ ((always_inline)) inline
#elif defined(_MSC_VER)
    #define VUSKCOMP_INLINE_INTO_CALLER __forceinline
#else
    #define VUSKCOMP_INLINE_INTO_CALLER inline
#endif
