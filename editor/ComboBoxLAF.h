#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Look of the preset list: a flat light-grey box with black text and a small
// arrow, and a light-grey popup whose items are framed in black and spread
// over several columns when the list is long. It records that the popup has
// drawn an item, which tells a user's choice from the owner's own selection.
class ComboBoxLAF : public juce::LookAndFeel_V4
{
public:
    ComboBoxLAF() = default;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    // An item is never wider than its share of the room the popup has inside
    // the editor, so that one long name cannot stretch the list past the
    // panel; its text is then cut with an ellipsis.
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight, const juce::PopupMenu::Options&) override;

    // The box's text keeps clear of the note (see noteToShow), in a slightly
    // smaller face while the note shows.
    juce::BorderSize<int> getLabelBorderSize (juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    // The component the popup opens inside: the outermost plug-in editor
    // around the box, or the box's window when it is in none. Placed inside
    // it, the popup never runs past the editor's edges.
    static juce::Component* popupParentFor (juce::Component& box);

    // The width a popup of these options may take: its parent's less the
    // border and the framework's margin, or the box's window's.
    int popupRoom (const juce::PopupMenu::Options& options);

    // Where a note sits in a box of that size: right-aligned before the
    // arrow, in a bold face smaller than the box's text. Empty without a note.
    juce::Rectangle<int> getNoteArea (juce::ComboBox&, const juce::String& note);
    juce::Font getNoteFont (juce::ComboBox&);

    // A short note the owner shows at the right end of the box (the preset
    // list's "not loaded"), or an empty text for none. It is asked whenever
    // the box is drawn, so the note follows its owner's state.
    std::function<juce::String()> noteToShow;
    juce::Colour noteColour { 0xffc00000 };
    juce::String currentNote() const;

    int popupShown = 0;
    juce::Colour boxColour { 0xffc9c9c9 };
    juce::Colour highlightedTextColour { 0xffffffff };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxLAF)
};
