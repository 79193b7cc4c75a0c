#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "core/BlockLevels.h"
#include "core/ChoiceTables.h"
#include "core/Identifiers.h"
#include "core/ParameterTable.h"
#include "dsp/Compressor.h"
#include "dsp/DriveStages.h"
#include "dsp/DspContext.h"
#include "dsp/EmulationModuleA.h"
#include "dsp/EmulationModuleACrossfade.h"
#include "dsp/EmulationModuleB.h"
#include "dsp/EmulationModuleC.h"
#include "dsp/GainRamp.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/RandomVariation.h"
#include "dsp/StateVariableFilter.h"
#include "dsp/StereoDelayLine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public juce::MultiTimer
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback (int timerID) override;

    // The processor's timers, by juce::MultiTimer identifier.
    enum TimerIds
    {
        modifiedMarkTimer = 0, // writes the modified mark into the state
        meterTimer = 7,        // takes the measured levels into the meters
        holdTimerLeft = 8,     // ends the left channel's peak hold
        holdTimerRight = 9,    // ends the right channel's peak hold
        fadeDownTimer = 12,    // fades the output down before a model switch
        fadeUpTimer = 13       // fades it back up afterwards
    };

    // The modified-mark timer paces the modified mark: starting and stopping
    // it through these tells every thread at once whether changes mark the
    // state. They hide juce::MultiTimer's own, which the processor's users
    // call by name.
    void startTimer (int timerID, int intervalMs);
    void stopTimer (int timerID);

    // The hold meters hold a new maximum this long.
    static constexpr juce::uint32 peakHoldMs = 1000;

    // The clock that times the meters' peak hold; tests inject a fake.
    MillisecondClock holdClock = systemMillisecondClock();

    void refreshInfoStrings();

    juce::var getExtraProperty (const juce::String& key, const juce::String& childType);
    void setExtraProperty (const juce::var& value, const juce::String& key, const juce::String& childType);

    // A/B comparison: selecting a slot (0 = A, 1 = B) stores the live state in
    // the slot being left and loads the selected one; copying stores the live
    // state in the slot that is not live.
    void selectStateSlot (int slot);
    void copyLiveStateToOtherSlot();

    void setEqBandActive (const juce::String& parameterID, int active);
    bool isEqBandActive (const juce::String& parameterID) const;

    // Audio path (audio thread).
    void processDoubleBlock (juce::AudioBuffer<double>& buffer);
    void processChain (juce::AudioBuffer<double>& buffer);

    // Compressor block of the chain: the buffer is compressed channel by
    // channel on its own side-chain channel, gainReductionDb is written and
    // the compressor's output ramp applied.
    void processCompressor (juce::AudioBuffer<double>& sideChain, juce::AudioBuffer<double>& buffer);

    // Metering: measuring runs on the audio thread and hands the levels over;
    // the message thread takes them into the meters (takeMeterLevels,
    // getMeterValue, the meter and hold timers).
    void measureInputLevelsLeft (const juce::AudioBuffer<double>& buffer);
    void measureInputLevelsRight (const juce::AudioBuffer<double>& buffer);
    void measureOutputLevels (const juce::AudioBuffer<double>& buffer);
    // `now` is the hold clock's time of the measurement.
    void meterInputLeft (const BlockLevels& levels, juce::uint32 now);
    void meterInputRight (const BlockLevels& levels, juce::uint32 now);
    void meterOutput (const BlockLevels& levels, juce::uint32 now);
    void updateFastMeter (int slot, const BlockLevels& levels, int channel);
    void updateHoldMeter (int slot, const BlockLevels& levels, int channel, int kind, juce::uint32 now);
    // Asks the meters' owner for new ramp lengths and a reset to the floor;
    // any thread.
    void prepareMeters();
    // Returns a bit per channel whose hold a new maximum restarted.
    int takeMeterLevels();
    // A meter's reading in dB, after taking in the levels measured so far.
    double getMeterValue (int slot);

    // Preparation and latency (message thread).
    void prepareOversampling (const juce::dsp::ProcessSpec& spec);
    void updateLatency();
    void reconfigureEqBands();

    // Model selection and the audio-dimming transition. Both run where no
    // block is in progress: in prepareToPlay, or at the start of a block
    // (see ProcessBlock.cpp).
    void loadCoefficientSet (const std::int32_t* indices, const float* values);
    void selectEmulationModel();
    void startModelFade();
    int getModelSelectionCount() const noexcept { return modelSelectionCount.load(); }
    // The model last loaded into the emulation modules (0 before the first).
    int getEmulationModel() const noexcept { return currentEmulationModel.load(); }

    // Replaces the state and prepares again at the last rate and block size,
    // kept out of any block in progress by the framework's callback lock.
    // Message thread only (the preset bar's reload).
    void replaceStateAndPrepare (const std::function<void()>& replaceState);

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return valueTreeState; }
    const juce::StringArray& getParameterIds() const noexcept { return parameterIds; }

    //==============================================================================
    // Members in declared order; the editor reads and writes several directly.
    juce::StringArray parameterIds;
    params::Mirror parameterMirror = params::initialMirror();
    std::atomic<float> meterLPos { 0.0f }, meterRPos { 0.0f };
    std::array<juce::int32, 8> eqBandActive { 1, 1, 1, 1, 1, 1, 1, 1 };
    juce::String wrapperTypeText, osNameText;
    juce::String stateVersionText;
    juce::File presetFolder;
    juce::StringArray presetFiles;
    std::atomic<bool> stateModified { false };
    juce::MemoryBlock stateSlotB, stateSlotA;
    juce::int32 activeStateSlot = 0;
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState valueTreeState;
    std::atomic<bool> guiRefreshPending { false };
    // Written by whichever thread the host prepares on; read by the timers,
    // the editor and preset reloads on the message thread.
    std::atomic<double> lastSampleRate { 44100.0 };
    std::atomic<juce::int32> lastBlockSize { 512 };
    juce::int32 lastInputChannels = 2;
    DspContext dspContext;
    API5500<double> lpFilter { "lpFilter" }, hpFilter { "hpFilter" }, ultrasonicLpfFilter { "ultrasonicLpfFilter" };
    std::atomic<bool> editorShowing { false };
    std::atomic<float> gainReductionDb { 0.0f };
    std::unique_ptr<ChannelCompressor> compressor;
    DrivePair drivePair { &dspContext };
    DriveDifferenceStage driveDifference { &dspContext };
    std::unique_ptr<Q_204> saturationStage;
    std::unique_ptr<MultiModeFilter> sideChainHighPass, sideChainHighShelf, sideChainLowShelf;
    float driveGain = 1.0f;
    juce::AudioBuffer<double> sideChainBuffer;
    float transitionFloorDb = -6.0f;
    std::atomic<float> transitionGain { 1.0f };
    EmulationModuleA emulationModuleA;
    // Plays module A's model switches out (audio thread).
    EmulationModuleACrossfade moduleACrossfade;
    EmulationModuleB emulationModuleB;
    Q37 emulationModuleC;
    juce::int32 selectedEmulationModule = 0; // module of the last set loaded: 0 A, 2 B, 1 C
    std::unique_ptr<StereoDelayLine> sideChainDelay, dryDelay;
    std::array<std::atomic<juce::int32>, 2> peakHoldReleased { 0, 0 };
    float meterFloorDb = -60.0f;
    std::array<juce::SmoothedValue<double>, 12> meterValues; // message thread only
    std::atomic<float> eqMultiplierFactor { 1.0f };
    API5500<double> lBand { "LBand" }, lmBand { "LMBand" }, mhBand { "MHBand" }, hBand { "HBand" };
    std::unique_ptr<HalfBandOversampler> eqOversampler;
    API5500<double> txTrFilter { "TXTR" }, txHpFilter { "TXHP" };
    std::unique_ptr<GainRamp> inputRamp, biasPreRamp, biasPostRamp, compOutRamp, eqTrimRamp,
                              leftFaderRamp, rightFaderRamp;

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                            const juce::String& identifier, const juce::String& name,
                            mirror::Index mirrorEntry, float minValue, float maxValue, float step,
                            float skew, bool symmetricSkew,
                            std::function<juce::String (float, int)> valueToText,
                            std::function<float (const juce::String&)> textToValue);
    void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const params::Row& row);

    void createDelayLines();

    //==============================================================================
    // Hand-over of settings to the audio thread; see ProcessBlock.cpp.
    enum PendingSetting : std::uint32_t
    {
        pendingCompAttack      = 1u << 0,
        pendingCompRelease     = 1u << 1,
        pendingCompLaw         = 1u << 2,
        pendingScHighPass      = 1u << 3,
        pendingHighPass        = 1u << 4,
        pendingLowPass         = 1u << 5,
        pendingSmooth          = 1u << 6,
        pendingAnalogStage     = 1u << 7,
        pendingEqPrepare       = 1u << 8,
        pendingLatencyDelays   = 1u << 9,
        pendingClearReduction  = 1u << 10,
        pendingModelSelection  = 1u << 11
    };

    enum MessageTask : std::uint32_t
    {
        taskReportLatency      = 1u << 0,
        taskBandDriftTimers    = 1u << 1,
        taskAnalogDriftTimers  = 1u << 2,
        taskModelFade          = 1u << 3
    };

    enum BandRequest : int { bandNoRequest = 0, bandRecompute = 1, bandFlatten = 2 };

    void requestSettings (std::uint32_t settings);
    void requestMessageTasks (std::uint32_t tasks);
    void requestBandUpdate (int band, BandRequest request);
    void applyPendingSettings();
    void runMessageTasks();
    void requestModelSwitch();
    // Whether the output is dimmed through a model switch (the setting on,
    // the editor showing, the host rendering in real time).
    bool modelFadeHeard() const noexcept;
    bool wantedModelIsLoaded() const noexcept;
    static constexpr double modelSwitchBoundSeconds = 0.4;
    // Audio thread, between blocks: makes a switch the fade would not hide,
    // or one that has waited for the fade longer than it should, at once.
    void landModelSwitch (int numSamples) noexcept;
    void runModelSelection();
    void applyAnalogStage();
    void restartAnalogDriftTimers();
    void restartBandDriftTimers();
    void prepareEqFilters();
    void recomputeEqBand (int band);
    void applyLatencyDelays();
    void reportLatency();
    int latencyForCurrentSettings() const noexcept;
    void processEqPath (juce::AudioBuffer<double>& buffer);
    void applyRamp (GainRamp& ramp, juce::AudioBuffer<double>& buffer, int channel = -1) noexcept;
    void applyBlockLevels();
    // The block driver's form: "Bypass" as read for the chunk, and whether
    // the input levels were taken already and the output levels will be.
    void processDoubleBlock (juce::AudioBuffer<double>& buffer, bool bypassed, bool inputMeasured,
                             bool outputMeasuredLater);
    void measureInputLevels (const juce::AudioBuffer<double>& buffer, bool afterInputGain) noexcept;
    void processFilterSeries (juce::AudioBuffer<double>& buffer, std::initializer_list<API5500<double>*> filters) noexcept;
    void resetMetersToFloor() noexcept;
    void applyMeterPreparation();
    void handOverMeterLevel (int slot, float level, juce::uint32 now) noexcept;
    void releaseHoldIfOver (int channel);
    bool eqRunsOversampled() const noexcept;
    float mirrorValue (mirror::Index index) const noexcept { return parameterMirror[(size_t) index].load(); }
    bool isOn (mirror::Index index) const noexcept { return mirrorValue (index) != 0.0f; }
    bool isMessageThread() const noexcept { return juce::Thread::getCurrentThreadId() == messageThreadId.load(); }

    std::atomic<std::uint32_t> pendingSettings { 0 };
    std::atomic<std::uint32_t> pendingMessageTasks { 0 };
    std::array<std::atomic<int>, 4> pendingBandRequests { 0, 0, 0, 0 };
    std::array<std::atomic<std::uint64_t>, 12> meterLevels;
    std::atomic<bool> meterResetRequested { false };
    // Set by prepareMeters on the preparing thread; the next take applies the
    // new ramp lengths and the reset (applyMeterPreparation).
    std::atomic<bool> meterPrepareRequested { false };
    // When the loudest level handed over to each hold meter was measured, and
    // when each channel's held maximum was (message thread).
    std::array<std::atomic<juce::uint32>, 8> loudestAtMs {};
    std::array<juce::uint32, 2> holdStartMs { 0u, 0u };
    // The model last asked for (loaded, pending, or waiting for the fade).
    std::atomic<int> requestedModelNumber { 0 };
    std::atomic<int> currentEmulationModel { 0 };
    // Audio thread: samples a model switch has waited for the fade to reach
    // its bottom.
    int modelSwitchWaitSamples = 0;
    std::atomic<bool> modifiedMarkActive { false };
    // Kept here because asking the framework takes a lock.
    std::atomic<juce::Thread::ThreadID> messageThreadId { nullptr };
    std::atomic<bool> prepared { false };
    std::atomic<int> eqOversamplerLatency { 0 };
    std::atomic<int> modelSelectionCount { 0 };
    bool reloadInProgress = false;
    // Held while the latency is compared with the reported one and reported
    // (the preparing thread and the message thread).
    juce::CriticalSection latencyReportLock;
    int preparedBlockSize = 0;
    int preparedChannels = 2;
    int totalInputChannels = 2;

    juce::AudioBuffer<double> doubleBuffer;

    // The host block in progress (audio thread): the chunk's offset in it and
    // its length (0 outside a block), the levels and the gain reduction that
    // its chunks gather.
    int hostBlockOffset = 0, hostBlockLength = 0;
    BlockLevels inputLevelsLeft, inputLevelsRight, outputLevels;
    double reductionSum = 0.0, reductionSamples = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
