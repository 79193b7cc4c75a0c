#pragma once

#include "dsp/DspContext.h"
#include <juce_dsp/juce_dsp.h>
#include <array>
#include <atomic>
#include <memory>

// Make-up factors of the two shapers: 10^-0.2 and 10^0.2 in single precision.
extern const float cubicMakeup;
extern const float sineMakeup;

// A sine shaper's DC tracker with the run it finishes:
// x[i] := makeup (shaped[i] - tracker output) + dry x[i].
struct TrackedRun
{
    OnePoleLP* tracker;
    double* x;
    const float* shaped;
    double dry;
    int n;
};

// Saturation stage: mixes a shaped copy of the signal with the dry signal.
// The amount scales the shaper's input and sets the wet share.
class SaturationStage
{
public:
    explicit SaturationStage (DspContext* ctx);
    SaturationStage (const SaturationStage&) = default;
    SaturationStage& operator= (const SaturationStage&) = default;
    virtual ~SaturationStage() = default;

    // Amounts above 1e-4 switch processing on (clamped to 1); anything else
    // selects the pass-through.
    void setAmount (float x) noexcept;

    // 0: clamped cubic, 1: iterated sine with DC removal; other numbers are
    // stored but leave the shaper as it is.
    void setMode (int m) noexcept;

    // Writes this stage's trackers and its context's tracker cutoff
    // (DspContext::driveTrackerCutoff), which the stages on the same context
    // take when they are prepared.
    void setCutoff (float cutoffHz) noexcept;

    // This stage's trackers only; the context's cutoff is left alone.
    void setTrackerCutoff (float cutoffHz) noexcept;

    // Trackers from the context's tracker cutoff and rate; their finite
    // states are kept, so a re-prepare does not make a DC step. Owners set
    // their cutoffs after preparing.
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;

    // One sample in place through the selected operation (shaping or
    // pass-through); the channel picks the DC tracker (0 and 1 only).
    void processSample (double& sample, int channel) noexcept { (this->*processFn) (sample, channel); }
    void process (double& sample, int channel) noexcept { processSample (sample, channel); }

    // A run of samples of one channel; same result as the per-sample call.
    void process (double* samples, int numSamples, int channel) noexcept;

    // Every channel of the buffer, channel by channel.
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // Two runs through two stages (or one stage on two channels) at once;
    // same result as running them one after the other.
    static void processTwo (SaturationStage& a, double* xa, int channelA, SaturationStage& b, double* xb, int channelB, int numSamples) noexcept;

    // Up to four runs (distinct arrays), each through its own stage on the
    // given channel, at once; same result as running them one after the
    // other.
    static void processRuns (SaturationStage* const* stages, double* const* runs, const int* channels, int count, int numSamples) noexcept;

    // Runs are processed in pieces of this many samples.
    static constexpr int chunkLength = 256;

    // Everything of up to `count` runs (distinct arrays of n <= chunkLength
    // samples) but the DC trackers, whose runs are added to `tracked`; the
    // trackers then finish them in any order.
    static void shapeRuns (SaturationStage* const* stages, double* const* runs, const int* channels, int count, int n,
                           float (*shaped)[chunkLength], TrackedRun* tracked, int& numTracked) noexcept;

    // The two operations processSample selects from.
    void shapeSample (double& x, int channel) noexcept;
    void bypassSample (double&, int) noexcept {}

    double cubicShaper (float y, int channel) noexcept;
    double sineShaper (float y, int channel) noexcept;

    // The sine shaper before DC removal and make-up.
    static float rawSineShape (float y) noexcept;

    // Single-precision sine used by the shaper: a series within +-pi (the
    // range of its inner steps), the library's sine beyond.
    static float fastSine (float x) noexcept;

    bool isBypassed() const noexcept;

    using ProcessFn = void (SaturationStage::*) (double&, int) noexcept;
    using ShaperFn = double (SaturationStage::*) (float, int) noexcept;

    float amount = 0.5f;
    // Reference mode for tests: the sine shaper with the library's sine in
    // place of the series.
    bool referenceSine = false;
    ProcessFn processFn = &SaturationStage::bypassSample;
    ShaperFn shaperFn = &SaturationStage::cubicShaper;
    int shaperMode = 0;
    std::array<OnePoleLP, 2> dcTrackers;

private:
    bool hasTrackedSine (int channel) const noexcept;
};

// Two stages in series (the cubic one first, then the sine one) and a trim.
class DrivePair
{
public:
    explicit DrivePair (DspContext* ctx);

    // Prepares both stages, sine shaper on `first`, cubic on `second`, both
    // trackers at `cutoff` (which also becomes the context's cutoff), both
    // stages passing through until setAmounts.
    void setup (const juce::dsp::ProcessSpec& spec, float reserved = 0.0f);

    // a drives the cubic stage (`second`), b the sine stage (`first`).
    void setAmounts (float a, float b) noexcept;

    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // The trim as a factor: 10^(gainDb / 20) in single precision, 0 at or
    // below -100 dB.
    float trimGain() const noexcept;

    DspContext* context;
    std::unique_ptr<SaturationStage> first, second;
    float gainDb = -0.1f;
    float cutoff = 20.0f;

private:
    float reservedSetting = 0.0f;
};

// base + 0.22 drive, worked out in single precision in a way that keeps the
// result exactly base when drive is 0: the amount of a harder-driven copy of
// a stage whose amount is base.
inline float withExtraDrive (float base, float drive) noexcept
{
    return ((base + 0.22f) - base) * (150.0f * drive) / 150.0f + base;
}

// Adds to the dry signal the difference between two two-stage chains
// (cubic then sine each) run at slightly different amounts, so mostly the
// distortion products of the extra drive reach the output.
class DriveDifferenceStage
{
public:
    // Members go in reverse order, so the stages are deleted D, C, B, A.
    explicit DriveDifferenceStage (DspContext* ctx);

    void prepare (const juce::dsp::ProcessSpec& spec);

    void setParameters (float drive, float amountA, float amountC) noexcept;

    void processSample (double& x, int channel) noexcept
    {
        auto p = x;
        stageB->process (p, channel);
        stageD->process (p, channel);
        auto q = x;
        stageA->process (q, channel);
        stageC->process (q, channel);
        x = (p - q + x) * (double) gain;
    }

    void process (juce::AudioBuffer<double>& buffer) noexcept;

    float cutoff = 20.0f;
    DspContext* context;
    std::unique_ptr<SaturationStage> stageA, stageB, stageC, stageD;
    float gain = 1.0f;
};

// The processor's drive section set up for playback: the saturation stage
// (sine shaper, amount 0.025), the pair (0.023 each) and the difference stage
// (0.023 and 0.02718, gain -0.002375 dB). The saturation stage's 11 Hz cutoff
// is written last, so it is the context's tracker cutoff afterwards.
void prepareDriveSection (SaturationStage& saturation, DrivePair& pair, DriveDifferenceStage& difference,
                          const juce::dsp::ProcessSpec& spec);

// The saturation stage, the pair and the difference stage one after the
// other on the buffer, with the same result as their own process calls. On
// two channels the three stages work through the block in short pieces, each
// a piece behind the one before, so the saturation stage's and the pair's
// sine shapers share one pass of the tracked sine kernel.
void processDriveSection (SaturationStage& saturation, DrivePair& pair, DriveDifferenceStage& difference,
                          juce::AudioBuffer<double>& buffer) noexcept;
