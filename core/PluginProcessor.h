#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "core/ChoiceTables.h"
#include "core/Identifiers.h"
#include "dsp/Compressor.h"
#include "dsp/DriveStages.h"
#include "dsp/DspContext.h"
#include "dsp/EmulationModuleA.h"
#include "dsp/EmulationModuleB.h"
#include "dsp/EmulationModuleC.h"
#include "dsp/GainRamp.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/StateVariableFilter.h"
#include "dsp/StereoDelayLine.h"

#include <array>
#include <atomic>
#include <memory>

// Positions of the parameter mirror: one per parameter of the layout and per
// internal value passed through parameterChanged.
namespace mirror
{
enum Index
{
    bypass, phaseFlip, infoDump, compActive, compRatio, compScHp, compThreshold, compAttack,
    compRelease, compOutput, lpf, hpf, oversampling, analog, summing, tla, tlaMode, faderL,
    faderR, linkFaders, input, eqLowBandShape, eqHighBandShape, eqLowFreq, eqLowMidFreq,
    eqMidHighFreq, eqHighFreq, eqLowGain, eqLowMidGain, eqMidHighGain, eqHighGain, eqTrim,
    eqMultiplier, eqActive, fxSwitch, analogFilterType, analogFilterStep, bias, gainReduction,
    punch, widener, smooth,
    count
};
} // namespace mirror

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

    void refreshInfoStrings();

    juce::var getExtraProperty (const juce::String& key, const juce::String& childType);
    void setExtraProperty (const juce::var& value, const juce::String& key, const juce::String& childType);

    // Compressor block of the chain: the buffer is compressed channel by
    // channel on its own side-chain channel, gainReductionDb is written and
    // the compressor's output ramp applied.
    void processCompressor (juce::AudioBuffer<double>& sideChain, juce::AudioBuffer<double>& buffer);

    void setEqBandActive (int band, bool active) noexcept;
    bool isEqBandActive (int band) const noexcept;

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return valueTreeState; }
    const juce::StringArray& getParameterIds() const noexcept { return parameterIds; }

    //==============================================================================
    // Members in declared order; the editor reads and writes several directly.
    juce::StringArray parameterIds;
    std::array<std::atomic<float>, mirror::count> parameterMirror { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                  4, 0, 1, 0, 0, 1, 0, 0, 0, 1,
                                                                  0, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                                                                  0, 0, 2, 0, 1, 3, 0, 0, 1, 0,
                                                                  1, 0 };
    std::atomic<float> meterLPos { 0.0f }, meterRPos { 0.0f };
    std::array<juce::int32, 8> eqBandActive { 1, 1, 1, 1, 1, 1, 1, 1 };
    juce::String wrapperTypeText, osNameText;
    juce::String stateVersionText;
    juce::File presetFolder;
    juce::StringArray presetFiles;
    bool stateModified = false;
    juce::MemoryBlock stateSlotB, stateSlotA;
    juce::int32 activeStateSlot = 0;
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState valueTreeState;
    bool guiRefreshPending = false;
    double lastSampleRate = 44100.0;
    juce::int32 lastBlockSize = 512;
    juce::int32 lastInputChannels = 2;
    DspContext dspContext;
    API5500<double> lpFilter { "lpFilter" }, hpFilter { "hpFilter" }, ultrasonicLpfFilter { "ultrasonicLpfFilter" };
    bool editorShowing = false;
    float gainReductionDb = 0.0f;
    std::unique_ptr<ChannelCompressor> compressor;
    DrivePair drivePair { &dspContext };
    DriveDifferenceStage driveDifference { &dspContext };
    std::unique_ptr<Q_204> saturationStage;
    std::unique_ptr<MultiModeFilter> sideChainHighPass, sideChainHighShelf, sideChainLowShelf;
    float driveGain = 1.0f;
    juce::AudioBuffer<double> sideChainBuffer;
    float transitionFloorDb = -6.0f;
    float transitionGain = 1.0f;
    EmulationModuleA emulationModuleA;
    EmulationModuleB emulationModuleB;
    Q37 emulationModuleC;
    std::unique_ptr<StereoDelayLine> sideChainDelay, dryDelay;
    std::array<juce::int32, 2> peakHoldReleased { 0, 0 };
    float meterFloorDb = -60.0f;
    std::array<juce::SmoothedValue<double>, 12> meterValues;
    float eqMultiplierFactor = 1.0f;
    API5500<double> lBand { "LBand" }, lmBand { "LMBand" }, mhBand { "MHBand" }, hBand { "HBand" };
    std::array<std::unique_ptr<juce::dsp::Oversampling<double>>, 2> eqOversamplers;
    juce::int32 eqOversamplerIndex = 1;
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

    void createDelayLines();
    void prepareMeters();

    juce::AudioBuffer<double> doubleBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
