#include "editor/ComboBoxLAF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

void ComboBoxLAF::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (boxColour);
}

void ComboBoxLAF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                     bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                     const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour*)
{
    const auto w = area.getWidth(), h = area.getHeight();
    g.setColour (boxColour);
    g.fillRect (area);
    g.setColour (juce::Colour (0xff000000));
    g.drawRect (0, 0, w, h, 1);

    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        r.removeFromTop (juce::roundToInt (((float) r.getHeight() * 0.5f) - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
    }
    else
    {
        auto r = area.reduced (1);
        juce::Colour textColour;
        if (isHighlighted && isActive)
        {
            g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
            g.fillRect (r);
            textColour = highlightedTextColour;
        }
        else
        {
            textColour = juce::Colour (0xff000000).withMultipliedAlpha (isActive ? 1.0f : 0.5f);
        }

        r.reduce (juce::jmin (5, w / 20), 0);

        auto font = getPopupMenuFont();
        const auto maxFontHeight = (float) r.getHeight();
        if (font.getHeight() > maxFontHeight)
            font.setHeight (maxFontHeight);
        g.setFont (font);

        auto iconArea = r.removeFromLeft (juce::jmin (r.getWidth(), juce::roundToInt (maxFontHeight) - 5)).toFloat();

        if (icon != nullptr)
        {
            icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
            r.removeFromLeft (juce::jmin (r.getWidth(), juce::roundToInt (maxFontHeight * 0.5f)));
        }
        else if (isTicked)
        {
            const auto tick = getTickShape (1.0f);
            g.setColour (textColour);
            g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0).toFloat(), true));
        }

        g.setColour (textColour);

        if (hasSubMenu)
        {
            const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
            const auto x = (float) r.removeFromRight ((int) arrowH).getX();
            const auto halfH = (float) (r.getY() + r.getHeight() / 2);

            juce::Path path;
            path.startNewSubPath (x, halfH - arrowH * 0.5f);
            path.lineTo (x + arrowH * 0.6f, halfH);
            path.lineTo (x, halfH + arrowH * 0.5f);
            g.strokePath (path, juce::PathStrokeType (2.0f));
        }

        r.removeFromRight (juce::jmin (r.getWidth(), 3));

        // A name that fits keeps the fitted drawing; a longer one ends in an
        // ellipsis instead of being squeezed.
        if (font.getStringWidthFloat (text) <= (float) r.getWidth())
            g.drawFittedText (text, r, juce::Justification::centredLeft, 1);
        else
            g.drawText (text, r, juce::Justification::centredLeft, true);

        if (shortcutKeyText.isNotEmpty())
        {
            auto f2 = font;
            f2.setHeight (f2.getHeight() * 0.75f);
            f2.setHorizontalScale (0.95f);
            g.setFont (f2);
            g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
        }
    }

    popupShown = 1;
}

void ComboBoxLAF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto cornerSize = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;
    const juce::Rectangle<int> boxBounds (0, 0, width, height);

    g.setColour (boxColour);
    g.fillRoundedRectangle (boxBounds.toFloat(), cornerSize);

    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xff000000));

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1), cornerSize, 1.0f);

    const auto c = height / 2;
    juce::Path arrow;
    arrow.startNewSubPath ((float) (width - 22), (float) (c - 2));
    arrow.lineTo ((float) (width - 15), (float) (c + 3));
    arrow.lineTo ((float) (width - 8), (float) (c - 2));
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (arrow, juce::PathStrokeType (2.0f));

    // The box's text is laid out to end before the note (getLabelBorderSize),
    // so the note is drawn here, under the text's transparent label.
    if (const auto note = currentNote(); note.isNotEmpty())
    {
        g.setColour (noteColour);
        g.setFont (getNoteFont (box));
        g.drawText (note, getNoteArea (box, note), juce::Justification::centred, false);
    }
}

juce::Font ComboBoxLAF::getNoteFont (juce::ComboBox& box)
{
    // Smaller than the name beside it, so that at the editor's smallest size
    // the name keeps most of the box.
    const auto height = juce::jmin ((float) box.getHeight() * 0.5f, getComboBoxFont (box).getHeight() * 0.7f);
    return juce::Font (height, juce::Font::bold);
}

juce::String ComboBoxLAF::currentNote() const
{
    return noteToShow != nullptr ? noteToShow() : juce::String();
}

juce::Font ComboBoxLAF::getLabelFont (juce::Label& label)
{
    auto font = juce::LookAndFeel_V4::getLabelFont (label);

    // Beside a note the name is set a little smaller, so that more of it
    // fits in the box at the editor's smallest size.
    if (dynamic_cast<juce::ComboBox*> (label.getParentComponent()) != nullptr && currentNote().isNotEmpty())
        font.setHeight (font.getHeight() * 0.8f);

    return font;
}

juce::Rectangle<int> ComboBoxLAF::getNoteArea (juce::ComboBox& box, const juce::String& note)
{
    if (note.isEmpty())
        return {};

    // Clear of the arrow, which is drawn from 22 to 8 pixels before the edge.
    const auto textWidth = (int) std::ceil (getNoteFont (box).getStringWidthFloat (note)) + 6;
    return juce::Rectangle<int> (box.getWidth() - 24 - textWidth, 2, textWidth, box.getHeight() - 4)
        .getIntersection (box.getLocalBounds());
}

juce::BorderSize<int> ComboBoxLAF::getLabelBorderSize (juce::Label& label)
{
    auto border = juce::LookAndFeel_V4::getLabelBorderSize (label);
    auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent());

    if (box == nullptr)
        return border;

    const auto note = getNoteArea (*box, currentNote());

    // The text (fitted, then cut with an ellipsis) ends a few pixels before
    // the note.
    if (! note.isEmpty())
        border.setRight (juce::jmax (border.getRight(), label.getRight() - note.getX() + 3));

    return border;
}

juce::Component* ComboBoxLAF::popupParentFor (juce::Component& box)
{
    juce::Component* outermostEditor = nullptr;

    for (auto* c = box.getParentComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::AudioProcessorEditor*> (c) != nullptr)
            outermostEditor = c;

    if (outermostEditor != nullptr)
        return outermostEditor;

    // A box on its own has nothing to open inside: the popup gets a window.
    auto* window = box.getTopLevelComponent();
    return window != &box ? window : nullptr;
}

juce::PopupMenu::Options ComboBoxLAF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // A new colour makes the box rebuild its label, which deletes the one
    // passed in: read its height first.
    const auto itemHeight = label.getHeight();
    box.setColour (juce::ComboBox::backgroundColourId, boxColour);
    // Inside the editor the framework places the popup within the editor's
    // bounds, moving it left of the box when it is wider than the room there.
    // A long list spreads over up to nine columns, a column per fifteen
    // presets, but never over more than the room holds with every name whole;
    // the framework takes the minimum over the maximum, so the minimum stays
    // within it. A list that is still too tall for the editor scrolls.
    constexpr int maxColumns = 9;
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&box)
                             .withParentComponent (popupParentFor (box))
                             .withItemThatMustBeVisible (box.getSelectedId())
                             .withMinimumWidth (box.getWidth())
                             .withMaximumNumColumns (maxColumns)
                             .withStandardItemHeight (itemHeight)
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);

    auto widest = 0;

    for (int i = 0; i < box.getNumItems(); ++i)
    {
        int width = 0, height = 0;
        juce::LookAndFeel_V4::getIdealPopupMenuItemSizeWithOptions (box.getItemText (i), false, itemHeight, width,
                                                                    height, options);
        widest = juce::jmax (widest, width);
    }

    const auto columnWidth = widest + 2 * getPopupMenuBorderSizeWithOptions (options);
    const auto fitting = juce::jmax (1, popupRoom (options) / juce::jmax (1, columnWidth));
    return options.withMinimumNumColumns (juce::jmin (maxColumns, box.getNumItems() / 15 + 1, fitting));
}

int ComboBoxLAF::popupRoom (const juce::PopupMenu::Options& options)
{
    const auto* target = options.getTargetComponent();
    const auto* parent = options.getParentComponent();

    if (parent != nullptr)
        return parent->getWidth() - 2 * getPopupMenuBorderSizeWithOptions (options) - 24;

    return target != nullptr ? juce::jmax (target->getWidth(), target->getTopLevelComponent()->getWidth()) : 0;
}

void ComboBoxLAF::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                        int& idealWidth, int& idealHeight, const juce::PopupMenu::Options& options)
{
    juce::LookAndFeel_V4::getIdealPopupMenuItemSizeWithOptions (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight, options);

    auto* target = options.getTargetComponent();

    if (target == nullptr)
        return;

    // The list spreads over at least this many columns; each column is as
    // wide as its widest item plus the popup's border on both sides. Inside
    // a parent the framework keeps the popup within the parent less its
    // border and a 24-pixel margin, and drops a column when they are wider.
    const auto border = getPopupMenuBorderSizeWithOptions (options);
    const auto columns = juce::jmax (1, options.getMinimumNumColumns());
    const auto widest = popupRoom (options) / columns - 2 * border;

    idealWidth = juce::jmin (idealWidth, juce::jmax (idealHeight, widest));
}
