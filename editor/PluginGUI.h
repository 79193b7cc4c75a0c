#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/PresetManagerGui.h"

class PluginProcessor;

// The main panel as far as the editor window uses it: the background the
// window draws, the preset bar, the theme button and the meter-tap buttons.
class PluginGUI : public juce::AudioProcessorEditor
{
public:
    explicit PluginGUI (PluginProcessor& processor);
    ~PluginGUI() override;

    void resized() override;

    // The panel's size becomes the state's size entries.
    void saveCurrentSize();

    juce::Image backgroundImage;
    PluginProcessor* processor;
    PresetManagerGui presetBar;
    juce::ToggleButton themeButton { "vk_q718_theme_btn" };
    juce::ToggleButton meterTapButtonL { "vk_q718_meterlpos_btn" }, meterTapButtonR { "vk_q718_meterrpos_btn" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginGUI)
};
