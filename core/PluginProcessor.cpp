#include "core/PluginProcessor.h"
#include "core/PresetFiles.h"

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      presetFolder (getPresetFolder()),
      valueTreeState (*this, &undoManager, juce::Identifier (stateType), createParameterLayout())
{
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating())
        messageThreadId.store (messageManager->getCurrentMessageThread());

    compressor = std::make_unique<ChannelCompressor>();
    saturationStage = std::make_unique<Q_204> (&dspContext);
    sideChainHighPass = std::make_unique<MultiModeFilter> (2);
    sideChainHighShelf = std::make_unique<MultiModeFilter> (8);
    sideChainLowShelf = std::make_unique<MultiModeFilter> (7);

    for (auto& value : meterValues)
        value.setCurrentAndTargetValue (0.0);

    for (auto& word : meterLevels)
        word.store (~std::uint64_t { 0 });

    for (auto* ramp : { &inputRamp, &biasPreRamp, &biasPostRamp, &compOutRamp, &eqTrimRamp, &leftFaderRamp, &rightFaderRamp })
        *ramp = std::make_unique<GainRamp> (1.0f, 1.0, 1.0);

    refreshInfoStrings();

    for (const auto& id : parameterIds)
        valueTreeState.addParameterListener (id, this);

    createDelayLines();

    presetFiles = listPresetFiles (presetFolder);
    presetFiles = ensureDefaultPreset (presetFiles, *this);
    presetFiles = moveDefaultPresetFirst (presetFiles);
    presetFiles = sortPresetFiles (presetFiles);
    presetFiles = renumberPresetIndices (presetFiles);
    presetFiles = syncPresetNames (presetFiles);

    // The fresh state carries no preset index, which reads as 0: the start-up
    // preset is the first of the list, normally "Default".
    const auto startUpPreset = loadPresetData (presetFiles, (int) getExtraProperty (ids::presetIndex, extraChildType));

    if (startUpPreset.getSize() > 0)
    {
        setStateInformation (startUpPreset.getData(), (int) startUpPreset.getSize());
        getStateInformation (stateSlotB);
        getStateInformation (stateSlotA);
        activeStateSlot = 0;
    }

    // No timer runs yet, so the meters are set up here directly.
    applyMeterPreparation();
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
    return output == juce::AudioChannelSet::stereo() && layouts.getMainInputChannelSet() == output;
}

void PluginProcessor::refreshInfoStrings()
{
    wrapperTypeText = juce::AudioProcessor::getWrapperTypeDescription (wrapperType);
    osNameText = juce::SystemStats::getOperatingSystemName();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
