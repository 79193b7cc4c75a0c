#include "editor/PluginEditor.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "editor/EmbeddedImages.h"

#include <cmath>

PluginEditor::PluginEditor (PluginProcessor& processorIn)
    : juce::AudioProcessorEditor (processorIn),
      mainPanel (processorIn),
      aboutWindow (processorIn),
      pluginProcessor (processorIn)
{
    buildUserGuidePaths();
    applySavedSize();
    loadThemeImages();
    attachMenuButton (menuButton, menuButtonSkin);

    addAndMakeVisible (aboutWindow);
    aboutWindow.setVisible (false);

    startTimer (aboutTimer, 100);

    pluginProcessor.recordStateVersion (Q718_VERSION_STRING);
    pluginProcessor.applyDimmingSetting();

    addMouseListener (this, true);
}

PluginEditor::~PluginEditor()
{
    // A menu still open would call back into this editor after it is gone;
    // the callback also holds only a safe pointer, because dismissing does
    // not stop the framework from delivering the result later.
    editorMenu.clear();
    juce::PopupMenu::dismissAllActiveMenus();
    removeMouseListener (this);
}

//==============================================================================
juce::Point<int> PluginEditor::sizeFromSaved (double savedWidth, double savedHeight)
{
    const auto w = (float) savedWidth, h = (float) savedHeight;

    // A host state or a preset file may hold anything; converting a huge or
    // non-finite float to int is undefined.
    const auto plausible = [] (float v) { return std::isfinite (v) && v > 0.0f && v <= largestSavedSize; };

    if (plausible (w) && plausible (h)
        && std::floor (10.0f * w / h) / 10.0f == std::floor (13.399668f) / 10.0f)
        return { (int) w, (int) h };

    return { defaultWidth, defaultHeight };
}

void PluginEditor::applySavedSize()
{
    const auto saved = sizeFromSaved ((double) pluginProcessor.getExtraProperty (ids::width, extraChildType),
                                      (double) pluginProcessor.getExtraProperty (ids::height, extraChildType));
    setSize (saved.x, saved.y);
    // The host may resize; the grip is the editor's own (resizeCorner).
    setResizable (true, false);

    // The aspect comes first: setting the limits fits the current size into
    // them, and without the aspect a size larger than the screens would be
    // cut to the limits in each direction separately.
    getConstrainer()->setFixedAspectRatio ((double) (designWidth / designHeight));

    const auto bounds = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    const auto maxW = (int) (0.9f * (float) bounds.getWidth()), maxH = (int) (0.9f * (float) bounds.getHeight());
    setResizeLimits (defaultWidth, defaultHeight, maxW, maxH);

    // A saved size inside the limits opens exactly as it was saved.
    if (saved.x <= juce::jmax (defaultWidth, maxW) && saved.y <= juce::jmax (defaultHeight, maxH))
        setSize (saved.x, saved.y);

    addAndMakeVisible (mainPanel);
    addAndMakeVisible (resizeCorner);
    resizeCorner.setAlwaysOnTop (true);
}

void PluginEditor::loadThemeImages()
{
    const auto option = pluginProcessor.getExtraProperty (ids::globalTheme, extraChildType).toString();
    auto& themeButton = mainPanel.themeButton;

    if (option.equalsIgnoreCase (themes::oldTheme) || option.equalsIgnoreCase (themes::newTheme))
    {
        mainPanel.themeIsNew = option.equalsIgnoreCase (themes::newTheme) ? 1 : 0;
        themeButton.setEnabled (false);
        themeButton.setVisible (false);
    }
    else
    {
        const auto presetTheme = pluginProcessor.getExtraProperty (ids::theme, extraChildType).toString();
        mainPanel.themeIsNew = presetTheme.equalsIgnoreCase (themes::oldTheme) ? 0 : 1;
        themeButton.setToggleState (mainPanel.themeIsNew != 0, juce::dontSendNotification);
        themeButton.setEnabled (true);
        themeButton.setVisible (true);
    }

    mainPanel.backgroundImage = mainPanel.themeIsNew != 0 ? Q718_IMAGE (_Q718_background_NEW_png)
                                                : Q718_IMAGE (_Q718_background_OLD_png);
    mainPanel.repaint();
    repaint();
}

void PluginEditor::attachMenuButton (juce::ToggleButton& button, LAFs::ButtonLAF& skin)
{
    button.setClickingTogglesState (true);
    button.setLookAndFeel (&skin);
    button.addListener (this);
    addAndMakeVisible (button);
}

//==============================================================================
void PluginEditor::paint (juce::Graphics& g)
{
    const auto& background = mainPanel.backgroundImage;
    const auto W = getWidth();
    const auto D = background.isValid() ? background.getHeight() * W / background.getWidth() : getHeight();
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) W, (float) D);

    if (aboutWindow.requestedVisible != 0)
    {
        if (aboutBackdrop.isValid())
            g.drawImage (aboutBackdrop, area, juce::RectanglePlacement::stretchToFit);

        g.setColour (backdropColour);
        g.setOpacity (0.2f);
        g.fillAll();
    }
    else if (background.isValid())
    {
        // Resampled once for each size and theme, then copied.
        if (backgroundShown != background.getPixelData() || backgroundArea != area)
        {
            backgroundPictures.clear();
            backgroundShown = background.getPixelData();
            backgroundArea = area;
        }
        backgroundPictures.draw (g, background, area);
    }

    auto& bar = mainPanel.presetBar;

    if (bar.presetChangedFlag != 0)
    {
        // A loaded preset brings its own theme and meter taps, but never
        // resizes the window: the current size replaces the loaded one.
        bar.presetChangedFlag = 0;
        loadThemeImages();
        mainPanel.saveCurrentSize();

        const std::pair<juce::ToggleButton*, const juce::String*> taps[] = {
            { &mainPanel.meterTapButtonL, &ids::meterLPos },
            { &mainPanel.meterTapButtonR, &ids::meterRPos },
        };

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& [button, key] = taps[channel];
            button->setToggleState ((bool) pluginProcessor.getExtraProperty (*key, extraChildType), juce::dontSendNotification);
            pluginProcessor.setMeterTap (channel, button->getToggleState());
        }
    }
}

void PluginEditor::resized()
{
    const auto W = (float) getWidth(), H = (float) getHeight();

    mainPanel.setBounds (0, 0, getWidth(), getHeight());
    aboutWindow.setBounds (panelLayout::scaled (panelLayout::aboutWindow, W, H));
    menuButton.setBounds (panelLayout::scaled (panelLayout::menuButton, W, H));
    menuButtonSkin.setDrawArea ((float) menuButton.getWidth(), (float) menuButton.getHeight(), 0.0f, 0.0f, 0.0f, 0.0f);

    // Right-aligned, its lower edge on the size button's upper edge.
    resizeCorner.setBounds (getWidth() - resizeCornerSize, mainPanel.sizeButton.getY() - resizeCornerSize,
                            resizeCornerSize, resizeCornerSize);
}

void PluginEditor::timerCallback (int timerId)
{
    if (timerId != aboutTimer || aboutWindow.requestedVisible == aboutWindow.appliedVisible)
        return;

    const auto showAbout = aboutWindow.requestedVisible != 0;
    aboutWindow.setVisible (showAbout);
    menuButton.setVisible (! showAbout);
    mainPanel.setVisible (! showAbout);
    resizeCorner.setVisible (! showAbout);
    aboutWindow.appliedVisible = aboutWindow.requestedVisible;
    repaint();
}

void PluginEditor::mouseDown (const juce::MouseEvent&)
{
    // The link's own hover state (kept by its enter and exit events) says
    // whether the click is on it; asking the pointer's position instead would
    // query the window system, which may not have caught up with the events.
    if (aboutWindow.requestedVisible != 0 && ! aboutWindow.siteLink.isOver())
        aboutWindow.requestedVisible = 0;
}

int PluginEditor::getControlParameterIndex (juce::Component& component)
{
    if (auto* parameter = pluginProcessor.getValueTreeState().getParameter (component.getName()))
        return parameter->getParameterIndex();

    return -1;
}

//==============================================================================
juce::var PluginEditor::getSetting (const juce::String& section, const juce::String& key)
{
    return pluginProcessor.getGlobalSetting (section, key);
}

void PluginEditor::setSetting (const juce::String& section, const juce::String& key, const juce::var& value,
                               const juce::var& initialValue)
{
    pluginProcessor.setGlobalSetting (section, key, value, initialValue);
}

void PluginEditor::saveDefaultSize (float width, float height)
{
    pluginProcessor.saveDefaultWindowSize (width, height);
}
