#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

// Placeholder of the preset bar with its final name and design size: an empty
// strip until the bar itself lands here.
class PresetManagerGui : public juce::AudioProcessorEditor
{
public:
    explicit PresetManagerGui (PluginProcessor& p);
    ~PresetManagerGui() override;

    void paint (juce::Graphics&) override {}

    juce::int32 presetChangedFlag = 0;
    juce::int32 halfDesignWidth = 250, designRowHeight = 19, designWidth = 500;
    float designHeight = 38.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerGui)
};
