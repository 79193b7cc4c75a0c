#pragma once

#include "core/PluginProcessor.h"
#include "core/ProcessingChain.h"

#include <array>
#include <cassert>

// What the tests and the benchmarks reach inside a processor or a bare chain:
// the processing objects, the parameter mirror, the pending work and the
// model transition, and the processor's meters and A/B slots. They set these
// up and look at them; the plug-in itself goes through the classes' public
// functions. Obtain one with testView (processor) or testView (chain).
struct ProcessingChainTestView
{
    explicit ProcessingChainTestView (PluginProcessor& p) noexcept : chain (p.chain), processor (&p) {}
    explicit ProcessingChainTestView (ProcessingChain& c) noexcept : chain (c) {}

    ProcessingChain& processingChain() const noexcept { return chain; }

    // The chain's state.
    auto& parameterMirror() const noexcept { return chain.parameterMirror; }
    auto& pending() const noexcept { return chain.pending; }
    auto& transition() const noexcept { return chain.transition; }
    auto& meterLPos() const noexcept { return chain.meterLPos; }
    auto& meterRPos() const noexcept { return chain.meterRPos; }
    auto& lastSampleRate() const noexcept { return chain.lastSampleRate; }
    auto& editorShowing() const noexcept { return chain.editorShowing; }
    auto& gainReductionDb() const noexcept { return chain.gainReductionDb; }
    auto& transitionGain() const noexcept { return chain.transition.transitionGain; }
    auto& selectedEmulationModule() const noexcept { return chain.selectedEmulationModule; }

    // The chain's processing objects.
    auto& dspContext() const noexcept { return chain.dspContext; }
    auto& lpFilter() const noexcept { return chain.lpFilter; }
    auto& hpFilter() const noexcept { return chain.hpFilter; }
    auto& ultrasonicLpfFilter() const noexcept { return chain.ultrasonicLpfFilter; }
    auto& lBand() const noexcept { return chain.lBand; }
    auto& lmBand() const noexcept { return chain.lmBand; }
    auto& mhBand() const noexcept { return chain.mhBand; }
    auto& hBand() const noexcept { return chain.hBand; }
    auto& txTrFilter() const noexcept { return chain.txTrFilter; }
    auto& txHpFilter() const noexcept { return chain.txHpFilter; }
    auto& compressor() const noexcept { return chain.compressor; }
    auto& drivePair() const noexcept { return chain.drivePair; }
    auto& driveDifference() const noexcept { return chain.driveDifference; }
    auto& saturationStage() const noexcept { return chain.saturationStage; }
    auto& sideChainHighPass() const noexcept { return chain.sideChainHighPass; }
    auto& sideChainHighShelf() const noexcept { return chain.sideChainHighShelf; }
    auto& sideChainLowShelf() const noexcept { return chain.sideChainLowShelf; }
    auto& emulationModuleA() const noexcept { return chain.emulationModuleA; }
    auto& emulationModuleB() const noexcept { return chain.emulationModuleB; }
    auto& emulationModuleC() const noexcept { return chain.emulationModuleC; }
    auto& inputRamp() const noexcept { return chain.inputRamp; }
    auto& biasPreRamp() const noexcept { return chain.biasPreRamp; }
    auto& biasPostRamp() const noexcept { return chain.biasPostRamp; }
    auto& compOutRamp() const noexcept { return chain.compOutRamp; }
    auto& eqTrimRamp() const noexcept { return chain.eqTrimRamp; }
    auto& leftFaderRamp() const noexcept { return chain.leftFaderRamp; }
    auto& rightFaderRamp() const noexcept { return chain.rightFaderRamp; }
    auto& eqPathCrossfade() const noexcept { return chain.eqPathCrossfade; }
    auto& compressorCrossfade() const noexcept { return chain.compressorCrossfade; }
    auto& bypassCrossfade() const noexcept { return chain.bypassCrossfade; }

    // The chain's state-variable filters: the output filters, the four
    // equaliser bands, then the transformer's two.
    std::array<StateVariableFilter<double>*, 9> filters() const noexcept
    {
        return { &chain.lpFilter, &chain.hpFilter, &chain.ultrasonicLpfFilter, &chain.lBand, &chain.lmBand,
                 &chain.mhBand, &chain.hBand, &chain.txTrFilter, &chain.txHpFilter };
    }

    // The processor's meters and A/B slots (a view of a processor only).
    LevelMeters& meters() const noexcept { return ownerOf().meters; }
    StateSlots& stateSlots() const noexcept { return ownerOf().stateSlots; }

    // The audio path one chunk at a time, as the processor runs it.
    void processDoubleBlock (juce::AudioBuffer<double>& buffer) const
    {
        chain.setNonRealtime (ownerOf().isNonRealtime());
        chain.processDoubleBlock (buffer);
    }

    // The chain's steps that only the chain itself takes: the model loading
    // and the compressor stage on its own.
    void selectEmulationModel() const { chain.selectEmulationModel(); }
    void processCompressor (juce::AudioBuffer<double>& sideChain, juce::AudioBuffer<double>& buffer) const
    {
        chain.processCompressor (sideChain, buffer);
    }

    // What the processor keeps for itself (a view of a processor only).
    bool isStateModified() const noexcept { return ownerOf().isStateModified(); }
    bool isGuiRefreshPending() const noexcept { return ownerOf().isGuiRefreshPending(); }
    const juce::String& getStateVersionText() const noexcept { return ownerOf().getStateVersionText(); }
    const juce::StringArray& getParameterIds() const noexcept { return ownerOf().getParameterIds(); }
    const juce::StringArray& getPresetFiles() const noexcept { return ownerOf().getPresetFiles(); }
    const std::array<juce::int32, 8>& getEqBandSwitches() const noexcept { return ownerOf().getEqBandSwitches(); }
    int getLastBlockSize() const noexcept { return ownerOf().getLastBlockSize(); }
    void setEqMultiplierFactor (float factor) const noexcept { ownerOf().setEqMultiplierFactor (factor); }
    int getModelSelectionCount() const noexcept { return ownerOf().getModelSelectionCount(); }
    int getEmulationModel() const noexcept { return ownerOf().getEmulationModel(); }

    // Hands a buffer's levels to the meters as the audio thread would.
    void measureInputLevelsLeft (const juce::AudioBuffer<double>& buffer) const { meters().meterInputLeft (levelsOf (buffer), meters().holdClock()); }
    void measureInputLevelsRight (const juce::AudioBuffer<double>& buffer) const { meters().meterInputRight (levelsOf (buffer), meters().holdClock()); }
    void measureOutputLevels (const juce::AudioBuffer<double>& buffer) const { meters().meterOutput (levelsOf (buffer), meters().holdClock()); }

private:
    PluginProcessor& ownerOf() const noexcept
    {
        assert (processor != nullptr);
        return *processor;
    }

    static BlockLevels levelsOf (const juce::AudioBuffer<double>& buffer)
    {
        BlockLevels levels;
        levels.add (buffer);
        return levels;
    }

    ProcessingChain& chain;
    PluginProcessor* processor = nullptr;
};

inline ProcessingChainTestView testView (PluginProcessor& processor) noexcept { return ProcessingChainTestView (processor); }
inline ProcessingChainTestView testView (ProcessingChain& chain) noexcept { return ProcessingChainTestView (chain); }
