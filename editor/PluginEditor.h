#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/ButtonLAF.h"
#include "editor/PluginGUI.h"
#include "editor/VersionWindowGui.h"

#include <array>

class PluginProcessor;

// The plug-in's window: the main panel, the menu button in the top right
// corner with its menu, and the about window shown over a dimmed, blurred
// picture of the panel. The window keeps the design's aspect ratio and stays
// between the design size and 90 % of the desktop. Message thread only.
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     public juce::MultiTimer
{
public:
    enum TimerIds
    {
        aboutTimer = 0 // shows or hides the about window as requested
    };

    explicit PluginEditor (PluginProcessor& pluginProcessor);
    ~PluginEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    int getControlParameterIndex (juce::Component&) override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override {}
    void timerCallback (int timerId) override;

    // The global settings kept in the preset files.
    juce::var getSetting (const juce::String& section, const juce::String& key);
    void setSetting (const juce::String& section, const juce::String& key, const juce::var& value, const juce::var& initialValue);
    void saveDefaultSize (float width, float height);

    // Steps of the constructor; loadThemeImages also follows theme changes.
    void applySavedSize();
    void loadThemeImages();
    void attachMenuButton (juce::ToggleButton& button, LAFs::ButtonLAF& skin);

    // The menu (its items, ticks and actions).
    void buildMenu();
    void handleMenuResult (int result);
    // Whether the audio-dimming transition is in force in this instance.
    bool isDimmingOn() const;
    void buildUserGuidePaths();
    void showFileMissingDialog();
    void showAboutWindow();

    // The window size a saved width and height give: the saved size when it
    // is positive, not absurdly large and its ratio lies in [1.3, 1.4),
    // otherwise the default size.
    static juce::Point<int> sizeFromSaved (double savedWidth, double savedHeight);

    static constexpr float designWidth = panelLayout::designWidth;
    static constexpr float designHeight = panelLayout::designHeight;
    static constexpr int defaultWidth = 808, defaultHeight = 603;

    // Saved sizes beyond this are taken for corrupt data.
    static constexpr float largestSavedSize = 16384.0f;

    //==============================================================================
    LAFs::ButtonLAF menuButtonSkin { LAFs::menuIcon, false, true };
    juce::ToggleButton menuButton;
    PluginGUI mainPanel;
    juce::PopupMenu editorMenu;
    juce::Image aboutBackdrop;
    // The background resampled for the window's size and theme; the picture
    // and area it was made for (the cache keeps that picture alive).
    ScaledImageCache backgroundPictures { 32u << 20 };
    const void* backgroundShown = nullptr;
    juce::Rectangle<float> backgroundArea;
    juce::Colour backdropColour { 0xff232323 };
    VersionWindowGui aboutWindow;

    // The window's resize grip. The framework's own grip sits in the bottom
    // right corner, where the panel has its size button; this one stands at
    // the right edge just above that button, so both can be seen and used.
    // Hidden while the about window shows.
    juce::ResizableCornerComponent resizeCorner { this, getConstrainer() };
    static constexpr int resizeCornerSize = 18;

    std::array<juce::String, 7> userGuidePaths;
    PluginProcessor& pluginProcessor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
