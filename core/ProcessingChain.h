#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "core/BlockLevels.h"
#include "core/ModelSelection.h"
#include "core/ModelTransition.h"
#include "core/ParameterTable.h"
#include "core/PendingSettings.h"
#include "dsp/Compressor.h"
#include "dsp/DriveStages.h"
#include "dsp/Decibels.h"
#include "dsp/AnalogStageCrossfade.h"
#include "dsp/DspContext.h"
#include "dsp/EmulationModuleA.h"
#include "dsp/EmulationModuleACrossfade.h"
#include "dsp/EmulationModuleB.h"
#include "dsp/EmulationModuleC.h"
#include "dsp/EqPathCrossfade.h"
#include "dsp/GainRamp.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/ModuleCrossfade.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/StateVariableFilter.h"
#include "dsp/StereoDelayLine.h"
#include "dsp/SwitchCrossfade.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>

// The channel strip without the plug-in around it: the processing objects,
// their preparation, the block driver and the chain in its fixed order, and
// the loading of the emulation models. Settings arrive through the parameter
// mirror and the pending bits (see ProcessingChainBlock.cpp for the hand-over) and are
// applied between blocks; the chain reports work for the message thread as
// pending message tasks and never calls back into its owner.
class ProcessingChain
{
public:
    // `inputBusChannels` sizes the equaliser's oversampler.
    explicit ProcessingChain (int inputBusChannels = 2);

    //==============================================================================
    // Preparation, with no block in progress. Brings every object to the rate
    // and block size, loads the model the switches select and sets the
    // latency delays; the host's latency report, the meters and the timers
    // are the owner's.
    void prepare (double sampleRate, int samplesPerBlock, int inputBusChannels, int totalInputChannels,
                  int totalOutputChannels);
    void reconfigureEqBands();
    // Each ramp a parameter drives jumps to the gain of `valueOf (row)`.
    template <typename ValueOf>
    void jumpRamps (ValueOf&& valueOf);
    // Ends a preparation: the gain ramps, and every ramp of the filters and
    // modules that follows a setting, start the next block at their targets
    // (playback starts at the steady sound), and blocks may run.
    void finishPreparation() noexcept;
    bool isPrepared() const noexcept { return prepared.load (std::memory_order_acquire); }

    // The latency the current settings give, in samples.
    int latencyForCurrentSettings() const noexcept;

    //==============================================================================
    // Cheap setters, any thread: never touch a processing object once
    // prepared. setParameter stores the value in its mirror entry and asks
    // for what it changes; it returns the message tasks the change needs.
    std::uint32_t setParameter (const params::Row& row, float newValue);
    void requestSettings (std::uint32_t settings);
    // Whether what is asked for is applied at once, on this thread: before
    // the first preparation, on the message thread.
    bool appliesAtOnce() const noexcept;
    void requestBandUpdate (int band, PendingSettings::BandRequest request);
    void setNonRealtime (bool isOffline) noexcept { offline = isOffline; }
    void setMessageThread (juce::Thread::ThreadID id) noexcept { messageThreadId.store (id); }
    bool isMessageThread() const noexcept { return juce::Thread::getCurrentThreadId() == messageThreadId.load(); }

    // The gain ramps a row of the parameter table drives, each with the sign
    // of the dB value it follows; unused entries hold no ramp.
    struct DrivenRamp { GainRamp* ramp = nullptr; float sign = 1.0f; };
    using DrivenRamps = std::array<DrivenRamp, 2>;

    //==============================================================================
    // Where no block can run: applies what is pending, with a model switch
    // asked for.
    void applyPendingSettings();
    // Audio thread, before a block of `numSamples`: the one place a model
    // switch lands in a running stream. A switch asked for, one the fade
    // would not hide, or one that has waited for the fade longer than it
    // should (see ModelTransition.h) loads the model, and the block's pending
    // settings follow, the Analog stage's it sets included: the stage and
    // the modules change in the same block.
    void beginBlock (int numSamples);


    //==============================================================================
    // Audio path (audio thread). process runs a host block of any length in
    // chunks of the prepared size and leaves its levels in the block levels.
    void process (juce::AudioBuffer<float>& buffer);

    //==============================================================================
    // What the owner reads and sets besides the parameters (any thread unless
    // noted): the parameter mirror, the pending work, the model transition,
    // the meters' taps, the editor's presence, and what the last preparation
    // and the last block left.
    float mirrorValue (mirror::Index index) const noexcept { return parameterMirror[(size_t) index].load(); }
    // Stores a value in the mirror without asking for what it changes: the
    // next re-send of the parameters, or the next block, reads it.
    void storeMirrorValue (mirror::Index index, float value) noexcept { parameterMirror[(size_t) index].store (value); }
    PendingSettings& pendingSettings() noexcept { return pending; }
    ModelTransition& modelTransition() noexcept { return transition; }
    const ModelTransition& modelTransition() const noexcept { return transition; }
    // Whether a channel's input meter measures after the input gain (0 left,
    // 1 right).
    void setMeterTap (int channel, bool afterInputGain) noexcept { (channel == 0 ? meterLPos : meterRPos).store (afterInputGain ? 1.0f : 0.0f); }
    void setEditorShowing (bool showing) noexcept { editorShowing = showing; }
    bool isEditorShowing() const noexcept { return editorShowing.load(); }
    double getLastSampleRate() const noexcept { return lastSampleRate.load(); }
    int getLastInputChannels() const noexcept { return lastInputChannels; }
    float getGainReductionDb() const noexcept { return gainReductionDb.load(); }
    // The levels of the host block last processed (audio thread).
    const BlockLevels& getInputLevelsLeft() const noexcept { return inputLevelsLeft; }
    const BlockLevels& getInputLevelsRight() const noexcept { return inputLevelsRight; }
    const BlockLevels& getOutputLevels() const noexcept { return outputLevels; }

private:
    // The tests and the benchmarks set up and inspect the processing objects
    // through this view (tests/support/ProcessingChainTestView.h).
    friend struct ProcessingChainTestView;

    // The steps of preparation, settings, model loading and the block that
    // only the chain itself takes.
    void prepareOversampling (const juce::dsp::ProcessSpec& spec);
    // Sets the two latency delays to it.
    void applyLatencyDelays();
    // Asks the transition for the model the switches select; returns the
    // message tasks the switch needs (the fade), or 0.
    std::uint32_t requestModelSwitch();
    // The ramps a row of the parameter table drives.
    DrivenRamps rampsOf (params::GainRamps ramps) const noexcept;
    void runModelSelection();
    // Applies what is pending; `switching`: a model switch first.
    void applySettings (bool switching);
    // Loads the model the switches select into the emulation modules (the
    // tests also call it through the view).
    void selectEmulationModel();
    void loadCoefficientSet (const std::int32_t* indices, const float* values);
    // The model the switches select now.
    EmulationModel wantedModel() const noexcept;
    // Whether a model switch now can be played out from what is heard by
    // every crossfade it starts.
    bool modelCrossfadesHaveRoom() const noexcept;
    // Whether the output is dimmed through a model switch (the setting on,
    // the editor showing, the host rendering in real time).
    bool modelFadeHeard() const noexcept;
    // The bands' drift clocks start a new period at the equaliser's
    // intervals, each after one draw (the equaliser is being prepared). Between
    // blocks, or where no block can run.
    void restartBandDriftClocks() noexcept;
    void processChain (juce::AudioBuffer<double>& buffer);
    // One chunk of the audio path with the stored "Bypass" (the tests'
    // entry, through the view), and the compressor stage on its own.
    void processDoubleBlock (juce::AudioBuffer<double>& buffer);
    void processCompressor (juce::AudioBuffer<double>& sideChain, juce::AudioBuffer<double>& buffer);
    void clearBlockLevels() noexcept;

    params::Mirror parameterMirror = params::initialMirror();
    PendingSettings pending;
    ModelTransition transition;

    std::atomic<float> meterLPos { 0.0f }, meterRPos { 0.0f };
    // Written by whichever thread the host prepares on; read by the timers,
    // the editor and preset reloads on the message thread.
    std::atomic<double> lastSampleRate { 44100.0 };
    juce::int32 lastInputChannels = 2;
    std::atomic<bool> editorShowing { false };
    std::atomic<float> gainReductionDb { 0.0f };

    DspContext dspContext;
    StateVariableFilter<double> lpFilter { "lpFilter" }, hpFilter { "hpFilter" }, ultrasonicLpfFilter { "ultrasonicLpfFilter" };
    std::unique_ptr<ChannelCompressor> compressor;
    DrivePair drivePair { &dspContext };
    DriveDifferenceStage driveDifference { &dspContext };
    std::unique_ptr<SaturationStage> saturationStage;
    std::unique_ptr<MultiModeFilter> sideChainHighPass, sideChainHighShelf, sideChainLowShelf;
    juce::AudioBuffer<double> sideChainBuffer;
    EmulationModuleA emulationModuleA;
    // Plays module A's model switches out (audio thread).
    EmulationModuleACrossfade moduleACrossfade;
    EmulationModuleB emulationModuleB;
    // Plays module B's model switches out (audio thread).
    ModuleCrossfade<EmulationModuleB> moduleBCrossfade;
    static constexpr double moduleBCrossfadeSeconds = 0.005;
    EmulationModuleC emulationModuleC;
    // Plays module C's model switches out (audio thread).
    ModuleCrossfade<EmulationModuleC> moduleCCrossfade;
    EmulationModule::Number selectedEmulationModule = EmulationModule::a; // module of the last set loaded
    std::unique_ptr<StereoDelayLine> sideChainDelay, dryDelay;
    StateVariableFilter<double> lBand { "LBand" }, lmBand { "LMBand" }, mhBand { "MHBand" }, hBand { "HBand" };
    std::unique_ptr<HalfBandOversampler> eqOversampler;
    // How long the equaliser bands take to arrive at new settings.
    static constexpr double eqBandGlideMs = 15.0;
    StateVariableFilter<double> txTrFilter { "TXTR" }, txHpFilter { "TXHP" };
    // Plays the Analog stage out as it goes on or off or changes type, and
    // whether it ran in the last block (audio thread).
    AnalogStageCrossfade analogStageCrossfade;
    bool analogStageOn = false;
    // Play the equaliser's path changes, the compressor going in or out and
    // "Bypass" out (audio thread), and what the last block ran: the
    // equaliser's path and the rate its bands were prepared for, whether the
    // compressor ran and whether the output was the dry path.
    EqPathCrossfade eqPathCrossfade;
    SwitchCrossfade compressorCrossfade, bypassCrossfade, dryAlignmentCrossfade;
    int dryDelaySamples = 0, previousDryDelaySamples = 0;
    EqPathCrossfade::Path eqPath = EqPathCrossfade::Path::off;
    bool eqBandsOversampled = true;
    // An equaliser path switch that waits for the crossfade in progress.
    bool eqPathWaits = false;
    // Whether a band was last set flat (switched out) rather than to its
    // settings, as the bands' requests left it.
    std::array<bool, 4> eqBandFlattened {};
    bool compressorOn = false, bypassOn = false;
    std::unique_ptr<GainRamp> inputRamp, biasPreRamp, biasPostRamp, compOutRamp, eqTrimRamp,
                              leftFaderRamp, rightFaderRamp;
    // The audio-dimming dip as applied (audio thread): each host block ramps
    // from the gain the last one ended at to the transition's gain now, so
    // the fade's steps never land as steps; at 1 while the dip is not heard.
    // Whether the next block is the first the dip is heard in since a
    // preparation (it starts at the gain).
    GainRamp transitionRamp;
    bool transitionRampStarts = true;

    // The levels of the host block last processed (audio thread).
    BlockLevels inputLevelsLeft, inputLevelsRight, outputLevels;

    // The equaliser's bands, low to high (the order of the band rows, the
    // pending band requests and the calibration): every loop over the bands
    // takes them from here.
    const EqPathCrossfade::Bands eqBands { &lBand, &lmBand, &mhBand, &hBand };

    // Runs `fn` on every state-variable filter of the chain: the bands, the
    // Analog stage's and the output filters, in that order.
    template <typename Fn>
    void forEachFilter (Fn&& fn) noexcept
    {
        for (auto* band : eqBands)
            fn (*band);

        for (auto* filter : { &txTrFilter, &txHpFilter, &lpFilter, &hpFilter, &ultrasonicLpfFilter })
            fn (*filter);
    }

    void createDelayLines (int inputBusChannels);
    void applyAnalogStage();
    void prepareEqFilters (bool outputFiltersToo = true);
    // Sets a band as its last request left it: flat, or to its settings.
    void applyBandSettings (int band);
    void recomputeEqBand (int band);
    void processEqPath (juce::AudioBuffer<double>& buffer);
    // A ramp spans the whole host block, of which the buffer is one chunk.
    void applyRamp (GainRamp& ramp, juce::AudioBuffer<double>& buffer, int channel = -1) noexcept
    {
        ramp.apply (buffer, channel, hostBlockOffset, hostBlockLength > 0 ? hostBlockLength : buffer.getNumSamples());
    }
    // The block driver's form: "Bypass" as read for the chunk, and whether
    // the input levels were taken already and the output levels will be.
    void processDoubleBlock (juce::AudioBuffer<double>& buffer, bool bypassed, bool inputMeasured,
                             bool outputMeasuredLater);
    void measureInputLevels (const juce::AudioBuffer<double>& buffer, bool afterInputGain) noexcept;
    // The dry path's delay follows the latency: at once while the dry path
    // is not heard, by a crossfade between the two delays while it is.
    void followDryLatency (bool dryHeard) noexcept;
    // The dry path of a block in place: delayed, and crossfading between
    // two delays while its alignment moves.
    void processDryPath (juce::AudioBuffer<double>& dry) noexcept;
    // Moves the filters' drift clocks on by a block of this many samples.
    void advanceFilterDriftClocks (int numSamples) noexcept;
    void processFilterSeries (juce::AudioBuffer<double>& buffer, std::initializer_list<StateVariableFilter<double>*> filters) noexcept;
    bool eqRunsOversampled() const noexcept;
    // The equaliser's path the switches select now.
    EqPathCrossfade::Path wantedEqPath() const noexcept;
    void applyEqPath();
    void processCompressorSection (juce::AudioBuffer<double>& buffer, bool compActive);
    bool isOn (mirror::Index index) const noexcept { return mirrorValue (index) != 0.0f; }

    std::atomic<juce::Thread::ThreadID> messageThreadId { nullptr };
    std::atomic<bool> prepared { false };
    std::atomic<int> eqOversamplerLatency { 0 };
    bool offline = false;
    // From the chain's prepare to the end of the preparation: settings land
    // as they are, without crossfades.
    bool preparing = false;
    int preparedBlockSize = 0;
    int preparedChannels = 2;

    juce::AudioBuffer<double> doubleBuffer;

    // Whether the chain's run is heard by the meters and the gain-reduction
    // reading (not while "Bypass" fades the chain out).
    bool chainMetered = true;

    // The host block in progress (audio thread): the chunk's offset in it and
    // its length (0 outside a block), and the gain reduction its chunks gather.
    int hostBlockOffset = 0, hostBlockLength = 0;
    double reductionSum = 0.0, reductionSamples = 0.0;

    JUCE_DECLARE_NON_COPYABLE (ProcessingChain)
};

//==============================================================================
template <typename ValueOf>
void ProcessingChain::jumpRamps (ValueOf&& valueOf)
{
    // The gain in double precision rounded to single.
    for (const auto& row : params::parameterTable)
        for (const auto& [ramp, sign] : rampsOf (row.ramps))
            if (ramp != nullptr)
                ramp->jumpTo ((float) gainFromDecibels ((double) (sign * valueOf (row))));
}
