#include "dsp/FastMath.h"

#include <cfloat>
#include <atomic>
#include <cstdint>

// The kernels' four-double vectors never cross a call between the baseline
// and the AVX2 copies (their bodies are inlined into each copy).
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace
{
using namespace fastmath::detail;

template <typename T, typename U>
inline T bitCast (const U& u) noexcept
{
    static_assert (sizeof (T) == sizeof (U), "same size");
    T t;
    std::memcpy (&t, &u, sizeof (T));
    return t;
}

inline double log2Scalar (double x) noexcept
{
    if (! (x >= DBL_MIN && x <= DBL_MAX))
        return x == 0.0 ? -HUGE_VAL : std::log2 (x);

    const auto bits = bitCast<std::uint64_t> (x);
    auto k = (double) ((int) ((bits >> 52) & 0x7ff) - 1023);
    auto m = bitCast<double> ((bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull);

    if (m > sqrt2)
    {
        m *= 0.5;
        k += 1.0;
    }

    const auto f = m - 1.0;
    const auto s = f / (2.0 + f);
    const auto z = s * s;
    const auto r = z * (lg1 + z * (lg2 + z * (lg3 + z * (lg4 + z * (lg5 + z * (lg6 + z * lg7))))));
    const auto hfsq = 0.5 * f * f;
    return k + (f - (hfsq - s * (hfsq + r))) * inverseLn2;
}

inline double exp2Scalar (double x) noexcept
{
    x = std::max (x, -1022.0);
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    const auto t = x + shifter;
    const auto k = t - shifter;
    const auto f = x - k;

    auto p = ex[13];
    for (int i = 12; i >= 0; --i)
        p = p * f + ex[i];

    // t holds k in its low bits; moved into the exponent field it scales p.
    const auto scale = bitCast<std::uint64_t> (t) << 52;
    return bitCast<double> (bitCast<std::uint64_t> (p) + scale);
}

Q718_KERNEL_BODY void log2ArrayRunBody (const double* in, double* out, int n) noexcept
{
    int i = 0;

#if Q718_HAS_VECTOR_TYPES
    using namespace vectortypes;

    for (; i + 4 <= n; i += 4)
    {
        const auto x = load4 (in + i);

        // Groups of normal numbers and zeros go the vector way, anything
        // else (rare in a level detector) the scalar one.
        if (! fastmath::log2FourTakes (x))
        {
            for (int j = 0; j < 4; ++j)
                out[i + j] = log2Scalar (in[i + j]);
            continue;
        }

        store4 (out + i, fastmath::log2Four (x));
    }
#endif

    for (; i < n; ++i)
        out[i] = log2Scalar (in[i]);
}

Q718_KERNEL_BODY void exp2ArrayRunBody (const double* in, double* out, int n) noexcept
{
    int i = 0;

#if Q718_HAS_VECTOR_TYPES
    using namespace vectortypes;
    typedef unsigned long long Bits4 __attribute__ ((vector_size (32)));
    constexpr double shifter = 6755399441055744.0;

    for (; i + 4 <= n; i += 4)
    {
        auto x = load4 (in + i);
        x = x > -1022.0 ? x : broadcast4 (-1022.0);
        const auto t = x + shifter;
        const auto k = t - shifter;
        const auto f = x - k;

        auto p = broadcast4 (ex[13]);
        for (int j = 12; j >= 0; --j)
            p = p * f + ex[j];

        const auto scale = bitCast<Bits4> (t) << 52;
        store4 (out + i, bitCast<Double4> (bitCast<Bits4> (p) + scale));
    }
#endif

    for (; i < n; ++i)
        out[i] = exp2Scalar (in[i]);
}

Q718_VECTOR_KERNEL (log2ArrayRun, (const double* in, double* out, int n) noexcept, (in, out, n))
Q718_VECTOR_KERNEL (exp2ArrayRun, (const double* in, double* out, int n) noexcept, (in, out, n))

bool detectWideVectors() noexcept
{
#if Q718_HAS_WIDE_VECTORS
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}

// Decided while the library loads, so no audio thread ever runs a first-use
// initialisation (which would take a lock).
const bool wideVectorsPresent = detectWideVectors();
std::atomic<bool> wideVectorsSelected { wideVectorsPresent };
} // namespace

namespace fastmath
{
bool wideVectorsAvailable() noexcept { return wideVectorsPresent; }

bool wideVectorsInUse() noexcept { return wideVectorsSelected.load (std::memory_order_relaxed); }

void useWideVectors (bool wide) noexcept
{
    wideVectorsSelected.store (wide && wideVectorsPresent, std::memory_order_relaxed);
}

void log2Array (const double* in, double* out, int n) noexcept { log2ArrayRun (in, out, n); }

void exp2Array (const double* in, double* out, int n) noexcept { exp2ArrayRun (in, out, n); }
} // namespace fastmath
