#include "dsp/Compressor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// A value in [0, x / 100) from the framework's shared generator.
double randomShortening (double x) noexcept
{
    return x * (double) juce::Random::getSystemRandom().nextInt (10000) / 10000.0 / 100.0;
}

float dbToGainFloat (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}

float gainToDbFloat (float gain) noexcept
{
    return gain > 0.0f ? std::max (20.0f * std::log10 (gain), -100.0f) : -100.0f;
}
} // namespace

//==============================================================================
void CrestFactorDetector::prepare (double sampleRate) noexcept
{
    smoothCoef = std::exp (-1.0 / (0.2 * sampleRate));
    if (! (smoothCoef >= 0.0 && smoothCoef <= 1.0))
        smoothCoef = 0.0;
    smoothCoefComplement = 1.0 - smoothCoef;
}

void CrestFactorDetector::beginBlock (double firstSample) noexcept
{
    // A detector that has never seen signal starts from the power of the first
    // sample, the quantity both envelopes track. Starting from the raw sample
    // would give a negative mean for a negative first sample, hence a crest
    // factor of 0 and instant times until the mean climbed back above 0.
    const auto power = firstSample * firstSample;

    if (peakEnv == 0.0)
        peakEnv = power;
    if (rmsEnv == 0.0)
        rmsEnv = power;

    attackSum = 0.0;
    releaseSum = 0.0;
}

void CrestFactorDetector::addSamples (const double* samples, int count) noexcept
{
    const auto a = smoothCoef;
    const auto b = smoothCoefComplement;

    for (int i = 0; i < count; ++i)
    {
        const auto s = samples[i] * samples[i];
        peakEnv = std::max (a * peakEnv + b * s, s);
        rmsEnv = a * rmsEnv + b * s;

        const auto quotient = peakEnv / rmsEnv;
        crestFactor = quotient > 0.0 ? quotient : 0.0; // NaN counts as 0

        if (crestFactor > 0.0)
        {
            autoAttackS = 2.0 * maxAttackS / crestFactor;
            autoReleaseS = 2.0 * maxReleaseS / crestFactor - autoAttackS;
            attackSum += autoAttackS;
            releaseSum += autoReleaseS;
        }
    }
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
    crest.prepare (spec.sampleRate);
    updateTimeConstants();
    envelope.assign ((size_t) spec.numChannels, 0.0);
    update();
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

    const auto scale = (double) (float) (1.0 / std::max (1, numChannels));

    // The mean is built in small pieces on the stack, so blocks of any length
    // run without a work buffer.
    constexpr int chunkSize = 256;
    double work[chunkSize];

    for (int start = 0; start < count; start += chunkSize)
    {
        const auto n = std::min (chunkSize, count - start);
        std::fill (work, work + n, 0.0);

        bool anySignal = false;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            if (const auto* src = channels[ch])
            {
                anySignal = true;
                for (int i = 0; i < n; ++i)
                    work[i] += src[start + i];
            }
        }

        if (anySignal && numChannels > 1)
            for (int i = 0; i < n; ++i)
                work[i] *= scale;

        if (start == 0)
            crest.beginBlock (work[0]);

        crest.addSamples (work, n);
    }

    crest.endBlock (count);
    applyAutoTimes();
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

float ChannelCompressor::staticGain (double e, double levelDb) const noexcept
{
    const auto p = (float) (expand == 0 ? invRatio - 1.0 : 1.0 - invRatio);
    const auto halfKnee = kneeDb * 0.5;

    double gain = 1.0;
    bool kneeDone = false;

    if (ratio > 1.0 && kneeDb > 0.0 && levelDb > thresholdDb - halfKnee && levelDb < thresholdDb + halfKnee)
    {
        const auto lo = (float) (thresholdDb - halfKnee);
        const auto hi = (float) (thresholdDb + halfKnee);
        const auto m = std::min (0.0f, hi);
        const auto span = m - lo;

        // With the threshold at half the knee the knee's lower end sits at
        // 0 dB, where the interpolation range closes up (m == lo): that knee
        // has no width left, so the hard-knee law below takes over.
        if (span != 0.0f)
        {
            const auto q = p * ((float) thresholdDb - lo) / span;

            if (expand == 0)
            {
                const auto t = lo <= -100.0f ? 0.0f : std::pow (10.0f, lo / 20.0f);
                gain = t > e ? 1.0 : std::pow (e * (double) (1.0f / t), (double) q);
            }
            else
            {
                const auto t = hi <= -100.0f ? 0.0f : std::pow (10.0f, hi / 20.0f);
                gain = t > e ? std::pow (e / t, (double) q) : 1.0;
            }

            kneeDone = true;
        }
    }

    if (! kneeDone)
    {
        if (expand == 0)
            gain = thresholdGain > e ? 1.0 : std::pow (e * invThreshold, (double) p);
        else
            gain = thresholdGain > e ? std::pow (e * invThreshold, (double) p) : 1.0;
    }

    // Limits of the law (0 * infinity at a threshold of -inf, ratios at or
    // below 0, levels past the float range) must neither pass NaN on nor boost.
    const auto g = (float) gain;
    if (! (g >= 0.0f))
        return 1.0f;
    return std::min (g, 1.0f);
}

void ChannelCompressor::onLevelTurn (double levelDb, float gain) noexcept
{
    const auto rounded = std::round (levelDb);
    const auto turnsUp = rounded > lastLevelDb && direction == 0 && levelDb > -60.0;
    const auto turnsDown = ! turnsUp && rounded < lastLevelDb && direction == 1 && levelDb > -60.0;
    lastLevelDb = rounded;

    if (! (turnsUp || turnsDown))
        return;

    direction = turnsUp ? 1 : 0;

    const auto shortenRelease = turnsUp && randomiseRelease && ! autoRelease;
    const auto shortenAttack = turnsDown && randomiseAttack && ! autoAttack;

    if (! (shortenRelease || shortenAttack))
        return;

    // 1 with no gain reduction, 0 from 20 dB of reduction on: the deeper the
    // reduction, the less the times are varied.
    const auto n = juce::jlimit (0.0, 1.0, ((double) std::max (gainToDbFloat (gain), -20.0f) + 20.0) / 20.0);

    if (shortenRelease)
    {
        releaseMs = (1.0 - randomShortening (n * 9.99 + 0.01)) * releaseSettingMs;
        releaseCoef = timeCoefficient (releaseMs);
    }
    else
    {
        attackMs = (1.0 - randomShortening (n * 0.99 + 0.01)) * attackSettingMs;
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

    const auto levelDb = e > 0.0 ? std::max (20.0 * std::log10 (e), -100.0) : -100.0;
    const auto g = staticGain (e, levelDb);

    onLevelTurn (levelDb, g);

    // Range floor.
    const auto floorDb = -rangeDb;
    double applied;

    if (g == 1.0f)
    {
        applied = 1.0; // whatever the floor, the gain is capped at 1 below
    }
    else
    {
        const auto gainDb = gainToDbFloat (g);
        if (floorDb > (double) gainDb)
            applied = floorDb <= -100.0 ? 0.0 : std::pow (10.0, floorDb / 20.0);
        else
            applied = (double) dbToGainFloat (gainDb);
    }

    lastGain = (float) std::min (1.0, applied);
    return sample * (double) lastGain;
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
void linkSideChainStereo (juce::AudioBuffer<double>& sideChain) noexcept
{
    if (sideChain.getNumChannels() < 2 || sideChain.hasBeenCleared())
        return;

    constexpr auto amount = (double) 0.97f;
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
