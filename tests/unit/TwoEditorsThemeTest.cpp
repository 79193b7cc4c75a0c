// Two instances in one process, each with its editor in its own theme: every
// editor paints its meter overlay in its own theme, whatever the other does.
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "editor/EmbeddedImages.h"
#include "editor/PluginEditor.h"

namespace
{
struct Instance
{
    explicit Instance (const char* themeOption)
    {
        processor->setExtraProperty (juce::String (themeOption), ids::globalTheme, extraChildType);
        editor = std::make_unique<PluginEditor> (*processor);
    }

    // Paints the panel and gives the overlay it painted with.
    juce::Image paintedOverlay()
    {
        snapshot = editor->mainPanel.createComponentSnapshot (editor->mainPanel.getLocalBounds(), true, 1.0f);
        return editor->mainPanel.meterOverlayImage;
    }

    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();
    std::unique_ptr<PluginEditor> editor;
    juce::Image snapshot;
};

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (TwoEditors, EachPaintsTheOverlayOfItsOwnTheme)
{
    statetest::ScopedDocumentsFolder documents;
    const auto newOverlay = Q718_IMAGE (_METER_overlay_NEW_png), oldOverlay = Q718_IMAGE (_METER_overlay_OLD_png);
    ASSERT_NE (newOverlay.getPixelData(), oldOverlay.getPixelData());

    Instance first ("newtheme");
    EXPECT_EQ (first.paintedOverlay().getPixelData(), newOverlay.getPixelData());
    const auto firstAlone = first.snapshot;

    // The second opens in the other theme.
    Instance second ("oldtheme");
    EXPECT_EQ (second.paintedOverlay().getPixelData(), oldOverlay.getPixelData());
    EXPECT_EQ (first.paintedOverlay().getPixelData(), newOverlay.getPixelData());
    EXPECT_TRUE (samePixels (first.snapshot, firstAlone)) << "the first editor's face did not change";
    EXPECT_FALSE (samePixels (first.snapshot, second.snapshot));

    // The second switches its theme with its own button and back.
    second.processor->setExtraProperty (juce::String ("preset"), ids::globalTheme, extraChildType);
    second.editor->loadThemeImages();
    for (const bool on : { true, false })
    {
        second.editor->mainPanel.themeButton.setToggleState (on, juce::sendNotificationSync);
        EXPECT_EQ (second.paintedOverlay().getPixelData(), (on ? newOverlay : oldOverlay).getPixelData());
        EXPECT_EQ (first.paintedOverlay().getPixelData(), newOverlay.getPixelData());
        EXPECT_EQ (first.editor->mainPanel.themeIsNew, 1);
    }
    EXPECT_TRUE (samePixels (first.snapshot, firstAlone));
}
