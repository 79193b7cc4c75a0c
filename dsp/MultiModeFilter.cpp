#include "dsp/MultiModeFilter.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
using ArrayCoeffs = juce::dsp::IIR::ArrayCoefficients<double>;

// Values that would make a maker divide by zero or take the root of a
// negative number are replaced, so a stray setting cannot turn the section
// into NaN.
double positiveOr (double v, double fallback) noexcept
{
    return v > 0.0 ? v : fallback;
}
} // namespace

MultiModeFilter::MultiModeFilter (int typeIn) : type (typeIn)
{
    resetRamps();

    // Give each section its final order now, so the framework never resizes
    // its state (an allocation) when the first coefficients arrive later.
    updateCoefficients();

    resetSections();
}

void MultiModeFilter::prepare (const juce::dsp::ProcessSpec& newSpec, int exponent)
{
    spec = newSpec;

    if (exponent != 0)
        oversamplingExponent = exponent;

    resetRamps();

    resetSections();

    updateCoefficients();

    resetSections();
}

void MultiModeFilter::resetRamps() noexcept
{
    const auto paramLength = (int) std::floor (spec.sampleRate * rampTime);
    const auto driftLength = (int) std::floor (spec.sampleRate * driftRampTime);

    for (int ch = 0; ch < 2; ++ch)
    {
        paramRamps[(size_t) (freqL + ch)].jumpTo (effectiveFreq[(size_t) ch]);
        paramRamps[(size_t) (qL + ch)].jumpTo (effectiveQ[(size_t) ch]);
        paramRamps[(size_t) (gainL + ch)].jumpTo (effectiveGain[(size_t) ch]);
    }

    for (auto& r : paramRamps)
        r.length = paramLength;

    for (auto& r : driftRamps)
    {
        r.jumpTo (0.0);
        r.length = driftLength;
    }
}

void MultiModeFilter::copyStateFrom (const MultiModeFilter& other) noexcept
{
    jassert (type == other.type);

    bypassed.store (other.bypassed.load (std::memory_order_relaxed), std::memory_order_relaxed);
    smoothDrift.store (other.smoothDrift.load (std::memory_order_relaxed), std::memory_order_relaxed);
    spec = other.spec;
    effectiveFreq = other.effectiveFreq;
    effectiveQ = other.effectiveQ;
    effectiveGain = other.effectiveGain;
    stepScale = other.stepScale;
    rampTime = other.rampTime;
    paramRamps = other.paramRamps;
    oversamplingExponent = other.oversamplingExponent;
    driftRamps = other.driftRamps;
    sectionState = other.sectionState;
    driftStepScale = other.driftStepScale;
    driftRampTime = other.driftRampTime;
    lastUsedCoefficients = other.lastUsedCoefficients;
    glidesFromLastUsed = other.glidesFromLastUsed;

    // The coefficients' own assignment would copy through a new array;
    // sections of one type hold the same number of values.
    for (size_t ch = 0; ch < filters.size(); ++ch)
    {
        const auto& from = other.filters[ch].coefficients->coefficients;
        auto& to = filters[ch].coefficients->coefficients;
        jassert (from.size() == to.size());
        std::copy (from.begin(), from.begin() + juce::jmin (from.size(), to.size()), to.begin());
    }
}

void MultiModeFilter::jumpToTargets() noexcept
{
    for (auto& r : paramRamps)
        r.jumpTo (r.target);

    for (auto& r : driftRamps)
        r.jumpTo (r.target);

    updateCoefficients();
    glidesFromLastUsed = false;
}

void MultiModeFilter::jumpToTargets (double octaves) noexcept
{
    const auto before = effectiveFreq;
    jumpToTargets();

    for (size_t ch = 0; ch < sectionState.size(); ++ch)
        if (std::abs (std::log2 ((double) effectiveFreq[ch] / (double) before[ch])) > octaves)
            sectionState[ch] = { 0.0, 0.0 };
}

void MultiModeFilter::setRampPair (std::array<LinearRamp<float>, numRamps>& ramps, int first,
                                   float left, float right) noexcept
{
    if (right <= 0.0f)
        right = left;

    ramps[(size_t) first].setTarget (left);
    ramps[(size_t) first + 1].setTarget (right);
}

void MultiModeFilter::setDriftPair (int first, float left, float right) noexcept
{
    if (right <= 0.0f)
        right = left;

    driftRamps[(size_t) first].setTarget ((double) left);
    driftRamps[(size_t) first + 1].setTarget ((double) right);
}

void MultiModeFilter::setFrequency (float left, float right) noexcept
{
    if (left <= 0.0f)
        left = 5.0f;

    setRampPair (paramRamps, freqL, left, right);
    updateCoefficients();
}

void MultiModeFilter::setQ (float left, float right) noexcept
{
    setRampPair (paramRamps, qL, left, right);
    updateCoefficients();
}

void MultiModeFilter::setGain (float left, float right) noexcept
{
    setRampPair (paramRamps, gainL, left, right);
    updateCoefficients();
}

void MultiModeFilter::setFrequencyDrift (float left, float right) noexcept
{
    setDriftPair (freqL, left, right);
    updateCoefficients();
}

void MultiModeFilter::setQDrift (float left, float right) noexcept
{
    setDriftPair (qL, left, right);
    updateCoefficients();
}

void MultiModeFilter::setGainDrift (float left, float right) noexcept
{
    setDriftPair (gainL, left, right);
    updateCoefficients();
}

void MultiModeFilter::setDrift (float frequency, float q, float gain) noexcept
{
    setDriftPair (freqL, frequency, 0.0f);
    setDriftPair (qL, q, 0.0f);
    setDriftPair (gainL, gain, 0.0f);
    updateCoefficients();
}

void MultiModeFilter::updateCoefficients() noexcept
{
    const bool smooth = smoothDrift.load (std::memory_order_relaxed);
    const auto limit = (float) (maxFrequencyRatio * spec.sampleRate);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto drift = [&] (int first)
        {
            const auto& r = driftRamps[(size_t) (first + ch)];
            return smooth ? r.current : r.target;
        };

        effectiveFreq[(size_t) ch] = (float) ((1.0 + drift (freqL)) * (double) paramRamps[(size_t) (freqL + ch)].current);
        effectiveQ[(size_t) ch] = (float) ((1.0 + drift (qL)) * (double) paramRamps[(size_t) (qL + ch)].current);
        effectiveGain[(size_t) ch] = (float) ((1.0 + drift (gainL)) * (double) paramRamps[(size_t) (gainL + ch)].current);

        if (effectiveFreq[(size_t) ch] >= limit)
            effectiveFreq[(size_t) ch] = limit;

        computeSection (ch);
    }
}

void MultiModeFilter::computeSection (int channel) noexcept
{
    const auto rate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    const auto f = positiveOr ((double) effectiveFreq[(size_t) channel], 1.0);
    const auto q = positiveOr ((double) effectiveQ[(size_t) channel], 1.0e-3);
    const auto g = positiveOr ((double) effectiveGain[(size_t) channel], 1.0e-5);
    auto& c = *filters[(size_t) channel].coefficients;

    // The array makers fill std::arrays; assigning them reuses the storage the
    // coefficients already hold, so no update allocates.
    switch (type)
    {
        case 0: c = ArrayCoeffs::makeFirstOrderLowPass (rate, f); break;
        case 1: c = ArrayCoeffs::makeLowPass (rate, f, q); break;
        case 2: c = ArrayCoeffs::makeFirstOrderHighPass (rate, f); break;
        case 3: c = ArrayCoeffs::makeHighPass (rate, f, q); break;
        case 4: c = ArrayCoeffs::makePeakFilter (rate, f, q, g); break;
        case 5: c = ArrayCoeffs::makeBandPass (rate, f, q); break;
        case 7: c = ArrayCoeffs::makeLowShelf (rate, f, q, g); break;
        case 8: c = ArrayCoeffs::makeHighShelf (rate, f, q, g); break;
        default: c = std::array<double, 4> { 1.0, 0.0, 1.0, 0.0 }; break;
    }
}

int MultiModeFilter::stepsPerBlock (double scale) const noexcept
{
    return (int) juce::jmax (1.0, std::ldexp (1.0, oversamplingExponent) * spec.sampleRate * scale);
}

void MultiModeFilter::resetSections() noexcept
{
    for (auto& f : filters)
        f.reset();

    for (auto& state : sectionState)
        state = { 0.0, 0.0 };

    glidesFromLastUsed = false;
}

void MultiModeFilter::process (juce::AudioBuffer<double>& buffer) noexcept
{
    auto* self = this;
    processSeries (&self, 1, buffer);
}

void MultiModeFilter::advanceRamps() noexcept
{
    const auto paramSteps = stepsPerBlock (stepScale);
    const auto driftSteps = stepsPerBlock (driftStepScale);

    for (auto& r : paramRamps)
        r.advance (paramSteps);

    for (auto& r : driftRamps)
        r.advance (driftSteps);
}

void MultiModeFilter::followRamps() noexcept
{
    bool parametersMoved = false;

    for (int ch = 0; ch < 2; ++ch)
    {
        parametersMoved = parametersMoved
                          || effectiveFreq[(size_t) ch] != paramRamps[(size_t) (freqL + ch)].target
                          || effectiveQ[(size_t) ch] != paramRamps[(size_t) (qL + ch)].target
                          || effectiveGain[(size_t) ch] != paramRamps[(size_t) (gainL + ch)].target;
    }

    bool driftMoving = false;

    for (const auto& r : driftRamps)
        driftMoving = driftMoving || r.isMoving();

    // The coefficients depend on the ramps alone, so one update serves both.
    if (parametersMoved || driftMoving)
        updateCoefficients();
}

namespace
{
// The framework's section clears state values of magnitude at most 1e-8
// (single precision), and NaN, after each block.
inline void snapState (double& x) noexcept
{
    if (! (x < -1.0e-8f || x > 1.0e-8f))
        x = 0.0;
}
} // namespace

void MultiModeFilter::processSeries (MultiModeFilter* const* series, int count, juce::AudioBuffer<double>& buffer) noexcept
{
    const Lane lane { series, count, &buffer };
    processLanes (&lane, 1);
}

namespace
{
struct Section
{
    vectortypes::Double2 b0, b1, b2, a1, a2, s1, s2;
    // A gliding section starts from the last block's coefficients and adds
    // these steps before each sample of its glide, the steps themselves
    // changing by the d-d values after each sample (they rise, then fall), so
    // that the coefficients move along an S to the block's own (`target`),
    // which the samples after the glide take exactly. Zero for a section
    // that does not glide.
    vectortypes::Double2 db0, db1, db2, da1, da2;
    vectortypes::Double2 ddb0, ddb1, ddb2, dda1, dda2;
    vectortypes::Double2 target[5];
    MultiModeFilter* filter;
    double* left;
    double* right;
    bool second, reads, writes, glides;
};

// A short stereo series over one buffer (the first section reads it, the
// last writes it), the general pass's arithmetic in the same order, with
// every section's state held in registers: the general pass keeps the
// states in its table, and each step's state then makes a round trip
// through memory on the recursion's path.
// With `glide` every section's coefficients take their step on each sample
// as Section describes (a section that does not glide adds zero, so it keeps
// its coefficients exactly).
template <size_t count, bool glide>
void runStereoSeries (Section* sections, int numSamples) noexcept
{
    using vectortypes::Double2;
    Double2 b0[count], b1[count], b2[count], a1[count], a2[count], s1[count], s2[count];
    Double2 db0[count], db1[count], db2[count], da1[count], da2[count];
    Double2 ddb0[count], ddb1[count], ddb2[count], dda1[count], dda2[count];
    bool second[count];

    for (size_t k = 0; k < count; ++k)
    {
        b0[k] = sections[k].b0; b1[k] = sections[k].b1; b2[k] = sections[k].b2;
        a1[k] = sections[k].a1; a2[k] = sections[k].a2;
        db0[k] = sections[k].db0; db1[k] = sections[k].db1; db2[k] = sections[k].db2;
        da1[k] = sections[k].da1; da2[k] = sections[k].da2;
        ddb0[k] = sections[k].ddb0; ddb1[k] = sections[k].ddb1; ddb2[k] = sections[k].ddb2;
        dda1[k] = sections[k].dda1; dda2[k] = sections[k].dda2;
        s1[k] = sections[k].s1; s2[k] = sections[k].s2;
        second[k] = sections[k].second;
    }

    auto* left = sections[0].left;
    auto* right = sections[0].right;
    auto* outLeft = sections[count - 1].left;
    auto* outRight = sections[count - 1].right;

    for (int i = 0; i < numSamples; ++i)
    {
        Double2 x { left[i], right[i] };

        if (glide)
        {
            for (size_t k = 0; k < count; ++k)
            {
                b0[k] += db0[k]; b1[k] += db1[k]; b2[k] += db2[k];
                a1[k] += da1[k]; a2[k] += da2[k];
                db0[k] += ddb0[k]; db1[k] += ddb1[k]; db2[k] += ddb2[k];
                da1[k] += dda1[k]; da2[k] += dda2[k];
            }
        }

#pragma GCC unroll 4
        for (size_t k = 0; k < count; ++k)
        {
            const auto out = (x * b0[k]) + s1[k];

            if (second[k])
            {
                s1[k] = (x * b1[k]) - (out * a1[k]) + s2[k];
                s2[k] = (x * b2[k]) - (out * a2[k]);
            }
            else
            {
                s1[k] = (x * b1[k]) - (out * a1[k]);
            }

            x = out;
        }

        outLeft[i] = x[0];
        outRight[i] = x[1];
    }

    for (size_t k = 0; k < count; ++k)
    {
        sections[k].s1 = s1[k];
        sections[k].s2 = s2[k];

        // A glide goes on from here in the next pass.
        if (glide)
        {
            sections[k].b0 = b0[k]; sections[k].b1 = b1[k]; sections[k].b2 = b2[k];
            sections[k].a1 = a1[k]; sections[k].a2 = a2[k];
        }
    }
}

#if Q718_HAS_VECTOR_TYPES
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wpsabi"

// Two stereo sections of two independent series side by side in one vector
// (the first series' left and right, then the second's), for the pass that
// runs several series at once.
struct PairedSection
{
    vectortypes::Double4 b0, b1, b2, a1, a2, s1, s2;
    vectortypes::Double4 db0, db1, db2, da1, da2;
    vectortypes::Double4 ddb0, ddb1, ddb2, dda1, dda2;
    // Where the pair's series start (this section reads both buffers) and
    // where each ends (this section writes that series' half back).
    const double* in[4];
    double* out[4];
    bool reads, writesFirst, writesSecond, glides;
    // Which halves are second-order sections (the other half's section is
    // first-order, or no section: zero coefficients).
    bool firstIsSecondOrder, secondIsSecondOrder;
};

constexpr int maxPairedSections = 8;

// Several series at once with every state in a register, two series per
// vector: the general pass's arithmetic lane by lane, in the same order, so
// each series gives the same samples bit for bit. A first-order half takes
// the first-order update (its state's second value is neither read nor
// changed); a half without a section computes on zeros and is never written.
template <size_t count, bool glide>
Q718_KERNEL_BODY void runPairedSections (PairedSection* sections, int numSamples) noexcept
{
    using vectortypes::Double4;

    // Everything in locals, so the compiler knows the buffer writes leave
    // them alone and keeps the states in registers.
    Double4 b0[count], b1[count], b2[count], a1[count], a2[count], s1[count], s2[count], secondLanes[count];
    Double4 db0[count], db1[count], db2[count], da1[count], da2[count];
    Double4 ddb0[count], ddb1[count], ddb2[count], dda1[count], dda2[count];
    const double* in[count][4];
    double* out[count][4];
    bool reads[count], writesFirst[count], writesSecond[count], bothSecond[count], noneSecond[count], glides[count];

    for (size_t k = 0; k < count; ++k)
    {
        const auto& s = sections[k];
        b0[k] = s.b0; b1[k] = s.b1; b2[k] = s.b2; a1[k] = s.a1; a2[k] = s.a2;
        glides[k] = s.glides;
        db0[k] = s.db0; db1[k] = s.db1; db2[k] = s.db2; da1[k] = s.da1; da2[k] = s.da2;
        ddb0[k] = s.ddb0; ddb1[k] = s.ddb1; ddb2[k] = s.ddb2; dda1[k] = s.dda1; dda2[k] = s.dda2;
        s1[k] = s.s1; s2[k] = s.s2;

        for (size_t j = 0; j < 4; ++j)
        {
            in[k][j] = s.in[j];
            out[k][j] = s.out[j];
        }

        reads[k] = s.reads;
        writesFirst[k] = s.writesFirst;
        writesSecond[k] = s.writesSecond;
        bothSecond[k] = s.firstIsSecondOrder && s.secondIsSecondOrder;
        noneSecond[k] = ! s.firstIsSecondOrder && ! s.secondIsSecondOrder;
        const auto f = s.firstIsSecondOrder ? 1.0 : 0.0;
        const auto g = s.secondIsSecondOrder ? 1.0 : 0.0;
        secondLanes[k] = Double4 { f, f, g, g };
    }

    Double4 x {};

    for (int i = 0; i < numSamples; ++i)
    {
#pragma GCC unroll 8
        for (size_t k = 0; k < count; ++k)
        {
            // Only the pairs holding a gliding section take their steps.
            if (glide && glides[k])
            {
                b0[k] += db0[k]; b1[k] += db1[k]; b2[k] += db2[k];
                a1[k] += da1[k]; a2[k] += da2[k];
                db0[k] += ddb0[k]; db1[k] += ddb1[k]; db2[k] += ddb2[k];
                da1[k] += dda1[k]; da2[k] += dda2[k];
            }

            if (reads[k])
                x = Double4 { in[k][0][i], in[k][1][i], in[k][2][i], in[k][3][i] };

            const auto y = (x * b0[k]) + s1[k];
            const auto firstOrder = (x * b1[k]) - (y * a1[k]);

            if (bothSecond[k])
            {
                s1[k] = firstOrder + s2[k];
                s2[k] = (x * b2[k]) - (y * a2[k]);
            }
            else if (noneSecond[k])
            {
                s1[k] = firstOrder;
            }
            else
            {
                // One half of each order: per lane, the update of its own.
                const auto isSecond = secondLanes[k] != Double4 {};
                s1[k] = isSecond ? firstOrder + s2[k] : firstOrder;
                s2[k] = isSecond ? (x * b2[k]) - (y * a2[k]) : s2[k];
            }

            x = y;

            if (writesFirst[k])
            {
                out[k][0][i] = x[0];
                out[k][1][i] = x[1];
            }

            if (writesSecond[k])
            {
                out[k][2][i] = x[2];
                out[k][3][i] = x[3];
            }
        }
    }

    for (size_t k = 0; k < count; ++k)
    {
        sections[k].s1 = s1[k];
        sections[k].s2 = s2[k];

        // A glide goes on from here in the next pass.
        if (glide)
        {
            sections[k].b0 = b0[k]; sections[k].b1 = b1[k]; sections[k].b2 = b2[k];
            sections[k].a1 = a1[k]; sections[k].a2 = a2[k];
        }
    }
}

template <bool glide>
Q718_KERNEL_BODY void pairedSectionsOf (PairedSection* sections, int count, int numSamples) noexcept
{
    switch (count)
    {
        case 1: runPairedSections<1, glide> (sections, numSamples); break;
        case 2: runPairedSections<2, glide> (sections, numSamples); break;
        case 3: runPairedSections<3, glide> (sections, numSamples); break;
        case 4: runPairedSections<4, glide> (sections, numSamples); break;
        case 5: runPairedSections<5, glide> (sections, numSamples); break;
        case 6: runPairedSections<6, glide> (sections, numSamples); break;
        case 7: runPairedSections<7, glide> (sections, numSamples); break;
        case 8: runPairedSections<8, glide> (sections, numSamples); break;
        default: break;
    }
}

Q718_KERNEL_BODY void pairedSectionsBody (PairedSection* sections, int count, int numSamples, bool glide) noexcept
{
    if (glide)
        pairedSectionsOf<true> (sections, count, numSamples);
    else
        pairedSectionsOf<false> (sections, count, numSamples);
}

Q718_VECTOR_KERNEL (pairedSections, (PairedSection* sections, int count, int numSamples, bool glide) noexcept,
                    (sections, count, numSamples, glide))

// Runs the table's series (two or more, each starting with a section that
// reads its buffer and ending with one that writes it) two by two in one
// pass; false, with nothing done, when the pairs need more sections than
// the pass holds in registers.
bool runSeriesInPairs (Section* sections, int numSections, int numSamples, bool glide) noexcept
{
    struct Series { int first, length; };
    Series series[16];
    int numSeries = 0;

    for (int k = 0; k < numSections; ++k)
    {
        if (sections[k].reads)
            series[numSeries++] = { k, 0 };

        ++series[numSeries - 1].length;
    }

    // Longest first, so each pair joins series of similar length and the
    // shorter one's missing sections waste little.
    // (An insertion sort: the library's stable sort may allocate.)
    for (int j = 1; j < numSeries; ++j)
        for (int m = j; m > 0 && series[m - 1].length < series[m].length; --m)
            std::swap (series[m - 1], series[m]);

    int count = 0;
    for (int p = 0; p < numSeries; p += 2)
        count += series[p].length;

    if (count > maxPairedSections)
        return false;

    using vectortypes::Double4;
    PairedSection paired[maxPairedSections];
    int source[maxPairedSections][2];
    int n = 0;

    for (int p = 0; p < numSeries; p += 2)
    {
        const auto& a = series[p];
        const auto hasB = p + 1 < numSeries;
        const Series b = hasB ? series[p + 1] : Series { 0, 0 };

        for (int d = 0; d < a.length; ++d, ++n)
        {
            const auto& sa = sections[a.first + d];
            const auto inB = d < b.length;
            auto& ps = paired[n];
            const Section empty {};
            const auto& sb = inB ? sections[b.first + d] : empty;

            ps.b0 = Double4 { sa.b0[0], sa.b0[1], sb.b0[0], sb.b0[1] };
            ps.b1 = Double4 { sa.b1[0], sa.b1[1], sb.b1[0], sb.b1[1] };
            ps.b2 = Double4 { sa.b2[0], sa.b2[1], sb.b2[0], sb.b2[1] };
            ps.a1 = Double4 { sa.a1[0], sa.a1[1], sb.a1[0], sb.a1[1] };
            ps.a2 = Double4 { sa.a2[0], sa.a2[1], sb.a2[0], sb.a2[1] };
            ps.s1 = Double4 { sa.s1[0], sa.s1[1], sb.s1[0], sb.s1[1] };
            ps.s2 = Double4 { sa.s2[0], sa.s2[1], sb.s2[0], sb.s2[1] };
            ps.db0 = Double4 { sa.db0[0], sa.db0[1], sb.db0[0], sb.db0[1] };
            ps.db1 = Double4 { sa.db1[0], sa.db1[1], sb.db1[0], sb.db1[1] };
            ps.db2 = Double4 { sa.db2[0], sa.db2[1], sb.db2[0], sb.db2[1] };
            ps.da1 = Double4 { sa.da1[0], sa.da1[1], sb.da1[0], sb.da1[1] };
            ps.da2 = Double4 { sa.da2[0], sa.da2[1], sb.da2[0], sb.da2[1] };
            ps.ddb0 = Double4 { sa.ddb0[0], sa.ddb0[1], sb.ddb0[0], sb.ddb0[1] };
            ps.ddb1 = Double4 { sa.ddb1[0], sa.ddb1[1], sb.ddb1[0], sb.ddb1[1] };
            ps.ddb2 = Double4 { sa.ddb2[0], sa.ddb2[1], sb.ddb2[0], sb.ddb2[1] };
            ps.dda1 = Double4 { sa.dda1[0], sa.dda1[1], sb.dda1[0], sb.dda1[1] };
            ps.dda2 = Double4 { sa.dda2[0], sa.dda2[1], sb.dda2[0], sb.dda2[1] };
            ps.glides = sa.glides || sb.glides;

            ps.reads = d == 0;
            // A pair without a second series reads the first one's buffer
            // twice.
            const auto& head = sections[a.first];
            const auto& headB = hasB ? sections[b.first] : head;
            ps.in[0] = head.left; ps.in[1] = head.right;
            ps.in[2] = headB.left; ps.in[3] = headB.right;
            ps.out[0] = head.left; ps.out[1] = head.right;
            ps.out[2] = headB.left; ps.out[3] = headB.right;
            ps.writesFirst = d == a.length - 1;
            ps.writesSecond = inB && d == b.length - 1;
            ps.firstIsSecondOrder = sa.second;
            ps.secondIsSecondOrder = inB && sb.second;
            source[n][0] = a.first + d;
            source[n][1] = inB ? b.first + d : -1;
        }
    }

    pairedSections (paired, count, numSamples, glide);

    for (int k = 0; k < count; ++k)
    {
        auto& sa = sections[source[k][0]];
        sa.s1 = vectortypes::Double2 { paired[k].s1[0], paired[k].s1[1] };
        sa.s2 = vectortypes::Double2 { paired[k].s2[0], paired[k].s2[1] };

        auto takeCoefficients = [&] (Section& to, size_t lane)
        {
            const auto& p = paired[k];
            to.b0 = vectortypes::Double2 { p.b0[lane], p.b0[lane + 1] };
            to.b1 = vectortypes::Double2 { p.b1[lane], p.b1[lane + 1] };
            to.b2 = vectortypes::Double2 { p.b2[lane], p.b2[lane + 1] };
            to.a1 = vectortypes::Double2 { p.a1[lane], p.a1[lane + 1] };
            to.a2 = vectortypes::Double2 { p.a2[lane], p.a2[lane + 1] };
        };

        if (glide)
            takeCoefficients (sa, 0);

        if (source[k][1] >= 0)
        {
            auto& sb = sections[source[k][1]];
            sb.s1 = vectortypes::Double2 { paired[k].s1[2], paired[k].s1[3] };
            sb.s2 = vectortypes::Double2 { paired[k].s2[2], paired[k].s2[3] };

            if (glide)
                takeCoefficients (sb, 2);
        }
    }

    return true;
}

 #pragma GCC diagnostic pop
#endif
} // namespace

namespace
{
// The general pass's arithmetic with each gliding section's coefficients
// stepped on every sample (the others' as they are): used for a run that
// holds at least one gliding section.
void runGliding (Section* sections, int numSections, int channels, int numSamples) noexcept
{
    using vectortypes::Double2;
    using vectortypes::broadcast2;

    for (int i = 0; i < numSamples; ++i)
    {
        auto x = broadcast2 (0.0);

        for (int k = 0; k < numSections; ++k)
        {
            auto& s = sections[k];

            if (s.reads)
                x = channels == 2 ? Double2 { s.left[i], s.right[i] } : Double2 { s.left[i], 0.0 };

            if (s.glides)
            {
                s.b0 += s.db0; s.b1 += s.db1; s.b2 += s.db2;
                s.a1 += s.da1; s.a2 += s.da2;
                s.db0 += s.ddb0; s.db1 += s.ddb1; s.db2 += s.ddb2;
                s.da1 += s.dda1; s.da2 += s.dda2;
            }

            const auto b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;

            const auto out = (x * b0) + s.s1;

            if (s.second)
            {
                s.s1 = (x * b1) - (out * a1) + s.s2;
                s.s2 = (x * b2) - (out * a2);
            }
            else
            {
                s.s1 = (x * b1) - (out * a1);
            }

            x = out;

            if (s.writes)
            {
                s.left[i] = x[0];

                if (channels == 2)
                    s.right[i] = x[1];
            }
        }
    }
}
} // namespace

void MultiModeFilter::processLanes (const Lane* lanes, int numLanes) noexcept
{
    using vectortypes::Double2;
    using vectortypes::broadcast2;
    constexpr int maxSections = 16;

    // Each section is the framework's transposed direct form II, both
    // channels side by side (left in the first lane of the vector), and every
    // section of every series in the same pass, so their recursions overlap.
    // A section that starts a series (or the part of one that a full table
    // cut off) reads its buffer; the last one writes it back.
    // Buffers of two channels and of one are run in separate passes; lanes of
    // other lengths than the first one's are run on their own.
    if (numLanes > 1)
    {
        const auto length = lanes[0].buffer->getNumSamples();
        const auto stereo = lanes[0].buffer->getNumChannels() >= 2;
        bool alike = true;

        for (int l = 1; l < numLanes; ++l)
            alike = alike && lanes[l].buffer->getNumSamples() == length
                    && (lanes[l].buffer->getNumChannels() >= 2) == stereo;

        if (! alike)
        {
            for (int l = 0; l < numLanes; ++l)
                processLanes (lanes + l, 1);
            return;
        }
    }

    if (numLanes <= 0)
        return;

    Section sections[maxSections];
    int numSections = 0;
    const auto channels = juce::jmin (2, lanes[0].buffer->getNumChannels());
    const auto numSamples = lanes[0].buffer->getNumSamples();

    // One pass over `length` samples from where the sections' buffer
    // pointers stand.
    auto runPass = [&] (int length, bool anyGlides)
    {
        auto oneSeries = sections[0].reads && sections[numSections - 1].writes;

        for (int k = 1; k < numSections; ++k)
            oneSeries = oneSeries && ! sections[k].reads && ! sections[k - 1].writes;

        if (channels == 2 && oneSeries && numSections <= 4)
        {
            switch (numSections + (anyGlides ? 4 : 0))
            {
                case 1: runStereoSeries<1, false> (sections, length); break;
                case 2: runStereoSeries<2, false> (sections, length); break;
                case 3: runStereoSeries<3, false> (sections, length); break;
                case 4: runStereoSeries<4, false> (sections, length); break;
                case 5: runStereoSeries<1, true> (sections, length); break;
                case 6: runStereoSeries<2, true> (sections, length); break;
                case 7: runStereoSeries<3, true> (sections, length); break;
                default: runStereoSeries<4, true> (sections, length); break;
            }
        }
#if Q718_HAS_VECTOR_TYPES
        else if (channels == 2 && ! oneSeries && runSeriesInPairs (sections, numSections, length, anyGlides))
        {
        }
#endif
        else if (anyGlides && channels > 0)
        {
            runGliding (sections, numSections, channels, length);
        }
        else if (channels == 2)
        {
            for (int i = 0; i < length; ++i)
            {
                auto x = broadcast2 (0.0);

                for (int k = 0; k < numSections; ++k)
                {
                    auto& s = sections[k];

                    if (s.reads)
                        x = Double2 { s.left[i], s.right[i] };

                    const auto out = (x * s.b0) + s.s1;

                    if (s.second)
                    {
                        s.s1 = (x * s.b1) - (out * s.a1) + s.s2;
                        s.s2 = (x * s.b2) - (out * s.a2);
                    }
                    else
                    {
                        s.s1 = (x * s.b1) - (out * s.a1);
                    }

                    x = out;

                    if (s.writes)
                    {
                        s.left[i] = x[0];
                        s.right[i] = x[1];
                    }
                }
            }
        }
        else if (channels == 1)
        {
            for (int i = 0; i < length; ++i)
            {
                auto x = 0.0;

                for (int k = 0; k < numSections; ++k)
                {
                    auto& s = sections[k];

                    if (s.reads)
                        x = s.left[i];

                    const auto out = (x * s.b0[0]) + s.s1[0];

                    if (s.second)
                    {
                        s.s1[0] = (x * s.b1[0]) - (out * s.a1[0]) + s.s2[0];
                        s.s2[0] = (x * s.b2[0]) - (out * s.a2[0]);
                    }
                    else
                    {
                        s.s1[0] = (x * s.b1[0]) - (out * s.a1[0]);
                    }

                    x = out;

                    if (s.writes)
                        s.left[i] = x;
                }
            }
        }
    };

    auto runSections = [&]
    {
        if (numSections == 0)
            return;

        sections[numSections - 1].writes = true;

        // Sections whose coefficients moved since the last block glide to
        // them over the block's first samples, and the rest of the block
        // runs on the new coefficients as they are, so the glide's extra
        // work stays a small share of a block.
        auto glideLength = 0;

        for (int k = 0; k < numSections; ++k)
            if (sections[k].glides)
                glideLength = juce::jmax (glideLength, sections[k].filter->glideSamples());

        // Over the glide's first half each step is one rise larger than the
        // last, over its second half one smaller: half (half + 1) rises in
        // all make the whole move, and the coefficients leave the old values
        // and reach the new ones without a kink.
        const auto half = juce::jmin (numSamples, glideLength) / 2;

        if (half > 0)
        {
            const auto perRise = broadcast2 (1.0 / ((double) half * (double) (half + 1)));
            const auto halfRises = broadcast2 ((double) half);

            for (int k = 0; k < numSections; ++k)
            {
                auto& s = sections[k];

                if (s.glides)
                {
                    s.ddb0 = (s.target[0] - s.b0) * perRise; s.ddb1 = (s.target[1] - s.b1) * perRise;
                    s.ddb2 = (s.target[2] - s.b2) * perRise; s.dda1 = (s.target[3] - s.a1) * perRise;
                    s.dda2 = (s.target[4] - s.a2) * perRise;
                    s.db0 = s.ddb0; s.db1 = s.ddb1; s.db2 = s.ddb2; s.da1 = s.dda1; s.da2 = s.dda2;
                }
            }

            auto moveOn = [&] (int samples)
            {
                for (int k = 0; k < numSections; ++k)
                {
                    auto& s = sections[k];

                    if (s.left != nullptr)
                    {
                        s.left += samples;
                        s.right += samples;
                    }
                }
            };

            runPass (half, true);
            moveOn (half);

            // The second half starts at the step the first ended on and
            // lowers it after each sample.
            for (int k = 0; k < numSections; ++k)
            {
                auto& s = sections[k];

                if (s.glides)
                {
                    s.db0 = s.ddb0 * halfRises; s.db1 = s.ddb1 * halfRises; s.db2 = s.ddb2 * halfRises;
                    s.da1 = s.dda1 * halfRises; s.da2 = s.dda2 * halfRises;
                    s.ddb0 = -s.ddb0; s.ddb1 = -s.ddb1; s.ddb2 = -s.ddb2; s.dda1 = -s.dda1; s.dda2 = -s.dda2;
                }
            }

            runPass (half, true);
            moveOn (half);

            for (int k = 0; k < numSections; ++k)
            {
                auto& s = sections[k];

                if (s.glides)
                {
                    s.b0 = s.target[0]; s.b1 = s.target[1]; s.b2 = s.target[2];
                    s.a1 = s.target[3]; s.a2 = s.target[4];
                    s.db0 = s.db1 = s.db2 = s.da1 = s.da2 = broadcast2 (0.0);
                    s.ddb0 = s.ddb1 = s.ddb2 = s.dda1 = s.dda2 = broadcast2 (0.0);
                    s.glides = false;
                }
            }

            if (2 * half < numSamples)
                runPass (numSamples - 2 * half, false);
        }
        else
        {
            runPass (numSamples, false);
        }

        for (int k = 0; k < numSections; ++k)
        {
            auto& s = sections[k];

            for (int ch = 0; ch < channels; ++ch)
            {
                auto& state = s.filter->sectionState[(size_t) ch];
                state[0] = s.s1[ch];
                state[1] = s.s2[ch];
                snapState (state[0]);

                if (s.second)
                    snapState (state[1]);
            }
        }

        numSections = 0;
    };

    for (int l = 0; l < numLanes; ++l)
    {
        const auto& lane = lanes[l];
        auto& buffer = *lane.buffer;
        auto* left = channels > 0 ? buffer.getWritePointer (0) : nullptr;
        auto* right = channels > 1 ? buffer.getWritePointer (1) : left;
        auto startsRun = true;

        for (int f = 0; f < lane.count; ++f)
        {
            auto* filter = lane.series[f];

            if (filter == nullptr)
                continue;

            filter->advanceRamps();

            if (filter->bypassed.load (std::memory_order_relaxed))
            {
                filter->glidesFromLastUsed = false;
                continue;
            }

            if (numSections == maxSections)
            {
                runSections();
                startsRun = true;
            }

            buffer.setNotClear();
            const auto* lc = filter->filters[0].coefficients->getRawCoefficients();
            const auto* rc = filter->filters[1].coefficients->getRawCoefficients();

            if (! startsRun)
                sections[numSections - 1].writes = false;

            auto& s = sections[numSections];
            s.filter = filter;
            s.left = left;
            s.right = right;
            s.reads = startsRun;
            s.writes = true;
            startsRun = false;
            s.second = filter->filters[0].coefficients->getFilterOrder() == 2;
            jassert (filter->filters[1].coefficients->getFilterOrder() == filter->filters[0].coefficients->getFilterOrder());

            if (s.second)
            {
                s.b0 = Double2 { lc[0], rc[0] }; s.b1 = Double2 { lc[1], rc[1] }; s.b2 = Double2 { lc[2], rc[2] };
                s.a1 = Double2 { lc[3], rc[3] }; s.a2 = Double2 { lc[4], rc[4] };
            }
            else
            {
                s.b0 = Double2 { lc[0], rc[0] }; s.b1 = Double2 { lc[1], rc[1] }; s.b2 = broadcast2 (0.0);
                s.a1 = Double2 { lc[2], rc[2] }; s.a2 = broadcast2 (0.0);
            }

            s.s1 = Double2 { filter->sectionState[0][0], filter->sectionState[1][0] };
            s.s2 = Double2 { filter->sectionState[0][1], filter->sectionState[1][1] };

            auto& last = filter->lastUsedCoefficients;
            const auto from = [&last] (size_t i) { return Double2 { last[0][i], last[1][i] }; };
            const Double2 now[] = { s.b0, s.b1, s.b2, s.a1, s.a2 };
            auto moved = false;

            for (size_t i = 0; i < 5; ++i)
                for (size_t ch = 0; ch < 2; ++ch)
                    moved = moved || now[i][ch] != last[ch][i];

            s.glides = moved && filter->glidesFromLastUsed && numSamples > 1;

            s.db0 = s.db1 = s.db2 = s.da1 = s.da2 = broadcast2 (0.0);
            s.ddb0 = s.ddb1 = s.ddb2 = s.dda1 = s.dda2 = broadcast2 (0.0);

            if (s.glides)
            {
                for (size_t i = 0; i < 5; ++i)
                    s.target[i] = now[i];

                s.b0 = from (0); s.b1 = from (1); s.b2 = from (2); s.a1 = from (3); s.a2 = from (4);
            }

            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < 5; ++i)
                    last[ch][i] = now[i][ch];

            filter->glidesFromLastUsed = true;
            ++numSections;
        }
    }

    runSections();

    for (int l = 0; l < numLanes; ++l)
        for (int f = 0; f < lanes[l].count; ++f)
            if (lanes[l].series[f] != nullptr)
                lanes[l].series[f]->followRamps();
}
