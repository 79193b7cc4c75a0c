#pragma once

// Fast arithmetic shared by the processing objects.
//
// Vector helpers: Double4 is four doubles handled as one value. On the
// baseline x86-64 build (SSE2) the compiler splits it into pairs; kernels
// defined with Q718_VECTOR_KERNEL are compiled a second time for AVX2 and the
// wider copy is picked at run time on machines that have it. FMA is not
// enabled in that copy, so both copies round every operation the same way
// and give bit-identical results.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace fastmath
{
constexpr float piHigh = 3.14159274f;   // pi rounded to float
constexpr float piLow = -8.74227766e-8f; // pi - piHigh

#if defined(__GNUC__)
 #define Q718_ALWAYS_INLINE inline __attribute__ ((always_inline))
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wpsabi"
#else
 #define Q718_ALWAYS_INLINE inline
#endif

// The sine series to r^13 for r in [-pi/2, pi/2] (truncation below 7e-10),
// in single precision. Lanes is float or a vector of floats: every lane runs
// the same operations in the same order, so a vector lane rounds exactly as
// the scalar form does. Always inlined, so that a kernel's wide copy keeps
// it in its own registers.
template <typename Lanes>
Q718_ALWAYS_INLINE Lanes sineSeriesWithinHalfPi (const Lanes& r) noexcept
{
    const auto r2 = r * r;

    // Lanes {} + c: c in every lane (0 + c is exactly c).
    auto p = Lanes {} + 1.0f / 6227020800.0f;
    p = p * r2 - 1.0f / 39916800.0f;
    p = p * r2 + 1.0f / 362880.0f;
    p = p * r2 - 1.0f / 5040.0f;
    p = p * r2 + 1.0f / 120.0f;
    p = p * r2 - 1.0f / 6.0f;
    return r + r * r2 * p;
}

#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif

// Sine for |x| <= pi in single precision: folded onto [-pi/2, pi/2] and
// evaluated by sineSeriesWithinHalfPi. Branch-free, so loops over it
// vectorise. Measured error (FastMath.SineErrorOverItsRange): against the
// double-precision library sine rounded to float, over 2^24 + 1 evenly
// spaced arguments in [-pi, pi], at most 2 float steps; against the double
// sine itself at most 1.25e-7 absolute (-138 dB).
inline float sinWithinPi (float x) noexcept
{
    // sin |x| = sin (pi - |x|) = sin (min (|x|, pi - |x|)); min and the sign
    // transfer keep the loop free of branches.
    const auto ax = std::abs (x);
    const auto folded = std::min (ax, (piHigh - ax) + piLow);
    return sineSeriesWithinHalfPi (folded * std::copysign (1.0f, x));
}

// 1/3 as a head of 24 significant bits and the tail that remains.
constexpr double thirdHead = 11184811.0 / 33554432.0;
constexpr double thirdTail = -(1.0 / 3.0) / 33554432.0;

// x / 3 without a division, rounded exactly as the division rounds, for an x
// that holds a float value (any float, or any double of at most 29
// significant bits). x times the head is exact, and head plus tail is 1/3 to
// within 2^-78 relative; the quotient of such an x by 3 is either exact or
// lies a third of a unit in the last place away from a representable
// double, never close to a halfway point, so that small error cannot change
// the rounding. Also for vectors of doubles. Checked against the division
// for every float mantissa (FastMath.ThirdOfFloatRoundsLikeTheDivision).
#if defined(__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif
template <typename T>
Q718_ALWAYS_INLINE T thirdOfFloat (const T& x) noexcept
{
    return x * thirdHead + x * thirdTail;
}
#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif
} // namespace fastmath

// Copies of each vector kernel for several instruction sets, one of which is
// chosen per call from what the processor offers. A kernel is written once as
// an always-inlined body; Q718_VECTOR_KERNEL wraps it in a baseline x86-64
// (SSE2) copy, an AVX2 copy (which the AVX-512 level runs too) and a
// dispatcher. Q718_LANES_KERNEL adds an AVX-512 copy: its body is a template
// over the number of doubles it handles at once, 4 in the baseline and AVX2
// copies and 8 in the AVX-512 one. Tests select each level in turn with
// fastmath::useVectorLevel, so every copy is proven on one machine.
//
// FMA comes with AVX-512 and would let the compiler fuse a multiply and an
// add into one rounding where the other copies round twice: the processing
// library is built with -ffp-contract=off, so every copy rounds every
// operation the same way and all give bit-identical results.
#if defined(__GNUC__) && defined(__x86_64__)
 #define Q718_HAS_WIDE_VECTORS 1
 #define Q718_KERNEL_BODY static inline __attribute__ ((always_inline))
 #define Q718_AVX2_TARGET __attribute__ ((target ("avx2")))
 #define Q718_AVX512_TARGET __attribute__ ((target ("avx2,avx512f,avx512vl,avx512dq,avx512bw")))
 #define Q718_VECTOR_KERNEL(name, params, args)                                                        \
     Q718_AVX2_TARGET static void name##Wide params { name##Body args; }                               \
     static void name##Baseline params { name##Body args; }                                             \
     static void name params                                                                            \
     {                                                                                                  \
         if (fastmath::vectorLevelInUse() != fastmath::VectorLevel::baseline)                           \
             name##Wide args;                                                                           \
         else                                                                                           \
             name##Baseline args;                                                                       \
     }
 #define Q718_LANES_KERNEL(name, params, args)                                                         \
     Q718_AVX512_TARGET static void name##Avx512 params { name##Body<8> args; }                         \
     Q718_AVX2_TARGET static void name##Wide params { name##Body<4> args; }                             \
     static void name##Baseline params { name##Body<4> args; }                                          \
     static void name params                                                                            \
     {                                                                                                  \
         const auto level = fastmath::vectorLevelInUse();                                               \
         if (level == fastmath::VectorLevel::avx512)                                                    \
             name##Avx512 args;                                                                         \
         else if (level == fastmath::VectorLevel::avx2)                                                 \
             name##Wide args;                                                                           \
         else                                                                                           \
             name##Baseline args;                                                                       \
     }
#else
 #define Q718_HAS_WIDE_VECTORS 0
 #define Q718_KERNEL_BODY static inline
 #define Q718_VECTOR_KERNEL(name, params, args) \
     static void name params { name##Body args; }
 #define Q718_LANES_KERNEL(name, params, args) \
     static void name params { name##Body<4> args; }
#endif

namespace fastmath
{
// The instruction sets the kernels have copies for, narrowest first.
enum class VectorLevel { baseline, avx2, avx512 };

// The highest level that a processor and system offering these instruction
// sets can run (AVX-512 means its F, VL, DQ and BW parts, with AVX2).
constexpr VectorLevel highestVectorLevelFor (bool avx2, bool avx512) noexcept
{
    return avx2 && avx512 ? VectorLevel::avx512 : (avx2 ? VectorLevel::avx2 : VectorLevel::baseline);
}

// The highest level this machine runs, decided once while the library loads.
VectorLevel highestVectorLevel() noexcept;

// The level the kernels run at: the highest from start-up, until
// useVectorLevel.
VectorLevel vectorLevelInUse() noexcept;

// Selects a level, held at the highest this machine runs. Every level gives
// the same results bit for bit; tests use this to run each copy.
void useVectorLevel (VectorLevel level) noexcept;
} // namespace fastmath

#if defined(__GNUC__)
 #define Q718_HAS_VECTOR_TYPES 1

// A vector of 32 or 64 bytes is passed and returned differently with and
// without AVX. Every helper below with a vector in its signature is always
// inlined and takes its vector arguments by reference, so no such vector
// crosses a call, not even in a link-time-optimised link (which these
// pragmas do not reach); they only quiet the compiler's note at the calls it
// sees before inlining them.
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wpsabi"

namespace vectortypes
{
typedef double Double2 __attribute__ ((vector_size (16)));
typedef double Double4 __attribute__ ((vector_size (32)));
typedef float Float4 __attribute__ ((vector_size (16)));

// n doubles handled as one value (n = 4 or 8), with the floats, ints, bit
// patterns and comparison results of as many lanes. Lanes<4>::Double is
// Double4.
template <int n>
struct Lanes;

template <>
struct Lanes<4>
{
    typedef double Double __attribute__ ((vector_size (32)));
    typedef float Float __attribute__ ((vector_size (16)));
    typedef int Int __attribute__ ((vector_size (16)));
    typedef unsigned long long Bits __attribute__ ((vector_size (32)));
    using Mask = decltype (Double {} < Double {});
    using FloatMask = decltype (Float {} < Float {});
};

template <>
struct Lanes<8>
{
    typedef double Double __attribute__ ((vector_size (64)));
    typedef float Float __attribute__ ((vector_size (32)));
    typedef int Int __attribute__ ((vector_size (32)));
    typedef unsigned long long Bits __attribute__ ((vector_size (64)));
    using Mask = decltype (Double {} < Double {});
    using FloatMask = decltype (Float {} < Float {});
};

// The number of lanes of a vector of doubles.
template <typename V>
constexpr int lanesOf = (int) (sizeof (V) / sizeof (double));

// Lane-wise conversions, each rounding like the scalar cast. The widening
// one is spelled lane by lane: this compiler turns the vector conversion
// into two half-width ones, where the lanes become one instruction.
inline __attribute__ ((always_inline)) Float4 toFloat4 (const Double4& v) noexcept { return __builtin_convertvector (v, Float4); }
inline __attribute__ ((always_inline)) Double4 toDouble4 (Float4 v) noexcept
{
    return Double4 { (double) v[0], (double) v[1], (double) v[2], (double) v[3] };
}

inline __attribute__ ((always_inline)) Double4 load4 (const double* p) noexcept
{
    Double4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline __attribute__ ((always_inline)) void store4 (double* p, const Double4& v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

inline __attribute__ ((always_inline)) Double4 broadcast4 (double x) noexcept
{
    return Double4 { x, x, x, x };
}

inline Double2 broadcast2 (double x) noexcept
{
    return Double2 { x, x };
}

template <typename V>
inline __attribute__ ((always_inline)) V load (const double* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

template <typename V>
inline __attribute__ ((always_inline)) void store (double* p, const V& v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

template <typename V>
inline __attribute__ ((always_inline)) V broadcast (double x) noexcept
{
    V v {};
    for (int i = 0; i < lanesOf<V>; ++i)
        v[i] = x;
    return v;
}

// Lane-wise widening of four or eight floats, spelled lane by lane (see
// toDouble4).
template <typename F>
inline __attribute__ ((always_inline)) typename Lanes<(int) (sizeof (F) / sizeof (float))>::Double toDoubles (const F& v) noexcept
{
    typename Lanes<(int) (sizeof (F) / sizeof (float))>::Double d {};
    for (int i = 0; i < (int) (sizeof (F) / sizeof (float)); ++i)
        d[i] = (double) v[i];
    return d;
}

template <typename Vector>
inline __attribute__ ((always_inline)) bool allLanes (const Vector& mask) noexcept
{
    auto all = true;
    for (int i = 0; i < (int) (sizeof (Vector) / sizeof (mask[0])); ++i)
        all = all && mask[i] != 0;
    return all;
}

// Per lane: a where d >= 0, else b (NaN included).
inline Double2 whereNonNegative (Double2 d, Double2 a, Double2 b) noexcept
{
    return d >= Double2 { 0.0, 0.0 } ? a : b;
}

// Per lane: a where x > y, else b (NaN included).
inline Double2 selectGreater (Double2 x, Double2 y, Double2 a, Double2 b) noexcept
{
    return x > y ? a : b;
}
} // namespace vectortypes

 #pragma GCC diagnostic pop
#else
 #define Q718_HAS_VECTOR_TYPES 0

namespace vectortypes
{
// Two doubles with element-wise arithmetic, for compilers without vector
// types.
struct Double2
{
    double v[2];

    double operator[] (int i) const noexcept { return v[i]; }
    double& operator[] (int i) noexcept { return v[i]; }
    friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { { a.v[0] + b.v[0], a.v[1] + b.v[1] } }; }
    friend Double2 operator- (Double2 a, Double2 b) noexcept { return { { a.v[0] - b.v[0], a.v[1] - b.v[1] } }; }
    friend Double2 operator* (Double2 a, Double2 b) noexcept { return { { a.v[0] * b.v[0], a.v[1] * b.v[1] } }; }
    friend Double2 operator/ (Double2 a, Double2 b) noexcept { return { { a.v[0] / b.v[0], a.v[1] / b.v[1] } }; }
};

inline Double2 broadcast2 (double x) noexcept { return { { x, x } }; }

inline Double2 whereNonNegative (Double2 d, Double2 a, Double2 b) noexcept
{
    return { { d.v[0] >= 0.0 ? a.v[0] : b.v[0], d.v[1] >= 0.0 ? a.v[1] : b.v[1] } };
}

inline Double2 selectGreater (Double2 x, Double2 y, Double2 a, Double2 b) noexcept
{
    return { { x.v[0] > y.v[0] ? a.v[0] : b.v[0], x.v[1] > y.v[1] ? a.v[1] : b.v[1] } };
}
} // namespace vectortypes
#endif

namespace fastmath
{
// Base-2 logarithms of n values. Measured error against the library's log2
// (FastMath.Log2AndExp2ErrorAgainstTheLibrary): at most 1 step of the last
// place over 2^22 values spread across the whole exponent range, and at most
// 2 steps (1.2e-16 absolute) over 2^22 values in [0.5, 2), where the result
// is near 0. 0 gives -infinity; negative, subnormal, infinite and NaN inputs
// are passed to the library. In and out may be the same array.
void log2Array (const double* in, double* out, int n) noexcept;

// Powers of two of n values at most 0. Measured error against the
// library's exp2 (FastMath.Log2AndExp2ErrorAgainstTheLibrary): at most 1
// step of the last place over 2^22 values in [-1022, 0] and over 2^22
// values in [-1, 0]. Inputs below -1022 (and -infinity) give 2^-1022 or
// less, which is 0 once rounded to single precision. Inputs above 0 or NaN
// give unspecified values. In and out may be the same array.
void exp2Array (const double* in, double* out, int n) noexcept;

// sum + values[0] + values[1] + ... + values[n - 1], added in that order in
// double precision, bit for bit; in vector lanes where no partial sum can
// round (such as gains in dB, in blocks of up to 2048, that are 0 or at
// least 2^-12 dB away from it), one by one otherwise.
double addInOrder (double sum, const float* values, int n) noexcept;
} // namespace fastmath

// The constants of log2Array and exp2Array.
namespace fastmath::detail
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
} // namespace fastmath::detail

#if Q718_HAS_VECTOR_TYPES
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wpsabi"

namespace fastmath
{
// Whether log2Vector takes these values: normal numbers and zeros only.
// Anything else (rare in a level detector) wants log2Array.
template <typename V>
inline __attribute__ ((always_inline)) bool log2VectorTakes (const V& x) noexcept
{
    return vectortypes::allLanes (((x >= DBL_MIN) & (x <= DBL_MAX)) | (x == 0.0));
}

// log2Array's work on four or eight normal numbers or zeros (-infinity for
// zero), for kernels that fuse it with other work; log2Array runs exactly
// these operations, so the results are the same bit for bit.
template <typename V>
inline __attribute__ ((always_inline)) V log2Vector (const V& x) noexcept
{
    using namespace vectortypes;
    using namespace detail;
    using Bits = typename Lanes<lanesOf<V>>::Bits;
    Bits bits;
    std::memcpy (&bits, &x, sizeof (bits));

    // The exponent field read as the integer part of a double with the
    // exponent of 2^52, minus 2^52 and the bias.
    const Bits exponentBits = ((bits >> 52) & 0x7ff) | 0x4330000000000000ull;
    const Bits mantissaBits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    V k, m;
    std::memcpy (&k, &exponentBits, sizeof (k));
    std::memcpy (&m, &mantissaBits, sizeof (m));
    k = k - (4503599627370496.0 + 1023.0);

    const auto big = m > broadcast<V> (sqrt2);
    m = big ? m * 0.5 : m;
    k = big ? k + 1.0 : k;

    const auto f = m - 1.0;
    const auto s = f / (2.0 + f);
    const auto z = s * s;
    const auto r = z * (lg1 + z * (lg2 + z * (lg3 + z * (lg4 + z * (lg5 + z * (lg6 + z * lg7))))));
    const auto hfsq = 0.5 * f * f;
    const auto y = k + (f - (hfsq - s * (hfsq + r))) * inverseLn2;
    return x == 0.0 ? broadcast<V> (-HUGE_VAL) : y;
}

// exp2Array's work on four or eight values, for kernels that fuse it with
// other work; exp2Array runs exactly these operations, so the results are
// the same bit for bit. Below -1022 (and for NaN) it gives 2^-1022.
template <typename V>
inline __attribute__ ((always_inline)) V exp2Vector (const V& value) noexcept
{
    using namespace vectortypes;
    using namespace detail;
    using Bits = typename Lanes<lanesOf<V>>::Bits;
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer

    const V x = value > -1022.0 ? value : broadcast<V> (-1022.0);
    const auto t = x + shifter;
    const auto k = t - shifter;
    const auto f = x - k;

    auto p = broadcast<V> (ex[13]);
    for (int j = 12; j >= 0; --j)
        p = p * f + ex[j];

    // t holds k in its low bits; moved into the exponent field it scales p.
    Bits tBits, pBits;
    std::memcpy (&tBits, &t, sizeof (t));
    std::memcpy (&pBits, &p, sizeof (p));
    pBits += tBits << 52;
    V result;
    std::memcpy (&result, &pBits, sizeof (result));
    return result;
}
} // namespace fastmath

 #pragma GCC diagnostic pop
#endif
