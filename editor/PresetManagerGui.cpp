#include "editor/PresetManagerGui.h"
#include "core/PluginProcessor.h"

PresetManagerGui::PresetManagerGui (PluginProcessor& p)
    : juce::AudioProcessorEditor (p)
{
}

PresetManagerGui::~PresetManagerGui() = default;
