#pragma once

// Fast arithmetic shared by the processing objects.
//
// Vector helpers: Double4 is four doubles handled as one value. On the
// baseline x86-64 build (SSE2) the compiler splits it into pairs; functions
// marked Q718_VECTOR_CLONES are compiled a second time for AVX2 and the
// wider copy is picked at load time on machines that have it. FMA is not
// enabled in that copy, so both copies round every operation the same way
// and give bit-identical results.

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fastmath
{
constexpr float piHigh = 3.14159274f;   // pi rounded to float
constexpr float piLow = -8.74227766e-8f; // pi - piHigh

// Sine for |x| <= pi in single precision: folded onto [-pi/2, pi/2] and
// evaluated by its series to x^13 (truncation below 7e-10). Measured against
// the double-precision library sine rounded to float over 2^24 evenly spaced
// arguments in [-pi, pi]: within 2 ulp everywhere (worst absolute error
// 1.2e-7, i.e. -138 dB). Branch-free, so loops over it vectorise.
inline float sinWithinPi (float x) noexcept
{
    // sin |x| = sin (pi - |x|) = sin (min (|x|, pi - |x|)); min and the sign
    // transfer keep the loop free of branches.
    const auto ax = std::abs (x);
    const auto folded = std::min (ax, (piHigh - ax) + piLow);
    const auto r = folded * std::copysign (1.0f, x);
    const auto r2 = r * r;

    auto p = 1.0f / 6227020800.0f;
    p = p * r2 - 1.0f / 39916800.0f;
    p = p * r2 + 1.0f / 362880.0f;
    p = p * r2 - 1.0f / 5040.0f;
    p = p * r2 + 1.0f / 120.0f;
    p = p * r2 - 1.0f / 6.0f;
    return r + r * r2 * p;
}
} // namespace fastmath

#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && ! defined(__SANITIZE_THREAD__)
 #define Q718_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define Q718_VECTOR_CLONES
#endif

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

// Lane-wise conversions, each rounding like the scalar cast.
inline Float4 toFloat4 (Double4 v) noexcept { return __builtin_convertvector (v, Float4); }
inline Double4 toDouble4 (Float4 v) noexcept { return __builtin_convertvector (v, Double4); }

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
} // namespace vectortypes
#endif

namespace fastmath
{
// Base-2 logarithms of n values. Within 2 ulp of the library's log2 for
// normal positive numbers (measured over 2^22 values spread across the
// whole exponent range: worst 1 ulp, a relative error below 2.3e-16);
// 0 gives -infinity; negative, subnormal, infinite and NaN inputs are
// passed to the library. In and out may be the same array.
void log2Array (const double* in, double* out, int n) noexcept;

// Powers of two of n values at most 0. Within 2 ulp of the library's exp2
// where the result is a normal number (measured over 2^22 values in
// [-1022, 0]: worst 1 ulp); inputs below -1022 (and -infinity) give
// 2^-1022 or less, which is 0 once rounded to single precision. Inputs
// above 0 or NaN give unspecified values. In and out may be the same array.
void exp2Array (const double* in, double* out, int n) noexcept;
} // namespace fastmath
