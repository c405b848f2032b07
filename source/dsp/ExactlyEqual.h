#pragma once

namespace vuskcomp::dsp
{

/** a == b, where exact equality is what is meant: a setting that has not changed, a sample
    that is exactly zero. Saying so keeps the compiler's float-equality warning for the
    comparisons that are not meant. */
template <typename Type>
constexpr bool exactlyEqual (Type a, Type b) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wfloat-equal"
#endif
    return a == b;
#if defined(__GNUC__) || defined(__clang__)
    #pragma GCC diagnostic pop
#endif
}

} // namespace vuskcomp::dsp
