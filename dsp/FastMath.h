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
 #if ! defined(__clang__)
  #pragma GCC diagnostic push
  #pragma GCC diagnostic ignored "-Wpsabi"
 #endif
#else
 #define Q718_ALWAYS_INLINE inline
#endif

// The sine series to r^13 for r in [-pi/2, pi/2] (truncation below 7e-10),
// in single precision. Lanes is float or a vector of floats: every lane runs
// the same operations in the same order, so a vector lane rounds exactly as
// the scalar form does. Always inlined, so that a kernel's wide copy keeps
// it in its own registers.
template <typename Lanes>
Q718_ALWAYS_INLINE Lanes sineSeriesWithinHalfPi (Lanes r) noexcept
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

#if defined(__GNUC__) && ! defined(__clang__)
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
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif
template <typename T>
inline T thirdOfFloat (T x) noexcept
{
    return x * thirdHead + x * thirdTail;
}
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC diagnostic pop
#endif
} // namespace fastmath

// Two copies of each vector kernel: one for the baseline x86-64 (SSE2) and
// one for AVX2, chosen per call from what the processor offers. A kernel is
// written once as an always-inlined body; Q718_VECTOR_KERNEL wraps it in both
// copies and a dispatcher. Tests switch to the baseline copy with
// fastmath::useWideVectors (false), so both copies are proven on one machine.
#if defined(__GNUC__) && defined(__x86_64__)
 #define Q718_HAS_WIDE_VECTORS 1
 #define Q718_KERNEL_BODY static inline __attribute__ ((always_inline))
 #define Q718_VECTOR_KERNEL(name, params, args)                                                        \
     __attribute__ ((target ("avx2"))) static void name##Wide params { name##Body args; }              \
     static void name##Baseline params { name##Body args; }                                             \
     static void name params                                                                            \
     {                                                                                                  \
         if (fastmath::wideVectorsInUse())                                                              \
             name##Wide args;                                                                           \
         else                                                                                           \
             name##Baseline args;                                                                       \
     }
#else
 #define Q718_HAS_WIDE_VECTORS 0
 #define Q718_KERNEL_BODY static inline
 #define Q718_VECTOR_KERNEL(name, params, args) \
     static void name params { name##Body args; }
#endif

namespace fastmath
{
// Whether the kernels run their AVX2 copies: true from start-up where the
// processor and the system support AVX2, until useWideVectors (false).
bool wideVectorsInUse() noexcept;

// Selects the AVX2 copies (where available) or the baseline ones. Both give
// the same results bit for bit; tests use this to run the baseline copies.
void useWideVectors (bool wide) noexcept;

// Whether this machine can run the AVX2 copies at all.
bool wideVectorsAvailable() noexcept;
} // namespace fastmath

#if defined(__GNUC__)
 #define Q718_HAS_VECTOR_TYPES 1

// The helpers below are inlined; the note that a 32-byte vector is passed
// differently with and without AVX concerns calls across those builds only.
 #if ! defined(__clang__)
  #pragma GCC diagnostic push
  #pragma GCC diagnostic ignored "-Wpsabi"
 #endif

namespace vectortypes
{
typedef double Double2 __attribute__ ((vector_size (16)));
typedef double Double4 __attribute__ ((vector_size (32)));
typedef float Float4 __attribute__ ((vector_size (16)));

// Lane-wise conversions, each rounding like the scalar cast. The widening
// one is spelled lane by lane: this compiler turns the vector conversion
// into two half-width ones, where the lanes become one instruction.
inline Float4 toFloat4 (Double4 v) noexcept { return __builtin_convertvector (v, Float4); }
inline Double4 toDouble4 (Float4 v) noexcept
{
    return Double4 { (double) v[0], (double) v[1], (double) v[2], (double) v[3] };
}

inline Double4 load4 (const double* p) noexcept
{
    Double4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store4 (double* p, Double4 v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

inline Double4 broadcast4 (double x) noexcept
{
    return Double4 { x, x, x, x };
}

inline Double2 broadcast2 (double x) noexcept
{
    return Double2 { x, x };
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

 #if ! defined(__clang__)
  #pragma GCC diagnostic pop
 #endif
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
 #if ! defined(__clang__)
  #pragma GCC diagnostic push
  #pragma GCC diagnostic ignored "-Wpsabi"
 #endif

namespace fastmath
{
// Whether log2Four takes these four values: normal numbers and zeros only.
// Anything else (rare in a level detector) wants log2Array.
inline __attribute__ ((always_inline)) bool log2FourTakes (vectortypes::Double4 x) noexcept
{
    const auto regular = ((x >= DBL_MIN) & (x <= DBL_MAX)) | (x == 0.0);
    return regular[0] && regular[1] && regular[2] && regular[3];
}

// log2Array's work on four normal numbers or zeros (-infinity for zero), for
// kernels that fuse it with other work; log2Array runs exactly these
// operations, so the results are the same bit for bit.
inline __attribute__ ((always_inline)) vectortypes::Double4 log2Four (vectortypes::Double4 x) noexcept
{
    using namespace vectortypes;
    using namespace detail;
    typedef unsigned long long Bits4 __attribute__ ((vector_size (32)));
    Bits4 bits;
    std::memcpy (&bits, &x, sizeof (bits));

    // The exponent field read as the integer part of a double with the
    // exponent of 2^52, minus 2^52 and the bias.
    const Bits4 exponentBits = ((bits >> 52) & 0x7ff) | 0x4330000000000000ull;
    const Bits4 mantissaBits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    Double4 k, m;
    std::memcpy (&k, &exponentBits, sizeof (k));
    std::memcpy (&m, &mantissaBits, sizeof (m));
    k = k - (4503599627370496.0 + 1023.0);

    const auto big = m > broadcast4 (sqrt2);
    m = big ? m * 0.5 : m;
    k = big ? k + 1.0 : k;

    const auto f = m - 1.0;
    const auto s = f / (2.0 + f);
    const auto z = s * s;
    const auto r = z * (lg1 + z * (lg2 + z * (lg3 + z * (lg4 + z * (lg5 + z * (lg6 + z * lg7))))));
    const auto hfsq = 0.5 * f * f;
    const auto y = k + (f - (hfsq - s * (hfsq + r))) * inverseLn2;
    return x == 0.0 ? broadcast4 (-HUGE_VAL) : y;
}
} // namespace fastmath

 #if ! defined(__clang__)
  #pragma GCC diagnostic pop
 #endif
#endif
