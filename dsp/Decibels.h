#pragma once

#include <cmath>
#include <type_traits>

// The gain of a level in dB: 10^(0.05 dB), and 0 at or below -100 dB, the
// floor below which every level of the plug-in counts as silence. Computed in
// the precision of the argument.
template <typename Float>
inline Float gainFromDecibels (Float decibels) noexcept
{
    static_assert (std::is_floating_point_v<Float>, "a level in dB is a floating-point number");
    return decibels <= Float (-100) ? Float (0) : std::pow (Float (10), Float (0.05) * decibels);
}
