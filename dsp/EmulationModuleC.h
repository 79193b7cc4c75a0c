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

// The third emulation module: a mid/side stage. A fixed low bump at the
// input, input and component gains, a drive pair, low-pass and high-pass
// filters, three parallel bands and a lightly drifting drive stage, mostly on
// the side signal, with a share of the input mixed back at the end.
//
// Its character comes from numbered settings (setParameter), sent by the
// coefficient sets and, for index 12, by the processor's smoothing switch.
// Setters and process() must not overlap: the owner applies settings between
// blocks. After prepare nothing allocates, whatever the block length.
class EmulationModuleC
{
public:
    EmulationModuleC();

    // Parameter indices the module handles.
    enum Index
    {
        lpfFreq = 4, hpfFreq = 5, outputGain = 6, latencyOff = 7, dryAmount = 8, inputGain = 9,
        spare10 = 10, differenceOut = 11, smoothing = 12,
        driveAmount = 200, bandAGain, bandAFreq, bandBGain, bandBFreq, msMode, bandAOn, bandBOn,
        bandCOn, bandCFreq, bandCGainDb, spare211, msSolo, svfFilters, oversamplingOn,
        driveBeforeCore, oversamplingMode, lpfOn, hpfOn, processedGain, postCoreGain, spare221,
        spare222, drySolo, bandAPeakForm, bandBPeakForm, dcCutoffSelect
    };

    // The module's oversamplers serve a switch that stays off; nothing to build.
    void createOversamplers() {}

    // Resets the five state-variable filters and gives them their types
    // (low-pass, high-pass, high-pass, low-pass, high-pass in member order).
    void initialiseStateVariableFilters();

    // Rate-dependent limits, filters and drive stages; every stored setting is
    // sent again through setParameter. Message thread, no block running.
    void prepare (const juce::dsp::ProcessSpec& newSpec);

    // Every ramp that follows the settings (filter frequencies, Q and gains
    // with their drift, path and output gains) takes its target at once, so
    // the next block plays the settings rather than gliding there from
    // wherever the last preparation left it. The end of a preparation, once
    // every setting has been sent; no block running.
    void jumpToSettings() noexcept;

    // Stores the value (atomically) and recomputes what depends on it; an
    // index the module does not handle is ignored.
    void setParameter (int index, float value) noexcept;

    // The stored value of a handled index (0 for any other).
    float getParameter (int index) const noexcept;

    // Processes the first `spec.numChannels` channels of the buffer; longer
    // blocks than prepared are taken in prepared-size pieces.
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // Filters, bands and the drifting stage on one signal (the side signal
    // under the sets in use).
    void processCore (juce::AudioBuffer<double>& x) noexcept;

    // The core's drifts of one block (drive, then bump); processCore runs
    // it first.
    void applyDrift() noexcept;

    // Drift draws come from the module's own generator, paced by this clock.
    void setRandomSeed (juce::int64 seed) { random.setSeed (seed); }
    void setClock (MillisecondClock newClock) { clock = DriftClock (std::move (newClock)); }

    // While true (an offline render) the drift is paced by the processed
    // audio instead of the wall clock. Audio thread, between blocks.
    void setDriftFollowsAudio (bool shouldFollowAudio) noexcept { clock.followAudio (shouldFollowAudio); }

    // Takes over another module's settings and every state that shapes its
    // sound (filters, drive stages, drift draws and stamps), so that both give
    // the same samples for the same input from here on. Between modules
    // prepared with the same spec nothing is allocated. The drift clock,
    // `driftRuns` and the work buffers stay this module's own.
    void copyStateFrom (const EmulationModuleC& other) noexcept;

    // Prepares a module that only plays a copy out for a moment: its drift
    // stays where the copy puts it.
    void prepareAsCopy (const juce::dsp::ProcessSpec& newSpec);

    // While false the core keeps its drift where it is.
    bool driftRuns = true;

    // Highest cutoff given to a state-variable filter, as a share of the rate:
    // the framework's filter is only defined below half the rate.
    static constexpr double maxStateVariableRatio = 0.476;

    //==============================================================================
    static constexpr int numSlots = 35;

    std::array<std::atomic<float>, numSlots> slots;
    float lowPassLimit = 20000.0f;
    juce::uint32 driveDriftTimeMs = 0;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    DspContext context;
    std::unique_ptr<MultiModeFilter> lowPass, highPass;
    TptFilter bandASvf, bandBSvf, bandCSvf, lowPassSvf, highPassSvf;
    std::unique_ptr<SaturationStage> driftDrive;
    juce::AudioBuffer<double> dryBuffer;
    std::unique_ptr<MultiModeFilter> lowBump;
    juce::uint32 bumpDriftTimeMs = 0;
    float bumpFrequency = 15.66f;
    std::unique_ptr<SaturationStage> driveFirst, driveSecond;
    juce::AudioBuffer<double> midBuffer, sideBuffer;
    std::unique_ptr<MultiModeFilter> bandAPeak, bandBPeak;

private:
    static int slotOf (int index) noexcept;
    float slot (int index) const noexcept { return slots[(size_t) slotOf (index)].load (std::memory_order_relaxed); }
    int channelCount() const noexcept { return (int) spec.numChannels; }

    void setStateVariableCutoff (TptFilter& filter, double hz) noexcept;
    void updateBandPeak (MultiModeFilter& filter, float level, float frequency) noexcept;
    void processPiece (juce::AudioBuffer<double>& buffer) noexcept;
    void driveDrift() noexcept;
    void bumpDrift() noexcept;
    void processDrivePair (juce::AudioBuffer<double>& buffer, int numChannels) noexcept;
    void runDrivePair (juce::AudioBuffer<double>& buffer, int numChannels) noexcept;
    int msModeValue() const noexcept;

    juce::Random random;
    DriftClock clock;
    int allocatedSamples = 0;
    bool isPrepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmulationModuleC)
};
