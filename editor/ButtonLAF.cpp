/*
 * Draws toggle buttons from embedded picture strips: each style picks a strip, which is cut into
 * frames, frame 0 being the off picture and frame 1 the on picture. The button is attached on the
 * first paint after setDrawArea, which registers this object for its mouse and click events.
 * mouseDown records where a press began, and buttonClicked uses that point to flip back a click
 * outside the style's hot area. mouseUp starts the timers for momentary release and blinking,
 * which timerCallback serves by changing the toggle state or the on picture.
 */
#include "editor/ButtonLAF.h"

#include "editor/EmbeddedImages.h"
#include "resources/ArtworkCatalogue.h"

namespace LAFs
{
namespace
{
// The address and byte count of one embedded picture, as passed to EmbeddedImages::get; a null
// address means the style has no picture.
struct Strip
{
    const char* data;
    int size;
};

// Pairs a BinaryData resource with its matching Size constant, so each case below names the
// resource once.
#define Q718_STRIP(name) Strip { BinaryData::name, BinaryData::name##Size }

// The picture strip of each button style; styles without one draw nothing.
Strip stripForStyle (int style)
{
    switch (style)
    {
        case closeIcon: return Q718_STRIP (ICON_Close_BTN_png);
        case ratioPush: return Q718_STRIP (BTN_push_RATIO_png);
        case inPush: return Q718_STRIP (BTN_push_IN_png);
        case sidechainPush: return Q718_STRIP (BTN_push_SC_png);
        case bypassIcon: return Q718_STRIP (ICON_01_bypass_png);
        case phaseIcon: return Q718_STRIP (ICON_02_phase_png);
        case deltaIcon: return Q718_STRIP (ICON_03_delta_png);
        case oversamplingIcon: return Q718_STRIP (ICON_04_os_png);
        case modulationIcon: return Q718_STRIP (ICON_07_MOD_png);
        case widenerIcon: return Q718_STRIP (ICON_20_WIDENER_png);
        case themeIcon: return Q718_STRIP (ICON_29_theme_png);
        case stateSwitch: return Q718_STRIP (ICON_11_state_switch_png);
        case stateCopy: return Q718_STRIP (ICON_12_state_copy_png);
        case menuIcon: return Q718_STRIP (ICON_13_menu_png);
        case saveIcon: return Q718_STRIP (ICON_06_save_png);
        case saveAsIcon: return Q718_STRIP (ICON_10_save_as_png);
        case previousArrow: return Q718_STRIP (ICON_07_arrow_LEFT_png);
        case nextArrow: return Q718_STRIP (ICON_09_arrow_RIGHT_png);
        case sizeCorner: return Q718_STRIP (S_button_png);
        case highCut800Hz: return Q718_STRIP (BTN_filter_HI_800_png);
        case highCut3kHz: return Q718_STRIP (BTN_filter_HI_3K_png);
        case highCut8kHz: return Q718_STRIP (BTN_filter_HI_8K_png);
        case highCut15kHz: return Q718_STRIP (BTN_filter_HI_15K_png);
        case lowCut20Hz: return Q718_STRIP (BTN_filter_LO_20_png);
        case lowCut50Hz: return Q718_STRIP (BTN_filter_LO_50_png);
        case lowCut80Hz: return Q718_STRIP (BTN_filter_LO_80_png);
        case lowCut120Hz: return Q718_STRIP (BTN_filter_LO_120_png);
        case bellIcon: return Q718_STRIP (ICN_bell_png);
        case lowShelfIcon: return Q718_STRIP (ICN_shelf_LO_png);
        case highShelfIcon: return Q718_STRIP (ICN_shelf_HI_png);
        case faderLink: return Q718_STRIP (BTN_lock_LR_png);
        case dogOneIcon: return Q718_STRIP (ICN_dog1_png);
        case dogTwoIcon: return Q718_STRIP (ICN_dog2_png);
        case ampOnIcon: return Q718_STRIP (ICN_ampON_png);
        case ampOffIcon: return Q718_STRIP (ICN_ampOFF_png);
        case twoChannelIcon: return Q718_STRIP (ICN_ch2_png);
        case eightChannelIcon: return Q718_STRIP (ICN_ch8_png);
        case meterTap: return Q718_STRIP (BTN_METER_POS_png);
        case punchIcon: return Q718_STRIP (ICON_Punch_png);
        case meterMode: return Q718_STRIP (BTN_meter_mode_png);
        case smoothingIcon: return Q718_STRIP (ICON_21_smoothing_png);
        // A style not listed gets a null strip, and loadStyleImages then keeps whatever strip it
        // already held.
        default: return { nullptr, 0 };
    }
}

#undef Q718_STRIP
} // namespace

ButtonLAF::ButtonLAF (int styleIn, bool blinksIn, bool momentaryIn)
    : style (styleIn), blinks (blinksIn), momentary (momentaryIn)
{
    // No button is attached yet, so the repaint at the end of loading does nothing here.
    loadStyleImages (style);
}

ButtonLAF::~ButtonLAF()
{
    // Both timers stop here, so neither callback reaches a destroyed object.
    stopTimer (momentaryTimer);
    stopTimer (blinkTimer);
}

void ButtonLAF::loadStyleImages (int newStyle)
{
    const auto source = stripForStyle (newStyle);
    if (source.data != nullptr)
    {
        strip = EmbeddedImages::get (source.data, source.size);
        // Only the state-copy style takes its cell count from the catalogue; every other style
        // keeps the current frameCount.
        if (newStyle == stateCopy)
            frameCount = artwork::cellsOf ("ICON_12_state_copy_png");
    }
    cutStrip();
    // A strip cut into fewer frames leaves the missing picture null, and a null picture is not
    // drawn.
    offImage = frames.size() > 0 ? frames[0] : juce::Image();
    onImage = frames.size() > 1 ? frames[1] : juce::Image();
    repaintButton();
}

void ButtonLAF::cutStrip()
{
    frames = EmbeddedImages::cutCells (strip, frameCount);
    // Cached scaled pictures were made from the old frames, so they are dropped.
    scaledPictures.clear();
}

// bw and bh give the cell size. A draw size of 0 or less uses the whole cell, and a centre of 0 or
// less uses the cell's middle. Example: bw 40, bh 20, dw 0 and cx 0 give centreX 20 and drawWidth
// 40.
void ButtonLAF::setDrawArea (float bw, float bh, float dw, float dh, float cx, float cy)
{
    cellWidth = bw;
    cellHeight = bh;
    scaledPictures.clear();
    centreX = cx > 0.0f ? cx : bw / 2.0f;
    centreY = cy > 0.0f ? cy : bh / 2.0f;
    if (dw > 0.0f)
    {
        drawWidth = dw;
        drawHeight = dh;
    }
    else
    {
        drawWidth = bw;
        drawHeight = bh;
    }
    // The next paint attaches to whichever button it draws.
    attachPending = true;
}

void ButtonLAF::setOnImageDimmed (int dimmed)
{
    if (dimmed != -1)
    {
        // A non-zero value shows the off frame as the on picture, zero restores frame 1, and -1
        // keeps the current picture.
        const auto index = dimmed != 0 ? 0 : 1;
        onImage = index < frames.size() ? frames[index] : juce::Image();
    }
    if (button != nullptr)
        button->repaint();
}

void ButtonLAF::selectCopyDirection (bool towardsA)
{
    // Reloading first resets the pair to frames 0 and 1. The copy style then picks frames 2 and 3
    // towards A, or 0 and 1 otherwise.
    loadStyleImages (style);
    if (style != stateCopy)
        return;
    const auto first = towardsA ? 2 : 0;
    offImage = first < frames.size() ? frames[first] : juce::Image();
    onImage = first + 1 < frames.size() ? frames[first + 1] : juce::Image();
    repaintButton();
}

void ButtonLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool, bool)
{
    if (attachPending)
    {
        button = &b;
        // Mouse events from the button and its children reach mouseDown and mouseUp, and the
        // button listener call reaches buttonClicked.
        b.addMouseListener (this, true);
        b.addListener (this); // the framework ignores a second registration
        attachPending = false;
    }

    // Example: centreX 20 and drawWidth 30 give a rectangle starting at x 5.
    drawRect = { centreX - drawWidth / 2.0f, centreY - drawHeight / 2.0f, drawWidth, drawHeight };
    const auto& image = b.getToggleState() ? onImage : offImage;
    if (image.isNull() || g.isClipEmpty())
        return;

    scaledPictures.draw (g, image, drawRect);
}

void ButtonLAF::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    // The position is taken relative to the button, so buttonClicked can compare it with hot areas
    // measured in cell units.
    const auto p = button != nullptr ? e.getEventRelativeTo (button).position : e.position;
    mouseDownX = juce::roundToInt (p.x);
    mouseDownY = juce::roundToInt (p.y);
}

void ButtonLAF::undoClick()
{
    // Flips the toggle back without sending a change message.
    if (button != nullptr)
        button->setToggleState (! button->getToggleState(), juce::dontSendNotification);
}

void ButtonLAF::buttonClicked (juce::Button*)
{
    if (pressed)
    {
        // Ratio and centre-box styles accept a press only inside the middle 55% of the cell. In a
        // 100 by 100 cell that is x and y from 22.5 up to 77.5, so a press at (10, 50) is flipped
        // back.
        if ((style == ratioPush || style == centreBoxZone) && button != nullptr)
        {
            hitX = 0.225f * cellWidth;
            hitY = 0.225f * cellHeight;
            hitW = 0.55f * cellWidth;
            hitH = 0.55f * cellHeight;
            const auto x = (float) mouseDownX, y = (float) mouseDownY;
            if (! (hitX <= x && x < hitX + hitW && hitY <= y && y < hitY + hitH))
                undoClick();
        }
        else if (style == sizeCorner && cellHeight > (float) (mouseDownX + mouseDownY))
        {
            undoClick();
            suppressRelease = true;
        }
    }
    // Clearing the flag means a click that did not begin with a recorded press is never checked.
    pressed = false;
}

void ButtonLAF::mouseUp (const juce::MouseEvent&)
{
    if (momentary)
    {
        if (! suppressRelease)
            startTimer (momentaryTimer, momentaryMs);
        suppressRelease = false;
    }
    if (blinks)
    {
        // Starting in the true phase makes the first tick, 500 ms later, show frame 0 as the on
        // picture; later ticks alternate between frames 0 and 1.
        blinkPhase = true;
        startTimer (blinkTimer, 500);
    }
}

void ButtonLAF::timerCallback (int timerId)
{
    if (timerId == momentaryTimer)
    {
        if (button != nullptr)
            button->setToggleState (false, juce::dontSendNotification);
        // Stopped after its first tick, so the release happens once.
        stopTimer (momentaryTimer);
    }
    else if (timerId == blinkTimer)
    {
        const auto index = blinkPhase ? 0 : 1;
        onImage = index < frames.size() ? frames[index] : juce::Image();
        blinkPhase = ! blinkPhase;
        repaintButton();
    }
}

void ButtonLAF::repaintButton()
{
    // The unpictured style is never repainted through this method.
    if (button != nullptr && style != unpictured)
        button->repaint();
}
} // namespace LAFs
