// The editor's menu, the user guides and the opening of the about window.
#include "core/Identifiers.h"
#include "core/Platform.h"
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"

namespace
{
// The handler tests ids 3 to 9 as guides and 14 to 16 as themes by range, so any other item
// numbered inside those spans would be handled as a guide or theme.
enum MenuIds
{
    aboutItem = 1,
    firstGuideItem = 3,
    lastGuideItem = 9,
    setDefaultSizeItem = 12,
    dimmingItem = 13,
    newThemeItem = 14,
    oldThemeItem = 15,
    presetThemeItem = 16
};

// Guide slots in member order with their file suffix and menu id; the
// handler also serves ids the menu does not offer.
struct GuideSlot
{
    const char* suffix;
    int menuId;
};

// Slot order matches userGuidePaths, but menu ids do not follow it: Spanish is slot 4 with id 9,
// and Japanese is slot 5 with id 8. Both loops index this table by userGuidePaths.size(), so that
// array must not outgrow it.
constexpr GuideSlot guideSlots[] = {
    { "EN.pdf", 4 }, { "FR.pdf", 5 }, { "DE.pdf", 6 }, { "IT.pdf", 7 },
    { "ES.pdf", 9 }, { "JA.pdf", 8 }, { "ZH.pdf", 3 },
};

const juce::String guideFolderAndPrefix ("Varnel Kestrin/Q718 HVX Tandrel/User Guides/Q718 HVX Tandrel User Guide-");
} // namespace

void PluginEditor::buildUserGuidePaths()
{
    const auto documents = platform::getSharedDocumentsFolder();

    // Without a shared documents folder every path stays empty, which the handler reports as a
    // missing file.
    for (size_t slot = 0; slot < userGuidePaths.size(); ++slot)
        userGuidePaths[slot] = documents == juce::File()
                                   ? juce::String()
                                   : documents.getChildFile (guideFolderAndPrefix + guideSlots[slot].suffix).getFullPathName();
}

// Rebuilt before each showing, so the ticks follow the current dimming state and stored theme.
void PluginEditor::buildMenu()
{
    editorMenu.clear();
    editorMenu.addItem (aboutItem, "About");

    juce::PopupMenu guides;
    guides.addItem (4, "English");
    guides.addItem (6, "German");
    guides.addItem (8, "Japanese");
    editorMenu.addSubMenu ("User Guide", guides);

    editorMenu.addItem (setDefaultSizeItem, "Set Default Size");

    // The tick shows the transition in force: the editor's constructor turns
    // an absent setting into "on", so the setting alone would say "off" while
    // the transition runs.
    editorMenu.addItem (dimmingItem, "Audio Dimming Transition", true, isDimmingOn());

    // Any stored value other than the two named themes, including an empty one, ticks Preset.
    const auto option = pluginProcessor.getExtraProperty (ids::globalTheme, extraChildType).toString();
    const auto isNew = option.equalsIgnoreCase (themes::newTheme), isOld = option.equalsIgnoreCase (themes::oldTheme);

    juce::PopupMenu themeMenu;
    themeMenu.addItem (newThemeItem, "New", true, isNew);
    themeMenu.addItem (oldThemeItem, "Old", true, isOld);
    themeMenu.addItem (presetThemeItem, "Preset", true, ! isNew && ! isOld);
    editorMenu.addSubMenu ("Theme Settings", themeMenu);
}

bool PluginEditor::isDimmingOn() const
{
    return pluginProcessor.isDimmingOn();
}

void PluginEditor::buttonClicked (juce::Button* button)
{
    if (button != &menuButton)
        return;

    buildMenu();

    // The framework calls back with 0 even after the menus were dismissed by
    // the destructor, so the editor is held through a safe pointer.
    juce::Component::SafePointer<PluginEditor> safeThis (this);
    editorMenu.showMenuAsync (juce::PopupMenu::Options(), [safeThis] (int result)
    {
        if (safeThis != nullptr)
            safeThis->handleMenuResult (result);
    });
}

void PluginEditor::handleMenuResult (int result)
{
    // Info strings are refreshed before the window is shown.
    if (result == aboutItem)
    {
        pluginProcessor.refreshInfoStrings();
        showAboutWindow();
    }
    else if (result >= firstGuideItem && result <= lastGuideItem)
    {
        // The loop checks every slot without stopping, but the ids in the table are distinct, so
        // at most one guide is acted on.
        for (size_t slot = 0; slot < userGuidePaths.size(); ++slot)
        {
            if (guideSlots[slot].menuId != result)
                continue;

            const auto& path = userGuidePaths[slot];

            // An empty, relative or nonexistent path shows the warning dialog and opens nothing.
            if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! platform::fileExists (juce::File (path)))
                showFileMissingDialog();
            else
                platform::openDocument (juce::File (path));
        }
    }
    else if (result == setDefaultSizeItem)
    {
        // Saves the current size both as the editor default and in the panel, then asks the
        // processor to refresh the interface.
        saveDefaultSize ((float) getWidth(), (float) getHeight());
        mainPanel.saveCurrentSize();
        pluginProcessor.requestGuiRefresh();
    }
    else if (result == dimmingItem)
    {
        // The state is read before writing, so the setting and the processor both get its inverse:
        // on gives the setting false and the parameter 0.
        const auto wasOn = isDimmingOn();
        setSetting (extraChildType, ids::fxSwitch, ! wasOn, 1);
        pluginProcessor.parameterChanged (ids::fxSwitch, wasOn ? 0.0f : 1.0f);
        pluginProcessor.requestGuiRefresh();
    }
    else if (result >= newThemeItem && result <= presetThemeItem)
    {
        // Ids 14, 15 and 16 map to the new, old and preset themes. The choice goes to the
        // processor's extra properties and to the editor setting, and the theme images reload
        // before the refresh.
        const auto& option = result == newThemeItem ? themes::newTheme
                           : result == oldThemeItem ? themes::oldTheme
                                                    : themes::preset;
        pluginProcessor.setExtraProperty (option, ids::globalTheme, extraChildType);
        setSetting (extraChildType, ids::globalTheme, option, themes::preset);
        loadThemeImages();
        pluginProcessor.requestGuiRefresh();
    }
}

void PluginEditor::showFileMissingDialog()
{
    // Owned by the launch options, which hand it to the dialog window. launchAsync returns at
    // once.
    auto* content = new juce::Label();
    content->setText ("File does not exist!", juce::dontSendNotification);
    content->setJustificationType (juce::Justification::centred);
    content->setColour (juce::Label::textColourId, juce::Colour (0xfff5f5f5));
    content->setSize (300, 200);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "WARNING";
    options.dialogBackgroundColour = juce::Colour (0xff555555);
    options.content.setOwned (content);
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.launchAsync();
}

void PluginEditor::showAboutWindow()
{
    // The editor is snapshotted, and the snapshot is blurred into aboutBackdrop with a 7-tap
    // Gaussian kernel of radius 3. The backdrop starts as a copy because the blur reads the
    // snapshot while it writes the backdrop.
    const auto snapshot = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    aboutWindow.requestedVisible = 1;
    aboutBackdrop = snapshot.createCopy();

    juce::ImageConvolutionKernel blur (7);
    blur.createGaussianBlur (3.0f);
    blur.applyToImage (aboutBackdrop, snapshot, getLocalBounds());
}
