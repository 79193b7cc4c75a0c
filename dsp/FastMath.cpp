#include "dsp/FastMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <atomic>
#include <cstdint>

// The kernels' vectors never cross a call between the copies for different
// instruction sets (their bodies are inlined into each copy).
#if defined(__GNUC__)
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

template <int lanes>
Q718_KERNEL_BODY void log2ArrayRunBody (const double* in, double* out, int n) noexcept
{
    int i = 0;

#if Q718_HAS_VECTOR_TYPES
    using namespace vectortypes;
    using V = typename Lanes<lanes>::Double;

    for (; i + lanes <= n; i += lanes)
    {
        const auto x = load<V> (in + i);

        // Groups of normal numbers and zeros go the vector way, anything
        // else (rare in a level detector) the scalar one.
        if (! fastmath::log2VectorTakes (x))
        {
            for (int j = 0; j < lanes; ++j)
                out[i + j] = log2Scalar (in[i + j]);
            continue;
        }

        store (out + i, fastmath::log2Vector (x));
    }
#endif

    for (; i < n; ++i)
        out[i] = log2Scalar (in[i]);
}

template <int lanes>
Q718_KERNEL_BODY void exp2ArrayRunBody (const double* in, double* out, int n) noexcept
{
    int i = 0;

#if Q718_HAS_VECTOR_TYPES
    using namespace vectortypes;
    using V = typename Lanes<lanes>::Double;

    for (; i + lanes <= n; i += lanes)
        store (out + i, fastmath::exp2Vector (load<V> (in + i)));
#endif

    for (; i < n; ++i)
        out[i] = exp2Scalar (in[i]);
}

Q718_LANES_KERNEL (log2ArrayRun, (const double* in, double* out, int n) noexcept, (in, out, n))
Q718_LANES_KERNEL (exp2ArrayRun, (const double* in, double* out, int n) noexcept, (in, out, n))

// Where no partial sum can round (a sum starting at +0, at most 2048 values,
// each 0 or of magnitude within [2^-12, 128], so that all are whole
// multiples of 2^-35 and every partial sum is one below 2^18 in magnitude)
// the order makes no difference, and the values are added in vector lanes;
// anything else is added one by one.
template <int lanes>
Q718_KERNEL_BODY void addInOrderRunBody (double& sum, const float* values, int n) noexcept
{
    constexpr float smallest = 1.0f / 4096.0f, largest = 128.0f;
    auto exact = sum == 0.0 && ! std::signbit (sum) && n <= 2048;

#if Q718_HAS_VECTOR_TYPES
    using namespace vectortypes;
    using L = Lanes<lanes>;
    using F = typename L::Float;
    using FloatMask = typename L::FloatMask;
    using V = typename L::Double;

    if (exact)
    {
        FloatMask outside {};
        V total {};
        int i = 0;

        for (; i + lanes <= n; i += lanes)
        {
            F v;
            std::memcpy (&v, values + i, sizeof (v));
            const auto magnitude = v < 0.0f ? -v : v;
            outside |= ((magnitude < smallest) & (magnitude != 0.0f)) | (magnitude > largest) | (magnitude != magnitude);
            total += toDoubles (v);
        }

        exact = allLanes (outside == 0);

        for (; i < n && exact; ++i)
        {
            const auto magnitude = std::abs (values[i]);
            exact = (magnitude == 0.0f || magnitude >= smallest) && magnitude <= largest;
            total[0] += (double) values[i];
        }

        if (exact)
        {
            auto result = 0.0;
            for (int j = 0; j < lanes; ++j)
                result += total[j];
            sum = result;
            return;
        }
    }
#else
    (void) exact;
    (void) smallest;
    (void) largest;
#endif

    for (int i = 0; i < n; ++i)
        sum += (double) values[i];
}

Q718_LANES_KERNEL (addInOrderRun, (double& sum, const float* values, int n) noexcept, (sum, values, n))

fastmath::VectorLevel detectVectorLevel() noexcept
{
#if Q718_HAS_WIDE_VECTORS
    __builtin_cpu_init();
    const auto avx512 = __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
                        && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw");
    return fastmath::highestVectorLevelFor (__builtin_cpu_supports ("avx2") != 0, avx512);
#else
    return fastmath::VectorLevel::baseline;
#endif
}

// Decided while the library loads, so no audio thread ever runs a first-use
// initialisation (which would take a lock).
const fastmath::VectorLevel highestLevel = detectVectorLevel();
std::atomic<fastmath::VectorLevel> selectedLevel { highestLevel };
} // namespace

namespace fastmath
{
VectorLevel highestVectorLevel() noexcept { return highestLevel; }

VectorLevel vectorLevelInUse() noexcept { return selectedLevel.load (std::memory_order_relaxed); }

void useVectorLevel (VectorLevel level) noexcept
{
    selectedLevel.store (std::min (level, highestLevel), std::memory_order_relaxed);
}

void log2Array (const double* in, double* out, int n) noexcept { log2ArrayRun (in, out, n); }

void exp2Array (const double* in, double* out, int n) noexcept { exp2ArrayRun (in, out, n); }

double addInOrder (double sum, const float* values, int n) noexcept
{
    addInOrderRun (sum, values, n);
    return sum;
}
} // namespace fastmath
