/*
 * Copies every setting and every piece of running state from another compressor or limiter, so
 * that both give the same samples for the same input from then on. The per-block scratch vectors
 * are left alone, so nothing is allocated. The limiter's copy hands each stage to the compressor's
 * copy, then takes over its own three settings.
 */
#include "dsp/Compressor.h"

#include <algorithm>

void ChannelCompressor::copyStateFrom (const ChannelCompressor& other) noexcept
{
    direction = other.direction;
    lastGain = other.lastGain;
    lastGainDb = other.lastGainDb;
    autoAttack = other.autoAttack;
    autoRelease = other.autoRelease;
    crest = other.crest;
    attackMultiplier = other.attackMultiplier;
    releaseMultiplier = other.releaseMultiplier;
    timeFactor = other.timeFactor;

    // The envelopes are not resized: the copy covers only the channels both have, so compressors
    // prepared with the same spec copy in place without allocating.
    jassert (envelope.size() == other.envelope.size());
    std::copy_n (other.envelope.begin(), std::min (envelope.size(), other.envelope.size()), envelope.begin());

    sampleRate = other.sampleRate;
    expFactor = other.expFactor;
    attackMs = other.attackMs;
    releaseMs = other.releaseMs;
    attackCoef = other.attackCoef;
    releaseCoef = other.releaseCoef;
    thresholdGain = other.thresholdGain;
    invThreshold = other.invThreshold;
    invRatio = other.invRatio;
    thresholdDb = other.thresholdDb;
    ratio = other.ratio;
    attackSettingMs = other.attackSettingMs;
    releaseSettingMs = other.releaseSettingMs;
    kneeDb = other.kneeDb;
    rangeDb = other.rangeDb;
    expand = other.expand;
    lastLevelDb = other.lastLevelDb;
    randomiseAttack = other.randomiseAttack;
    randomiseRelease = other.randomiseRelease;
    referenceMath = other.referenceMath;
    // Copying the generator makes later random attack and release draws repeat the other's
    // sequence.
    random = other.random;
    law = other.law;
    // Grid phase and held coefficients keep the automatic-time grid points on the same samples.
    autoGridPhase = other.autoGridPhase;
    autoCoefsHeld = other.autoCoefsHeld;
    heldAttackCoef = other.heldAttackCoef;
    heldReleaseCoef = other.heldReleaseCoef;
}

void TwoStageLimiter::copyStateFrom (const TwoStageLimiter& other) noexcept
{
    stage1.copyStateFrom (other.stage1);
    stage2.copyStateFrom (other.stage2);
    sampleRate = other.sampleRate;
    thresholdDb = other.thresholdDb;
    releaseMs = other.releaseMs;
}
