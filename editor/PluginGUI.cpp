#include "editor/PluginGUI.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"

PluginGUI::PluginGUI (PluginProcessor& processorIn)
    : juce::AudioProcessorEditor (processorIn), processor (&processorIn), presetBar (processorIn)
{
    addAndMakeVisible (presetBar);
    addAndMakeVisible (themeButton);
    addAndMakeVisible (meterTapButtonL);
    addAndMakeVisible (meterTapButtonR);
}

PluginGUI::~PluginGUI() = default;

void PluginGUI::resized()
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto place = [W, H] (juce::Component& c, float x, float y, float w, float h)
    {
        c.setBounds ((int) (x * 0.5f * W / 808.5f), (int) (y * 0.5f * H / 603.0f),
                     (int) (w * 0.5f * W / 808.5f), (int) (h * 0.5f * H / 603.0f));
    };

    place (presetBar, 558.0f, 5.0f, 1000.0f, 76.0f);
    place (themeButton, 1446.0f, 5.0f, 96.0f, 38.0f);
    place (meterTapButtonL, 105.0f, 340.0f, 80.0f, 33.0f);
    place (meterTapButtonR, 490.0f, 340.0f, 80.0f, 33.0f);
}

void PluginGUI::saveCurrentSize()
{
    processor->setExtraProperty (getWidth(), ids::width, extraChildType);
    processor->setExtraProperty (getHeight(), ids::height, extraChildType);
    processor->guiRefreshPending = true;
}
