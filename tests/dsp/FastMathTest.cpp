#include <gtest/gtest.h>

#include "dsp/FastMath.h"
#include "support/EquivalenceSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

// Four-double vectors are only passed between inlined helpers here.
#if defined(__GNUC__)
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

// The error figures that dsp/FastMath.h states, measured here against the
// library's functions (and the division), on both copies of the vector
// kernels.
namespace
{
// Distance between two finite values of one type, counted in representable
// steps (so 1 is one unit in the last place).
template <typename Float, typename Bits>
std::int64_t stepsBetween (Float a, Float b)
{
    static_assert (sizeof (Float) == sizeof (Bits), "same size");
    Bits ia, ib;
    std::memcpy (&ia, &a, sizeof (a));
    std::memcpy (&ib, &b, sizeof (b));
    // Ordered so that consecutive values, across zero too, differ by 1.
    auto key = [] (Bits i) { return i < 0 ? (std::int64_t) std::numeric_limits<Bits>::min() - i : (std::int64_t) i; };
    return std::abs (key (ia) - key (ib));
}

std::int64_t doubleSteps (double a, double b) { return stepsBetween<double, std::int64_t> (a, b); }
std::int64_t floatSteps (float a, float b) { return stepsBetween<float, std::int32_t> (a, b); }

struct Worst
{
    std::int64_t steps = 0;
    double absolute = 0.0;

    void add (std::int64_t s, double a)
    {
        steps = std::max (steps, s);
        absolute = std::max (absolute, a);
    }
};
} // namespace

TEST (FastMath, StepsBetweenCountsRepresentableValues)
{
    EXPECT_EQ (doubleSteps (1.0, std::nextafter (1.0, 2.0)), 1);
    EXPECT_EQ (doubleSteps (-DBL_TRUE_MIN, DBL_TRUE_MIN), 2);
    EXPECT_EQ (floatSteps (1.0f, std::nextafter (std::nextafter (1.0f, 0.0f), 0.0f)), 2);
    EXPECT_EQ (floatSteps (0.0f, -0.0f), 0);
}

TEST (FastMath, Log2AndExp2ErrorAgainstTheLibrary)
{
    constexpr int count = 1 << 22;

    struct Range
    {
        const char* name;
        bool logarithm;
        std::int64_t statedSteps;
        double statedAbsolute; // 0 where only the steps are stated
    };

    // Across the whole exponent range, and densely where log2 is near 0.
    const Range ranges[] = { { "log2 across the exponents", true, 1, 0.0 },
                             { "log2 in [0.5, 2)", true, 2, 1.2e-16 },
                             { "exp2 in [-1022, 0]", false, 1, 0.0 },
                             { "exp2 in [-1, 0]", false, 1, 0.0 } };

    std::vector<double> x ((size_t) count), out ((size_t) count), first;
    juce::Random random (3);

    for (int r = 0; r < 4; ++r)
    {
        const auto& range = ranges[r];

        for (int i = 0; i < count; ++i)
        {
            auto& v = x[(size_t) i];

            switch (r)
            {
                case 0: v = std::ldexp (1.0 + random.nextDouble(), random.nextInt ({ -1021, 1023 })); break;
                case 1: v = 0.5 + 1.5 * i / count; break;
                case 2: v = -1022.0 * random.nextDouble(); break;
                default: v = -(double) i / count; break;
            }
        }

        first.clear();

        for (const auto& path : equivalence::vectorPaths())
        {
            SCOPED_TRACE (std::string (range.name) + ", " + path.describe());
            const equivalence::ScopedVectorPath usePath (path);

            if (range.logarithm)
                fastmath::log2Array (x.data(), out.data(), count);
            else
                fastmath::exp2Array (x.data(), out.data(), count);

            Worst worst;
            for (size_t i = 0; i < x.size(); ++i)
            {
                const auto exact = range.logarithm ? std::log2 (x[i]) : std::exp2 (x[i]);
                worst.add (doubleSteps (out[i], exact), std::abs (out[i] - exact));
            }

            EXPECT_LE (worst.steps, range.statedSteps);

            if (range.statedAbsolute > 0.0)
            {
                EXPECT_LE (worst.absolute, range.statedAbsolute);
            }

            // Both copies give the same bits.
            if (first.empty())
                first = out;
            else
                EXPECT_EQ (std::memcmp (first.data(), out.data(), sizeof (double) * (size_t) count), 0);
        }
    }

    // Zero, the ends of the normal range, and what single precision cannot
    // hold rounding to 0.
    const double specials[] = { 0.0, DBL_MIN, DBL_MAX, 1.0 };
    double logs[4];
    fastmath::log2Array (specials, logs, 4);
    EXPECT_EQ (logs[0], -HUGE_VAL);
    EXPECT_EQ (logs[1], -1022.0);
    EXPECT_EQ (logs[3], 0.0);
    EXPECT_NEAR (logs[2], 1024.0, 1.0e-12);

    const double tiny[] = { -1100.0, -5000.0, -HUGE_VAL, -HUGE_VAL, 0.0 };
    double powersOut[5];
    fastmath::exp2Array (tiny, powersOut, 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ ((float) powersOut[i], 0.0f);
    EXPECT_EQ (powersOut[4], 1.0);
}

TEST (FastMath, SineErrorOverItsRange)
{
    constexpr int steps = 1 << 24;
    Worst worst;

    for (int i = 0; i <= steps; ++i)
    {
        const auto x = (float) (-juce::MathConstants<double>::pi + juce::MathConstants<double>::twoPi * i / steps);

        if (std::abs (x) > fastmath::piHigh)
            continue;

        const auto exact = std::sin ((double) x);
        const auto y = fastmath::sinWithinPi (x);
        worst.add (floatSteps (y, (float) exact), std::abs ((double) y - exact));
    }

    EXPECT_LE (worst.steps, 2);
    EXPECT_LE (worst.absolute, 1.25e-7);
    EXPECT_GT (worst.absolute, 0.0); // a measurement, not a copy of the library
}

// Every float mantissa (the result depends on nothing else away from the ends
// of the range), both signs, the ends of the float range and zero, in
// scalar and vector form.
TEST (FastMath, ThirdOfFloatRoundsLikeTheDivision)
{
    std::int64_t mismatches = 0;

    for (std::uint32_t mantissa = 0; mantissa < (1u << 23); ++mantissa)
    {
        for (const std::uint32_t exponentAndSign : { 0x3f000000u, 0xbf800000u })
        {
            const auto bits = exponentAndSign | mantissa;
            float f;
            std::memcpy (&f, &bits, sizeof (f));
            const auto x = (double) f;
            mismatches += fastmath::thirdOfFloat (x) == x / 3.0 ? 0 : 1;
        }
    }

    EXPECT_EQ (mismatches, 0);

    for (const auto f : { 0.0f, FLT_MIN, FLT_TRUE_MIN, FLT_MAX, -FLT_MAX, 1.0f, 3.0f, 0.1f })
        EXPECT_EQ (fastmath::thirdOfFloat ((double) f), (double) f / 3.0) << f;

#if Q718_HAS_VECTOR_TYPES
    const vectortypes::Double4 x { 0.1f, 0.7f, 1.0e-20f, 123.456f };
    const auto third = fastmath::thirdOfFloat (x);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (third[i], x[i] / 3.0);
#endif
}

// The choice of kernel copies: the widest level the processor and system run
// (the instruction sets the kernel reports in /proc/cpuinfo, where there is
// one), and a selection held at that level.
TEST (FastMath, VectorLevelIsTheWidestTheMachineRuns)
{
    using fastmath::VectorLevel;

    struct Machine
    {
        bool avx2, avx512;
        VectorLevel expected;
    };

    // The AVX-512 copy also uses AVX2, so AVX-512 alone leaves the baseline.
    for (const auto& m : { Machine { false, false, VectorLevel::baseline }, Machine { true, false, VectorLevel::avx2 },
                           Machine { false, true, VectorLevel::baseline }, Machine { true, true, VectorLevel::avx512 } })
        EXPECT_EQ (fastmath::highestVectorLevelFor (m.avx2, m.avx512), m.expected) << m.avx2 << m.avx512;

    juce::File cpuInfo ("/proc/cpuinfo");

    if (cpuInfo.existsAsFile())
    {
        juce::StringArray lines;
        cpuInfo.readLines (lines);
        juce::StringArray flags;

        for (const auto& line : lines)
        {
            if (line.startsWith ("flags"))
            {
                flags.addTokens (line.fromFirstOccurrenceOf (":", false, false), " ", "");
                break;
            }
        }

        if (! flags.isEmpty())
        {
            const auto avx512 = flags.contains ("avx512f") && flags.contains ("avx512vl") && flags.contains ("avx512dq")
                                && flags.contains ("avx512bw");
#if Q718_HAS_WIDE_VECTORS
            EXPECT_EQ (fastmath::highestVectorLevel(), fastmath::highestVectorLevelFor (flags.contains ("avx2"), avx512));
#else
            EXPECT_EQ (fastmath::highestVectorLevel(), VectorLevel::baseline);
#endif
        }
    }

    for (const auto level : { VectorLevel::baseline, VectorLevel::avx2, VectorLevel::avx512 })
    {
        fastmath::useVectorLevel (level);
        EXPECT_EQ (fastmath::vectorLevelInUse(), std::min (level, fastmath::highestVectorLevel()));
    }

    fastmath::useVectorLevel (fastmath::highestVectorLevel());
}

// addInOrder against the plain loop, bit for bit, on sums its vector lanes
// take and on sums they must leave to the loop (where adding in another
// order would round differently).
TEST (FastMath, AddInOrderMatchesTheLoopBitForBit)
{
    struct Case
    {
        const char* name;
        int count;
        double start;
        std::function<float (int, juce::Random&)> value;
    };

    const auto tiny = std::ldexp (1.0f, -48); // below half a step of 100 in double precision
    const Case cases[] = {
        { "gains in dB", 1024, 0.0, [] (int, juce::Random& r) { return -40.0f * r.nextFloat(); } },
        { "gains, zeros and silence, longest vector sum", 2048, 0.0,
          [] (int i, juce::Random& r) { return i % 3 == 0 ? 0.0f : (i % 3 == 1 ? -100.0f : -r.nextFloat()); } },
        { "odd length", 1021, 0.0, [] (int, juce::Random& r) { return -100.0f * r.nextFloat(); } },
        { "the ends of the vector range", 600, 0.0,
          [] (int i, juce::Random&) { return i % 2 == 0 ? 128.0f : -std::ldexp (1.0f, -12); } },
        { "one large value, then many tiny ones", 2048, 0.0,
          [tiny] (int i, juce::Random&) { return i == 0 ? -100.0f : -tiny; } },
        { "tiny values, then a large one", 2000, 0.0,
          [tiny] (int i, juce::Random&) { return i == 1999 ? 100.0f : tiny; } },
        { "too long for the vector sum", 2049, 0.0, [] (int, juce::Random& r) { return -r.nextFloat(); } },
        { "beyond the vector range", 300, 0.0, [] (int i, juce::Random&) { return i == 7 ? 3.0e5f : 0.1f; } },
        { "carried sum", 512, 1.0e-9, [] (int, juce::Random& r) { return -40.0f * r.nextFloat(); } },
        { "negative zeros on a negative zero", 64, -0.0, [] (int, juce::Random&) { return -0.0f; } },
        { "negative zeros", 64, 0.0, [] (int, juce::Random&) { return -0.0f; } },
        { "nothing", 0, 3.0, [] (int, juce::Random&) { return 0.0f; } },
    };

    for (const auto& c : cases)
    {
        juce::Random random (11);
        std::vector<float> values ((size_t) c.count);
        for (int i = 0; i < c.count; ++i)
            values[(size_t) i] = c.value (i, random);

        auto expected = c.start;
        for (const auto v : values)
            expected += (double) v;

        for (const auto& path : equivalence::vectorPaths())
        {
            SCOPED_TRACE (std::string (c.name) + ", " + path.describe());
            const equivalence::ScopedVectorPath usePath (path);
            const auto sum = fastmath::addInOrder (c.start, values.data(), c.count);
            EXPECT_EQ (std::memcmp (&sum, &expected, sizeof (sum)), 0) << sum << " != " << expected;
        }
    }

    // A NaN stays a NaN.
    const float withNaN[] = { 1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };
    EXPECT_TRUE (std::isnan (fastmath::addInOrder (0.0, withNaN, 9)));
}
