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

constexpr float piHigh = 3.14159274f;   // pi rounded to float
constexpr float piLow = -8.74227766e-8f; // pi - piHigh

// Sine for |x| <= pi in single precision, within 2 ulp of the exact value:
// folded onto [-pi/2, pi/2] and evaluated by its series to x^13 (truncation
// below 7e-10). Branch-free, so loops over it vectorise; the shaper's inner
// arguments always lie in this range.
inline float sinWithinPi (float x) noexcept
{
    // sin |x| = sin (pi - |x|) = sin (min (|x|, pi - |x|)); min and the sign
    // transfer keep the loop free of branches, so it vectorises.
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

inline float sineSteps (float s) noexcept
{
    s = sinWithinPi (std::abs (s * s * s * s * s * s * s * s) + s - 0.1f);
    s = sinWithinPi (std::abs (s * s * s * s) + s - 0.1f);
    return std::abs (s * s) + s - 0.1f;
}
// Clamped to +-1, then u -> (1 - u^2 / 3) * 1.5 u three times: the square in
// single precision, the rest in double; each step rounded to float.
inline double cubicShape (float y) noexcept
{
    auto u = std::max (-1.0f, std::min (1.0f, y)); // clamping in float or double gives the same float

    u = (float) ((1.0 - (double) (u * u) / 3.0) * ((double) u * 3.0 * 0.5));
    u = (float) ((1.0 - (double) (u * u) / 3.0) * ((double) u * 3.0 * 0.5));
    u = (float) ((1.0 - (double) (u * u) / 3.0) * ((double) u * 3.0 * 0.5));

    return (double) (u * cubicMakeup);
}
} // namespace

float Q_204::fastSine (float x) noexcept
{
    return std::abs (x) <= piHigh ? sinWithinPi (x) : std::sin (x);
}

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
        processFn = &Q_204::shapeSample;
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

void Q_204::shapeSample (double& x, int channel) noexcept
{
    const auto y = (float) ((double) amount * x);
    const auto w = (this->*shaperFn) (y, channel);
    x = w + (double) (1.0f - amount) * x;
}

double Q_204::cubicShaper (float y, int) noexcept
{
    return cubicShape (y);
}

float Q_204::rawSineShape (float y) noexcept
{
    return sineSteps (fastSine (y));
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

bool Q_204::isBypassed() const noexcept
{
    return processFn == &Q_204::bypassSample;
}

bool Q_204::hasTrackedSine (int channel) const noexcept
{
    return ! isBypassed() && shaperFn == &Q_204::sineShaper && (channel == 0 || channel == 1);
}

void Q_204::shapeRun (const double* x, float* shaped, int n) const noexcept
{
    const auto wet = (double) amount;

    for (int i = 0; i < n; ++i)
        shaped[i] = (float) (wet * x[i]);

    int inRange = 0;
    for (int i = 0; i < n; ++i)
        inRange += std::abs (shaped[i]) <= piHigh ? 1 : 0;

    if (inRange == n)
        for (int i = 0; i < n; ++i)
            shaped[i] = sinWithinPi (shaped[i]);
    else
        for (int i = 0; i < n; ++i)
            shaped[i] = fastSine (shaped[i]);

    for (int i = 0; i < n; ++i)
        shaped[i] = sineSteps (shaped[i]);
}

void Q_204::process (double* samples, int numSamples, int channel) noexcept
{
    if (isBypassed())
        return;

    const auto dry = (double) (1.0f - amount);

    if (shaperFn != &Q_204::sineShaper)
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] = cubicShape ((float) (amount * samples[i])) + dry * samples[i];
        return;
    }

    // The sines of a run are worked out first, where they vectorise; the DC
    // tracker's recursion follows sample by sample.
    float shaped[chunkSize];

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = std::min (chunkSize, numSamples - start);
        auto* x = samples + start;
        shapeRun (x, shaped, n);

        if (channel == 0 || channel == 1)
        {
            auto& tracker = dcTrackers[(size_t) channel];
            for (int i = 0; i < n; ++i)
            {
                const auto v = shaped[i];
                x[i] = (double) (sineMakeup * (v - tracker.step (v))) + dry * x[i];
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
                x[i] = (double) (sineMakeup * shaped[i]) + dry * x[i];
        }
    }
}

void Q_204::processTwo (Q_204& a, double* xa, int channelA, Q_204& b, double* xb, int channelB, int numSamples) noexcept
{
    // Each tracker step waits for the one before; two independent trackers
    // stepped in the same loop overlap their waits.
    if (! (a.hasTrackedSine (channelA) && b.hasTrackedSine (channelB)) || (&a == &b && channelA == channelB))
    {
        a.process (xa, numSamples, channelA);
        b.process (xb, numSamples, channelB);
        return;
    }

    auto& trackerA = a.dcTrackers[(size_t) channelA];
    auto& trackerB = b.dcTrackers[(size_t) channelB];
    const auto dryA = (double) (1.0f - a.amount);
    const auto dryB = (double) (1.0f - b.amount);
    float shapedA[chunkSize], shapedB[chunkSize];

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto n = std::min (chunkSize, numSamples - start);
        auto* ya = xa + start;
        auto* yb = xb + start;
        a.shapeRun (ya, shapedA, n);
        b.shapeRun (yb, shapedB, n);

        for (int i = 0; i < n; ++i)
        {
            const auto va = shapedA[i];
            const auto vb = shapedB[i];
            ya[i] = (double) (sineMakeup * (va - trackerA.step (va))) + dryA * ya[i];
            yb[i] = (double) (sineMakeup * (vb - trackerB.step (vb))) + dryB * yb[i];
        }
    }
}

void Q_204::process (juce::AudioBuffer<double>& buffer) noexcept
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

    if (stereoChannels == 2)
        Q_204::processTwo (*first, buffer.getWritePointer (0), 0, *first, buffer.getWritePointer (1), 1, numSamples);
    else if (stereoChannels == 1)
        first->process (buffer.getWritePointer (0), numSamples, 0);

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

    stageA->setAmount (amountA);
    stageC->setAmount (amountC);
    stageB->setAmount (withExtraDrive (amountA, drive));
    stageD->setAmount (withExtraDrive (amountC, drive));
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
            stageA->process (q, n, ch);
            Q_204::processTwo (*stageD, p, ch, *stageC, q, ch, n);

            for (int i = 0; i < n; ++i)
                x[start + i] = (p[i] - q[i] + x[start + i]) * g;
        }
    }
}

void prepareDriveSection (Q_204& saturation, DrivePair& pair, DriveDifferenceStage& difference,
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
