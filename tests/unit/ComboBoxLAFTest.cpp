// Combo box skin: popup options, item frames and colours, the arrow's
// alpha, and the flag that records the popup was drawn.

#include "SkinTestSupport.h"
#include "editor/ComboBoxLAF.h"

#include <gtest/gtest.h>

namespace
{
juce::Colour pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }
} // namespace

TEST (ComboBoxLAF, PopupOptionsSpreadLongListsOverColumns)
{
    // A column per fifteen presets, at most nine, and no more than the box's
    // width holds with every name whole.
    struct Case { int items; int boxWidth; int minColumns; };
    for (auto c : { Case { 1, 300, 1 }, Case { 14, 300, 1 }, Case { 15, 300, 2 }, Case { 29, 300, 2 },
                    Case { 30, 300, 3 }, Case { 134, 300, 3 }, Case { 303, 300, 3 }, Case { 134, 1600, 9 },
                    Case { 135, 1600, 9 }, Case { 200, 1600, 9 }, Case { 303, 1600, 9 } })
    {
        SCOPED_TRACE (juce::String (c.items) + " presets in a box " + juce::String (c.boxWidth) + " wide");
        ComboBoxLAF skin;
        juce::ComboBox box;
        box.setLookAndFeel (&skin);
        box.setBounds (0, 0, c.boxWidth, 19);
        for (int i = 1; i <= c.items; ++i)
            box.addItem ("Preset " + juce::String (i), i);
        box.setSelectedId (c.items, juce::dontSendNotification);
        juce::Label label;
        label.setSize (280, 17);

        const auto options = skin.getOptionsForComboBoxPopupMenu (box, label);
        EXPECT_EQ (options.getMinimumNumColumns(), c.minColumns);
        EXPECT_EQ (options.getMaximumNumColumns(), 9);
        EXPECT_EQ (options.getMinimumWidth(), c.boxWidth);
        EXPECT_EQ (options.getItemThatMustBeVisible(), c.items);
        EXPECT_EQ (options.getStandardItemHeight(), 17);
        EXPECT_EQ (options.getTargetComponent(), &box);
        EXPECT_EQ (options.getParentComponent(), nullptr) << "a box on its own has no editor to open in";
        EXPECT_EQ (options.getPreferredPopupDirection(), juce::PopupMenu::Options::PopupDirection::downwards);
        EXPECT_EQ (options.getInitiallySelectedItemId(), 0);
        EXPECT_EQ (box.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xffc9c9c9));
        box.setLookAndFeel (nullptr);
    }
}

TEST (ComboBoxLAF, EveryItemIsFramedAndTheHighlightedOneHasWhiteText)
{
    ComboBoxLAF skin;
    EXPECT_EQ (skin.popupShown, 0);
    const juce::Rectangle<int> area (0, 0, 200, 24);

    for (auto highlighted : { false, true })
    {
        SCOPED_TRACE (highlighted);
        juce::Image image (juce::Image::ARGB, 200, 24, true);
        juce::Graphics g (image);
        skin.drawPopupMenuItem (g, area, false, true, highlighted, false, false, "WWWWWWWW", {}, nullptr, nullptr);
        for (auto [x, y] : { std::pair<int, int> { 0, 0 }, { 199, 12 }, { 100, 23 }, { 0, 12 } })
            EXPECT_EQ (pixel (image, x, y), juce::Colour (0xff000000));

        // Text pixels: the brightest pixel in the text area is white only when highlighted.
        float brightest = 0.0f, darkest = 1.0f;
        for (int y = 4; y < 20; ++y)
            for (int x = 8; x < 80; ++x)
            {
                brightest = juce::jmax (brightest, pixel (image, x, y).getPerceivedBrightness());
                darkest = juce::jmin (darkest, pixel (image, x, y).getPerceivedBrightness());
            }
        if (highlighted)
            EXPECT_GT (brightest, 0.95f);
        else
        {
            EXPECT_LT (darkest, 0.1f) << "black text";
            EXPECT_EQ (pixel (image, 190, 12), juce::Colour (0xffc9c9c9)) << "grey fill";
        }
    }
    EXPECT_EQ (skin.popupShown, 1) << "set once the popup has drawn an item";
}

TEST (ComboBoxLAF, ArrowFadesWhenTheBoxIsDisabled)
{
    ComboBoxLAF skin;
    juce::Component parent;
    juce::ComboBox box;
    parent.addAndMakeVisible (box);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff000000));
    box.setBounds (0, 0, 120, 20);

    auto arrowAlpha = [&]
    {
        juce::Image image (juce::Image::ARGB, 120, 20, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        skin.drawComboBox (g, 120, 20, false, 0, 0, 0, 0, box);
        // The arrow's middle vertex is at (width - 15, height / 2 + 3).
        return 1.0f - pixel (image, 105, 13).getPerceivedBrightness() / pixel (image, 60, 10).getPerceivedBrightness();
    };
    const auto enabled = arrowAlpha();
    parent.setEnabled (false);
    const auto disabled = arrowAlpha();
    EXPECT_GT (enabled, 0.6f);
    EXPECT_LT (disabled, 0.3f);
    EXPECT_GT (disabled, 0.02f);
    EXPECT_EQ (box.findColour (juce::ComboBox::textColourId), juce::Colour (0xff000000));
}

TEST (ComboBoxLAF, ItemsAreNeverWiderThanTheirShareOfTheWindow)
{
    ComboBoxLAF skin;
    juce::Component window;
    window.setSize (808, 603);
    juce::ComboBox box;
    window.addAndMakeVisible (box);
    box.setLookAndFeel (&skin);
    box.setBounds (242, 14, 324, 19);
    juce::Label label;
    label.setSize (300, 19);

    const auto longName = juce::String::repeatedString ("Very long preset name ", 10);
    const auto border = skin.getPopupMenuBorderSize();

    // One column for a short list, three for thirty presets.
    for (const int items : { 2, 30 })
    {
        SCOPED_TRACE (items);
        box.clear (juce::dontSendNotification);
        for (int i = 1; i <= items; ++i)
            box.addItem (i == 1 ? longName : "Preset " + juce::String (i), i);
        const auto options = skin.getOptionsForComboBoxPopupMenu (box, label);
        const auto columns = options.getMinimumNumColumns();

        // The popup opens inside the window, which keeps it within the
        // window less its border and a 24-pixel margin.
        EXPECT_EQ (options.getParentComponent(), &window);
        const auto room = 808 - 2 * border - 24;

        int w = 0, h = 0, plainW = 0, plainH = 0;
        skin.getIdealPopupMenuItemSizeWithOptions (longName, false, 19, w, h, options);
        EXPECT_LE (columns * (w + 2 * border), room);
        EXPECT_GE (columns * (w + 2 * border), room - columns * 2) << "the share is used";
        EXPECT_EQ (h, 19);

        // Names that fit keep the framework's size.
        skin.getIdealPopupMenuItemSizeWithOptions ("Preset 2", false, 19, w, h, options);
        skin.juce::LookAndFeel_V4::getIdealPopupMenuItemSizeWithOptions ("Preset 2", false, 19, plainW, plainH, options);
        EXPECT_EQ (w, plainW);
    }

    box.setLookAndFeel (nullptr);
}

TEST (ComboBoxLAF, ANameTooLongForItsItemEndsInAnEllipsis)
{
    ComboBoxLAF skin;
    const juce::Rectangle<int> area (0, 0, 200, 24);

    // Dark pixels in the upper half of the text (where a W is drawn and the
    // dots of an ellipsis are not) at the end of the text area.
    const auto darkPixelsHighUpAtTheEnd = [&] (const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 200, 24, true);
        juce::Graphics g (image);
        skin.drawPopupMenuItem (g, area, false, true, false, false, false, text, {}, nullptr, nullptr);
        int dark = 0;
        for (int y = 3; y < 12; ++y)
            for (int x = 170; x < 192; ++x)
                if (pixel (image, x, y).getPerceivedBrightness() < 0.4f)
                    ++dark;
        return dark;
    };

    // As many capitals as fit in the text area (the item less its frame,
    // margins and tick column).
    auto font = skin.getPopupMenuFont();
    font.setHeight (juce::jmin (font.getHeight(), 22.0f));
    const auto fitting = (int) (166.0f / font.getStringWidthFloat ("W"));
    EXPECT_GT (darkPixelsHighUpAtTheEnd (juce::String::repeatedString ("W", fitting)), 20) << "a name that fills the item";
    EXPECT_EQ (darkPixelsHighUpAtTheEnd (juce::String::repeatedString ("W", 200)), 0) << "cut, ending in dots";
}
