#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "core/ChoiceTables.h"
#include "core/Identifiers.h"
#include "core/LevelMeters.h"
#include "core/ParameterTable.h"
#include "core/ProcessingChain.h"
#include "core/StateSlots.h"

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

    // The modified mark: while marking runs, every change of a parameter
    // that marks the state sets the pending mark, and the modified-mark timer
    // writes it into the state once a second. Starting and stopping tells
    // every thread at once whether changes mark the state (message thread).
    void startMarkingModified();
    void stopMarkingModified();
    // A change the dispatch does not see (theme, window size) marks the state
    // too, whether marking runs or not.
    void markStateModified() noexcept { stateModified.store (true, std::memory_order_relaxed); }
    // The state now matches its preset: clears the mark in the state and the
    // pending one.
    void clearModifiedMark();
    bool isStateModified() const noexcept { return stateModified.load (std::memory_order_relaxed); }

    // The hold meters hold a new maximum this long.
    static constexpr juce::uint32 peakHoldMs = LevelMeters::peakHoldMs;

    // What the processor wraps: the processing chain, the level meters and
    // the A/B slots. The members below named after theirs forward to them.
    ProcessingChain chain { getMainBusNumInputChannels() };
    LevelMeters meters;
    StateSlots stateSlots;

    // The clock that times the meters' peak hold; tests inject a fake.
    MillisecondClock& holdClock = meters.holdClock;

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

    // Metering (see LevelMeters): measuring runs on the audio thread and
    // hands the levels over; the message thread takes them into the meters
    // (takeMeterLevels, getMeterValue, the meter and hold timers).
    void measureInputLevelsLeft (const juce::AudioBuffer<double>& buffer);
    void measureInputLevelsRight (const juce::AudioBuffer<double>& buffer);
    void measureOutputLevels (const juce::AudioBuffer<double>& buffer);
    // Asks the meters for new ramp lengths and a reset to the floor; any
    // thread.
    void prepareMeters();
    // Returns a bit per channel whose hold a new maximum restarted, and
    // restarts that channel's hold timer.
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
    int getModelSelectionCount() const noexcept { return chain.transition.modelSelectionCount.load(); }
    // The model last loaded into the emulation modules (0 before the first).
    int getEmulationModel() const noexcept { return chain.transition.currentEmulationModel.load(); }

    // Replaces the state and prepares again at the last rate and block size,
    // kept out of any block in progress by the framework's callback lock.
    // Message thread only (the preset bar's reload).
    void replaceStateAndPrepare (const std::function<void()>& replaceState);

    // Loads a preset file's state (a block setStateInformation accepts) at
    // that position of the preset list, bypassed until the preparation that
    // follows; message thread only.
    void loadPreset (const juce::MemoryBlock& data, int position);

    // The global settings kept in the preset files of the folder (see
    // core/GlobalSettings.h); message thread only.
    juce::var getGlobalSetting (const juce::String& section, const juce::String& key) const;
    void setGlobalSetting (const juce::String& section, const juce::String& key, const juce::var& value,
                           const juce::var& initialValue);
    void saveDefaultWindowSize (float width, float height);
    // Takes the audio-dimming setting from the preset files (absent is on).
    void applyDimmingSetting();

    // Remembers the version the state was saved with and stamps it with this
    // build's, which the editor knows (it does so when it opens).
    void recordStateVersion (const juce::String& thisVersion);
    const juce::String& getStateVersionText() const noexcept { return stateVersionText; }

    // The editor's menu, panel and preset bar ask for a refresh of the panel
    // (the hidden info-dump click); the panel's refresh timer takes the
    // request. Kept here, the one object all three hold.
    void requestGuiRefresh() noexcept { guiRefreshPending.store (true); }
    bool takeGuiRefreshRequest() noexcept { return guiRefreshPending.exchange (false); }
    bool isGuiRefreshPending() const noexcept { return guiRefreshPending.load(); }

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return valueTreeState; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    const juce::StringArray& getParameterIds() const noexcept { return parameterIds; }
    const juce::String& getWrapperTypeText() const noexcept { return wrapperTypeText; }
    const juce::String& getOsNameText() const noexcept { return osNameText; }
    // The folder the constructor listed, and the list its passes left.
    const juce::File& getListedPresetFolder() const noexcept { return presetFolder; }
    const juce::StringArray& getPresetFiles() const noexcept { return presetFiles; }
    const std::array<juce::int32, 8>& getEqBandSwitches() const noexcept { return eqBandActive; }
    int getLastBlockSize() const noexcept { return lastBlockSize.load(); }
    // The factor "EQ Mult." gives the band gains' texts; the dispatch sets it
    // from the parameter, tests set factors no step gives.
    void setEqMultiplierFactor (float factor) noexcept { eqMultiplierFactor.store (factor, std::memory_order_relaxed); }

    //==============================================================================
    // Members in declared order; the editor reads and writes several directly.
    // References forward to the chain, the meters and the slots.
    params::Mirror& parameterMirror = chain.parameterMirror;
    std::atomic<float>& meterLPos = chain.meterLPos;
    std::atomic<float>& meterRPos = chain.meterRPos;
    juce::MemoryBlock& stateSlotB = stateSlots.stateSlotB;
    juce::MemoryBlock& stateSlotA = stateSlots.stateSlotA;
    juce::int32& activeStateSlot = stateSlots.activeStateSlot;
    // Written by whichever thread the host prepares on; read by the timers,
    // the editor and preset reloads on the message thread.
    std::atomic<double>& lastSampleRate = chain.lastSampleRate;
    juce::int32& lastInputChannels = chain.lastInputChannels;
    DspContext& dspContext = chain.dspContext;
    StateVariableFilter<double>& lpFilter = chain.lpFilter;
    StateVariableFilter<double>& hpFilter = chain.hpFilter;
    StateVariableFilter<double>& ultrasonicLpfFilter = chain.ultrasonicLpfFilter;
    std::atomic<bool>& editorShowing = chain.editorShowing;
    std::atomic<float>& gainReductionDb = chain.gainReductionDb;
    std::unique_ptr<ChannelCompressor>& compressor = chain.compressor;
    DrivePair& drivePair = chain.drivePair;
    DriveDifferenceStage& driveDifference = chain.driveDifference;
    std::unique_ptr<SaturationStage>& saturationStage = chain.saturationStage;
    std::unique_ptr<MultiModeFilter>& sideChainHighPass = chain.sideChainHighPass;
    std::unique_ptr<MultiModeFilter>& sideChainHighShelf = chain.sideChainHighShelf;
    std::unique_ptr<MultiModeFilter>& sideChainLowShelf = chain.sideChainLowShelf;
    float& driveGain = chain.driveGain;
    juce::AudioBuffer<double>& sideChainBuffer = chain.sideChainBuffer;
    float& transitionFloorDb = chain.transition.transitionFloorDb;
    std::atomic<float>& transitionGain = chain.transition.transitionGain;
    EmulationModuleA& emulationModuleA = chain.emulationModuleA;
    EmulationModuleB& emulationModuleB = chain.emulationModuleB;
    EmulationModuleC& emulationModuleC = chain.emulationModuleC;
    juce::int32& selectedEmulationModule = chain.selectedEmulationModule;
    std::unique_ptr<StereoDelayLine>& sideChainDelay = chain.sideChainDelay;
    std::unique_ptr<StereoDelayLine>& dryDelay = chain.dryDelay;
    std::array<std::atomic<juce::int32>, 2>& peakHoldReleased = meters.peakHoldReleased;
    float& meterFloorDb = meters.meterFloorDb;
    std::array<juce::SmoothedValue<double>, 12>& meterValues = meters.meterValues; // message thread only
    StateVariableFilter<double>& lBand = chain.lBand;
    StateVariableFilter<double>& lmBand = chain.lmBand;
    StateVariableFilter<double>& mhBand = chain.mhBand;
    StateVariableFilter<double>& hBand = chain.hBand;
    std::unique_ptr<HalfBandOversampler>& eqOversampler = chain.eqOversampler;
    StateVariableFilter<double>& txTrFilter = chain.txTrFilter;
    StateVariableFilter<double>& txHpFilter = chain.txHpFilter;
    std::unique_ptr<GainRamp>& inputRamp = chain.inputRamp;
    std::unique_ptr<GainRamp>& biasPreRamp = chain.biasPreRamp;
    std::unique_ptr<GainRamp>& biasPostRamp = chain.biasPostRamp;
    std::unique_ptr<GainRamp>& compOutRamp = chain.compOutRamp;
    std::unique_ptr<GainRamp>& eqTrimRamp = chain.eqTrimRamp;
    std::unique_ptr<GainRamp>& leftFaderRamp = chain.leftFaderRamp;
    std::unique_ptr<GainRamp>& rightFaderRamp = chain.rightFaderRamp;

private:
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                            const juce::String& identifier, const juce::String& name,
                            mirror::Index mirrorEntry, float minValue, float maxValue, float step,
                            float skew, bool symmetricSkew,
                            juce::AudioProcessorParameter::Category category,
                            std::function<juce::String (float, int)> valueToText,
                            std::function<float (const juce::String&)> textToValue);
    void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const params::Row& row);

    //==============================================================================
    // Work for the message thread that the dispatch, the chain and the audio
    // thread leave as pending tasks (see ProcessBlock.cpp); run at once when
    // asked for on the message thread, otherwise by the meter timer.
    void requestMessageTasks (std::uint32_t tasks);
    void runMessageTasks();
    // Asks the chain for settings; before the first preparation the message
    // thread applies them at once, and runs the tasks that raises.
    void requestSettings (std::uint32_t settings);
    void reportLatency();
    bool isMessageThread() const noexcept { return chain.isMessageThread(); }
    float mirrorValue (mirror::Index index) const noexcept { return parameterMirror[(size_t) index].load(); }

    // Declared before the value-tree state, which the constructor builds from
    // the parameter layout (which fills parameterIds and reads the factor).
    juce::StringArray parameterIds;
    std::array<juce::int32, 8> eqBandActive { 1, 1, 1, 1, 1, 1, 1, 1 };
    juce::String wrapperTypeText, osNameText;
    juce::String stateVersionText;
    juce::File presetFolder;
    juce::StringArray presetFiles;
    std::atomic<bool> stateModified { false };
    juce::UndoManager undoManager;
    std::atomic<float> eqMultiplierFactor { 1.0f };
    juce::AudioProcessorValueTreeState valueTreeState;
    std::atomic<bool> guiRefreshPending { false };
    std::atomic<juce::int32> lastBlockSize { 512 };

    std::atomic<bool> modifiedMarkActive { false };
    bool reloadInProgress = false;
    // Held while the latency is compared with the reported one and reported
    // (the preparing thread and the message thread).
    juce::CriticalSection latencyReportLock;
    int totalInputChannels = 2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
