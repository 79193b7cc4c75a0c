#include "dsp/DriveStages.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The kernels' four-double vectors never cross a call between the baseline
// and the AVX2 copies (their bodies are inlined into each copy).
#if defined(__GNUC__)
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

const float cubicMakeup = std::pow (10.0f, -0.2f);
const float sineMakeup = std::pow (10.0f, 0.2f);

namespace
{
// Trackers start at the sine shaper's output for silence, so a stage that
// starts on silence produces no DC step.
const float silentSineShape = SaturationStage::rawSineShape (0.0f);

constexpr int chunkSize = SaturationStage::chunkLength;

using fastmath::piHigh;
using fastmath::sinWithinPi;

template <typename Sine>
inline float sineStepsWith (float s, Sine sine) noexcept
{
    s = sine (std::abs (s * s * s * s * s * s * s * s) + s - 0.1f);
    s = sine (std::abs (s * s * s * s) + s - 0.1f);
    return std::abs (s * s) + s - 0.1f;
}

inline float sineSteps (float s) noexcept
{
    return sineStepsWith (s, [] (float v) { return sinWithinPi (v); });
}

// The whole sine shaper with the library's sine, the reference the series
// is measured against.
float referenceSineShape (float y) noexcept
{
    return sineStepsWith (std::sin (y), [] (float v) { return std::sin (v); });
}
// Clamped to +-1, then u -> (1 - u^2 / 3) * 1.5 u three times: the square in
// single precision, the rest in double; each step rounded to float. The
// square holds a float, so dividing it by 3 is a multiplication pair with the
// division's rounding (fastmath::thirdOfFloat); 1.5 u is exact in double, as
// u * 3 * 0.5 was.
inline float cubicStep (float u) noexcept
{
    return (float) ((1.0 - fastmath::thirdOfFloat ((double) (u * u))) * ((double) u * 1.5));
}

inline double cubicShape (float y) noexcept
{
    auto u = std::max (-1.0f, std::min (1.0f, y)); // clamping in float or double gives the same float

    u = cubicStep (u);
    u = cubicStep (u);
    u = cubicStep (u);

    return (double) (u * cubicMakeup);
}
} // namespace

float SaturationStage::fastSine (float x) noexcept
{
    return std::abs (x) <= piHigh ? sinWithinPi (x) : std::sin (x);
}

//==============================================================================
SaturationStage::SaturationStage (DspContext* ctx)
    : dcTrackers { OnePoleLP (ctx, silentSineShape), OnePoleLP (ctx, silentSineShape) }
{
}

void SaturationStage::setAmount (float x) noexcept
{
    if (x > 1.0e-4f)
    {
        amount = std::min (1.0f, x);
        processFn = &SaturationStage::shapeSample;
    }
    else
    {
        amount = 0.0f;
        processFn = &SaturationStage::bypassSample;
    }
}

void SaturationStage::setMode (int m) noexcept
{
    if (m == shaperMode)
        return;

    shaperMode = m;

    if (m == 1)
        shaperFn = &SaturationStage::sineShaper;
    else if (m == 0)
        shaperFn = &SaturationStage::cubicShaper;
}

void SaturationStage::setCutoff (float cutoffHz) noexcept
{
    if (auto* context = dcTrackers[0].context)
        context->driveTrackerCutoff.store (cutoffHz, std::memory_order_relaxed);

    setTrackerCutoff (cutoffHz);
}

void SaturationStage::setTrackerCutoff (float cutoffHz) noexcept
{
    for (auto& tracker : dcTrackers)
        tracker.setCutoff ((double) cutoffHz);
}

void SaturationStage::prepare (const juce::dsp::ProcessSpec&) noexcept
{
    const auto* context = dcTrackers[0].context;
    setTrackerCutoff (context != nullptr ? context->driveTrackerCutoff.load (std::memory_order_relaxed) : 3.0f);

    // A tracker that took a NaN or an infinity would keep it for good; it
    // starts again from the shape of silence, as a new stage does.
    for (auto& tracker : dcTrackers)
        if (! std::isfinite (tracker.state))
            tracker.state = silentSineShape;
}

void SaturationStage::shapeSample (double& x, int channel) noexcept
{
    const auto y = (float) ((double) amount * x);
    const auto w = (this->*shaperFn) (y, channel);
    x = w + (double) (1.0f - amount) * x;
}

double SaturationStage::cubicShaper (float y, int) noexcept
{
    return cubicShape (y);
}

float SaturationStage::rawSineShape (float y) noexcept
{
    return sineSteps (fastSine (y));
}

double SaturationStage::sineShaper (float y, int channel) noexcept
{
    auto v = referenceSine ? referenceSineShape (y) : rawSineShape (y);

    // Only the two main channels have a tracker; further channels keep the
    // shaper's DC.
    if (channel == 0 || channel == 1)
        v = v - dcTrackers[(size_t) channel].step (v);

    return (double) (sineMakeup * v);
}

bool SaturationStage::isBypassed() const noexcept
{
    return processFn == &SaturationStage::bypassSample;
}

bool SaturationStage::hasTrackedSine (int channel) const noexcept
{
    return ! isBypassed() && shaperFn == &SaturationStage::sineShaper && (channel == 0 || channel == 1);
}

namespace
{
#if Q718_HAS_VECTOR_TYPES
// Eight floats as one value: one AVX register in the wide kernels, two SSE
// registers in the baseline ones.
typedef float Float8 __attribute__ ((vector_size (32)));
typedef std::int32_t Int8 __attribute__ ((vector_size (32)));

#define Q718_VECTOR_INLINE static inline __attribute__ ((always_inline))

Q718_VECTOR_INLINE Float8 broadcast8 (float x) noexcept
{
    return Float8 { x, x, x, x, x, x, x, x };
}

Q718_VECTOR_INLINE Float8 abs8 (const Float8& x) noexcept
{
    return (Float8) ((Int8) x & 0x7fffffff);
}

// fastmath::sinWithinPi lane by lane for |x| <= pi, each lane rounding
// exactly as the scalar form does. The scalar form multiplies the folded
// value by +-1 (x's sign); that product is exact, so flipping the sign bit
// instead gives the same value and saves an operation.
Q718_VECTOR_INLINE Float8 sinWithinPi8 (const Float8& x) noexcept
{
    const auto ax = abs8 (x);
    const auto other = (broadcast8 (piHigh) - ax) + fastmath::piLow;
    const auto folded = other < ax ? other : ax; // std::min (ax, other)
    const auto r = (Float8) ((Int8) folded ^ ((Int8) x & (std::int32_t) 0x80000000));
    return fastmath::sineSeriesWithinHalfPi (r);
}

// The steps between the shaper's sines, as sineSteps takes them. The
// absolute values of sineSteps are left out: a product of an even number of
// equal factors is never negative (its sign is the product of theirs, even
// when it is zero), and no NaN reaches these steps on the vector paths,
// whose inputs are checked to lie within +-pi.
Q718_VECTOR_INLINE Float8 eighthPowerStep (const Float8& s) noexcept
{
    return s * s * s * s * s * s * s * s + s - 0.1f;
}

Q718_VECTOR_INLINE Float8 fourthPowerStep (const Float8& s) noexcept
{
    return s * s * s * s + s - 0.1f;
}

Q718_VECTOR_INLINE Float8 squareStep (const Float8& s) noexcept
{
    return s * s + s - 0.1f;
}

// The whole sine shaper before DC removal (first sine and sineSteps) on
// `count` vectors, one stage across all of them before the next, so that
// their chains of dependent operations overlap instead of waiting in turn.
template <int count>
Q718_VECTOR_INLINE void sineShape8 (Float8* v) noexcept
{
    for (int k = 0; k < count; ++k)
        v[k] = sinWithinPi8 (v[k]);
    for (int k = 0; k < count; ++k)
        v[k] = eighthPowerStep (v[k]);
    for (int k = 0; k < count; ++k)
        v[k] = sinWithinPi8 (v[k]);
    for (int k = 0; k < count; ++k)
        v[k] = fourthPowerStep (v[k]);
    for (int k = 0; k < count; ++k)
        v[k] = sinWithinPi8 (v[k]);
    for (int k = 0; k < count; ++k)
        v[k] = squareStep (v[k]);
}
#endif

// The passes below are vector kernels with an AVX2 copy next to the baseline
// one (see FastMath.h); both copies compute the same values.

// The sine shaper of a run, before DC removal: shaped[i] from x[i] * wet.
Q718_KERNEL_BODY void sineShapeRunBody (const double* x, float* shaped, int n, double wet) noexcept
{
    for (int i = 0; i < n; ++i)
        shaped[i] = (float) (wet * x[i]);

    int inRange = 0;
    for (int i = 0; i < n; ++i)
        inRange += std::abs (shaped[i]) <= piHigh ? 1 : 0;

    if (inRange != n)
    {
        for (int i = 0; i < n; ++i)
            shaped[i] = SaturationStage::fastSine (shaped[i]);

        for (int i = 0; i < n; ++i)
            shaped[i] = sineSteps (shaped[i]);

        return;
    }

    int i = 0;

#if Q718_HAS_VECTOR_TYPES
    // Four vectors at once keep enough independent work in flight to hide
    // the latency of each one's long chain of steps.
    constexpr int vectors = 4;

    for (; i + 8 * vectors <= n; i += 8 * vectors)
    {
        Float8 v[vectors];
        std::memcpy (v, shaped + i, sizeof (v));
        sineShape8<vectors> (v);
        std::memcpy (shaped + i, v, sizeof (v));
    }

    for (; i + 8 <= n; i += 8)
    {
        Float8 v[1];
        std::memcpy (v, shaped + i, sizeof (v));
        sineShape8<1> (v);
        std::memcpy (shaped + i, v, sizeof (v));
    }
#endif

    for (; i < n; ++i)
        shaped[i] = sineSteps (sinWithinPi (shaped[i]));
}

// The cubic shaper mixed with the dry signal, in place. Sixteen samples go
// through cubicShape's steps side by side, in four vectors whose chains of
// steps overlap, each lane rounding as the scalar form does.
Q718_KERNEL_BODY void cubicRunBody (double* x, int n, float amount, double dry) noexcept
{
    int i = 0;

#if Q718_HAS_VECTOR_TYPES
    using namespace vectortypes;
    const auto wet = broadcast4 ((double) amount);
    const auto dryGain = broadcast4 (dry);

    // std::min (1, y) and std::max (-1, .) as the scalar form takes them
    // (a NaN becomes 1).
    auto clamp = [] (Float4 u)
    {
        u = u < 1.0f ? u : Float4 { 1.0f, 1.0f, 1.0f, 1.0f };
        return -1.0f < u ? u : Float4 { -1.0f, -1.0f, -1.0f, -1.0f };
    };

    auto step = [] (Float4 u)
    {
        return toFloat4 ((1.0 - fastmath::thirdOfFloat (toDouble4 (u * u))) * (toDouble4 (u) * 1.5));
    };

    constexpr int chains = 4;

    for (; i + 4 * chains <= n; i += 4 * chains)
    {
        Double4 in[chains];
        Float4 u[chains];

        for (int c = 0; c < chains; ++c)
        {
            in[c] = load4 (x + i + 4 * c);
            u[c] = clamp (toFloat4 (wet * in[c]));
        }

        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < chains; ++c)
                u[c] = step (u[c]);

        for (int c = 0; c < chains; ++c)
            store4 (x + i + 4 * c, toDouble4 (u[c] * cubicMakeup) + dryGain * in[c]);
    }

    for (; i + 4 <= n; i += 4)
    {
        const auto in = load4 (x + i);
        auto u = clamp (toFloat4 (wet * in));

        for (int k = 0; k < 3; ++k)
            u = step (u);

        store4 (x + i, toDouble4 (u * cubicMakeup) + dryGain * in);
    }
#endif

    for (; i < n; ++i)
        x[i] = cubicShape ((float) (amount * x[i])) + dry * x[i];
}

Q718_VECTOR_KERNEL (sineShapeRun, (const double* x, float* shaped, int n, double wet) noexcept, (x, shaped, n, wet))
Q718_VECTOR_KERNEL (cubicRun, (double* x, int n, float amount, double dry) noexcept, (x, n, amount, dry))

// The sine shaper's output without a tracker mixed with the dry signal.
void untrackedSineMix (double* x, const float* shaped, int n, double dry) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = (double) (sineMakeup * shaped[i]) + dry * x[i];
}

// What of a tracker's step does not wait for the step before it, for a whole
// run at once: the input's share, rest * v.
Q718_KERNEL_BODY void trackerInputsBody (const float* shaped, double rest, double* inputs, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        inputs[i] = rest * (double) shaped[i];
}

// The tracked sine shaper's output mixed with the dry signal, in place, from
// the tracker's outputs.
Q718_KERNEL_BODY void trackedMixBody (double* x, const float* shaped, const float* tracked, double dry, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = (double) (sineMakeup * (shaped[i] - tracked[i])) + dry * x[i];
}

Q718_VECTOR_KERNEL (trackerInputs, (const float* shaped, double rest, double* inputs, int n) noexcept,
                    (shaped, rest, inputs, n))
Q718_VECTOR_KERNEL (trackedMix, (double* x, const float* shaped, const float* tracked, double dry, int n) noexcept,
                    (x, shaped, tracked, dry, n))

// Up to four DC trackers of runs of one length stepped in one loop: each
// step waits for the one before it, so independent trackers overlap their
// waits. Only the recursion itself runs in that loop, with the state and
// coefficient in registers; the input's share before it and the mix after
// it run as vector passes.
template <int count>
void trackRuns (const TrackedRun* runs) noexcept
{
    float state[(size_t) count], coefficient[(size_t) count];
    SteadyInput input[(size_t) count];
    double inputs[(size_t) count][SaturationStage::chunkLength];
    float outputs[(size_t) count][SaturationStage::chunkLength];
    const auto n = runs[0].n;

    for (int r = 0; r < count; ++r)
    {
        state[r] = runs[r].tracker->state;
        input[r] = runs[r].tracker->input;
        coefficient[r] = runs[r].tracker->coefficient;
        trackerInputs (runs[r].shaped, 1.0 - (double) coefficient[r], inputs[r], n);
    }

    for (int i = 0; i < n; ++i)
    {
        for (int r = 0; r < count; ++r)
        {
            state[r] = onePoleStep (state[r], coefficient[r], inputs[r][i], input[r], runs[r].shaped, i);
            outputs[r][i] = state[r];
        }
    }

    for (int r = 0; r < count; ++r)
    {
        runs[r].tracker->state = state[r];
        runs[r].tracker->input.advance (runs[r].shaped, n);
        trackedMix (runs[r].x, runs[r].shaped, outputs[r], runs[r].dry, n);
    }
}

// Runs of distinct trackers, grouped by length (at most four a group), each
// group in one loop.
void trackAll (TrackedRun* runs, int count) noexcept
{
    for (int first = 0; first < count;)
    {
        auto end = first + 1;

        for (int k = first + 1; k < count && end - first < 4; ++k)
            if (runs[k].n == runs[first].n)
                std::swap (runs[end++], runs[k]);

        switch (end - first)
        {
            case 1: trackRuns<1> (runs + first); break;
            case 2: trackRuns<2> (runs + first); break;
            case 3: trackRuns<3> (runs + first); break;
            case 4: trackRuns<4> (runs + first); break;
            default: break;
        }

        first = end;
    }
}

#if Q718_HAS_VECTOR_TYPES
// A tracked sine run for the combined kernel: the samples, the stage's wet
// and dry shares and the channel's tracker.
struct SineRun
{
    double* x;
    OnePoleLP* tracker;
    double wet;
    double dry;
};

// Samples per group of the combined kernel: two vectors of eight per run.
constexpr int vectorsPerRun = 2;
constexpr int sineGroup = 8 * vectorsPerRun;

// The shaped values of group g and the input's share of each of their
// tracker steps (rest * v).
template <int count>
Q718_KERNEL_BODY void storeGroup (const Float8 (*v)[vectorsPerRun], float (*shaped)[SaturationStage::chunkLength + sineGroup],
                                  double (*inputs)[SaturationStage::chunkLength + sineGroup], const vectortypes::Double4* rest,
                                  int g) noexcept
{
    for (int r = 0; r < count; ++r)
    {
        auto* y = shaped[r] + g * sineGroup;
        std::memcpy (y, v[r], sizeof (v[r]));

        for (int k = 0; k < 2 * vectorsPerRun; ++k)
        {
            vectortypes::Float4 quarter;
            std::memcpy (&quarter, y + 4 * k, sizeof (quarter));
            vectortypes::store4 (inputs[r] + g * sineGroup + 4 * k, rest[r] * vectortypes::toDouble4 (quarter));
        }
    }
}

// `count` tracked sine runs (distinct arrays and trackers) of n <= chunkLength
// samples, shaped and tracked in one loop. Each tracker step waits for the
// one before it; between the steps of one group of samples the loop places
// the shaper's stages for the next group, a piece at a time, so the shaper
// works in the trackers' shadow without crowding them out. A group holds two
// vectors per run, so even one or two runs give the shaper's long chains of
// dependent operations company to overlap with. Every value is rounded as in
// shapeRuns and trackRuns, so the result is the same bit for bit. Leaves
// everything untouched and sets `done` to false when an input falls outside
// the series' range (the caller then takes the general path).
template <int count>
Q718_KERNEL_BODY void trackedSinesBody (const SineRun* runs, int n, bool& done) noexcept
{
    constexpr int group = sineGroup;
    constexpr int length = SaturationStage::chunkLength + group; // room for one group past the end
    alignas (32) float shaped[(size_t) count][length];
    alignas (32) float tracked[(size_t) count][SaturationStage::chunkLength];
    alignas (32) double inputs[(size_t) count][length];
    const auto padded = (n + group - 1) / group * group + group;

    int inRange = 0;
    for (int r = 0; r < count; ++r)
    {
        const auto wet = runs[r].wet;
        const auto* x = runs[r].x;
        auto* y = shaped[r];

        for (int i = 0; i < n; ++i)
            y[i] = (float) (wet * x[i]);

        for (int i = 0; i < n; ++i)
            inRange += std::abs (y[i]) <= piHigh ? 1 : 0;

        for (int i = n; i < padded; ++i)
            y[i] = 0.0f;
    }

    done = inRange == count * n;

    if (! done)
        return;

    float state[(size_t) count], coefficient[(size_t) count];
    SteadyInput input[(size_t) count];
    vectortypes::Double4 rest[(size_t) count];

    for (int r = 0; r < count; ++r)
    {
        state[r] = runs[r].tracker->state;
        input[r] = runs[r].tracker->input;
        coefficient[r] = runs[r].tracker->coefficient;
        rest[r] = vectortypes::broadcast4 (1.0 - (double) coefficient[r]);
    }

    Float8 v[(size_t) count][vectorsPerRun];

    for (int r = 0; r < count; ++r)
    {
        std::memcpy (v[r], shaped[r], sizeof (v[r]));
        sineShape8<vectorsPerRun> (v[r]);
    }

    storeGroup<count> (v, shaped, inputs, rest, 0);

    // One step of every run's tracker at sample i.
    auto trackerStep = [&] (int i)
    {
        for (int r = 0; r < count; ++r)
        {
            state[r] = onePoleStep (state[r], coefficient[r], inputs[r][i], input[r], shaped[r], i);
            tracked[r][i] = state[r];
        }
    };

    const auto fullGroups = n / group;

    for (int g = 0; g < fullGroups; ++g)
    {
        const auto i = g * group;
        auto step = i;

        auto trackerSteps = [&] (int numSteps)
        {
            for (const auto end = step + numSteps; step < end; ++step)
                trackerStep (step);
        };

        // Each operation updates a vector in place: a lambda is not forced
        // inline, so no vector passes through its call by value (see the
        // vector helpers in FastMath.h).
        auto stage = [&] (auto operation)
        {
            for (int r = 0; r < count; ++r)
                for (int k = 0; k < vectorsPerRun; ++k)
                    operation (v[r][k]);
        };

        for (int r = 0; r < count; ++r)
            std::memcpy (v[r], shaped[r] + i + group, sizeof (v[r]));

        // The sines are the heavier stages, so more steps go beside them.
        trackerSteps (3);
        stage ([] (Float8& x) { x = sinWithinPi8 (x); });
        trackerSteps (2);
        stage ([] (Float8& x) { x = eighthPowerStep (x); });
        trackerSteps (3);
        stage ([] (Float8& x) { x = sinWithinPi8 (x); });
        trackerSteps (2);
        stage ([] (Float8& x) { x = fourthPowerStep (x); });
        trackerSteps (3);
        stage ([] (Float8& x) { x = sinWithinPi8 (x); });
        trackerSteps (1);
        stage ([] (Float8& x) { x = squareStep (x); });
        trackerSteps (group - 14);
        storeGroup<count> (v, shaped, inputs, rest, g + 1);
    }

    for (int i = fullGroups * group; i < n; ++i)
        trackerStep (i);

    for (int r = 0; r < count; ++r)
    {
        runs[r].tracker->state = state[r];
        runs[r].tracker->input.advance (shaped[r], n);
        trackedMixBody (runs[r].x, shaped[r], tracked[r], runs[r].dry, n);
    }
}

Q718_KERNEL_BODY void trackedSines1Body (const SineRun* runs, int n, bool& done) noexcept { trackedSinesBody<1> (runs, n, done); }
Q718_KERNEL_BODY void trackedSines2Body (const SineRun* runs, int n, bool& done) noexcept { trackedSinesBody<2> (runs, n, done); }
Q718_KERNEL_BODY void trackedSines3Body (const SineRun* runs, int n, bool& done) noexcept { trackedSinesBody<3> (runs, n, done); }
Q718_KERNEL_BODY void trackedSines4Body (const SineRun* runs, int n, bool& done) noexcept { trackedSinesBody<4> (runs, n, done); }

Q718_VECTOR_KERNEL (trackedSines1, (const SineRun* runs, int n, bool& done) noexcept, (runs, n, done))
Q718_VECTOR_KERNEL (trackedSines2, (const SineRun* runs, int n, bool& done) noexcept, (runs, n, done))
Q718_VECTOR_KERNEL (trackedSines3, (const SineRun* runs, int n, bool& done) noexcept, (runs, n, done))
Q718_VECTOR_KERNEL (trackedSines4, (const SineRun* runs, int n, bool& done) noexcept, (runs, n, done))

// The combined kernel for up to four runs; false (with nothing changed) when
// the general path must take them.
bool trackedSines (const SineRun* runs, int count, int n) noexcept
{
    bool done = false;

    switch (count)
    {
        case 1: trackedSines1 (runs, n, done); break;
        case 2: trackedSines2 (runs, n, done); break;
        case 3: trackedSines3 (runs, n, done); break;
        case 4: trackedSines4 (runs, n, done); break;
        default: break;
    }

    return done;
}
#endif
} // namespace

// Everything of each run's operation except the DC trackers: cubic runs and
// untracked sine runs are finished, tracked sine runs leave their shaped
// values in shaped[r] and are added to `tracked`.
void SaturationStage::shapeRuns (SaturationStage* const* stages, double* const* runs, const int* channels, int count, int n,
                       float (*shaped)[chunkLength], TrackedRun* tracked, int& numTracked) noexcept
{
    for (int r = 0; r < count; ++r)
    {
        auto& stage = *stages[r];

        if (stage.isBypassed())
            continue;

        auto* x = runs[r];
        const auto dry = (double) (1.0f - stage.amount);

        if (stage.shaperFn != &SaturationStage::sineShaper)
        {
            cubicRun (x, n, stage.amount, dry);
            continue;
        }

        if (stage.referenceSine)
            for (int i = 0; i < n; ++i)
                shaped[r][i] = referenceSineShape ((float) ((double) stage.amount * x[i]));
        else
            sineShapeRun (x, shaped[r], n, (double) stage.amount);

        // Only the two main channels have a tracker; further channels keep
        // the shaper's DC.
        if (stage.hasTrackedSine (channels[r]))
            tracked[numTracked++] = { &stage.dcTrackers[(size_t) channels[r]], x, shaped[r], dry, n };
        else
            untrackedSineMix (x, shaped[r], n, dry);
    }
}

void SaturationStage::processRuns (SaturationStage* const* stages, double* const* runs, const int* channels, int count, int numSamples) noexcept
{
    constexpr int maxRuns = 4;
    jassert (count <= maxRuns);
    count = std::min (count, maxRuns);

    // Runs whose trackers are the same object must take turns.
    for (int a = 0; a < count; ++a)
    {
        for (int b = a + 1; b < count; ++b)
        {
            if (stages[a] == stages[b] && channels[a] == channels[b] && stages[a]->hasTrackedSine (channels[a]))
            {
                for (int r = 0; r < count; ++r)
                    processRuns (stages + r, runs + r, channels + r, 1, numSamples);
                return;
            }
        }
    }

    float shaped[maxRuns][chunkLength];

    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const auto n = std::min (chunkLength, numSamples - start);
        double* chunk[maxRuns];

        for (int r = 0; r < count; ++r)
            chunk[r] = runs[r] + start;

        SaturationStage* const* chunkStages = stages;
        const int* chunkChannels = channels;
        auto chunkCount = count;

#if Q718_HAS_VECTOR_TYPES
        // Tracked sine runs go through the combined kernel, the others (or
        // all of them, when an input lies outside the series' range) the
        // general way.
        SineRun sineRuns[maxRuns];
        SaturationStage* otherStages[maxRuns];
        double* otherRuns[maxRuns];
        int otherChannels[maxRuns];
        int numSines = 0, numOthers = 0;

        for (int r = 0; r < count; ++r)
        {
            auto& stage = *stages[r];

            if (! stage.referenceSine && stage.hasTrackedSine (channels[r]))
            {
                sineRuns[numSines++] = { chunk[r], &stage.dcTrackers[(size_t) channels[r]], (double) stage.amount,
                                         (double) (1.0f - stage.amount) };
            }
            else
            {
                otherStages[numOthers] = stages[r];
                otherRuns[numOthers] = chunk[r];
                otherChannels[numOthers++] = channels[r];
            }
        }

        if (numSines > 0 && trackedSines (sineRuns, numSines, n))
        {
            for (int r = 0; r < numOthers; ++r)
                chunk[r] = otherRuns[r];

            chunkStages = otherStages;
            chunkChannels = otherChannels;
            chunkCount = numOthers;
        }
#endif

        TrackedRun tracked[maxRuns];
        int numTracked = 0;
        shapeRuns (chunkStages, chunk, chunkChannels, chunkCount, n, shaped, tracked, numTracked);
        trackAll (tracked, numTracked);
    }
}

void SaturationStage::process (double* samples, int numSamples, int channel) noexcept
{
    auto* self = this;
    processRuns (&self, &samples, &channel, 1, numSamples);
}

void SaturationStage::processTwo (SaturationStage& a, double* xa, int channelA, SaturationStage& b, double* xb, int channelB, int numSamples) noexcept
{
    SaturationStage* stages[] = { &a, &b };
    double* runs[] = { xa, xb };
    const int channels[] = { channelA, channelB };
    processRuns (stages, runs, channels, 2, numSamples);
}

void SaturationStage::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();
    int ch = 0;

    if (numChannels >= 2)
    {
        processTwo (*this, buffer.getWritePointer (0), 0, *this, buffer.getWritePointer (1), 1, numSamples);
        ch = 2;
    }

    for (; ch < numChannels; ++ch)
        process (buffer.getWritePointer (ch), numSamples, ch);
}

//==============================================================================
DrivePair::DrivePair (DspContext* ctx)
    : context (ctx), first (std::make_unique<SaturationStage> (ctx)), second (std::make_unique<SaturationStage> (ctx))
{
}

void DrivePair::setup (const juce::dsp::ProcessSpec& spec, float reserved)
{
    reservedSetting = reserved;

    first->prepare (spec);
    second->prepare (spec);
    first->setMode (1);
    second->setMode (0);
    first->setTrackerCutoff (cutoff);
    second->setCutoff (cutoff);
    first->setAmount (0.0f);
    second->setAmount (0.0f);
}

void DrivePair::setAmounts (float a, float b) noexcept
{
    first->setAmount (b);
    second->setAmount (a);
}

void DrivePair::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto stereoChannels = std::min (2, buffer.getNumChannels());

    // The stages keep no state shared between channels, so running each
    // stage channel by channel gives the same result as interleaving them.
    if (stereoChannels == 2)
    {
        SaturationStage::processTwo (*second, buffer.getWritePointer (0), 0, *second, buffer.getWritePointer (1), 1, numSamples);
        SaturationStage::processTwo (*first, buffer.getWritePointer (0), 0, *first, buffer.getWritePointer (1), 1, numSamples);
    }
    else if (stereoChannels == 1)
    {
        second->process (buffer.getWritePointer (0), numSamples, 0);
        first->process (buffer.getWritePointer (0), numSamples, 0);
    }

    buffer.applyGain ((double) trimGain());
}

float DrivePair::trimGain() const noexcept
{
    return gainDb <= -100.0f ? 0.0f : std::pow (10.0f, gainDb / 20.0f);
}

//==============================================================================
DriveDifferenceStage::DriveDifferenceStage (DspContext* ctx)
    : context (ctx),
      stageA (std::make_unique<SaturationStage> (ctx)),
      stageB (std::make_unique<SaturationStage> (ctx)),
      stageC (std::make_unique<SaturationStage> (ctx)),
      stageD (std::make_unique<SaturationStage> (ctx))
{
}

void DriveDifferenceStage::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto* stage : { stageA.get(), stageB.get(), stageC.get(), stageD.get() })
        stage->prepare (spec);

    stageA->setMode (0);
    stageB->setMode (0);
    stageC->setMode (1);
    stageD->setMode (1);

    stageA->setTrackerCutoff (cutoff);
    stageB->setTrackerCutoff (cutoff);
    stageC->setTrackerCutoff (cutoff);
    stageD->setCutoff (cutoff);

    for (auto* stage : { stageA.get(), stageB.get(), stageC.get(), stageD.get() })
        stage->setAmount (0.0f);
}

void DriveDifferenceStage::setParameters (float drive, float amountA, float amountC) noexcept
{
    const auto gainDb = -2.5f * drive;
    gain = gainDb <= -100.0f ? 0.0f : std::pow (10.0f, gainDb / 20.0f);

    stageA->setAmount (amountA);
    stageC->setAmount (amountC);
    stageB->setAmount (withExtraDrive (amountA, drive));
    stageD->setAmount (withExtraDrive (amountC, drive));
}

void DriveDifferenceStage::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    const auto g = (double) gain;

    // Each stage keeps only per-channel state, so the two chains can run over
    // short runs of samples instead of sample by sample, and both channels'
    // chains side by side (their four trackers overlap).
    double p[2][chunkSize], q[2][chunkSize];

    for (int first = 0; first < numChannels; first += 2)
    {
        const auto pairSize = std::min (2, numChannels - first);

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const auto n = std::min (chunkSize, numSamples - start);
            double* ps[4];
            double* qs[2];
            int channels[4];

            for (int c = 0; c < pairSize; ++c)
            {
                const auto* x = buffer.getReadPointer (first + c, start);
                std::copy (x, x + n, p[c]);
                std::copy (x, x + n, q[c]);
                ps[c] = p[c];
                qs[c] = q[c];
                channels[c] = first + c;
            }

            // p through B then D, q through A then C.
            SaturationStage* cubicStages[] = { stageB.get(), stageB.get(), stageA.get(), stageA.get() };
            SaturationStage* sineStages[] = { stageD.get(), stageD.get(), stageC.get(), stageC.get() };
            double* runs[4];
            int runChannels[4];
            SaturationStage* cubic[4];
            SaturationStage* sine[4];
            int numRuns = 0;

            for (int c = 0; c < pairSize; ++c)
            {
                runs[numRuns] = ps[c]; runChannels[numRuns] = channels[c];
                cubic[numRuns] = cubicStages[c]; sine[numRuns] = sineStages[c]; ++numRuns;
            }

            for (int c = 0; c < pairSize; ++c)
            {
                runs[numRuns] = qs[c]; runChannels[numRuns] = channels[c];
                cubic[numRuns] = cubicStages[2 + c]; sine[numRuns] = sineStages[2 + c]; ++numRuns;
            }

            SaturationStage::processRuns (cubic, runs, runChannels, numRuns, n);
            SaturationStage::processRuns (sine, runs, runChannels, numRuns, n);

            for (int c = 0; c < pairSize; ++c)
            {
                auto* x = buffer.getWritePointer (first + c, start);

                for (int i = 0; i < n; ++i)
                    x[i] = (p[c][i] - q[c][i] + x[i]) * g;
            }
        }
    }
}

void prepareDriveSection (SaturationStage& saturation, DrivePair& pair, DriveDifferenceStage& difference,
                          const juce::dsp::ProcessSpec& spec)
{
    saturation.prepare (spec);

    pair.setup (spec, 0.0f);
    pair.setAmounts (0.023f, 0.023f);

    difference.prepare (spec);
    difference.stageA->setAmount (0.023f);
    difference.stageC->setAmount (0.023f);
    difference.stageB->setAmount (0.02718f);
    difference.stageD->setAmount (0.02718f);
    difference.gain = std::pow (10.0f, -0.002375f);

    saturation.setMode (1);
    saturation.setAmount (0.025f);
    saturation.setCutoff (11.0f);
}

void processDriveSection (SaturationStage& saturation, DrivePair& pair, DriveDifferenceStage& difference,
                          juce::AudioBuffer<double>& buffer) noexcept
{
    SaturationStage* const all[] = { &saturation, pair.first.get(), pair.second.get(), difference.stageA.get(),
                           difference.stageB.get(), difference.stageC.get(), difference.stageD.get() };
    auto distinct = true;

    for (int a = 0; a < 7; ++a)
        for (int b = a + 1; b < 7; ++b)
            distinct = distinct && all[a] != all[b];

    // Only a stereo buffer and seven different stages (as the processor
    // has), so that no tracker is stepped from two places, go the
    // interleaved way.
    if (buffer.getNumChannels() != 2 || ! distinct)
    {
        saturation.process (buffer);
        pair.process (buffer);
        difference.process (buffer);
        return;
    }

    // Piece t of the saturation stage, piece t - 1 of the pair and piece
    // t - 2 of the difference stage share a step; each piece has already
    // been through the stages before it.
    constexpr int piece = 64;
    static_assert (piece <= SaturationStage::chunkLength, "a piece fits the shapers' buffers");
    const auto numSamples = buffer.getNumSamples();
    const auto numPieces = (numSamples + piece - 1) / piece;
    double* const x[] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };

    const auto trim = (double) pair.trimGain();
    const auto gain = (double) difference.gain;
    const int channels[] = { 0, 1, 0, 1 };

    double p[2][piece], q[2][piece];

    for (int step = 0; step < numPieces + 2; ++step)
    {
        auto pieceStart = [&] (int index) { return index * piece; };
        auto pieceLength = [&] (int index) { return std::min (piece, numSamples - index * piece); };

        // The saturation stage's piece and the pair's sine stage go through
        // the tracked sine kernel together where their pieces are equally
        // long (all but the last step or two), so four shapers overlap with
        // four trackers.
        SaturationStage* sineStages[4];
        double* sineRuns[4];
        int numSines = 0, sineLength = 0;

        auto addSines = [&] (SaturationStage* stage, int start, int n)
        {
            if (numSines > 0 && n != sineLength)
            {
                SaturationStage::processRuns (sineStages, sineRuns, channels, numSines, sineLength);
                numSines = 0;
            }

            for (int c = 0; c < 2; ++c)
            {
                sineStages[numSines] = stage;
                sineRuns[numSines++] = x[c] + start;
            }

            sineLength = n;
        };

        if (step < numPieces)
            addSines (&saturation, pieceStart (step), pieceLength (step));

        const auto pairPiece = step - 1;

        if (pairPiece >= 0 && pairPiece < numPieces)
        {
            const auto start = pieceStart (pairPiece);
            double* runs[] = { x[0] + start, x[1] + start };
            SaturationStage* second[] = { pair.second.get(), pair.second.get() };
            SaturationStage::processRuns (second, runs, channels, 2, pieceLength (pairPiece));
            addSines (pair.first.get(), start, pieceLength (pairPiece));
        }

        if (numSines > 0)
            SaturationStage::processRuns (sineStages, sineRuns, channels, numSines, sineLength);

        const auto differencePiece = step - 2;

        if (differencePiece >= 0)
        {
            const auto start = pieceStart (differencePiece);
            const auto n = pieceLength (differencePiece);

            // p through B then D, q through A then C.
            for (int c = 0; c < 2; ++c)
            {
                std::copy (x[c] + start, x[c] + start + n, p[c]);
                std::copy (x[c] + start, x[c] + start + n, q[c]);
            }

            double* runs[] = { p[0], p[1], q[0], q[1] };
            SaturationStage* cubic[] = { difference.stageB.get(), difference.stageB.get(), difference.stageA.get(),
                               difference.stageA.get() };
            SaturationStage* sine[] = { difference.stageD.get(), difference.stageD.get(), difference.stageC.get(),
                              difference.stageC.get() };
            SaturationStage::processRuns (cubic, runs, channels, 4, n);
            SaturationStage::processRuns (sine, runs, channels, 4, n);
        }

        if (pairPiece >= 0 && pairPiece < numPieces)
        {
            const auto start = pieceStart (pairPiece);

            // As the framework's gain does it: nothing at 1, silence at 0.
            for (int c = 0; c < 2; ++c)
            {
                auto* y = x[c] + start;

                if (trim == 0.0)
                    std::fill (y, y + pieceLength (pairPiece), 0.0);
                else if (trim != 1.0)
                    for (int i = 0; i < pieceLength (pairPiece); ++i)
                        y[i] *= trim;
            }
        }

        if (differencePiece >= 0)
        {
            const auto start = pieceStart (differencePiece);

            for (int c = 0; c < 2; ++c)
            {
                auto* y = x[c] + start;

                for (int i = 0; i < pieceLength (differencePiece); ++i)
                    y[i] = (p[c][i] - q[c][i] + y[i]) * gain;
            }
        }
    }
}
