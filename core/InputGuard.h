#pragma once

#include "core/NonFiniteGuard.h"

// What the block driver lets into the chain. Beyond NaNs and infinities, a
// broken upstream plug-in can hand over huge finite samples (+60 dBFS up to
// FLT_MAX). One such sample loads every detector, tracker and filter of the
// chain with its level: module B's limiter then holds the gain down for
// seconds while its envelope falls back at its release rate (some 27 dB/s),
// and near FLT_MAX the low filters ring far above full scale. Limiting the
// states one by one cannot help, because the linear filters alone still ring
// for longer than the spike's own length; so such samples are silenced on the
// way in, as the non-finite ones are, and nothing downstream ever sees them.
//
// The ceiling is 256 (+48.2 dBFS): 24 dB above the hottest ordinary signal
// (+24 dBFS, whose noise peaks stay well inside it) and 12 dB below the
// smallest garbage a broken upstream plug-in is known to produce. Every
// sample at or below it passes with its bits unchanged, so ordinary signals
// sound exactly as they did; a power of two keeps the test one integer
// compare of the magnitude's bits, the same cost as the non-finite scan.
namespace inputguard
{
template <typename Sample>
constexpr Sample ceiling = Sample (256);

// The ceiling's magnitude bits: any sample whose magnitude bits are above it
// is beyond the ceiling, an infinity or a NaN.
template <typename Sample>
inline typename nonfinite::Bits<Sample>::Int ceilingBits() noexcept
{
    typename nonfinite::Bits<Sample>::Int bits;
    const auto c = ceiling<Sample>;
    std::memcpy (&bits, &c, sizeof bits);
    return bits;
}

template <typename Sample>
inline bool isGarbage (Sample x) noexcept
{
    return nonfinite::magnitudeBits (x) > ceilingBits<Sample>();
}

// True when any of the n samples is beyond the ceiling or not finite; one
// branch-free pass, like the non-finite scan.
template <typename Sample>
inline bool anyGarbage (const Sample* samples, int n) noexcept
{
    return nonfinite::anyAbove (samples, n, ceilingBits<Sample>());
}

// Silences every sample beyond the ceiling and every NaN and infinity of the
// run; returns whether there was one.
template <typename Sample>
inline bool silence (Sample* samples, int n) noexcept
{
    return nonfinite::silenceAbove (samples, n, ceilingBits<Sample>());
}
} // namespace inputguard
