#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

// An upstream plug-in can hand over a NaN or an infinity. Once one reaches a
// recursive filter, a DC tracker or an envelope, that state stays non-finite
// and so does every later sample, so the block driver silences such samples
// before anything (meters, dry delay, side-chain, chain) sees them. Finite
// samples pass unchanged.
namespace nonfinite
{
// The sample's bits without the sign: anything above the largest finite
// magnitude (the all-ones exponent) is an infinity or a NaN. Comparing the
// bits keeps the test exact under any floating-point optimisation flags and
// lets the scan run as whole-vector integer compares.
template <typename Sample>
struct Bits;

template <>
struct Bits<float>
{
    using Int = std::int32_t;
    static constexpr Int magnitudeMask = 0x7fffffff;
    static constexpr Int largestFinite = 0x7f7fffff;
};

template <>
struct Bits<double>
{
    using Int = std::int64_t;
    static constexpr Int magnitudeMask = 0x7fffffffffffffffLL;
    static constexpr Int largestFinite = 0x7fefffffffffffffLL;
};

// The sample's bits without its sign, as an integer that orders like the
// magnitude.
template <typename Sample>
inline typename Bits<Sample>::Int magnitudeBits (Sample x) noexcept
{
    typename Bits<Sample>::Int bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits & Bits<Sample>::magnitudeMask;
}

template <typename Sample>
inline bool isNonFinite (Sample x) noexcept
{
    return magnitudeBits (x) > Bits<Sample>::largestFinite;
}

// True when the magnitude bits of any of the n samples are above `limit`. No
// early exit: the common case, nothing above, is one branch-free pass.
template <typename Sample>
inline bool anyAbove (const Sample* samples, int n, typename Bits<Sample>::Int limit) noexcept
{
    int found = 0;

    for (int i = 0; i < n; ++i)
        found |= magnitudeBits (samples[i]) > limit ? 1 : 0;

    return found != 0;
}

// Replaces every sample whose magnitude bits are above `limit` by silence;
// returns whether there was one.
template <typename Sample>
inline bool silenceAbove (Sample* samples, int n, typename Bits<Sample>::Int limit) noexcept
{
    if (! anyAbove (samples, n, limit))
        return false;

    for (int i = 0; i < n; ++i)
        if (magnitudeBits (samples[i]) > limit)
            samples[i] = Sample (0);

    return true;
}

// True when any of the n samples is a NaN or an infinity.
template <typename Sample>
inline bool anyNonFinite (const Sample* samples, int n) noexcept
{
    return anyAbove (samples, n, Bits<Sample>::largestFinite);
}

// Replaces every NaN and infinity of the run by silence; returns whether
// there was one.
template <typename Sample>
inline bool silence (Sample* samples, int n) noexcept
{
    return silenceAbove (samples, n, Bits<Sample>::largestFinite);
}
} // namespace nonfinite
