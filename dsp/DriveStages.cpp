#include "dsp/DriveStages.h"

#include <algorithm>
#include <cmath>

std::atomic<float> sharedDcCutoff { 3.0f };

const float cubicMakeup = std::pow (10.0f, -0.2f);
const float sineMakeup = std::pow (10.0f, 0.2f);

namespace
{
// Trackers start at the sine shaper's output for silence, so a stage that
// starts on silence produces no DC step.
const float silentSineShape = Q_204::rawSineShape (0.0f);

constexpr int chunkSize = 256;
} // namespace

//==============================================================================
Q_204::Q_204 (DspContext* ctx)
    : dcTrackers { OnePoleLP (ctx, silentSineShape), OnePoleLP (ctx, silentSineShape) }
{
}

void Q_204::setAmount (float x) noexcept
{
    if (x > 1.0e-4f)
    {
        amount = std::min (1.0f, x);
        processFn = &Q_204::processSample;
    }
    else
    {
        amount = 0.0f;
        processFn = &Q_204::bypassSample;
    }
}

void Q_204::setMode (int m) noexcept
{
    if (m == shaperMode)
        return;

    shaperMode = m;

    if (m == 1)
        shaperFn = &Q_204::sineShaper;
    else if (m == 0)
        shaperFn = &Q_204::cubicShaper;
}

void Q_204::setCutoff (float cutoffHz) noexcept
{
    sharedDcCutoff.store (cutoffHz, std::memory_order_relaxed);
    setTrackerCutoff (cutoffHz);
}

void Q_204::setTrackerCutoff (float cutoffHz) noexcept
{
    for (auto& tracker : dcTrackers)
        tracker.setCutoff ((double) cutoffHz);
}

void Q_204::prepare (const juce::dsp::ProcessSpec&) noexcept
{
    setTrackerCutoff (sharedDcCutoff.load (std::memory_order_relaxed));
}

void Q_204::processSample (double& x, int channel) noexcept
{
    const auto y = (float) ((double) amount * x);
    const auto w = (this->*shaperFn) (y, channel);
    x = w + (double) (1.0f - amount) * x;
}

double Q_204::cubicShaper (float y, int) noexcept
{
    auto u = (float) juce::jlimit (-1.0, 1.0, (double) y);

    for (int i = 0; i < 3; ++i)
        u = (float) ((1.0 - (double) (u * u) / 3.0) * ((double) u * 3.0 * 0.5));

    return (double) (u * cubicMakeup);
}

float Q_204::rawSineShape (float y) noexcept
{
    auto s = std::sin (y);
    s = std::sin (std::abs (s * s * s * s * s * s * s * s) + s - 0.1f);
    s = std::sin (std::abs (s * s * s * s) + s - 0.1f);
    return std::abs (s * s) + s - 0.1f;
}

double Q_204::sineShaper (float y, int channel) noexcept
{
    auto v = rawSineShape (y);

    // Only the two main channels have a tracker; further channels keep the
    // shaper's DC.
    if (channel == 0 || channel == 1)
        v = v - dcTrackers[(size_t) channel].step (v);

    return (double) (sineMakeup * v);
}

void Q_204::process (double* samples, int numSamples, int channel) noexcept
{
    if (processFn == &Q_204::bypassSample)
        return;

    // The shaper is chosen once per run rather than per sample.
    const auto wet = (double) amount;
    const auto dry = (double) (1.0f - amount);

    if (shaperFn == &Q_204::sineShaper)
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = sineShaper ((float) (wet * samples[i]), channel) + dry * samples[i];
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = cubicShaper ((float) (wet * samples[i]), channel) + dry * samples[i];
    }
}

void Q_204::process (juce::AudioBuffer<double>& buffer) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        process (buffer.getWritePointer (ch), buffer.getNumSamples(), ch);
}

//==============================================================================
DrivePair::DrivePair (DspContext* ctx)
    : context (ctx), first (std::make_unique<Q_204> (ctx)), second (std::make_unique<Q_204> (ctx))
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
    for (int ch = 0; ch < stereoChannels; ++ch)
        second->process (buffer.getWritePointer (ch), numSamples, ch);

    for (int ch = 0; ch < stereoChannels; ++ch)
        first->process (buffer.getWritePointer (ch), numSamples, ch);

    const auto trim = gainDb <= -100.0f ? 0.0f : std::pow (10.0f, gainDb / 20.0f);
    buffer.applyGain ((double) trim);
}

//==============================================================================
DriveDifferenceStage::DriveDifferenceStage (DspContext* ctx)
    : context (ctx),
      stageA (std::make_unique<Q_204> (ctx)),
      stageB (std::make_unique<Q_204> (ctx)),
      stageC (std::make_unique<Q_204> (ctx)),
      stageD (std::make_unique<Q_204> (ctx))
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

    const auto extra = [drive] (float base)
    {
        return ((base + 0.22f) - base) * (150.0f * drive) / 150.0f + base;
    };

    stageA->setAmount (amountA);
    stageC->setAmount (amountC);
    stageB->setAmount (extra (amountA));
    stageD->setAmount (extra (amountC));
}

void DriveDifferenceStage::process (juce::AudioBuffer<double>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto g = (double) gain;

    // Each stage keeps only per-channel state, so the two chains can run over
    // short runs of samples instead of sample by sample.
    double p[chunkSize], q[chunkSize];

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* x = buffer.getWritePointer (ch);

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const auto n = std::min (chunkSize, numSamples - start);
            std::copy (x + start, x + start + n, p);
            std::copy (x + start, x + start + n, q);

            stageB->process (p, n, ch);
            stageD->process (p, n, ch);
            stageA->process (q, n, ch);
            stageC->process (q, n, ch);

            for (int i = 0; i < n; ++i)
                x[start + i] = (p[i] - q[i] + x[start + i]) * g;
        }
    }
}
