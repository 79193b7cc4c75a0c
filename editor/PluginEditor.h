#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

// The plug-in's window. Until the skinned panel exists it shows the framework's
// generic controls for every parameter.
class PluginEditor : public juce::GenericAudioProcessorEditor
{
public:
    explicit PluginEditor (PluginProcessor& processor);
    ~PluginEditor() override;

private:
    PluginProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
