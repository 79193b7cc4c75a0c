/*
 * Shows an about panel on a translucent, rounded black box. The logo sits on the left; product
 * name, version, build date, year, wrapper type and platform text sit on the right; a web link
 * runs along the bottom.
 */
#include "editor/VersionWindowGui.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "editor/EmbeddedImages.h"

const juce::URL VersionWindowGui::siteAddress ("https://varnelkestrin.example/");

VersionWindowGui::VersionWindowGui (PluginProcessor& processorIn)
    : juce::AudioProcessorEditor (processorIn),
      versionText (Q718_VERSION_STRING),
      buildDate (__DATE__),
      yearText (buildDate.getLastCharacters (4)),
      pluginProcessor (processorIn)
{
    setSize (designWidth, designHeight);

    // Shown without the scheme and the trailing slash.
    siteLink.setURL (siteAddress);
    siteLink.setButtonText (siteAddress.toString (false).fromFirstOccurrenceOf ("://", false, false).trimCharactersAtEnd ("/"));
    addAndMakeVisible (siteLink);

    logo = Q718_IMAGE (logo_png);
}

VersionWindowGui::~VersionWindowGui() = default;

void VersionWindowGui::resized()
{
    const auto W = getWidth(), H = getHeight();
    // The link takes 60% of the width and 10% of the height, centred 95% of the way down.
    const auto w = (int) (W * 0.6), h = (int) (H * 0.1);
    siteLink.setBounds ((int) (W * 0.5) - w / 2, (int) (H * 0.95) - h / 2, w, h);
}

juce::String VersionWindowGui::aboutText() const
{
    return productName + " v" + versionText + "\n\nBuild date: " + buildDate + "\n\n"
           + juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 ")) + yearText + " Varnel Kestrin. All rights reserved."
           + "\n\n" + pluginProcessor.getWrapperTypeText() + " plug-in for " + pluginProcessor.getOsNameText().substring (0, 7);
}

void VersionWindowGui::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();

    g.setColour (juce::Colour (0xff000000));
    g.setOpacity (0.8f);
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, W * 0.02f);
    g.setOpacity (1.0f);

    // Text scales with the window height and is 15 at the design height.
    g.setFont (juce::Font (H * 15.0f / (float) designHeight, juce::Font::plain));
    g.setColour (juce::Colour (0xffffffff));

    const auto d = W * 0.3f;
    g.drawImage (logo, { W * 0.2f - d / 2.0f, H * 0.5f - d / 2.0f, d, d }, juce::RectanglePlacement::stretchToFit);

    // The text fills the right 60% of the window, left-aligned and vertically centred, in at most
    // 10 lines.
    const auto tw = juce::jmin (getWidth(), (int) (W * 0.6f));
    g.drawFittedText (aboutText(), { getWidth() - tw, 0, tw, getHeight() }, juce::Justification::centredLeft, 10, 1.0f);
}
