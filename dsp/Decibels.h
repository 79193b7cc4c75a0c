#pragma once

#include <cmath>

// 10^(0.05 dB) in single precision; 0 at or below -100 dB, where the
// processing treats a gain as silence.
inline float gainFromDecibels (float decibels) noexcept
{
    return decibels <= -100.0f ? 0.0f : std::pow (10.0f, 0.05f * decibels);
}
