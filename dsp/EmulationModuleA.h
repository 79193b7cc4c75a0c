#pragma once

#include "dsp/DriveStages.h"
#include "dsp/DspContext.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/RandomVariation.h"
#include "dsp/TptFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

// Emulation module A: an equaliser of fixed and stepped peak sections with
// parallel low- and high-frequency paths, a saturation section, output
// filters, stereo operations and a slow random drift of its filters. Its
// character comes entirely from numbered settings (setParameter); each one is
// kept in an atomic slot and recomputes the stage it feeds.
//
// Threads: prepare() and initialiseStages() run when no block runs.
// setParameter() and process() belong to one thread at a time (the owner
// hands settings over between blocks); neither allocates nor locks.
class EmulationModuleA
{
public:
    using Svf = TptFilter;

    explicit EmulationModuleA (MillisecondClock clockIn = systemMillisecondClock());

    // Filter types and shaper modes that every preparation starts from.
    void initialiseStages();

    void prepare (const juce::dsp::ProcessSpec& newSpec);

    // Stores a setting and runs its updater; unknown indices are ignored.
    void setParameter (int index, float value) noexcept;

    // One or two channels in place. Blocks longer than the prepared size are
    // processed as consecutive blocks of that size; channels beyond the
    // prepared count are left alone.
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // The oversampled variant is not built, so the module adds no latency.
    int getLatency() const noexcept { return latencySamples; }

    // While true (an offline render) the drift is paced by the processed
    // audio instead of the wall clock. Audio thread, between blocks.
    void setDriftFollowsAudio (bool shouldFollowAudio) noexcept { clock.followAudio (shouldFollowAudio); }

    // The stored value of a setting; 0 for an index without a slot.
    float getSetting (int index) const noexcept;

    static constexpr int numSlots = 65;

    // Setting indices in slot order (also the order prepare() re-applies them).
    static const std::array<int, numSlots> slotIndices;

    //==============================================================================
    // The updaters, in the order setParameter and prepare use them.
    void updateOversampling() noexcept;
    void updateSaturationDrive() noexcept;
    void updateDriveSpread() noexcept;
    void updateDcTrackers() noexcept;
    void updateHighPass() noexcept;
    void limitLowPass() noexcept;
    void updateLowPass() noexcept;
    void updateWidthFilters() noexcept;
    void updateCrosstalk() noexcept;
    void updatePeakFilter() noexcept;
    void updateLfPath() noexcept;
    void updateHfPaths (float variation) noexcept;
    float applyEqIntensity() const noexcept;
    void updateBand (int group) noexcept;
    void applyDrift() noexcept;

    // Cutoff of one of the module's state-variable filters, limited to the
    // multi-mode filter's share of the rate: the framework's filter diverges
    // at and above half the rate, and the high-frequency paths ask for up to
    // 19 kHz whatever the rate.
    void setSvfCutoff (Svf& filter, double hz) noexcept;

    // Setting index of the input trim, in dB.
    static constexpr int inputTrimIndex = 71;
    // Setting index of the drift smoothing of the module's filters (the
    // processor's smoothing switch; not a slot).
    static constexpr int smoothingIndex = 12;

    // After the input trim changed from `previousTrimDb`, brings the linear
    // filters that run between trim and un-trim to the new scale, so that
    // their stored signal matches the newly trimmed input and the un-trim
    // does not turn the old scale into a step. The saturation stages keep
    // their state: their DC trackers follow the shaper's own offset, which
    // does not scale with the signal.
    void followInputTrim (float previousTrimDb) noexcept;

    // Takes over another module's settings and every state that shapes its
    // sound (filters, ramps, saturation stages, drift draws), so that both
    // give the same samples for the same input from here on. Between modules
    // prepared with the same spec nothing is allocated. The drift clock,
    // `driftRuns` and the scratch buffers stay this module's own.
    void copyStateFrom (const EmulationModuleA& other) noexcept;

    // Every ramp that follows the settings (filter frequencies, Q and gains
    // with their drift, path and output gains) takes its target at once, so
    // the next block plays the settings rather than gliding there from
    // wherever the last preparation left it. The end of a preparation, once
    // every setting has been sent; no block running.
    void jumpToSettings() noexcept;

    // Prepares a module that only plays a copy out for a moment: its drift
    // stays where the copy puts it.
    void prepareAsCopy (const juce::dsp::ProcessSpec& newSpec);

    // While false the filters keep their drift where it is (a module that
    // only plays out for a moment).
    bool driftRuns = true;

    //==============================================================================
    double lowPassLimit = 33000.0;
    std::array<std::atomic<float>, numSlots> settings;

    juce::dsp::ProcessSpec spec { 44100.0, 512, 1 };
    DspContext context;

    std::unique_ptr<Svf> lfFilter, hfFilter1, hfFilter2;
    float lfPathGain = 1.0f;
    float hf1TargetGain = 1.0f, hf1Gain = 1.0f;
    float hf2TargetGain = 1.0f, hf2Gain = 1.0f;

    std::unique_ptr<MultiModeFilter> peakFilter;
    std::unique_ptr<MultiModeFilter> band1Main, band1Companion, band1Fixed;
    std::unique_ptr<MultiModeFilter> band2Main, band2Companion, band2Fixed;
    std::unique_ptr<MultiModeFilter> band3Main, band3Companion, band3Fixed;
    std::unique_ptr<MultiModeFilter> lowPassFilter;
    std::unique_ptr<Svf> highPassFilter;

    std::unique_ptr<SaturationStage> diffStageA, diffStageB, diffStageC, diffStageD;
    std::unique_ptr<SaturationStage> saturationStage2, saturationStage1;
    float differenceGain = 1.0f;

    // Last drift steps: peak filter, crosstalk and high-frequency paths,
    // band groups 1, 2 and 3.
    std::array<juce::uint32, 5> driftTimes {};

    std::unique_ptr<Svf> crosstalkSvf;
    std::unique_ptr<MultiModeFilter> crosstalkFilter;
    double crosstalkCutoff = 60.0;
    std::unique_ptr<SaturationStage> crosstalkDrive;
    double crosstalkDriveAmount = 0.04;
    double crosstalkLevelDb = 0.00031623;

    // Never given an amount, so it passes audio unchanged.
    std::unique_ptr<SaturationStage> preDrive;

    int oversamplingIndex = 0;

    std::unique_ptr<Svf> widthFilter1, widthFilter2, widthFilter3;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputLevelRamp;
    double levelSkipSeconds = (double) 0.0001f;
    double levelRampSeconds = (double) 0.002f;
    float eqIntensityScale = 0.05f;
    int latencySamples = 0;

    // Drift draws come from the module's own generator (tests seed it) and
    // its periods from the injected clock, or from the audio while the host
    // renders offline.
    juce::Random random;
    DriftClock clock;

    // Whether the output low-pass ran in the last block.
    bool lowPassRan = false;

private:
    float slot (int index) const noexcept;
    bool isOn (int index) const noexcept { return slot (index) != 0.0f; }
    MultiModeFilter& bandFilter (int group, int which) const noexcept;
    double driftDraw (double amplitude) noexcept;
    bool driftDue (int stamp, double periodMs) noexcept;

    void processBlock (juce::AudioBuffer<double>& block) noexcept;
    int outputLevelStepsPerBlock (double sampleRate) const noexcept;
    static TptFilter::ParallelPath hfPath (Svf& filter, float gain, float target, double sign, int numSamples) noexcept;
    void processSaturation (juce::AudioBuffer<double>& block) noexcept;
    void processStereoModes (juce::AudioBuffer<double>& block) noexcept;
    void processCrosstalk (juce::AudioBuffer<double>& block) noexcept;
    void processWidth (juce::AudioBuffer<double>& block) noexcept;

    // Scratch buffers sized in prepare(); a block only shrinks their view.
    juce::AudioBuffer<double> dryBuffer, scratchA, scratchB;
    int preparedChannels = 0;
    int preparedBlockSize = 0;
    int levelSkipSteps = 4;


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmulationModuleA)
};
