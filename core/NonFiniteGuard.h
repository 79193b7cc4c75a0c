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

template <typename Sample>
inline bool isNonFinite (Sample x) noexcept
{
    using B = Bits<Sample>;
    typename B::Int bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (bits & B::magnitudeMask) > B::largestFinite;
}

// True when any of the n samples is a NaN or an infinity. No early exit:
// the common, all-finite case is one branch-free pass.
template <typename Sample>
inline bool anyNonFinite (const Sample* samples, int n) noexcept
{
    int found = 0;

    for (int i = 0; i < n; ++i)
        found |= isNonFinite (samples[i]) ? 1 : 0;

    return found != 0;
}

// Replaces every NaN and infinity of the run by silence; returns whether
// there was one.
template <typename Sample>
inline bool silence (Sample* samples, int n) noexcept
{
    if (! anyNonFinite (samples, n))
        return false;

    for (int i = 0; i < n; ++i)
        if (isNonFinite (samples[i]))
            samples[i] = Sample (0);

    return true;
}
} // namespace nonfinite
