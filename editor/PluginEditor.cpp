#include "editor/PluginEditor.h"
#include "core/PluginProcessor.h"

PluginEditor::PluginEditor (PluginProcessor& processor)
    : juce::GenericAudioProcessorEditor (processor), processorRef (processor)
{
    setSize (809, 603);
}

PluginEditor::~PluginEditor() = default;
