#include "dsp/MultiModeFilter.h"

#include <cmath>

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

    for (auto& f : filters)
        f.reset();
}

void MultiModeFilter::prepare (const juce::dsp::ProcessSpec& newSpec, int exponent)
{
    spec = newSpec;

    if (exponent != 0)
        oversamplingExponent = exponent;

    resetRamps();

    for (auto& f : filters)
        f.reset();

    updateCoefficients();

    for (auto& f : filters)
        f.reset();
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

void MultiModeFilter::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const auto paramSteps = stepsPerBlock (stepScale);
    const auto driftSteps = stepsPerBlock (driftStepScale);

    for (auto& r : paramRamps)
        r.advance (paramSteps);

    for (auto& r : driftRamps)
        r.advance (driftSteps);

    if (! bypassed.load (std::memory_order_relaxed))
    {
        juce::dsp::AudioBlock<double> block (buffer);
        const auto channels = juce::jmin ((size_t) 2, block.getNumChannels());

        // The framework's sections zero every state value of magnitude at most
        // 1e-8 (single precision), and NaN, after each block.
        for (size_t ch = 0; ch < channels; ++ch)
        {
            auto channelBlock = block.getSingleChannelBlock (ch);
            filters[ch].process (juce::dsp::ProcessContextReplacing<double> (channelBlock));
        }

        buffer.setNotClear();
    }

    bool parametersMoved = false;

    for (int ch = 0; ch < 2; ++ch)
    {
        parametersMoved = parametersMoved
                          || effectiveFreq[(size_t) ch] != paramRamps[(size_t) (freqL + ch)].target
                          || effectiveQ[(size_t) ch] != paramRamps[(size_t) (qL + ch)].target
                          || effectiveGain[(size_t) ch] != paramRamps[(size_t) (gainL + ch)].target;
    }

    if (parametersMoved)
        updateCoefficients();

    bool driftMoving = false;

    for (const auto& r : driftRamps)
        driftMoving = driftMoving || r.isMoving();

    if (driftMoving)
        updateCoefficients();
}
