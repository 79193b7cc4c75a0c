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
// log (1 + f) for f in [sqrt(1/2) - 1, sqrt(2) - 1], the classic minimax
// form: f - f^2/2 + s (f^2/2 + R(s^2)) with s = f / (2 + f).
constexpr double lg1 = 6.666666666666735130e-01, lg2 = 3.999999999940941908e-01,
                 lg3 = 2.857142874366239149e-01, lg4 = 2.222219843214978396e-01,
                 lg5 = 1.818357216161805012e-01, lg6 = 1.531383769920937332e-01,
                 lg7 = 1.479819860511658591e-01;
constexpr double inverseLn2 = 1.4426950408889634074;
constexpr double sqrt2 = 1.4142135623730951;

// Taylor coefficients of 2^f = e^(f ln 2): (ln 2)^k / k!, k = 0..13. On
// [-1/2, 1/2] the first left-out term is below 2e-17.
constexpr double ex[] = { 1.0,
                          6.931471805599452862e-01, 2.402265069591006940e-01, 5.550410866482157572e-02,
                          9.618129107628477287e-03, 1.333355814642844343e-03, 1.540353039338160749e-04,
                          1.525273380405984106e-05, 1.321548679014430919e-06, 1.017808600923969859e-07,
                          7.054911620801123329e-09, 4.445538271870811497e-10, 2.567843599348820522e-11,
                          1.369112290403957690e-12 };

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
    typedef unsigned long long Bits4 __attribute__ ((vector_size (32)));

    for (; i + 4 <= n; i += 4)
    {
        const auto x = load4 (in + i);

        // Groups of normal numbers and zeros go the vector way, anything
        // else (rare in a level detector) the scalar one.
        const auto regular = ((x >= DBL_MIN) & (x <= DBL_MAX)) | (x == 0.0);

        if (! (regular[0] && regular[1] && regular[2] && regular[3]))
        {
            for (int j = 0; j < 4; ++j)
                out[i + j] = log2Scalar (in[i + j]);
            continue;
        }

        // The exponent field read as the integer part of a double with the
        // exponent of 2^52, minus 2^52 and the bias.
        const auto bits = bitCast<Bits4> (x);
        const auto exponent = (bits >> 52) & 0x7ff;
        auto k = bitCast<Double4> (exponent | 0x4330000000000000ull) - (4503599627370496.0 + 1023.0);
        auto m = bitCast<Double4> ((bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull);

        const auto big = m > broadcast4 (sqrt2);
        m = big ? m * 0.5 : m;
        k = big ? k + 1.0 : k;

        const auto f = m - 1.0;
        const auto s = f / (2.0 + f);
        const auto z = s * s;
        const auto r = z * (lg1 + z * (lg2 + z * (lg3 + z * (lg4 + z * (lg5 + z * (lg6 + z * lg7))))));
        const auto hfsq = 0.5 * f * f;
        const auto y = k + (f - (hfsq - s * (hfsq + r))) * inverseLn2;
        store4 (out + i, x == 0.0 ? broadcast4 (-HUGE_VAL) : y);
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
