#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/RandomVariation.h"

#include <vector>

// Crest factor of the side-chain (smoothed peak of x^2 over smoothed mean of
// x^2), from which the compressor derives its automatic attack and release
// times: the spikier the signal, the shorter both times.
class CrestFactorDetector
{
public:
    CrestFactorDetector() noexcept { prepare (44100.0); }

    void prepare (double sampleRate) noexcept;

    // The state a long silence leaves: both envelopes, the crest factor and
    // the mean times at nothing, and the next block continues from there
    // instead of starting from its first sample's power. Signal that follows
    // then gets the short times of an onset, as it does after a pause.
    void settleOnSilence() noexcept;

    // A block is run in three steps so that callers can feed it in pieces
    // (a mono mean built chunk by chunk) without a block-sized buffer.
    void beginBlock (double firstSample) noexcept;
    void addSamples (const double* samples, int count) noexcept;
    void endBlock (int count) noexcept;

    double autoAttackS = 0.0;
    double autoReleaseS = 0.14;
    double meanAttackS = 0.0;
    double meanReleaseS = 0.14;
    double peakEnv = 0.0;
    double rmsEnv = 0.0;
    double smoothCoef = 0.0;
    double smoothCoefComplement = 1.0;
    double maxAttackS = 0.08;
    double maxReleaseS = 1.0;
    double crestFactor = 0.0;

    // Whether an envelope at exactly 0 is taken for one that has never seen
    // signal, and starts from the next block's first sample (see beginBlock).
    bool startsFromFirstSample = true;

private:
    double attackSum = 0.0, releaseSum = 0.0;
};

// Feed-forward peak compressor / downward expander, one detector per channel.
// Owners write a setting and then call update(); the automatic-time switches
// and multipliers are read directly.
class ChannelCompressor
{
public:
    ChannelCompressor();

    void prepare (const juce::dsp::ProcessSpec& spec);

    // Derived gains and the times in use from the settings.
    void update() noexcept;

    // Takes over another compressor's settings, times, envelopes, crest
    // detector and random draws, so that both give the same samples for the
    // same input from here on. Between compressors prepared with the same
    // spec nothing is allocated: the envelopes are copied in place and the
    // per-block scratch stays this compressor's own.
    void copyStateFrom (const ChannelCompressor& other) noexcept;

    // The detectors as a long silence leaves them: every envelope at 0 and
    // the crest detector settled (see CrestFactorDetector::settleOnSilence),
    // so that a signal starts as it does after a pause.
    void settleOnSilence() noexcept;

    // expFactor from timeFactor and the rate, then both coefficients.
    void updateTimeConstants() noexcept;

    // Automatic times from the mean over one block of detector samples, held
    // for a whole block. compressBlock does not use it: there the times
    // follow a grid of samples (see compressBlock).
    void updateAutoTimes (const double* samples, int count) noexcept;

    // Automatic times from the mean of several channels; null channel pointers
    // (or none at all) count as silence.
    void updateAutoTimesFromMean (const double* const* channels, int numChannels, int count) noexcept;

    // Full law: knee, expander, range floor and random timing.
    double processSample (int channel, double detectorInput, double sample) noexcept;

    // Compresses each channel of the buffer on its own side-chain channel,
    // with automatic times from the mono mean of the side-chain, and returns
    // the block's mean gain reduction in dB (each sample floored at -100 dB).
    // The side-chain is read, not changed. The crest detector follows the
    // side-chain sample by sample; at every autoTimesGrid-th sample since the
    // prepare the automatic times become the ones a block of that one sample
    // would get, held to the next such sample, so the sound does not depend
    // on how the audio is split into blocks; side-chain samples beyond the buffer's
    // length are not read, and a side-chain shorter than the buffer counts
    // as silence after its end.
    float compressBlock (juce::AudioBuffer<double>& sideChain, juce::AudioBuffer<double>& buffer) noexcept;

    // Plain law (hard knee, no expander, no range floor, no random timing),
    // the sample being its own detector input. For ratios of 1 or more the
    // gains are worked out in block passes with fastmath's logarithm and
    // power of two (within a few units in the last place of the library's
    // power).
    void process (const juce::dsp::ProcessContextReplacing<double>& context) noexcept;

    // compressBlock works out the automatic times every autoTimesGrid samples,
    // counted from the prepare, and holds them in between.
    static constexpr int autoTimesGrid = 32;

    // exp(expFactor / ms), 0 for times under 1 us, kept within 0..1.
    double timeCoefficient (double ms) const noexcept;

    int direction = 0;
    float lastGain = 0.0f;
    float lastGainDb = -100.0f; // lastGain in dB, floored at -100 (for the reduction reading)
    bool autoAttack = false;
    bool autoRelease = false;
    CrestFactorDetector crest;
    float attackMultiplier = 0.9f;
    float releaseMultiplier = 0.9f;
    float timeFactor = 100.0f;
    std::vector<double> envelope;
    double sampleRate = 44100.0;
    double expFactor = -0.142;
    double attackMs = 1.0;
    double releaseMs = 100.0;
    double attackCoef = 0.0;
    double releaseCoef = 0.0;
    double thresholdGain = 1.0;
    double invThreshold = 1.0;
    double invRatio = 1.0;
    double thresholdDb = 0.0;
    double ratio = 1.0;
    double attackSettingMs = 1.0;
    double releaseSettingMs = 100.0;
    double kneeDb = 0.0;
    double rangeDb = 50.0;
    int expand = 0;
    double lastLevelDb = -999.0;
    bool randomiseAttack = false;
    bool randomiseRelease = false;

    // Reference mode for tests: the law sample by sample with the library's
    // logarithm and powers, in place of the block passes with fastmath's.
    bool referenceMath = false;

    // Draws of the random timing; like the rest of the compressor, used on
    // the audio thread only. Tests may seed it.
    juce::Random random;

private:
    void applyAutoTimes() noexcept;
    void onLevelTurn (double levelDb, float gainDb) noexcept;

    // The direction tracking of onLevelTurn: 1 for a turn upwards, -1 for a
    // turn downwards, else 0.
    int trackLevelTurn (double levelDb) noexcept;

    // compressBlock's law for one channel, or for the first two channels at
    // once, while the times stay put: the same result as processSample over
    // the run, the side-chain beyond detectorSamples (or a null detector)
    // counting as silence. The pair form adds the second channel's gains in
    // dB to the sum after the first channel's, as the channel-by-channel
    // form does, so it needs a block of at most secondEnvelope's size.
    // The side-chain channels whose mean drives the automatic times; null
    // channel pointers count as silence, and so does anything beyond
    // numSamples.
    struct SideChainMean
    {
        const double* const* channels;
        int numChannels;
        int numSamples;
    };

    // With automatic times the envelope's coefficients of each sample come
    // from the arrays (else from attackCoef and releaseCoef).
    void compressRun (int channel, const double* detector, int detectorSamples, double* samples, int numSamples,
                      double& gainDbSum, const double* attackCoefs, const double* releaseCoefs) noexcept;
    // The pair form takes the coefficients as constant from one point of
    // their grid (the first at firstGridPoint, then every autoTimesGrid
    // samples) to the next.
    void compressPair (const double* const* detectors, int detectorSamples, double* const* samples, int numSamples,
                       double& gainDbSum, const double* attackCoefs, const double* releaseCoefs,
                       int firstGridPoint) noexcept;

    // The envelope's coefficients for samples start .. start + n - 1 (n at
    // most runChunk) of the side-chain mean: the automatic ones from the
    // crest detector, which moves on by those samples, the fixed one where a
    // time is not automatic. The times and coefficients in use become the
    // last sample's.
    void autoCoefficients (const SideChainMean& source, int start, int n, double* attackCoefs,
                           double* releaseCoefs) noexcept;
    static void sideChainMean (const SideChainMean& source, int start, int n, double* mean) noexcept;

    // The times and coefficients of the sample the crest detector has just
    // taken, as a block of that one sample would set them; held until the
    // next point of the grid.
    void autoTimesAtGridPoint() noexcept;

    // The law and the gain for one channel's envelope values and their
    // base-2 logarithms (at most runChunk of them), applied to the samples;
    // the gain in dB of each sample goes to gainDb, and the level-turn
    // tracking and the last gain are brought up to date.
    void applyLaw (const double* env, const double* logEnv, int n, double* samples, float* gainDb) noexcept;

    // The longest run applyLaw takes.
    static constexpr int runChunk = 256;

    // Base-2 logarithm of the law's gain (0 for unity) from the envelope and
    // its logarithm; NaN where the law has no defined value.
    double lawLog2Gain (double e, double log2e, double levelDb) const noexcept;

    // The gain law's constants, derived from the settings by update() so the
    // per-sample path needs one logarithm and at most one power of two.
    struct Law
    {
        float exponent = 0.0f;        // p
        double log2InvThreshold = 0.0;
        bool kneeActive = false;
        double kneeLowDb = 0.0, kneeHighDb = 0.0;
        float kneeExponent = 0.0f;    // q
        double kneeGain = 0.0;        // t
        double kneeLog2Scale = 0.0;   // log2 of the factor the envelope is scaled by in the knee
        float floorGain = 0.0f, floorGainDb = -100.0f;
    };

    Law law;

    // The second channel's envelope and its base-2 logarithm over the block
    // in progress, and both channels' gains in dB (sized in prepare to the
    // largest block).
    std::vector<double> secondEnvelope, secondLogEnvelope;
    std::vector<float> blockGainDb;

    // The automatic times' coefficients of each sample of the block in
    // progress, worked out before any channel is compressed (the side-chain
    // may be the audio buffer itself); sized in prepare to the largest block.
    std::vector<double> blockAttackCoefs, blockReleaseCoefs;

    // The automatic times' grid: the position of the next sample since the
    // prepare, modulo the spacing, and the coefficients of the last point
    // (none after a prepare, a settling on silence or a block without
    // automatic times: the next sample then takes its own).
    int autoGridPhase = 0;
    bool autoCoefsHeld = false;
    double heldAttackCoef = 0.0, heldReleaseCoef = 0.0;
};

// Two compressors in series used as a limiter: a gentle 4:1 stage at -1 dB
// followed by a brick-wall stage at thresholdDb.
class TwoStageLimiter
{
public:
    TwoStageLimiter() = default;

    // Rate, both stages' prepare, setup and reset, in that order.
    void prepare (const juce::dsp::ProcessSpec& spec);

    void setup() noexcept;
    void reset() noexcept;

    // Both stages and the settings taken over from another limiter (see
    // ChannelCompressor::copyStateFrom); nothing is allocated.
    void copyStateFrom (const TwoStageLimiter& other) noexcept;

    // Stage 1 over the whole block, then stage 2 over the same block.
    void process (const juce::dsp::ProcessContextReplacing<double>& context) noexcept;

    ChannelCompressor stage1, stage2;
    double sampleRate = 44100.0;
    double thresholdDb = 0.0;
    double releaseMs = 100.0;
};

// Pulls the first two side-chain channels the given share of the way towards
// their mean (by default 97 %, taken in single precision), so both channels
// are detected on nearly the same level while keeping a trace of their
// difference. Does nothing unless the buffer has two channels or more.
void linkSideChainStereo (juce::AudioBuffer<double>& sideChain, double amount = (double) 0.97f) noexcept;
