#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

// The about window: logo, name, version, build date, ownership notice and
// the plug-in format, with a link to the maker's site. A child of the editor,
// which shows and hides it through requestedVisible.
class VersionWindowGui : public juce::AudioProcessorEditor
{
public:
    explicit VersionWindowGui (PluginProcessor& pluginProcessor);
    ~VersionWindowGui() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The text drawn at the right of the logo.
    juce::String aboutText() const;

    static const juce::URL siteAddress;

    juce::HyperlinkButton siteLink;
    juce::String versionText;
    juce::String buildDate;
    juce::String yearText;
    int requestedVisible = 0;
    int appliedVisible = -1;
    int designWidth = 500;
    int designHeight = 250;
    PluginProcessor& pluginProcessor;
    juce::Image logo;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VersionWindowGui)
};
