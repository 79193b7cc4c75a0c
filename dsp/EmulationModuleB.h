#pragma once

#include "dsp/Compressor.h"
#include "dsp/DriveStages.h"
#include "dsp/DspContext.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/RandomVariation.h"
#include "dsp/TptFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

// The second emulation module: a compressor channel whose detector listens to
// a high-passed, band-shaped and partly stereo-linked copy of the input, with
// drive stages before and after it, a colour stage, a two-stage limiter, a
// harmonic-difference stage and a slow random drift of the limiter threshold,
// the colour and harmonic amounts and the band filters.
//
// Its character comes from numbered settings sent through setParameter (the
// coefficient sets, and smoothingIndex for the band filters' drift
// smoothing). Each handled index stores its value in a slot and recomputes the
// stages the slot feeds; prepare sends every slot again so the stages follow
// the new rate.
//
// Threads: setParameter and process are not meant to overlap; the owner
// applies settings between blocks. process neither allocates nor locks: the
// work buffers are sized by prepare, and blocks longer than the prepared size
// are processed in pieces of that size.
class EmulationModuleB
{
public:
    EmulationModuleB();
    virtual ~EmulationModuleB() = default;

    // Shapers of the drive and colour stages, the limiter's threshold and
    // release, the compressor's detector and the side-chain high-pass. Runs
    // before prepare.
    void initialiseStages();

    // Rate, filters, limiter, compressor and work buffers; then every slot is
    // sent again through setParameter.
    void prepare (const juce::dsp::ProcessSpec& newSpec);

    // Every ramp that follows the settings (filter frequencies, Q and gains
    // with their drift, path and output gains) takes its target at once, so
    // the next block plays the settings rather than gliding there from
    // wherever the last preparation left it. A filter whose frequency moves
    // by more than an octave starts from rest (see
    // MultiModeFilter::jumpToTargets): after a model switch the side-chain
    // would otherwise carry a low-frequency burst into the compressor's
    // detector. The end of a preparation, once every setting has been sent
    // (the filters are at rest then anyway), and a model switch under a
    // crossfade; no block running.
    void jumpToSettings() noexcept;

    // Virtual so that tests can record the order in which prepare re-sends
    // the slots.
    virtual void setParameter (int index, float value);

    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // The stored value of a slot (0 for an index that has no slot).
    double getSlot (int index) const noexcept;
    static bool hasSlot (int index) noexcept;

    // Test seams: the clock that paces the drift and the seed of the drift's
    // own generator.
    void setClock (MillisecondClock newClock) { clock = DriftClock (std::move (newClock)); }

    // While true (an offline render) the drift is paced by the processed
    // audio instead of the wall clock. Audio thread, between blocks.
    void setDriftFollowsAudio (bool shouldFollowAudio) noexcept { clock.followAudio (shouldFollowAudio); }
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    // Test seam: the library's sine, logarithm and powers in the shapers,
    // the compressor and the limiter, in place of the fast forms, as the
    // reference the fast output is measured against.
    void setReferenceMath (bool reference) noexcept;

    // Takes over another module's settings and every state that shapes its
    // sound (filters, compressor, limiter, drive stages, drift draws and
    // stamps), so that both give the same samples for the same input from
    // here on. Between modules prepared with the same spec nothing is
    // allocated. The drift clock, `driftRuns` and the work buffers stay this
    // module's own.
    void copyStateFrom (const EmulationModuleB& other) noexcept;

    // Prepares a module that only plays a copy out for a moment: its drift
    // stays where the copy puts it.
    void prepareAsCopy (const juce::dsp::ProcessSpec& newSpec);

    // While false the limiter threshold, the colour and harmonic amounts and
    // the band filters keep the drift they have.
    bool driftRuns = true;

    static constexpr int numBands = 4;
    static constexpr int maxIndex = 158;
    // The setting that switches the drift smoothing of the band filters (the
    // processor's smoothing switch).
    static constexpr int smoothingIndex = 12;

    //==============================================================================
    DspContext context;
    std::unique_ptr<SaturationStage> preDriveSine, preDriveCubic;
    std::unique_ptr<SaturationStage> postDriveSine, postDriveCubic;
    std::unique_ptr<SaturationStage> colourStage;
    std::unique_ptr<SaturationStage> colourReference; // never run; its amount feeds the harmonic stage
    std::unique_ptr<TwoStageLimiter> limiter;
    // The framework's state-variable filter's arithmetic, both channels in
    // one pass.
    TptFilter sideChainSvf;
    std::array<std::unique_ptr<MultiModeFilter>, numBands> shelves, bandPasses, lowerPeaks, upperPeaks;
    std::array<float, numBands> shelfQ { 0.907f, 0.707f, 0.707f, 0.707f };
    std::array<float, numBands> bandPassQ { 0.4f, 0.4f, 0.4f, 0.4f };
    float peakQMin = 0.84945f, peakQMax = 2.002f;
    std::unique_ptr<ChannelCompressor> compressor;
    std::unique_ptr<SaturationStage> harmonicSoftCubic, harmonicHardCubic, harmonicSoftSine, harmonicHardSine;
    float harmonicGain = 1.0f;
    std::unique_ptr<MultiModeFilter> sideChainHighPass;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };

    // Mean gain reduction of the compressor over the last block, in dB.
    float gainReductionDb = 0.0f;

    // Drift: the values last drawn and last applied, and the clock readings at
    // the last application. No drift has been applied before the first block.
    float driftValue = 0.0f, driftApplied = -1.0f;
    float filterDriftValue = 0.0f, filterDriftApplied = -1.0f;
    juce::uint32 driftTimeMs = 0, filterDriftTimeMs = 0;
    bool driftStarted = false, filterDriftStarted = false;

private:
    // The ten drive stages, in the order index 3 sets their cutoff.
    std::array<SaturationStage*, 10> driveStages() const noexcept;

    void applyHarmonicAmounts (float drive) noexcept;
    void applyColourAmounts (float colour) noexcept;
    void updateHarmonicGain (float drive) noexcept;
    void updateBand (int band) noexcept;
    void setDriveAmounts (SaturationStage& sine, SaturationStage& cubic, float a) noexcept;
    void setSideChainSvfCutoff (float hz);
    void allocateWorkBuffers();

    void processPiece (juce::AudioBuffer<double>& buffer, int start, int numSamples) noexcept;
    void applyBands (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& sideChain,
                     std::array<juce::AudioBuffer<double>, numBands>& copies) noexcept;
    void applyColourStage (juce::AudioBuffer<double>& main) noexcept;
    void applyDrift() noexcept;
    void applyHarmonicStage (juce::AudioBuffer<double>& work, juce::AudioBuffer<double>& a,
                             juce::AudioBuffer<double>& b) noexcept;
    float drawDrift() noexcept;
    float slot (int index) const noexcept { return slots[(size_t) index].load (std::memory_order_relaxed); }
    bool isOn (int index) const noexcept { return slot (index) != 0.0f; }

    std::array<std::atomic<float>, maxIndex + 1> slots;
    std::atomic<double> compAttackSec { 0.022841 }, compReleaseSec { 0.081001 };

    // Storage of the block's work buffers: input copy (which becomes the
    // output), main path, side-chain, band copies and the harmonic chains.
    juce::AudioBuffer<double> workStorage, mainStorage, sideChainStorage, harmonicStorageA, harmonicStorageB;
    std::array<juce::AudioBuffer<double>, numBands> bandCopyStorage;
    int capacity = 0;

    juce::Random random;
    DriftClock clock;

    JUCE_DECLARE_NON_COPYABLE (EmulationModuleB)
};
