// Button skin: which cell a skinned toggle button shows, momentary release,
// blinking and the clicks that some styles undo. Clicks go through the
// framework's own click path (triggerClick) with the skin's mouse handlers
// around it, as a real press delivers them.

#include "SkinTestSupport.h"
#include "editor/ButtonLAF.h"
#include "editor/EmbeddedImages.h"

#include <gtest/gtest.h>

namespace
{
// Counts buttonClicked calls, so tests can tell a click that notifies listeners from a silent
// state change.
struct ClickCounter : juce::Button::Listener
{
    int clicks = 0;
    void buttonClicked (juce::Button*) override { ++clicks; }
};

// The skin is declared before its button so that the button goes first.
struct SkinnedButton
{
    // The draw area covers the whole button with no offset, so the skin draws one full cell over
    // the button.
    SkinnedButton (int style, bool blinks, bool momentary, int w, int h)
        : skin (style, blinks, momentary)
    {
        // Clicking toggles the state, so a click turns the button on and the momentary styles must
        // turn it back off themselves.
        button.setClickingTogglesState (true);
        button.setLookAndFeel (&skin);
        button.setBounds (0, 0, w, h);
        skin.setDrawArea ((float) w, (float) h, 0, 0, 0, 0);
        button.addListener (&counter);
        skintest::snapshot (button); // the first drawing binds the skin
    }

    // The counter is declared last and is destroyed before the button, so the listener is removed
    // here, while both still exist.
    ~SkinnedButton() { button.removeListener (&counter); }

    // Press at p, let the button click, release.
    void click (juce::Point<float> p)
    {
        // The skin sees the press before triggerClick, so the styles that undo a click by its
        // position know where the press was. The loop then waits, up to 50 rounds of
        // skintest::runFor (2), until the listener reports the click.
        skin.mouseDown (skintest::mouseAt (button, p));
        const auto before = counter.clicks;
        button.triggerClick();
        for (int i = 0; i < 50 && counter.clicks == before; ++i)
            skintest::runFor (2);
        // The release comes after the click has arrived, as with a real press.
        skin.mouseUp (skintest::mouseAt (button, p));
    }

    int shownCell (const juce::Array<juce::Image>& cells)
    {
        // Returns the index of the cell closest to the snapshot over the whole button.
        return skintest::bestMatch (skintest::snapshot (button), cells, button.getLocalBounds().toFloat());
    }

    LAFs::ButtonLAF skin;
    juce::ToggleButton button;
    ClickCounter counter;
};
} // namespace

TEST (ButtonLAF, ShowsTheUnlitCellWhenOffAndTheLitCellWhenOn)
{
    // Every style with a strip, at the size of one of its cells.
    struct Case { int style; const char* strip; int w, h; };
    // Each case gives the style, its strip and one cell's size. The button is sized to that cell,
    // which the assertion on cells[0] checks.
    const Case cases[] = {
        { 1, "ICON_Close_BTN_png", 58, 38 }, { 2, "BTN_push_RATIO_png", 82, 96 }, { 4, "BTN_push_IN_png", 82, 96 },
        { 5, "BTN_push_SC_png", 82, 96 }, { 6, "ICON_01_bypass_png", 60, 38 }, { 7, "ICON_02_phase_png", 58, 38 },
        { 8, "ICON_03_delta_png", 58, 38 }, { 9, "ICON_04_os_png", 60, 38 }, { 15, "ICON_07_MOD_png", 65, 38 },
        { 16, "ICON_20_WIDENER_png", 58, 38 }, { 18, "ICON_29_theme_png", 96, 38 }, { 19, "ICON_11_state_switch_png", 96, 38 },
        { 21, "ICON_13_menu_png", 62, 38 }, { 25, "ICON_06_save_png", 70, 38 }, { 26, "ICON_10_save_as_png", 70, 38 },
        { 27, "ICON_07_arrow_LEFT_png", 22, 38 }, { 28, "ICON_09_arrow_RIGHT_png", 22, 38 }, { 29, "S_button_png", 50, 24 },
        { 30, "BTN_filter_HI_800_png", 95, 84 }, { 31, "BTN_filter_HI_3K_png", 95, 84 }, { 32, "BTN_filter_HI_8K_png", 95, 100 },
        { 33, "BTN_filter_HI_15K_png", 95, 100 }, { 34, "BTN_filter_LO_20_png", 95, 84 }, { 35, "BTN_filter_LO_50_png", 95, 84 },
        { 36, "BTN_filter_LO_80_png", 95, 100 }, { 37, "BTN_filter_LO_120_png", 95, 100 }, { 38, "ICN_bell_png", 35, 37 },
        { 39, "ICN_shelf_LO_png", 38, 31 }, { 40, "ICN_shelf_HI_png", 37, 31 }, { 41, "BTN_lock_LR_png", 49, 30 },
        { 42, "ICN_dog1_png", 70, 75 }, { 43, "ICN_dog2_png", 77, 74 }, { 44, "ICN_ampON_png", 60, 57 },
        { 45, "ICN_ampOFF_png", 68, 57 }, { 46, "ICN_ch2_png", 56, 45 }, { 47, "ICN_ch8_png", 56, 45 },
        { 48, "BTN_METER_POS_png", 80, 33 }, { 49, "ICON_Punch_png", 60, 38 }, { 50, "BTN_meter_mode_png", 58, 38 },
        { 51, "ICON_21_smoothing_png", 48, 38 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.style) + " " + c.strip);
        SkinnedButton b (c.style, false, false, c.w, c.h);
        const auto cells = EmbeddedImages::cutCells (EmbeddedImages::getNamed (c.strip), 2);
        ASSERT_EQ (cells[0].getBounds(), juce::Rectangle<int> (0, 0, c.w, c.h));
        const auto whole = b.button.getLocalBounds().toFloat();
        // A difference below 0.5 counts as a match. The lit snapshot must also be more than 1.0
        // away from the unlit cell.
        EXPECT_LT (skintest::differenceTo (skintest::snapshot (b.button), cells[0], whole), 0.5);
        b.button.setToggleState (true, juce::dontSendNotification);
        const auto on = skintest::snapshot (b.button);
        EXPECT_LT (skintest::differenceTo (on, cells[1], whole), 0.5);
        EXPECT_GT (skintest::differenceTo (on, cells[0], whole), 1.0) << "lit and unlit must differ";
    }

    // Styles without a strip draw nothing.
    for (auto style : { 0, 3, 10, 17, 24, 52 })
    {
        SCOPED_TRACE (style);
        // These styles must leave the button blank even when it is on.
        SkinnedButton b (style, false, false, 60, 38);
        b.button.setToggleState (true, juce::dontSendNotification);
        EXPECT_TRUE (skintest::isBlank (skintest::snapshot (b.button), { 0, 0, 60, 38 }));
    }
}

TEST (ButtonLAF, BypassedLookShowsTheUnlitCellWhileOn)
{
    SkinnedButton b (4, false, false, 82, 96);
    const auto cells = EmbeddedImages::cutCells (Q718_IMAGE (BTN_push_IN_png), 2);
    b.button.setToggleState (true, juce::dontSendNotification);
    // Dimming with 1 makes an on button draw its unlit cell. That holds through a later -1, and 0
    // brings the lit cell back.
    b.skin.setOnImageDimmed (1);
    EXPECT_EQ (b.shownCell (cells), 0);
    b.skin.setOnImageDimmed (-1);
    EXPECT_EQ (b.shownCell (cells), 0) << "-1 only repaints";
    b.skin.setOnImageDimmed (0);
    EXPECT_EQ (b.shownCell (cells), 1);
}

TEST (ButtonLAF, CopyButtonShowsTheCellsOfTheChosenDirection)
{
    SkinnedButton b (20, false, true, 64, 38);
    // The shown cell is 2 × (direction chosen) + (button on): off with no direction is 0, off with
    // direction 2, on with direction 3, and on without it 1.
    const auto cells = EmbeddedImages::cutCells (Q718_IMAGE (ICON_12_state_copy_png), 4);
    EXPECT_EQ (b.shownCell (cells), 0);
    b.skin.selectCopyDirection (true);
    EXPECT_EQ (b.shownCell (cells), 2);
    b.button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (b.shownCell (cells), 3);
    b.skin.selectCopyDirection (false);
    EXPECT_EQ (b.shownCell (cells), 1);
}

TEST (ButtonLAF, DrawAreaDecidesWhereAndWhetherTheImageAppears)
{
    SkinnedButton b (6, false, false, 60, 38);
    const auto cells = EmbeddedImages::cutCells (Q718_IMAGE (ICON_01_bypass_png), 2);
    // placed draws a cell into the given rectangle on a frame of the button's size, giving the
    // expected picture.
    EXPECT_LT (skintest::difference (skintest::snapshot (b.button), skintest::placed (cells[0], { 0, 0, 60, 38 }, { 0, 0, 60, 38 }), { 0, 0, 60, 38 }), 0.5);

    // Only a width given: the drawn height is 0 and nothing is visible.
    b.skin.setDrawArea (60, 38, 40, 0, 0, 0);
    EXPECT_TRUE (skintest::isBlank (skintest::snapshot (b.button), { 0, 0, 60, 38 }));

    // A smaller image centred elsewhere.
    b.skin.setDrawArea (60, 38, 30, 19, 20, 12);
    // A 30 × 19 image centred at (20, 12) covers x 5 to 35 and y 2.5 to 21.5, so the strip from x
    // 36 rightwards stays blank.
    const auto shot = skintest::snapshot (b.button);
    EXPECT_TRUE (skintest::isBlank (shot, { 36, 0, 24, 38 }));
    EXPECT_LT (skintest::difference (shot, skintest::placed (cells[0], { 5, 2.5f, 30, 19 }, { 0, 0, 60, 38 }), { 0, 0, 60, 38 }), 0.5);
}

TEST (ButtonLAF, StyleZeroDrawsNothingAndStaysClickable)
{
    SkinnedButton b (0, false, false, 50, 40);
    // Style 0 draws nothing, yet the click still reaches the button and turns it on.
    b.click ({ 10, 10 });
    EXPECT_TRUE (b.button.getToggleState());
    EXPECT_TRUE (skintest::isBlank (skintest::snapshot (b.button), { 0, 0, 50, 40 }));
}

// The release is driven through the skin's timer: its interval is the delay,
// and its tick puts the button out without telling the listeners.
TEST (ButtonLAF, MomentaryButtonGoesDarkAfterItsDelayWithoutTellingListeners)
{
    for (auto delay : { 300, 100 })
    {
        SCOPED_TRACE (delay);
        SkinnedButton b (21, false, true, 62, 38);
        // momentaryMs is set before the click and becomes the release timer's interval.
        b.skin.momentaryMs = delay;
        b.click ({ 30, 19 });
        EXPECT_TRUE (b.button.getToggleState());
        EXPECT_EQ (b.counter.clicks, 1);
        ASSERT_TRUE (b.skin.isTimerRunning (LAFs::ButtonLAF::momentaryTimer));
        EXPECT_EQ (b.skin.getTimerInterval (LAFs::ButtonLAF::momentaryTimer), delay);

        // The tick is called directly, so the test does not wait out the delay.
        b.skin.timerCallback (LAFs::ButtonLAF::momentaryTimer);
        EXPECT_FALSE (b.button.getToggleState());
        EXPECT_FALSE (b.skin.isTimerRunning (LAFs::ButtonLAF::momentaryTimer));
        EXPECT_EQ (b.counter.clicks, 1) << "the release is silent";
    }
}

TEST (ButtonLAF, SizeButtonIgnoresClicksInItsUpperLeftTriangle)
{
    // Style 29 undoes a press whose x + y is below 30. (5, 5) is undone and starts no timer, while
    // (30, 20) sums to 50 and stays on until the release.
    SkinnedButton b (29, false, true, 65, 30);
    b.click ({ 5, 5 }); // 5 + 5 < 30
    EXPECT_FALSE (b.button.getToggleState());
    EXPECT_FALSE (b.skin.isTimerRunning (LAFs::ButtonLAF::momentaryTimer));

    b.click ({ 30, 20 });
    EXPECT_TRUE (b.button.getToggleState());
    ASSERT_TRUE (b.skin.isTimerRunning (LAFs::ButtonLAF::momentaryTimer));
    // With momentaryMs left unset, the release delay is 300 ms.
    EXPECT_EQ (b.skin.getTimerInterval (LAFs::ButtonLAF::momentaryTimer), 300);
    b.skin.timerCallback (LAFs::ButtonLAF::momentaryTimer);
    EXPECT_FALSE (b.button.getToggleState());
}

TEST (ButtonLAF, RatioStyleOnlyAcceptsClicksInsideItsCentreBox)
{
    struct Case { float x, y; bool stays; };
    // On an 82 × 96 button, clicks at x 41 and 62 are kept while x 10 and 64 are undone. Clicks at
    // y 48 and 70 are kept while y 10 is undone, so the box's edges lie between these values.
    for (auto c : { Case { 10, 48, false }, Case { 41, 48, true }, Case { 41, 10, false }, Case { 62, 70, true }, Case { 64, 70, false } })
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        SkinnedButton b (2, false, false, 82, 96);
        b.click ({ c.x, c.y });
        EXPECT_EQ (b.button.getToggleState(), c.stays);
    }
}

TEST (ButtonLAF, BlinkingSkinAlternatesTheLitImageEveryHalfSecond)
{
    SkinnedButton b (27, true, false, 22, 38);
    const auto cells = EmbeddedImages::cutCells (Q718_IMAGE (ICON_07_arrow_LEFT_png), 2);
    // The click turns the button on, and with blinking enabled that starts the blink timer.
    b.click ({ 10, 19 });
    ASSERT_TRUE (b.button.getToggleState());
    EXPECT_EQ (b.shownCell (cells), 1);

    // The lit button shows the unlit and the lit cell in turn, 500 ms each.
    ASSERT_TRUE (b.skin.isTimerRunning (LAFs::ButtonLAF::blinkTimer));
    EXPECT_EQ (b.skin.getTimerInterval (LAFs::ButtonLAF::blinkTimer), 500);
    int expected = 0;
    // Each tick flips the phase: the first shows the unlit cell, then the lit cell, then the unlit
    // one again. expected flips after each step to follow.
    for (int step = 0; step < 3; ++step, expected = 1 - expected)
    {
        SCOPED_TRACE (step);
        b.skin.timerCallback (LAFs::ButtonLAF::blinkTimer);
        EXPECT_EQ (b.shownCell (cells), expected);
    }

    // An off button shows its off image whatever the blink phase.
    b.button.setToggleState (false, juce::dontSendNotification);
    // The blink timer keeps ticking after the button goes off, but every phase must show cell 0.
    for (int i = 0; i < 3; ++i)
    {
        b.skin.timerCallback (LAFs::ButtonLAF::blinkTimer);
        EXPECT_EQ (b.shownCell (cells), 0);
    }
}
