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

    // The hold meters hold a new maximum this long.
    static constexpr juce::uint32 peakHoldMs = LevelMeters::peakHoldMs;

    void refreshInfoStrings();

    juce::var getExtraProperty (const juce::String& key, const juce::String& childType);
    void setExtraProperty (const juce::var& value, const juce::String& key, const juce::String& childType);

    // A/B comparison: selecting a slot (0 = A, 1 = B) stores the live state in
    // the slot being left and loads the selected one; copying stores the live
    // state in the slot that is not live.
    void selectStateSlot (int slot);
    void copyLiveStateToOtherSlot();
    int getActiveStateSlot() const noexcept { return stateSlots.activeStateSlot; }

    void setEqBandActive (const juce::String& parameterID, int active);
    bool isEqBandActive (const juce::String& parameterID) const;

    // Metering (see LevelMeters): the audio thread measures and hands the
    // levels over; the message thread takes them into the meters. Taking
    // returns a bit per channel whose hold a new maximum restarted, and
    // restarts that channel's hold timer.
    int takeMeterLevels();
    // A meter's reading in dB, after taking in the levels measured so far.
    double getMeterValue (int slot);
    // Whether a channel's input meter (0 left, 1 right) measures after the
    // input gain rather than before it.
    void setMeterTap (int channel, bool afterInputGain) noexcept { chain.setMeterTap (channel, afterInputGain); }

    // What the editor shows and tells the chain.
    float getGainReductionDb() const noexcept { return chain.getGainReductionDb(); }
    // The rate of the last preparation (44100 before the first).
    double getLastSampleRate() const noexcept { return chain.getLastSampleRate(); }
    bool isEditorShowing() const noexcept { return chain.isEditorShowing(); }
    void setEditorShowing (bool showing) noexcept { chain.setEditorShowing (showing); }
    bool isDimmingOn() const noexcept { return mirrorValue (mirror::fxSwitch) != 0.0f; }
    // The dimming setting is global, not a parameter: the editor hands its
    // stored value over.
    void setDimming (float value) noexcept { chain.storeMirrorValue (mirror::fxSwitch, value); }
    bool areFadersLinked() const noexcept { return mirrorValue (mirror::linkFaders) != 0.0f; }
    // Bypasses the chain until the next preparation re-sends the parameters,
    // which brings the stored "Bypass" back (a preset reload).
    void bypassUntilPrepared() noexcept { chain.storeMirrorValue (mirror::bypass, 1.0f); }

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

    // The editor's menu, panel and preset bar ask for a refresh of the panel
    // (the hidden info-dump click); the panel's refresh timer takes the
    // request. Kept here, the one object all three hold.
    void requestGuiRefresh() noexcept { guiRefreshPending.store (true); }
    bool takeGuiRefreshRequest() noexcept { return guiRefreshPending.exchange (false); }

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return valueTreeState; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    const juce::String& getWrapperTypeText() const noexcept { return wrapperTypeText; }
    const juce::String& getOsNameText() const noexcept { return osNameText; }
    // The folder the constructor listed.
    const juce::File& getListedPresetFolder() const noexcept { return presetFolder; }

private:
    // The tests and the benchmarks reach the chain, the meters and the slots
    // through this view (tests/support/ProcessingChainTestView.h).
    friend struct ProcessingChainTestView;

    // What only the tests and the benchmarks read or set, through the view.
    bool isStateModified() const noexcept { return stateModified.load (std::memory_order_relaxed); }
    bool isGuiRefreshPending() const noexcept { return guiRefreshPending.load(); }
    const juce::String& getStateVersionText() const noexcept { return stateVersionText; }
    const juce::StringArray& getParameterIds() const noexcept { return parameterIds; }
    // The list the preset passes left.
    const juce::StringArray& getPresetFiles() const noexcept { return presetFiles; }
    const std::array<juce::int32, 8>& getEqBandSwitches() const noexcept { return eqBandActive; }
    int getLastBlockSize() const noexcept { return lastBlockSize.load(); }
    // The factor "EQ Mult." gives the band gains' texts; the dispatch sets it
    // from the parameter, tests set factors no step gives.
    void setEqMultiplierFactor (float factor) noexcept { eqMultiplierFactor.store (factor, std::memory_order_relaxed); }
    // Model selection and the audio-dimming transition (the chain's side is in
    // core/ProcessingChainModel.cpp, the transition in core/ModelTransition.*):
    // the fade's timers tick on the message thread while blocks run; the
    // switch itself is made by the audio thread between blocks, or by the
    // message thread where no block can run yet. How many selections ran, and
    // the model last loaded into the emulation modules (0 before the first).
    int getModelSelectionCount() const noexcept { return chain.modelTransition().modelSelectionCount.load(); }
    int getEmulationModel() const noexcept { return chain.modelTransition().currentEmulationModel.load(); }

    // What the processor wraps: the processing chain, the level meters and
    // the A/B slots. Declared first: the parameter layout reads the chain's
    // mirror.
    ProcessingChain chain { getMainBusNumInputChannels() };
    LevelMeters meters;
    StateSlots stateSlots;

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
    // thread leave as pending tasks (see ProcessingChainBlock.cpp); run at once when
    // asked for on the message thread, otherwise by the meter timer.
    void requestMessageTasks (std::uint32_t tasks);
    void runMessageTasks();
    // One tick of a fade timer: runs the timers the transition asks for.
    void stepModelFade (int timerID);
    void reportLatency();
    bool isMessageThread() const noexcept { return chain.isMessageThread(); }
    float mirrorValue (mirror::Index index) const noexcept { return chain.mirrorValue (index); }
    // Asks the meters for new ramp lengths and a reset to the floor; any
    // thread.
    void prepareMeters();
    void startModelFade();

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
