/*
 * Builds the processor and runs its audio and A/B-slot entry points, passing most of the work to
 * the processing chain, the level meters and the state slots. The constructor listens to every
 * parameter, tidies the preset folder's list through a fixed sequence of passes, and loads the
 * start-up preset into the live state and both slots. processBlock hands each prepared block to
 * the chain, then passes the chain's levels to the meters. The message thread takes those levels
 * in through takeMeterLevels, which also starts the per-channel hold timers.
 */
#include "core/PluginProcessor.h"
#include "core/PresetFiles.h"

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      presetFolder (getPresetFolder()),
      valueTreeState (*this, &undoManager, juce::Identifier (stateType), createParameterLayout())
{
    // The chain is told its message thread only when a message manager already exists; none is
    // created here.
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating())
        chain.setMessageThread (messageManager->getCurrentMessageThread());

    refreshInfoStrings();

    // Each id in parameterIds, filled while the layout was built, reports its changes to
    // parameterChanged.
    for (const auto& id : parameterIds)
        valueTreeState.addParameterListener (id, this);

    // Each pass takes and returns the whole list, so the passes apply in the order they are
    // written here.
    presetFiles = listPresetFiles (presetFolder);
    presetFiles = ensureDefaultPreset (presetFiles, *this);
    presetFiles = moveDefaultPresetFirst (presetFiles);
    presetFiles = sortPresetFiles (presetFiles);
    presetFiles = renumberPresetIndices (presetFiles);
    presetFiles = syncPresetNames (presetFiles);

    // The fresh state carries no preset index, which reads as 0: the start-up
    // preset is the first of the list, normally "Default".
    const auto startUpPreset = loadPresetData (presetFiles, (int) getExtraProperty (ids::presetIndex, extraChildType));

    // An empty block leaves the constructed state in place; otherwise the loaded state is also
    // written into both slots, so switching slots before any edit changes nothing.
    if (startUpPreset.getSize() > 0)
    {
        setStateInformation (startUpPreset.getData(), (int) startUpPreset.getSize());
        stateSlots.fillBoth ([this] (juce::MemoryBlock& slot) { getStateInformation (slot); });
    }

    // No timer runs yet, so the meters are set up here directly.
    meters.applyPreparation();
}

PluginProcessor::~PluginProcessor() = default;

//==============================================================================
const juce::String PluginProcessor::getName() const { return productName; }

void PluginProcessor::releaseResources() {}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

double PluginProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginProcessor::acceptsMidi() const { return false; }
bool PluginProcessor::producesMidi() const { return false; }
bool PluginProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const { return nullptr; }

bool PluginProcessor::hasEditor() const { return true; }

int PluginProcessor::getNumPrograms() { return 1; }
int PluginProcessor::getCurrentProgram() { return 0; }
void PluginProcessor::setCurrentProgram (int) {}

// The one program carries the name of the default preset: hosts and the VST3
// program list refuse a program without a name.
const juce::String PluginProcessor::getProgramName (int) { return "Default"; }
void PluginProcessor::changeProgramName (int, const juce::String&) {}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& output = layouts.getMainOutputChannelSet();
    // Only stereo in with stereo out passes; mono or unequal layouts are refused.
    return output == juce::AudioChannelSet::stereo() && layouts.getMainInputChannelSet() == output;
}

void PluginProcessor::refreshInfoStrings()
{
    wrapperTypeText = juce::AudioProcessor::getWrapperTypeDescription (wrapperType);
    osNameText = juce::SystemStats::getOperatingSystemName();
}

//==============================================================================
void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    // An empty block resets the meters to their floor and processes nothing.
    if (numSamples < 1)
    {
        meters.resetToFloor();
        return;
    }

    // A host must prepare before it processes; without buffers there is
    // nothing sound to do but leave the audio as it came.
    if (! chain.isPrepared())
        return;

    // The chain learns the render mode and the block length before it processes, and the meters
    // read the chain's levels only afterwards, so they show this block.
    chain.setNonRealtime (isNonRealtime());
    chain.beginBlock (numSamples);
    chain.process (buffer);
    meters.meterBlock (chain.getInputLevelsLeft(), chain.getInputLevelsRight(), chain.getOutputLevels());
}

//==============================================================================
void PluginProcessor::selectStateSlot (int slot)
{
    // The first callback saves the live state into the slot being left; the second loads the
    // entering slot's block through setStateInformation.
    stateSlots.select (slot, [this] (juce::MemoryBlock& leaving) { getStateInformation (leaving); },
                       [this] (const juce::MemoryBlock& entering)
                       { setStateInformation (entering.getData(), (int) entering.getSize()); });
}

void PluginProcessor::copyLiveStateToOtherSlot()
{
    stateSlots.copyLiveToOther ([this] (juce::MemoryBlock& slot) { getStateInformation (slot); });
}

//==============================================================================
void PluginProcessor::prepareMeters()
{
    // The meters are prepared from the chain's last rate and input channel count, together with
    // totalInputChannels.
    meters.prepare (chain.getLastSampleRate(), chain.getLastInputChannels(), totalInputChannels);
}

int PluginProcessor::takeMeterLevels()
{
    const auto restartedHolds = meters.takeLevels();

    // Bit 0 stands for left and bit 1 for right; each set bit starts timer 8 + channel
    // (holdTimerLeft or holdTimerRight) for peakHoldMs, restarting it if it is already running.
    for (int channel = 0; channel < 2; ++channel)
        if ((restartedHolds & (1 << channel)) != 0)
            startTimer (holdTimerLeft + channel, (int) peakHoldMs);

    return restartedHolds;
}

double PluginProcessor::getMeterValue (int slot)
{
    // Levels are taken first, so the reading includes everything measured up to this call.
    takeMeterLevels();
    return meters.meterValues[(size_t) slot].getCurrentValue();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // This is the framework's entry point, and the host owns the returned processor.
    return new PluginProcessor();
}
