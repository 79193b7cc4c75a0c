#include "dsp/Compressor.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The kernels' four-double vectors never cross a call between the baseline
// and the AVX2 copies (their bodies are inlined into each copy).
#if defined(__GNUC__)
 #pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace
{
// The range floor, then silence at -100 dB or below, as one rule for the
// per-sample and the block path.
inline void floorGain (double floorDb, float g, float gDb, float floorGainValue, float floorGainDbValue,
                       float& gain, float& gainDb) noexcept
{
    if (floorDb > (double) gDb)      { gain = floorGainValue; gainDb = floorGainDbValue; }
    else if (gDb <= -100.0f)         { gain = 0.0f;           gainDb = -100.0f; }
    else                             { gain = g;              gainDb = gDb; }
}
} // namespace


namespace
{
// The crest-factor detector's state over a run of samples.
struct CrestRun
{
    double a, b, attackScale, releaseScale;
    double peak, rms;             // in and out
    double attackSum, releaseSum; // in and out
    double crest;                 // the last sample's crest factor (out)
    double attack, release;       // the last times with a crest factor above 0 (in and out)
};

inline void crestStep (double x, double a, double b, double& peak, double& rms) noexcept
{
    const auto s = x * x;
    peak = std::max (a * peak + b * s, s);
    rms = a * rms + b * s;
}

// Crest factor (a NaN quotient counts as 0) and automatic times of each
// sample, and the sums of the times where the crest factor is above 0, in
// order. The envelopes' recursions run four steps at a time and the four
// samples' divisions then in vector lanes, where they fill the time each
// step of the recursions waits for the previous one.
Q718_KERNEL_BODY void crestRunBody (CrestRun& run, const double* samples, int n) noexcept
{
    const auto a = run.a, b = run.b, attackScale = run.attackScale, releaseScale = run.releaseScale;
    auto peak = run.peak, rms = run.rms;
    auto attackTotal = run.attackSum, releaseTotal = run.releaseSum;
    auto crest = run.crest, lastAttack = run.attack, lastRelease = run.release;
    int i = 0;

#if Q718_HAS_VECTOR_TYPES
    using namespace vectortypes;
    const auto zero = broadcast4 (0.0);

    for (; i + 4 <= n; i += 4)
    {
        Double4 peaks {}, means {};

        for (int j = 0; j < 4; ++j)
        {
            crestStep (samples[i + j], a, b, peak, rms);
            peaks[j] = peak;
            means[j] = rms;
        }

        const auto quotient = peaks / means;
        const auto c = quotient > zero ? quotient : zero;
        const auto attack = attackScale / c;
        const auto release = releaseScale / c - attack;

        for (int j = 0; j < 4; ++j)
        {
            if (c[j] > 0.0)
            {
                attackTotal += attack[j];
                releaseTotal += release[j];
                lastAttack = attack[j];
                lastRelease = release[j];
            }
        }

        crest = c[3];
    }
#endif

    for (; i < n; ++i)
    {
        crestStep (samples[i], a, b, peak, rms);
        const auto quotient = peak / rms;
        crest = quotient > 0.0 ? quotient : 0.0;
        const auto attack = attackScale / crest;
        const auto release = releaseScale / crest - attack;

        if (crest > 0.0)
        {
            attackTotal += attack;
            releaseTotal += release;
            lastAttack = attack;
            lastRelease = release;
        }
    }

    run.peak = peak;
    run.rms = rms;
    run.attackSum = attackTotal;
    run.releaseSum = releaseTotal;
    run.crest = crest;
    run.attack = lastAttack;
    run.release = lastRelease;
}

Q718_VECTOR_KERNEL (crestRun, (CrestRun& run, const double* samples, int n) noexcept, (run, samples, n))

float gainToDbFloat (float gain) noexcept
{
    return gain > 0.0f ? std::max (20.0f * std::log10 (gain), -100.0f) : -100.0f;
}

constexpr double dbPerOctave = 6.020599913279624; // 20 log10 (2)

// The law's constants as the block passes use them. The passes compute both
// sides of every choice and select, so they run without branches (and
// vectorise); each selected value is computed exactly as processSample
// computes it.
struct LawPass
{
    bool expander, kneeActive;
    double thresholdGain, log2InvThreshold, exponent;
    double kneeLowDb, kneeHighDb, kneeGain, kneeLog2Scale, kneeExponent;
    double floorDb;
    float floorGain, floorGainDb;
};

// std::round of a level (at least -100 dB and, since the envelope is a
// finite double, below 6200 dB): the whole part by conversion, plus one
// where the exact remainder reaches a half, with the level's sign. The
// magnitude is held below 2^30 only so that the conversion is defined.
constexpr double largestRoundedLevel = 1073741824.0;

inline double roundLevel (double level) noexcept
{
    const auto magnitude = std::min (std::abs (level), largestRoundedLevel);
    const auto whole = (double) (int) magnitude;
    return std::copysign (magnitude - whole >= 0.5 ? whole + 1.0 : whole, level);
}

// Level in dB, its rounded value and the base-2 logarithm of the gain (see
// lawLog2Gain) of one envelope value.
inline void lawLevel (const LawPass& law, double e, double logEnv, double& levelDb, double& rounded,
                      double& log2Gain) noexcept
{
    const auto scaled = logEnv * dbPerOctave;
    const auto level = e > 0.0 ? (scaled < -100.0 ? -100.0 : scaled) : -100.0;
    rounded = roundLevel (level);

    const auto inKnee = law.kneeActive && level > law.kneeLowDb && level < law.kneeHighDb;
    const auto below = (inKnee ? law.kneeGain : law.thresholdGain) > e;
    const auto reduced = inKnee ? law.kneeExponent * (logEnv + law.kneeLog2Scale)
                                : law.exponent * (logEnv + law.log2InvThreshold);

    levelDb = level;
    log2Gain = (below != law.expander) ? 0.0 : reduced;
}

// The gain and its value in dB from the law's logarithm and its power of
// two, with the range floor and silence at -100 dB.
inline void lawGain (const LawPass& law, double lg, double power, float& gain, float& gainDb) noexcept
{
    const auto reduces = lg < 0.0;
    const auto scaled = (float) (lg * dbPerOctave);
    const auto g = reduces ? (float) power : 1.0f;
    const auto gDb = reduces ? (scaled < -100.0f ? -100.0f : scaled) : 0.0f;

    floorGain (law.floorDb, g, gDb, law.floorGain, law.floorGainDb, gain, gainDb);
}

#if Q718_HAS_VECTOR_TYPES
template <typename To, typename From>
inline __attribute__ ((always_inline)) To bitCastLanes (const From& v) noexcept
{
    static_assert (sizeof (To) == sizeof (From), "same size");
    To t;
    std::memcpy (&t, &v, sizeof (t));
    return t;
}
#endif

// The level-turn tracking: the previous rounded level and the direction of
// the last turn.
struct LevelTurns
{
    double lastRounded;
    int direction;
};

// Base-2 logarithm of the gain of each envelope value (lawLevel) and the
// level-turn tracking over the run. A turn is a change of the rounded level
// above -60 dB; whatever the direction was, a turn up leaves it at 1 and a
// turn down at 0, so only the last turn of the run decides it.
// Four lanes at every level: this compiler lowers the selects of the eight-lane
// form lane by lane into scalar code in the AVX-512 copy, where the four-lane
// AVX2 form stays in vector registers.
Q718_KERNEL_BODY void lawLevelsBody (const LawPass& law, const double* env, const double* logEnv, double* log2Gain,
                                     int n, LevelTurns& turns) noexcept
{
    constexpr int lanes = 4;
    auto previous = turns.lastRounded;
    auto direction = turns.direction;
    int i = 0;

#if Q718_HAS_VECTOR_TYPES
    using namespace vectortypes;
    using L = Lanes<lanes>;
    using V = typename L::Double;
    using Mask = typename L::Mask;

    if (n >= lanes)
    {
        // No level is above +infinity, where the knee is off.
        const auto floorLevel = broadcast<V> (-100.0), zero = broadcast<V> (0.0);
        const auto kneeLow = broadcast<V> (law.kneeActive ? law.kneeLowDb : HUGE_VAL);
        const auto kneeHigh = broadcast<V> (law.kneeHighDb);
        const auto kneeGain = broadcast<V> (law.kneeGain), thresholdGain = broadcast<V> (law.thresholdGain);
        const auto turnFloor = broadcast<V> (-60.0);
        const auto signBit = bitCastLanes<Mask> (broadcast<V> (-0.0));

        Mask laneIndex {};
        for (int j = 0; j < lanes; ++j)
            laneIndex[j] = j;

        auto previousGroup = broadcast<V> (previous);
        Mask lastTurn = ~Mask {} /* -1: none yet */, lastTurnUp {};

        for (; i + lanes <= n; i += lanes)
        {
            const auto e = load<V> (env + i);
            const auto l = load<V> (logEnv + i);
            const auto scaled = l * dbPerOctave;
            const auto level = e > zero ? (scaled < floorLevel ? floorLevel : scaled) : floorLevel;

            const auto inKnee = (level > kneeLow) & (level < kneeHigh);
            const auto below = (inKnee ? kneeGain : thresholdGain) > e;
            const auto reduced = inKnee ? law.kneeExponent * (l + law.kneeLog2Scale)
                                        : law.exponent * (l + law.log2InvThreshold);
            store (log2Gain + i, law.expander ? (below ? reduced : zero) : (below ? zero : reduced));

            // roundLevel, lane by lane.
            auto magnitude = bitCastLanes<V> (bitCastLanes<Mask> (level) & ~signBit);
            magnitude = magnitude < largestRoundedLevel ? magnitude : broadcast<V> (largestRoundedLevel);
            const auto whole = __builtin_convertvector (__builtin_convertvector (magnitude, typename L::Int), V);
            const auto up = magnitude - whole >= 0.5 ? whole + 1.0 : whole;
            const auto rounded = bitCastLanes<V> (bitCastLanes<Mask> (up) | (bitCastLanes<Mask> (level) & signBit));

            // Each lane's previous rounded level is the lane before it, the
            // first lane's the last one of the group before.
            static_assert (lanes == 4, "the shuffle below names four lanes");
            const auto before = __builtin_shufflevector (rounded, previousGroup, 7, 0, 1, 2);
            const auto turn = (level > turnFloor) & (rounded != before);
            lastTurn = turn ? laneIndex + (long long) i : lastTurn;
            lastTurnUp = turn ? (rounded > before) : lastTurnUp;
            previousGroup = rounded;
        }

        previous = previousGroup[lanes - 1];
        long long latest = -1;

        for (int j = 0; j < lanes; ++j)
        {
            if (lastTurn[j] > latest)
            {
                latest = lastTurn[j];
                direction = lastTurnUp[j] != 0 ? 1 : 0;
            }
        }
    }
#endif

    for (; i < n; ++i)
    {
        double levelDb, rounded;
        lawLevel (law, env[i], logEnv[i], levelDb, rounded, log2Gain[i]);

        if (levelDb > -60.0 && rounded != previous)
            direction = rounded > previous ? 1 : 0;

        previous = rounded;
    }

    turns.lastRounded = previous;
    turns.direction = direction;
}

// The gains (lawGain) applied to the samples, and their values in dB.
template <int lanes>
Q718_KERNEL_BODY void lawGainsBody (const LawPass& law, const double* log2Gain, const double* power, double* x,
                                    float* gainDb, int n) noexcept
{
    int i = 0;

#if Q718_HAS_VECTOR_TYPES
    using namespace vectortypes;
    using L = Lanes<lanes>;
    using V = typename L::Double;
    using F = typename L::Float;
    using FloatMask = typename L::FloatMask;

    F one {}, zero {}, silence {}, floorGainValue {}, floorGainDbValue {};
    for (int j = 0; j < lanes; ++j)
    {
        one[j] = 1.0f;
        zero[j] = 0.0f;
        silence[j] = -100.0f;
        floorGainValue[j] = law.floorGain;
        floorGainDbValue[j] = law.floorGainDb;
    }

    for (; i + lanes <= n; i += lanes)
    {
        const auto lg = load<V> (log2Gain + i);
        const auto reduces = __builtin_convertvector (lg < 0.0, FloatMask);
        const auto scaled = __builtin_convertvector (lg * dbPerOctave, F);
        const auto g = reduces ? __builtin_convertvector (load<V> (power + i), F) : one;
        const auto gDb = reduces ? (scaled < silence ? silence : scaled) : zero;

        // floorGain's rule, lane by lane.
        const auto floored = __builtin_convertvector (law.floorDb > toDoubles (gDb), FloatMask);
        const auto silent = gDb <= silence;
        const auto gain = floored ? floorGainValue : (silent ? zero : g);
        const auto gainInDb = floored ? floorGainDbValue : (silent ? silence : gDb);

        store (x + i, load<V> (x + i) * toDoubles (gain));
        std::memcpy (gainDb + i, &gainInDb, sizeof (gainInDb));
    }
#endif

    for (; i < n; ++i)
    {
        float g, gDb;
        lawGain (law, log2Gain[i], power[i], g, gDb);
        x[i] *= (double) g;
        gainDb[i] = gDb;
    }
}

Q718_VECTOR_KERNEL (lawLevels,
                   (const LawPass& law, const double* env, const double* logEnv, double* log2Gain, int n,
                    LevelTurns& turns) noexcept,
                   (law, env, logEnv, log2Gain, n, turns))
Q718_LANES_KERNEL (lawGains,
                   (const LawPass& law, const double* log2Gain, const double* power, double* x, float* gainDb,
                    int n) noexcept,
                   (law, log2Gain, power, x, gainDb, n))



// |d| of a side-chain value; a non-finite one counts as 0, since it would
// otherwise stay in the envelope for good.
inline double detectorLevel (double x) noexcept
{
    const auto d = std::abs (x);
    return d <= std::numeric_limits<double>::max() ? d : 0.0;
}

// compressPair's envelopes over one run (the side-chain beyond withDetector,
// or a null one, counting as silence), with the logarithms of both: the
// recursions step four samples at a time and the four samples' logarithms
// then run in vector lanes, where they fill the time each step of the
// recursions waits for the previous one.
struct PairEnvelopes
{
    const double* left;
    const double* right;
    int withDetector;
    double attack, release;
    double envelope[2]; // in and out
    double* env[2];
    double* logEnv[2];
};

Q718_KERNEL_BODY void pairEnvelopesBody (PairEnvelopes& run, int n) noexcept
{
    using namespace vectortypes;
    const auto attack = broadcast2 (run.attack), release = broadcast2 (run.release);
    Double2 e { run.envelope[0], run.envelope[1] };
    auto* envLeft = run.env[0];
    auto* envRight = run.env[1];
    int i = 0;

    auto step = [&] (int j) noexcept
    {
        if (j < run.withDetector)
        {
            const Double2 d { detectorLevel (run.left[j]), detectorLevel (run.right[j]) };
            e = (e - d) * selectGreater (d, e, attack, release) + d;
        }
        else
        {
            e = e * release;
        }

        envLeft[j] = e[0];
        envRight[j] = e[1];
        return e;
    };

#if Q718_HAS_VECTOR_TYPES
    for (; i + 4 <= n; i += 4)
    {
        // The lanes straight from the steps: loading the values just
        // stored one by one would wait for the stores.
        const auto e0 = step (i);
        const auto e1 = step (i + 1);
        const auto e2 = step (i + 2);
        const auto e3 = step (i + 3);

        const Double4 channelLanes[] = { { e0[0], e1[0], e2[0], e3[0] }, { e0[1], e1[1], e2[1], e3[1] } };

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto x = channelLanes[ch];

            if (fastmath::log2VectorTakes (x))
                store (run.logEnv[ch] + i, fastmath::log2Vector (x));
            else
                fastmath::log2Array (run.env[ch] + i, run.logEnv[ch] + i, 4);
        }
    }
#endif

    const auto rest = i;

    for (; i < n; ++i)
        step (i);

    for (int ch = 0; ch < 2; ++ch)
        fastmath::log2Array (run.env[ch] + rest, run.logEnv[ch] + rest, n - rest);

    run.envelope[0] = e[0];
    run.envelope[1] = e[1];
}

Q718_VECTOR_KERNEL (pairEnvelopes, (PairEnvelopes& run, int n) noexcept, (run, n))
} // namespace

//==============================================================================
void CrestFactorDetector::prepare (double sampleRate) noexcept
{
    // Envelopes that took a NaN or an infinity would keep it for good, and
    // with it the automatic times: the detector starts again as a new one.
    for (const auto held : { peakEnv, rmsEnv, crestFactor, attackSum, releaseSum, autoAttackS, autoReleaseS,
                             meanAttackS, meanReleaseS })
    {
        if (! std::isfinite (held))
        {
            const auto keptMaxAttackS = maxAttackS, keptMaxReleaseS = maxReleaseS;
            *this = CrestFactorDetector();
            maxAttackS = keptMaxAttackS;
            maxReleaseS = keptMaxReleaseS;
            break;
        }
    }

    smoothCoef = std::exp (-1.0 / (0.2 * sampleRate));
    if (! (smoothCoef >= 0.0 && smoothCoef <= 1.0))
        smoothCoef = 0.0;
    smoothCoefComplement = 1.0 - smoothCoef;
}

void CrestFactorDetector::settleOnSilence() noexcept
{
    // Silence decays both envelopes towards 0 together, so the mean of the
    // next onset starts far below its peak: a high crest factor and short
    // times, which bring the compressor's envelope up to the signal at once.
    // Seeding the mean from the first sample instead would hold the times
    // long for the whole rise of the mean (its 0.2 s time constant), and the
    // compressor would come in late.
    peakEnv = rmsEnv = 0.0;
    crestFactor = 0.0;
    meanAttackS = meanReleaseS = 0.0;
    attackSum = releaseSum = 0.0;
    startsFromFirstSample = false;
}

void CrestFactorDetector::beginBlock (double firstSample) noexcept
{
    // A detector that has never seen signal (and was not settled on silence)
    // starts from the power of the first sample, the quantity both envelopes
    // track. Starting from the raw sample would give a negative mean for a
    // negative first sample, hence a crest factor of 0 and instant times
    // until the mean climbed back above 0.
    const auto power = firstSample * firstSample;

    if (startsFromFirstSample)
    {
        if (peakEnv == 0.0)
            peakEnv = power;
        if (rmsEnv == 0.0)
            rmsEnv = power;
    }

    attackSum = 0.0;
    releaseSum = 0.0;
}

void CrestFactorDetector::addSamples (const double* samples, int count) noexcept
{
    if (count <= 0)
        return;

    CrestRun run { smoothCoef, smoothCoefComplement, 2.0 * maxAttackS, 2.0 * maxReleaseS, peakEnv, rmsEnv,
                   attackSum, releaseSum, crestFactor, autoAttackS, autoReleaseS };
    crestRun (run, samples, count);

    peakEnv = run.peak;
    rmsEnv = run.rms;
    attackSum = run.attackSum;
    releaseSum = run.releaseSum;
    crestFactor = run.crest;
    autoAttackS = run.attack;
    autoReleaseS = run.release;
}

void CrestFactorDetector::endBlock (int count) noexcept
{
    if (count <= 0)
        return;

    meanAttackS = attackSum / count;
    meanReleaseS = releaseSum / count;
}

//==============================================================================
ChannelCompressor::ChannelCompressor()
{
    update();
}

void ChannelCompressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    // What the last blocks left behind starts again from a new compressor's
    // values when a NaN or an infinity reached it.
    if (! std::isfinite (lastGain) || ! std::isfinite (lastGainDb) || ! std::isfinite (lastLevelDb))
    {
        lastGain = 0.0f;
        lastGainDb = -100.0f;
        lastLevelDb = -999.0;
    }

    crest.prepare (spec.sampleRate);
    updateTimeConstants();
    envelope.assign ((size_t) spec.numChannels, 0.0);
    secondEnvelope.assign ((size_t) std::max (1u, spec.maximumBlockSize), 0.0);
    secondLogEnvelope.assign (secondEnvelope.size(), 0.0);
    blockGainDb.assign (2 * secondEnvelope.size(), 0.0f);
    blockAttackCoefs.assign (secondEnvelope.size(), 0.0);
    blockReleaseCoefs.assign (secondEnvelope.size(), 0.0);
    autoGridPhase = 0;
    autoCoefsHeld = false;
    update();
}

void ChannelCompressor::settleOnSilence() noexcept
{
    std::fill (envelope.begin(), envelope.end(), 0.0);
    crest.settleOnSilence();
    autoCoefsHeld = false;
}

double ChannelCompressor::timeCoefficient (double ms) const noexcept
{
    if (! (ms >= 0.001))
        return 0.0;

    const auto c = std::exp (expFactor / ms);

    // A rate or time factor that makes no sense must not let the detector run away.
    if (c >= 0.0 && c <= 1.0)
        return c;
    return c > 1.0 ? 1.0 : 0.0;
}

void ChannelCompressor::update() noexcept
{
    thresholdGain = thresholdDb <= -200.0 ? 0.0 : std::pow (10.0, thresholdDb / 20.0);
    invThreshold = 1.0 / thresholdGain;
    invRatio = 1.0 / ratio;
    attackMs = attackSettingMs;
    releaseMs = releaseSettingMs;
    attackCoef = timeCoefficient (attackMs);
    releaseCoef = timeCoefficient (releaseMs);

    law.exponent = (float) (expand == 0 ? invRatio - 1.0 : 1.0 - invRatio);
    law.log2InvThreshold = std::log2 (invThreshold);

    // The knee interpolates the exponent from 0 at its lower end to p at its
    // upper end, the upper end held at 0 dB at most.
    const auto halfKnee = kneeDb * 0.5;
    law.kneeActive = false;

    if (ratio > 1.0 && kneeDb > 0.0)
    {
        const auto lo = (float) (thresholdDb - halfKnee);
        const auto hi = (float) (thresholdDb + halfKnee);
        const auto m = std::min (0.0f, hi);
        const auto span = m - lo;

        // With the threshold at half the knee the lower end sits at 0 dB too
        // and the interpolation would divide by zero (m == lo): that knee has
        // no width left, and the hard-knee law applies throughout.
        if (span != 0.0f)
        {
            law.kneeActive = true;
            law.kneeLowDb = thresholdDb - halfKnee;
            law.kneeHighDb = thresholdDb + halfKnee;
            law.kneeExponent = law.exponent * ((float) thresholdDb - lo) / span;

            if (expand == 0)
            {
                const auto t = lo <= -100.0f ? 0.0f : std::pow (10.0f, lo / 20.0f);
                law.kneeGain = t;
                law.kneeLog2Scale = std::log2 ((double) (1.0f / t));
            }
            else
            {
                const auto t = hi <= -100.0f ? 0.0f : std::pow (10.0f, hi / 20.0f);
                law.kneeGain = t;
                law.kneeLog2Scale = -std::log2 ((double) t);
            }
        }
    }

    const auto floorDb = -rangeDb;
    law.floorGain = (float) std::min (1.0, floorDb <= -100.0 ? 0.0 : std::pow (10.0, floorDb / 20.0));
    law.floorGainDb = gainToDbFloat (law.floorGain);
}

void ChannelCompressor::updateTimeConstants() noexcept
{
    expFactor = (double) timeFactor * -6.283185307179586 / sampleRate;
    attackCoef = timeCoefficient (attackMs);
    releaseCoef = timeCoefficient (releaseMs);
}

void ChannelCompressor::updateAutoTimes (const double* samples, int count) noexcept
{
    updateAutoTimesFromMean (&samples, 1, count);
}

void ChannelCompressor::updateAutoTimesFromMean (const double* const* channels, int numChannels, int count) noexcept
{
    if (! (autoAttack || autoRelease) || count <= 0)
        return;

    if (channels == nullptr)
        numChannels = 0;

    // The mean is built in small pieces on the stack, so blocks of any length
    // run without a work buffer.
    constexpr int chunkSize = 256;
    double work[chunkSize];
    const SideChainMean source { channels, numChannels, count };

    for (int start = 0; start < count; start += chunkSize)
    {
        const auto n = std::min (chunkSize, count - start);
        sideChainMean (source, start, n, work);

        if (start == 0)
            crest.beginBlock (work[0]);

        crest.addSamples (work, n);
    }

    crest.endBlock (count);
    applyAutoTimes();
}

void ChannelCompressor::sideChainMean (const SideChainMean& source, int start, int n, double* mean) noexcept
{
    std::fill (mean, mean + n, 0.0);
    const auto available = juce::jlimit (0, n, source.numSamples - start);
    const auto numChannels = source.channels != nullptr ? source.numChannels : 0;

    bool anySignal = false;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (const auto* src = source.channels[ch])
        {
            anySignal = true;
            for (int i = 0; i < available; ++i)
                mean[i] += src[start + i];
        }
    }

    if (anySignal && numChannels > 1)
    {
        const auto scale = (double) (float) (1.0 / numChannels);
        for (int i = 0; i < available; ++i)
            mean[i] *= scale;
    }
}

void ChannelCompressor::autoCoefficients (const SideChainMean& source, int start, int n, double* attackCoefs,
                                          double* releaseCoefs) noexcept
{
    jassert (n > 0 && n <= runChunk);
    double mean[runChunk];
    sideChainMean (source, start, n, mean);

    // The crest detector steps every sample; the times and their
    // coefficients are worked out only at the grid's points and held to the
    // next one. The crest factor moves with 0.2 s time constants, so the
    // grid's spacing is not heard, and the grid counts samples from the
    // prepare, so that any split into blocks gives the same coefficients.
    const auto a = crest.smoothCoef, b = crest.smoothCoefComplement;
    auto peak = crest.peakEnv, rms = crest.rmsEnv;
    auto phase = autoGridPhase;
    // A time that is not automatic keeps its coefficient.
    const auto fixedAttack = attackCoef, fixedRelease = releaseCoef;

    for (int i = 0; i < n; ++i)
    {
        const auto x = mean[i];

        if (phase == 0 || ! autoCoefsHeld)
        {
            // An envelope that has never seen signal starts from the power
            // of the grid point's sample (see CrestFactorDetector::beginBlock).
            // Checked here only, it keeps the recursion between the points
            // free of the test.
            if (crest.startsFromFirstSample)
            {
                const auto power = x * x;
                peak = peak == 0.0 ? power : peak;
                rms = rms == 0.0 ? power : rms;
            }

            crestStep (x, a, b, peak, rms);
            crest.peakEnv = peak;
            crest.rmsEnv = rms;
            autoTimesAtGridPoint();
        }
        else
        {
            crestStep (x, a, b, peak, rms);
        }

        phase = phase + 1 == autoTimesGrid ? 0 : phase + 1;
        attackCoefs[i] = autoAttack ? heldAttackCoef : fixedAttack;
        releaseCoefs[i] = autoRelease ? heldReleaseCoef : fixedRelease;
    }

    crest.peakEnv = peak;
    crest.rmsEnv = rms;
    autoGridPhase = phase;
}

void ChannelCompressor::autoTimesAtGridPoint() noexcept
{
    // The times a block of this one sample would get (see updateAutoTimes),
    // in the same arithmetic.
    const auto quotient = crest.peakEnv / crest.rmsEnv;
    const auto c = quotient > 0.0 ? quotient : 0.0;
    const auto attack = 2.0 * crest.maxAttackS / c;
    const auto release = 2.0 * crest.maxReleaseS / c - attack;

    crest.crestFactor = c;
    crest.meanAttackS = c > 0.0 ? attack : 0.0;
    crest.meanReleaseS = c > 0.0 ? release : 0.0;

    if (c > 0.0)
    {
        crest.autoAttackS = attack;
        crest.autoReleaseS = release;
    }

    applyAutoTimes();
    heldAttackCoef = attackCoef;
    heldReleaseCoef = releaseCoef;
    autoCoefsHeld = true;
}

void ChannelCompressor::applyAutoTimes() noexcept
{
    if (autoAttack)
    {
        attackMs = attackMultiplier * crest.meanAttackS * 1000.0 * 2.0;
        attackCoef = timeCoefficient (attackMs);
    }

    if (autoRelease)
    {
        releaseMs = releaseMultiplier * crest.meanReleaseS * 1000.0;
        releaseCoef = timeCoefficient (releaseMs);
    }
}

double ChannelCompressor::lawLog2Gain (double e, double log2e, double levelDb) const noexcept
{
    if (law.kneeActive && levelDb > law.kneeLowDb && levelDb < law.kneeHighDb)
    {
        // Compressor: (e / t)^q above t; expander: (e / t)^q below t.
        if (expand == 0)
            return law.kneeGain > e ? 0.0 : (double) law.kneeExponent * (log2e + law.kneeLog2Scale);

        return law.kneeGain > e ? (double) law.kneeExponent * (log2e + law.kneeLog2Scale) : 0.0;
    }

    if (expand == 0)
        return thresholdGain > e ? 0.0 : (double) law.exponent * (log2e + law.log2InvThreshold);

    return thresholdGain > e ? (double) law.exponent * (log2e + law.log2InvThreshold) : 0.0;
}

int ChannelCompressor::trackLevelTurn (double levelDb) noexcept
{
    const auto rounded = std::round (levelDb);
    const auto turnsUp = rounded > lastLevelDb && direction == 0 && levelDb > -60.0;
    const auto turnsDown = ! turnsUp && rounded < lastLevelDb && direction == 1 && levelDb > -60.0;
    lastLevelDb = rounded;

    if (! (turnsUp || turnsDown))
        return 0;

    direction = turnsUp ? 1 : 0;
    return turnsUp ? 1 : -1;
}

void ChannelCompressor::onLevelTurn (double levelDb, float gainDb) noexcept
{
    const auto turn = trackLevelTurn (levelDb);

    if (turn == 0)
        return;

    const auto turnsUp = turn > 0;
    const auto turnsDown = turn < 0;

    const auto shortenRelease = turnsUp && randomiseRelease && ! autoRelease;
    const auto shortenAttack = turnsDown && randomiseAttack && ! autoAttack;

    if (! (shortenRelease || shortenAttack))
        return;

    // 1 with no gain reduction, 0 from 20 dB of reduction on: the deeper the
    // reduction, the less the times are varied.
    const auto n = juce::jlimit (0.0, 1.0, ((double) std::max (gainDb, -20.0f) + 20.0) / 20.0);

    if (shortenRelease)
    {
        releaseMs = (1.0 - randomVariation (random, n * 9.99 + 0.01)) * releaseSettingMs;
        releaseCoef = timeCoefficient (releaseMs);
    }
    else
    {
        attackMs = (1.0 - randomVariation (random, n * 0.99 + 0.01)) * attackSettingMs;
        attackCoef = timeCoefficient (attackMs);
    }
}

double ChannelCompressor::processSample (int channel, double detectorInput, double sample) noexcept
{
    if (! juce::isPositiveAndBelow (channel, (int) envelope.size()))
        return sample;

    // A non-finite side-chain value would otherwise stay in the envelope for good.
    auto d = std::abs (detectorInput);
    if (! (d <= std::numeric_limits<double>::max()))
        d = 0.0;

    auto& e = envelope[(size_t) channel];
    e = (e - d) * (d > e ? attackCoef : releaseCoef) + d;

    // One logarithm gives both the level and, scaled, the gain of the law.
    const auto log2e = std::log2 (e);
    const auto levelDb = e > 0.0 ? std::max (log2e * dbPerOctave, -100.0) : -100.0;
    const auto log2Gain = lawLog2Gain (e, log2e, levelDb);

    // Unity for no reduction, for a boost (the gain never exceeds 1) and where
    // the law is undefined (NaN).
    auto g = 1.0f;
    auto gDb = 0.0f;

    if (log2Gain < 0.0)
    {
        g = (float) std::exp2 (log2Gain);
        gDb = std::max ((float) (log2Gain * dbPerOctave), -100.0f);
    }

    onLevelTurn (levelDb, gDb);

    // Range floor; a gain at -100 dB or below is silence.
    floorGain (-rangeDb, g, gDb, law.floorGain, law.floorGainDb, lastGain, lastGainDb);

    return sample * (double) lastGain;
}

float ChannelCompressor::compressBlock (juce::AudioBuffer<double>& sideChain, juce::AudioBuffer<double>& buffer) noexcept
{
    const auto sideChainChannels = sideChain.getNumChannels();
    const auto sideChainSamples = sideChain.getNumSamples();
    const auto sideChainSilent = sideChain.hasBeenCleared();

    constexpr int maxChannels = 8;
    const double* channels[maxChannels] = {};
    const auto meanChannels = std::min (sideChainChannels, maxChannels);

    if (! sideChainSilent)
        for (int ch = 0; ch < meanChannels; ++ch)
            channels[ch] = sideChain.getReadPointer (ch);

    const SideChainMean meanSource { channels, meanChannels, sideChainSamples };
    // (Before a prepare there is no room for the coefficients, and the
    // times stay as they are.)
    const auto capacity = (int) blockAttackCoefs.size();
    const auto autoTimes = (autoAttack || autoRelease) && meanChannels > 0 && capacity > 0;

    // A block longer than prepared for goes in pieces of the prepared
    // length: the times follow the samples, so the pieces sound as one.
    if (autoTimes && buffer.getNumSamples() > capacity)
    {
        double reductionSum = 0.0;
        const auto total = buffer.getNumSamples();

        for (int start = 0; start < total; start += capacity)
        {
            const auto n = std::min (capacity, total - start);
            const auto scN = juce::jlimit (0, n, sideChainSamples - start);
            juce::AudioBuffer<double> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            juce::AudioBuffer<double> sideChainPiece (sideChain.getArrayOfWritePointers(), sideChainChannels,
                                                      std::min (start, sideChainSamples), scN);
            if (sideChainSilent)
                sideChainPiece.clear();
            reductionSum += (double) compressBlock (sideChainPiece, piece) * n;
        }

        return (float) (reductionSum / total);
    }

    const double* attackCoefs = nullptr;
    const double* releaseCoefs = nullptr;

    // The first sample of the block at which the automatic times may change
    // (any sample before it keeps the last point's).
    const auto firstGridPoint = (autoTimesGrid - autoGridPhase) % autoTimesGrid;

    if (autoTimes)
    {
        for (int start = 0; start < buffer.getNumSamples(); start += runChunk)
            autoCoefficients (meanSource, start, std::min (runChunk, buffer.getNumSamples() - start),
                              blockAttackCoefs.data() + start, blockReleaseCoefs.data() + start);

        attackCoefs = blockAttackCoefs.data();
        releaseCoefs = blockReleaseCoefs.data();
    }
    else
    {
        // The grid keeps counting, so that its points stay where they were.
        autoGridPhase = (int) ((autoGridPhase + (juce::int64) buffer.getNumSamples()) % autoTimesGrid);
        autoCoefsHeld = false;
    }

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = std::min ({ buffer.getNumChannels(), sideChainChannels, (int) envelope.size() });
    double gainDbSum = 0.0;

    // Random timing changes the envelope's coefficients from one sample to
    // the next, so that law runs sample by sample (as does the reference
    // mode).
    const auto timesMayChange = (randomiseRelease && ! autoRelease) || (randomiseAttack && ! autoAttack) || referenceMath;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        const auto* detector = sideChainSilent ? nullptr : sideChain.getReadPointer (ch);
        const auto detectorSamples = detector != nullptr ? std::min (numSamples, sideChainSamples) : 0;

        if (! timesMayChange && ch == 0 && numChannels >= 2 && numSamples <= (int) secondEnvelope.size())
        {
            // Both channels' envelopes in one pass: their recursions overlap.
            const double* detectors[] = { detector, sideChainSilent ? nullptr : sideChain.getReadPointer (1) };
            double* const pair[] = { samples, buffer.getWritePointer (1) };
            compressPair (detectors, detectorSamples, pair, numSamples, gainDbSum, attackCoefs, releaseCoefs,
                          firstGridPoint);
            ++ch;
            continue;
        }

        if (timesMayChange)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                // Only the automatic times: a fixed one keeps what the
                // random timing made of it.
                if (attackCoefs != nullptr && autoAttack)
                    attackCoef = attackCoefs[i];
                if (releaseCoefs != nullptr && autoRelease)
                    releaseCoef = releaseCoefs[i];

                samples[i] = processSample (ch, i < detectorSamples ? detector[i] : 0.0, samples[i]);
                gainDbSum += lastGainDb;
            }

            continue;
        }

        compressRun (ch, detector, detectorSamples, samples, numSamples, gainDbSum, attackCoefs, releaseCoefs);
    }

    if (sideChainChannels > 0)
        sideChain.getWritePointer (0); // both buffers now count as written

    const auto count = numSamples * numChannels;
    return count > 0 ? (float) (-gainDbSum / count) : 0.0f;
}

void ChannelCompressor::compressRun (int channel, const double* detector, int detectorSamples, double* samples,
                                     int numSamples, double& gainDbSum, const double* attackCoefs,
                                     const double* releaseCoefs) noexcept
{
    // processSample's steps in passes over short runs: the envelope's
    // recursion, then the logarithms and the law (which vectorise), the
    // powers of two, the gains, and the level-turn tracking.
    double env[runChunk], logEnv[runChunk];
    float gainDb[runChunk];

    auto e = envelope[(size_t) channel];

    for (int start = 0; start < numSamples; start += runChunk)
    {
        const auto n = std::min (runChunk, numSamples - start);
        const auto withDetector = juce::jlimit (0, n, detectorSamples - start);

        if (attackCoefs != nullptr)
        {
            const auto* attack = attackCoefs + start;
            const auto* release = releaseCoefs + start;

            for (int i = 0; i < withDetector; ++i)
            {
                const auto d = detectorLevel (detector[start + i]);
                e = (e - d) * (d > e ? attack[i] : release[i]) + d;
                env[i] = e;
            }

            for (int i = withDetector; i < n; ++i)
            {
                e = e * release[i];
                env[i] = e;
            }
        }
        else
        {
            const auto attack = attackCoef, release = releaseCoef;

            for (int i = 0; i < withDetector; ++i)
            {
                const auto d = detectorLevel (detector[start + i]);
                e = (e - d) * (d > e ? attack : release) + d;
                env[i] = e;
            }

            for (int i = withDetector; i < n; ++i)
            {
                e = e * release;
                env[i] = e;
            }
        }

        fastmath::log2Array (env, logEnv, n);
        applyLaw (env, logEnv, n, samples + start, gainDb);
        gainDbSum = fastmath::addInOrder (gainDbSum, gainDb, n);
    }

    envelope[(size_t) channel] = e;
}

void ChannelCompressor::compressPair (const double* const* detectors, int detectorSamples, double* const* samples,
                                      int numSamples, double& gainDbSum, const double* attackCoefs,
                                      const double* releaseCoefs, int firstGridPoint) noexcept
{
    // The first channel's law runs chunk by chunk behind the envelopes; the
    // second channel's envelope is kept for the whole block and its law runs
    // after the first channel's, as processSample's level-turn tracking
    // sees the channels. The gains in dB of both are summed at the end, in
    // the same order.
    double envLeft[runChunk], logLeft[runChunk];
    auto* envRight = secondEnvelope.data();
    auto* logRight = secondLogEnvelope.data();
    auto* gainDb = blockGainDb.data();

    // The two envelopes as the lanes of one vector; the coefficient is
    // selected per lane, without a branch to mispredict on noise.
    PairEnvelopes run { detectors[0], detectors[1], 0, attackCoef, releaseCoef, { envelope[0], envelope[1] },
                        { envLeft, envRight }, { logLeft, logRight } };

    // A silent side-chain (null) counts as zeros from the start.
    if (run.left == nullptr || run.right == nullptr)
        detectorSamples = 0;

    for (int start = 0; start < numSamples; start += runChunk)
    {
        const auto n = std::min (runChunk, numSamples - start);
        // With automatic times the coefficients hold between the points
        // of their grid: the kernel runs once per stretch of equal ones.
        for (int from = 0; from < n;)
        {
            const auto offset = start + from;
            auto to = n;

            if (attackCoefs != nullptr)
            {
                run.attack = attackCoefs[offset];
                run.release = releaseCoefs[offset];
                const auto next = offset < firstGridPoint
                                      ? firstGridPoint
                                      : firstGridPoint + ((offset - firstGridPoint) / autoTimesGrid + 1) * autoTimesGrid;
                to = std::min (n, next - start);
            }

            run.withDetector = juce::jlimit (0, to - from, detectorSamples - offset);
            run.left = run.withDetector > 0 ? detectors[0] + offset : nullptr;
            run.right = run.withDetector > 0 ? detectors[1] + offset : nullptr;
            run.env[0] = envLeft + from;
            run.logEnv[0] = logLeft + from;
            run.env[1] = envRight + offset;
            run.logEnv[1] = logRight + offset;
            pairEnvelopes (run, to - from);
            from = to;
        }

        applyLaw (envLeft, logLeft, n, samples[0] + start, gainDb + start);
    }

    for (int start = 0; start < numSamples; start += runChunk)
    {
        const auto n = std::min (runChunk, numSamples - start);
        applyLaw (envRight + start, logRight + start, n, samples[1] + start, gainDb + numSamples + start);
    }

    gainDbSum = fastmath::addInOrder (gainDbSum, gainDb, 2 * numSamples);

    envelope[0] = run.envelope[0];
    envelope[1] = run.envelope[1];
}

void ChannelCompressor::applyLaw (const double* env, const double* logEnv, int n, double* samples,
                                  float* gainDb) noexcept
{
    if (n <= 0)
        return;

    double power[runChunk], log2Gain[runChunk];
    const LawPass pass { expand != 0,
                         law.kneeActive,
                         thresholdGain,
                         law.log2InvThreshold,
                         (double) law.exponent,
                         law.kneeLowDb,
                         law.kneeHighDb,
                         law.kneeGain,
                         law.kneeLog2Scale,
                         (double) law.kneeExponent,
                         -rangeDb,
                         law.floorGain,
                         law.floorGainDb };

    LevelTurns turns { lastLevelDb, direction };
    lawLevels (pass, env, logEnv, log2Gain, n, turns);
    lastLevelDb = turns.lastRounded;
    direction = turns.direction;

    fastmath::exp2Array (log2Gain, power, n);
    lawGains (pass, log2Gain, power, samples, gainDb, n);
    lawGain (pass, log2Gain[n - 1], power[n - 1], lastGain, lastGainDb);
}

void ChannelCompressor::process (const juce::dsp::ProcessContextReplacing<double>& context) noexcept
{
    auto& output = context.getOutputBlock();

    if (context.isBypassed)
    {
        if (context.usesSeparateInputAndOutputBlocks())
            output.copyFrom (context.getInputBlock());
        return;
    }

    const auto numChannels = std::min ((int) output.getNumChannels(), (int) envelope.size());
    const auto numSamples = (int) output.getNumSamples();
    const auto exponent = invRatio - 1.0;

    // The block passes take (e / threshold)^p as 2^(p log2 (e / threshold)),
    // which needs p <= 0 (a ratio of 1 or more) to stay within exp2Array's
    // range; any other ratio, and the reference mode, take the library's
    // power sample by sample.
    if (referenceMath || ! (exponent <= 0.0))
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = output.getChannelPointer ((size_t) ch);
            auto e = envelope[(size_t) ch];

            for (int i = 0; i < numSamples; ++i)
            {
                auto d = std::abs (x[i]);
                if (! (d <= std::numeric_limits<double>::max()))
                    d = 0.0;

                e = (e - d) * (d > e ? attackCoef : releaseCoef) + d;

                auto gain = e < thresholdGain ? 1.0 : std::pow (e * invThreshold, exponent);
                if (! (gain >= 0.0 && gain <= std::numeric_limits<double>::max()))
                    gain = 1.0;

                lastGain = (float) gain;
                x[i] *= gain;
            }

            envelope[(size_t) ch] = e;
        }

        return;
    }

    // The envelope's recursion over a short run (two channels side by side,
    // so their recursions overlap), then the logarithms and powers of the
    // samples at or above the threshold in vector passes.
    constexpr int chunkSize = 256;
    double env[2][chunkSize], logs[chunkSize], power[chunkSize];
    const auto log2InvThreshold = std::log2 (invThreshold);

    auto detectorLevel = [] (double x) noexcept
    {
        const auto d = std::abs (x);
        return d <= std::numeric_limits<double>::max() ? d : 0.0;
    };

    auto applyGains = [&] (double* x, const double* envelopeValues, int n) noexcept
    {
        bool anyAbove = false;
        for (int i = 0; i < n; ++i)
            anyAbove = anyAbove || ! (envelopeValues[i] < thresholdGain);

        if (! anyAbove)
        {
            lastGain = 1.0f;
            return;
        }

        fastmath::log2Array (envelopeValues, logs, n);

        // The logarithm of the gain, held at 0 or below as exp2Array wants: a
        // rounding step above 0 would stand for a gain a unit in the last
        // place above 1, and a NaN (the library's power has no value there
        // either) becomes a gain of 1.
        for (int i = 0; i < n; ++i)
            logs[i] = std::min (0.0, exponent * (logs[i] + log2InvThreshold));

        fastmath::exp2Array (logs, power, n);

        auto gain = 1.0;

        // With no threshold left (a gain of 0 for it) the logarithm is
        // -infinity and the library's power exactly 0; exp2Array stops at
        // 2^-1022.
        for (int i = 0; i < n; ++i)
        {
            gain = envelopeValues[i] < thresholdGain ? 1.0 : (logs[i] == -HUGE_VAL ? 0.0 : power[i]);
            x[i] *= gain;
        }

        lastGain = (float) gain;
    };

    for (int first = 0; first < numChannels; first += 2)
    {
        const auto pair = numChannels - first >= 2;
        auto* left = output.getChannelPointer ((size_t) first);
        auto* right = pair ? output.getChannelPointer ((size_t) first + 1) : nullptr;
        auto e0 = envelope[(size_t) first];
        auto e1 = pair ? envelope[(size_t) first + 1] : 0.0;

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const auto n = std::min (chunkSize, numSamples - start);

            if (pair)
            {
                for (int i = 0; i < n; ++i)
                {
                    const auto d0 = detectorLevel (left[start + i]);
                    const auto d1 = detectorLevel (right[start + i]);
                    e0 = (e0 - d0) * (d0 > e0 ? attackCoef : releaseCoef) + d0;
                    e1 = (e1 - d1) * (d1 > e1 ? attackCoef : releaseCoef) + d1;
                    env[0][i] = e0;
                    env[1][i] = e1;
                }
            }
            else
            {
                for (int i = 0; i < n; ++i)
                {
                    const auto d0 = detectorLevel (left[start + i]);
                    e0 = (e0 - d0) * (d0 > e0 ? attackCoef : releaseCoef) + d0;
                    env[0][i] = e0;
                }
            }

            applyGains (left + start, env[0], n);

            if (pair)
                applyGains (right + start, env[1], n);
        }

        envelope[(size_t) first] = e0;
        if (pair)
            envelope[(size_t) first + 1] = e1;
    }
}

//==============================================================================
void TwoStageLimiter::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    stage1.prepare (spec);
    stage2.prepare (spec);
    setup();
    reset();
}

void TwoStageLimiter::setup() noexcept
{
    stage1.thresholdDb = -1.0;
    stage1.update();
    stage1.ratio = 4.0;
    stage1.update();
    stage1.attackSettingMs = 2.0;
    stage1.update();
    stage1.releaseSettingMs = 200.0;
    stage1.update();

    stage2.thresholdDb = thresholdDb;
    stage2.update();
    stage2.ratio = 1000.0;
    stage2.update();
    stage2.attackSettingMs = 0.001;
    stage2.update();
    stage2.releaseSettingMs = releaseMs;
    stage2.update();
}

void TwoStageLimiter::reset() noexcept
{
    std::fill (stage1.envelope.begin(), stage1.envelope.end(), 0.0);
    std::fill (stage2.envelope.begin(), stage2.envelope.end(), 0.0);
}

void TwoStageLimiter::process (const juce::dsp::ProcessContextReplacing<double>& context) noexcept
{
    stage1.process (context);
    stage2.process (context);
}

//==============================================================================
void linkSideChainStereo (juce::AudioBuffer<double>& sideChain, double amount) noexcept
{
    if (sideChain.getNumChannels() < 2 || sideChain.hasBeenCleared())
        return;

    auto* left = sideChain.getWritePointer (0);
    auto* right = sideChain.getWritePointer (1);

    for (int i = 0; i < sideChain.getNumSamples(); ++i)
    {
        const auto l = left[i] + 1.0;
        const auto r = right[i] + 1.0;
        const auto mid = (l + r) / 2.0;
        left[i] = (l + amount * (mid - l)) - 1.0;
        right[i] = (r + amount * (mid - r)) - 1.0;
    }
}
