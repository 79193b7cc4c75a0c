/*
 * Turns a slider's value into pictures, and clicks into values, for one image skin. The
 * constructor loads the style's filmstrip, fader scale labels or two-state cell pictures.
 * setDrawArea stores the geometry and marks the layout pending, so the next drawRotarySlider binds
 * the skin to its slider as listener, mouse listener and key listener, then places the picture.
 * Each paint draws a filmstrip frame, a stepped frame, the lit fader scale or the lit cells, all
 * through the shared resampling cache. Presses step or select values as gestures, and three timers
 * fade the value label in, hold it and fade it out.
 */
#include "editor/SliderLAF.h"

#include "editor/EmbeddedImages.h"
#include "editor/ParameterGesture.h"
#include "editor/PictureGeometry.h"
#include "resources/ArtworkCatalogue.h"

#include <cmath>

namespace LAFs
{
namespace
{
// A filmstrip picture's embedded bytes, their length, and how many equal-height frames are stacked
// in it.
struct Filmstrip
{
    const char* data;
    int size;
    int frames;
};

// The frame count is the picture's cell count in the artwork catalogue.
#define Q718_FILMSTRIP(name) Filmstrip { BinaryData::name, BinaryData::name##Size, artwork::cellsOf (#name) }

// Styles without a filmstrip, such as the cell selectors and the lamp switch, get null data, so
// loadStyleImages leaves them with no frames.
Filmstrip filmstripForStyle (int style)
{
    switch (style)
    {
        case oversamplingType: return Q718_FILMSTRIP (ICON_05_os_type_png);
        case toggleLever: return Q718_FILMSTRIP (KNB_toggle_switch_png);
        case colourKnob: return Q718_FILMSTRIP (KNB_COLOR_png);
        case compressorKnob: return Q718_FILMSTRIP (KNB_COMP_png);
        case fader: return Q718_FILMSTRIP (FADER_png);
        case inputKnob: return Q718_FILMSTRIP (KNB_INPUT_png);
        case driveKnob: return Q718_FILMSTRIP (KNB_DRIVE_png);
        case eqFrequencyKnob: return Q718_FILMSTRIP (KNB_EQ_freq_png);
        case eqGainKnob: return Q718_FILMSTRIP (KNB_EQ_gain_png);
        case summingLever: return Q718_FILMSTRIP (BTN_toggle_switch_CH_png);
        case analogKnob: return Q718_FILMSTRIP (KNB_COLOR_analog_png);
        case lineAmpKnob: return Q718_FILMSTRIP (KNB_COLOR_lineamp_png);
        case ampModeIcon: return Q718_FILMSTRIP (ICON_AMP_MOD_png);
        case lowBandLever: return Q718_FILMSTRIP (BTN_toggle_switch_EQ_L_png);
        case highBandLever: return Q718_FILMSTRIP (BTN_toggle_switch_EQ_H_png);
        case eqMultiplierLever: return Q718_FILMSTRIP (BTN_toggle_switch_EQ_X_png);
        case eqCompPosition: return Q718_FILMSTRIP (ICON_EQComp_Pos_png);
        case trimScrew: return Q718_FILMSTRIP (KNB_SCRW_png);
        case punchKnob: return Q718_FILMSTRIP (KNB_Punch_png);
        default: return { nullptr, 0, 0 };
    }
}

#undef Q718_FILMSTRIP

// Two states stacked in one picture, upper = off (dim), lower = on (lit).
juce::Array<juce::Image> splitStates (const juce::Image& image)
{
    // A missing picture still yields two entries, so callers can index [0] and [1] without a
    // check.
    if (image.isNull())
        return { juce::Image(), juce::Image() };
    // Odd heights lose their middle row. A 41-pixel picture gives half 20, so the off state comes
    // from rows 0 to 19 and the on state from rows 21 to 40.
    const auto half = juce::jmin (image.getHeight(), (int) (image.getHeight() * 0.5));
    return { image.getClippedImage ({ 0, 0, image.getWidth(), half }),
             image.getClippedImage ({ 0, image.getHeight() - half, image.getWidth(), half }) };
}
} // namespace

SliderLAF::SliderLAF (int styleIn, int modeIn)
    : mode (modeIn), style (styleIn)
{
    // loadStateImages reads style, so loadStyleImages must set it first.
    loadStyleImages (style);
    loadStateImages();
}

SliderLAF::~SliderLAF()
{
    // All three timers are stopped, so none fires into a destroyed skin.
    stopTimer (fadeInTimer);
    stopTimer (fadeOutTimer);
    stopTimer (holdTimer);
}

void SliderLAF::loadStyleImages (int newStyle)
{
    // A new style or theme replaces the pictures: nothing of the old style's
    // frames or scale may stay behind.
    style = newStyle;
    frames.clear();
    faderLabels.clear();
    scaledPictures.clear();
    // The frame count falls back to 100 when the style has no filmstrip.
    frameCount = 100;

    const auto source = filmstripForStyle (newStyle);
    // Only the punch knob sets its step count here; every other style keeps the owner's value,
    // which is 3 by default.
    if (newStyle == punchKnob)
        stepCount = 4;
    if (source.data == nullptr)
        return;

    frameCount = source.frames;
    const auto strip = EmbeddedImages::get (source.data, source.size);
    // The frames are stacked vertically, each strip height / frameCount rows high by integer
    // division. A picture that fails to load has height 0, so every frame becomes an empty image.
    const auto frameHeight = strip.getHeight() / frameCount;
    for (int i = 0; i < frameCount; ++i)
        frames.add (strip.isNull() ? juce::Image() : strip.getClippedImage ({ 0, (int) (i * frameHeight), strip.getWidth(), frameHeight }));

    if (newStyle == fader)
    {
        // The scale is symmetric and its labels carry no sign.
        const juce::Image twelve = Q718_IMAGE (FADER_val_12_png), nine = Q718_IMAGE (FADER_val_9_png),
                          six = Q718_IMAGE (FADER_val_6_png), three = Q718_IMAGE (FADER_val_3_png),
                          one = Q718_IMAGE (FADER_val_1_png), zero = Q718_IMAGE (FADER_val_0_png);
        // Eleven labels in scale order with the zero in the middle; each numeral's picture serves
        // both of its mirrored positions and is split into off and on states.
        for (const auto& label : { twelve, nine, six, three, one, zero, one, three, six, nine, twelve })
            faderLabels.add (splitStates (label));
    }
}

void SliderLAF::loadStateImages()
{
    // The four cells are stored as top-left, top-right, bottom-left, bottom-right, the order
    // drawCells and cellSelected use. Other styles load nothing here.
    if (style == lowPassSelector)
    {
        cellImages[0] = splitStates (Q718_IMAGE (BTN_filter_HI_20K_png));
        cellImages[1] = splitStates (Q718_IMAGE (BTN_filter_HI_15K_png));
        cellImages[2] = splitStates (Q718_IMAGE (BTN_filter_HI_10K_png));
        cellImages[3] = splitStates (Q718_IMAGE (BTN_filter_HI_5K_png));
    }
    else if (style == highPassSelector)
    {
        cellImages[0] = splitStates (Q718_IMAGE (BTN_filter_LO_20_png));
        cellImages[1] = splitStates (Q718_IMAGE (BTN_filter_LO_40_png));
        cellImages[2] = splitStates (Q718_IMAGE (BTN_filter_LO_70_png));
        cellImages[3] = splitStates (Q718_IMAGE (BTN_filter_LO_90_png));
    }
    else if (style == ratioLamps)
    {
        // Both lamps share one picture pair; only their place in drawCells tells them apart.
        const auto lamp = splitStates (Q718_IMAGE (BTN_push_RATIO_png));
        lampImages[0] = lamp;
        lampImages[1] = lamp;
    }
}

void SliderLAF::setDrawArea (float sliderW, float sliderH, float areaW, float areaH, float centreX, float centreY)
{
    sliderWidth = sliderW;
    sliderHeight = sliderH;
    // Non-positive area values fall back to the slider. For example, areaW 0 with sliderW 90 gives
    // width 90 and centre x 45.
    areaWidth = areaW > 0.0f ? areaW : sliderW;
    areaHeight = areaH > 0.0f ? areaH : sliderH;
    areaCentreX = centreX > 0.0f ? centreX : sliderW / 2.0f;
    areaCentreY = centreY > 0.0f ? centreY : sliderH / 2.0f;
    // The next paint rebinds the slider. The cache is emptied because every picture's drawn size
    // may change.
    layoutPending = true;
    scaledPictures.clear();
}

void SliderLAF::setBypassedLook (bool shouldLookBypassed)
{
    bypassedLook = shouldLookBypassed;
    // The repaint happens only once the skin is bound to a slider and the style is not the plain
    // slider.
    if (isActive())
        slider->repaint();
}

void SliderLAF::bindToSlider (juce::Slider& s)
{
    slider = &s;
    s.addListener (this);          // the framework ignores repeated registrations
    s.addMouseListener (this, true);
    s.addKeyListener (this);

    if (mode == cellSwitch || mode == steppedSwitch)
    {
        // A press on an enabled slider starts a drag; disabling the switch at
        // its first press leaves only the skin's own click handling.
        s.onDragStart = [this]
        {
            if (isActive())
                slider->setEnabled (false);
        };
        // Switches never show the value label.
        if (valueLabelEnabled && valueLabel != nullptr)
            valueLabel->setVisible (false);
    }
    else if (mode == positionFrames)
    {
        // Filmstrip knobs get a text box below only while the value label is enabled.
        s.setTextBoxStyle (valueLabelEnabled ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox, false,
                           (int) sliderWidth, (int) (sliderHeight * 0.01f));
    }

    // The label starts fully transparent; the timers bring it in.
    if (valueLabelEnabled && valueLabel != nullptr)
        valueLabel->setAlpha (0.0f);
}

void SliderLAF::computeDrawBounds()
{
    // Without a first frame there is no geometry, and drawBounds keeps its last value.
    if (frames.isEmpty() || frames[0].isNull())
        return;

    const auto& first = frames.getReference (0);
    const auto w = areaWidth;
    // The height follows the first frame's aspect ratio: an area width of 80 and a 200 by 150
    // frame give a height of 60.
    const auto h = w * (float) first.getHeight() / (float) first.getWidth();

    // With no draw area set, all four values are zero and the picture sits at the origin.
    if (areaWidth <= 0.0f && areaHeight <= 0.0f && areaCentreX <= 0.0f && areaCentreY <= 0.0f)
    {
        drawBounds = { 0.0f, 0.0f, w, h };
        return;
    }

    drawBounds = { areaCentreX - w / 2.0f, areaCentreY - h / 2.0f, w, h };
    switch (style)
    {
        // These knobs sit off the area's centre: the vertical centre is scaled by a per-picture
        // factor and the picture is centred on the result.
        case compressorKnob: drawBounds.setY (areaCentreY * pictureGeometry::compressorKnobCentre - h / 2.0f); break;
        case inputKnob:
        case driveKnob: drawBounds.setY (areaCentreY * pictureGeometry::inputKnobCentre - h / 2.0f); break;
        case eqGainKnob:
        case trimScrew: drawBounds.setY (areaCentreY * pictureGeometry::gainKnobCentre - h / 2.0f); break;
        case fader:
        {
            // Only the fader's horizontal place is set here; drawFader sets its vertical place on
            // each paint.
            drawBounds.setX (areaCentreX * pictureGeometry::faderCapCentre - w / 2.0f);
            // Labels take a fixed share of the fader's drawn width and keep the aspect of the
            // first label's off picture; without that picture they are square.
            const auto labelWidth = w * 0.3085f;
            auto labelHeight = labelWidth;
            if (! faderLabels.isEmpty() && faderLabels[0][0].isValid())
                labelHeight = labelWidth * (float) faderLabels[0][0].getHeight() / (float) faderLabels[0][0].getWidth();
            faderLabelBounds.setSize (labelWidth, labelHeight);
            break;
        }
        default: break;
    }
}

void SliderLAF::drawImage (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    // Each frame is resampled to its drawn size once, not on every paint.
    scaledPictures.draw (g, image, area);
}

void SliderLAF::drawRotarySlider (juce::Graphics& g, int, int, int, int, float sliderPos, float, float, juce::Slider& s)
{
    // The first paint after construction or setDrawArea registers the skin with the slider and
    // applies its text box settings, because only here is the slider known.
    if (layoutPending)
    {
        bindToSlider (s);
        layoutPending = false;
    }

    // Recomputed on every paint, before any branch below uses drawBounds.
    computeDrawBounds();

    if (style == fader)
    {
        drawFader (g, sliderPos);
        return;
    }

    if (mode == steppedSwitch)
    {
        // A stepped switch shows the frame at the value's integer part, so a value of 2.7 shows
        // frame 2. Values outside the frames draw nothing.
        const auto index = (int) std::trunc (s.getValue());
        if (index >= 0 && index < frames.size())
            drawImage (g, frames[index], drawBounds);
        return;
    }

    // Cell mode with any other style falls through to the filmstrip path.
    if (mode == cellSwitch && (style == lowPassSelector || style == highPassSelector || style == ratioLamps))
    {
        drawCells (g, (int) std::trunc (s.getValue()));
        return;
    }

    // Continuous frame choice: 100 frames at sliderPos 0.5 give round(49.5) = 50.
    const auto index = (int) std::round ((float) (frameCount - 1) * sliderPos);
    if (index >= 0 && index < frames.size())
        drawImage (g, frames[index], drawBounds);
}

void SliderLAF::drawFader (juce::Graphics& g, float sliderPos)
{
    const auto h = drawBounds.getHeight();
    // The cap travels the slider's full height. sliderHeight 300, a picture height of 60 and
    // sliderPos 0.25 give y = 240 × 0.75 = 180; sliderPos 1 puts the cap at the top.
    drawBounds.setY ((sliderHeight - h) * (1.0f - sliderPos));

    // The scale lights from the bottom up to the cap's index line.
    const auto indexLine = drawBounds.getY() + h * pictureGeometry::faderCapLine;
    // Only as many labels are drawn as both the pictures and the positions allow.
    for (int i = 0; i < faderLabels.size() && i < (int) faderLabelPositions.size(); ++i)
    {
        const auto labelHeight = faderLabelBounds.getHeight();
        // Each position is the fraction of the slider's height at which the label's centre sits.
        faderLabelBounds.setY (sliderHeight * (float) faderLabelPositions[(size_t) i] - labelHeight / 2.0f);
        // A label lights when its centre lies at or below the index line, since y grows downwards.
        const auto lit = indexLine <= faderLabelBounds.getY() + labelHeight / 2.0f;
        drawImage (g, faderLabels.getReference (i)[lit ? 1 : 0], faderLabelBounds);
    }

    // The cap is drawn last, over the scale.
    if (! frames.isEmpty())
        drawImage (g, frames[0], drawBounds);
}

void SliderLAF::drawCells (juce::Graphics& g, int value)
{
    // On the lamp switch, value 0 selects the upper half and value 1 the lower half; any other
    // value draws nothing.
    if (style == ratioLamps)
    {
        const juce::Rectangle<float> upper { 0.0f, 0.0f, sliderWidth, sliderHeight / 2.0f };
        const auto lower = upper.withY (sliderHeight / 2.0f);
        if (value == 0)
        {
            // The selected lamp shows its on picture unless the bypassed look is set; the other
            // lamp always shows off.
            drawImage (g, lampImages[0][bypassedLook ? 0 : 1], upper);
            drawImage (g, lampImages[1][0], lower);
        }
        else if (value == 1)
        {
            drawImage (g, lampImages[0][0], upper);
            drawImage (g, lampImages[1][bypassedLook ? 0 : 1], lower);
        }
        return;
    }

    const auto columnWidth = sliderWidth / 2.0f;
    // Low-pass has the taller top row and high-pass the taller bottom row.
    const auto topHeight = style == lowPassSelector ? sliderHeight * 0.54338f : sliderHeight * 0.4565f;
    const auto bottomHeight = style == lowPassSelector ? sliderHeight * 0.4565f : sliderHeight * 0.54338f;
    const std::array<juce::Rectangle<float>, 4> cells { juce::Rectangle<float> { 0.0f, 0.0f, columnWidth, topHeight },
                                                        { columnWidth, 0.0f, columnWidth, topHeight },
                                                        { 0.0f, topHeight, columnWidth, bottomHeight },
                                                        { columnWidth, topHeight, columnWidth, bottomHeight } };

    // Which cell a value lights: low-pass 0..3 run from bottom-right to
    // top-left and 4 is off; high-pass 0 is off and 1..4 run from top-left.
    int lit = -1;
    if (style == lowPassSelector)
        lit = value == 0 ? 3 : value == 1 ? 2 : value == 2 ? 1 : value == 3 ? 0 : -1;
    else
        lit = value >= 1 && value <= 4 ? value - 1 : -1;

    // cellSelected records the lit cell even when bypassed, so mouseDown can still recognise a
    // click on the selected cell.
    for (int i = 0; i < 4; ++i)
    {
        const auto on = i == lit && ! bypassedLook;
        drawImage (g, cellImages[(size_t) i][on ? 1 : 0], cells[(size_t) i]);
        cellSelected[(size_t) i] = i == lit ? 1 : 0;
    }
}

int SliderLAF::hitCell (juce::Point<int> p) const
{
    // The column split rounds down: a width of 91 gives split 45, so x 90 counts as outside.
    const auto split = (int) (sliderWidth * 0.5f);
    if (p.x < 0 || p.x >= 2 * split || p.y < 0)
        return -1;
    const auto topHeight = style == lowPassSelector ? sliderHeight * 0.54338f : sliderHeight * 0.4565f;
    const auto bottomHeight = style == lowPassSelector ? sliderHeight * 0.4565f : sliderHeight * 0.54338f;
    const auto column = p.x < split ? 0 : 1;
    // These row heights match drawCells, so clicks land on the cells drawn; a point below both
    // rows gives -1.
    if ((float) p.y < topHeight)
        return column;
    if ((float) p.y < topHeight + bottomHeight)
        return 2 + column;
    return -1;
}

void SliderLAF::mouseDown (const juce::MouseEvent& e)
{
    if (! isActive())
        return;

    // Velocity drag uses sensitivity 0.01 and offset 0.1. Ctrl swaps the mode for a left press,
    // and the right button swaps it for a right press.
    const auto left = e.mods.isLeftButtonDown(), right = e.mods.isRightButtonDown();
    if (left)
        slider->setVelocityModeParameters (0.01, 0, 0.1, true, juce::ModifierKeys::ctrlModifier);
    else if (right)
        slider->setVelocityModeParameters (0.01, 0, 0.1, true, juce::ModifierKeys::rightButtonModifier);

    // A click sets the value as a complete gesture of its own; the first press
    // of a switch still starts the slider's drag, whose gesture holds it.
    if (stepClicksEnabled)
    {
        if (mode == steppedSwitch)
        {
            const auto current = (int) std::trunc (slider->getValue());
            // A left press steps up and wraps: with stepCount 4, value 3 gives 0.
            if (left)
                setValueAsGesture (*slider, current + 1 < stepCount ? current + 1 : 0);
            else if (right)
            {
                // A right press steps down and wraps: value 0 gives -1, which becomes stepCount -
                // 1, i.e. 3 for four steps.
                auto next = stepCount < current ? 0 : current - 1;
                if (next < 0)
                    next = stepCount - 1;
                setValueAsGesture (*slider, next);
            }
        }
        else if (mode == cellSwitch && (style == lowPassSelector || style == highPassSelector))
        {
            // The point is taken in the slider's coordinates because the mouse listener also
            // receives events from its children.
            const auto p = e.getEventRelativeTo (slider).position.roundToInt();
            const auto cell = hitCell (p);
            if (cell >= 0)
            {
                // Cell index to value, the inverse of drawCells' lit mapping: the low-pass
                // top-left cell is value 3.
                static constexpr std::array<int, 4> lowPassValues { 3, 2, 1, 0 };
                static constexpr std::array<int, 4> highPassValues { 1, 2, 3, 4 };
                auto value = style == lowPassSelector ? lowPassValues[(size_t) cell] : highPassValues[(size_t) cell];
                if (cellSelected[(size_t) cell] == 1)
                    value = style == lowPassSelector ? 4 : 0; // a click on the lit cell switches the filter off

                // Only the clicked cell may stay selected, and it flips, so a second click on it
                // reads as off.
                for (int i = 0; i < 4; ++i)
                    cellSelected[(size_t) i] = i == cell ? 1 - cellSelected[(size_t) i] : 0;
                setValueAsGesture (*slider, value);
            }
        }
        else if (mode == cellSwitch && style == ratioLamps)
        {
            const auto p = e.getEventRelativeTo (slider).position.roundToInt();
            // Any click outside the upper half, even outside the slider, chooses the lower lamp.
            const auto upper = p.x >= 0 && p.y >= 0 && (float) p.x < sliderWidth && (float) p.y < sliderHeight / 2.0f;
            setValueAsGesture (*slider, upper ? 0 : 1);
        }
    }

    // The band-gain knob refreshes its text on each press. In click mode the label appears at full
    // alpha at once, and at its next tick the fade-in timer hands over to the hold timer.
    if (style == eqGainKnob)
    {
        slider->updateText();
        if (showValueOnClick != 0)
        {
            if (valueLabel != nullptr)
                valueLabel->setAlpha (1.0f);
            stopTimer (fadeOutTimer);
            startTimer (fadeInTimer, 25);
        }
    }
}

// Cancels any fade-out, so a label caught mid-fade comes back from its current alpha.
void SliderLAF::startFadeIn()
{
    stopTimer (fadeOutTimer);
    startTimer (fadeInTimer, 25);
}

void SliderLAF::mouseEnter (const juce::MouseEvent&)
{
    // In hover mode (showValueOnClick 0), entering the slider shows the label.
    if (isActive() && showValueOnClick == 0)
        startFadeIn();
}

void SliderLAF::mouseMove (const juce::MouseEvent&)
{
    // Skipped while the fade-in runs, because restarting a running timer resets its countdown and
    // repeated moves would delay every tick.
    if (isActive() && showValueOnClick == 0 && ! isTimerRunning (fadeInTimer))
        startFadeIn();
}

void SliderLAF::mouseExit (const juce::MouseEvent&)
{
    // Leaving starts the one-second hold; the label fades only once the pointer and any edit have
    // left.
    if (isActive() && showValueOnClick == 0)
        startTimer (holdTimer, 1000);
}

void SliderLAF::sliderValueChanged (juce::Slider*)
{
    // In click mode, each value change shows the label again.
    if (isActive() && showValueOnClick != 0)
        startFadeIn();
}

void SliderLAF::timerCallback (int timerId)
{
    if (! isActive() || valueLabel == nullptr || ! valueLabelEnabled)
        return;

    auto& label = *valueLabel;
    // The value can be typed only while the label can be seen.
    if (label.getAlpha() >= 0.01f)
        label.setEditable (true, false, false);
    else
        label.setEditable (false, false, false);

    switch (timerId)
    {
        case fadeInTimer:
        {
            // The fade-in adds 0.2 per 25 ms tick, reaching full alpha after five ticks.
            label.setAlpha (label.getAlpha() + 0.2f);
            if (label.getAlpha() >= 1.0f)
            {
                stopTimer (fadeInTimer);
                // In click mode the label is held for one second and then fades. In hover mode it
                // stays until mouseExit starts the hold.
                if (showValueOnClick != 0)
                    startTimer (holdTimer, 1000);
            }
            break;
        }
        case holdTimer:
        {
            // The label counts as held while the pointer is over the slider or the label, or while
            // the label is being edited. Hover mode re-checks once a second until none is true;
            // click mode fades regardless.
            const auto held = slider->isMouseOverOrDragging (true) || label.isMouseOverOrDragging (true) || label.isBeingEdited();
            if (showValueOnClick != 0 || ! held)
            {
                stopTimer (holdTimer);
                startTimer (fadeOutTimer, 50);
            }
            break;
        }
        case fadeOutTimer:
        {
            // The fade-out removes 0.1 per 50 ms tick, about half a second in all, and the editor
            // closes once the label is hidden.
            label.setAlpha (label.getAlpha() - 0.1f);
            if (label.getAlpha() <= 0.0f)
            {
                stopTimer (fadeOutTimer);
                label.hideEditor (true);
            }
            break;
        }
        default: break;
    }
}

juce::Label* SliderLAF::createSliderTextBox (juce::Slider& s)
{
    // The label is the default text box, remembered so the timers can fade it; the slider owns it.
    auto* label = juce::LookAndFeel_V2::createSliderTextBox (s);
    valueLabel = label;
    label->setJustificationType (juce::Justification::centred);

    // The font height is a per-style share of the slider's width: 90 pixels wide at 0.26 gives
    // 23.4.
    auto factor = 0.16f;
    if (style == fader)
        factor = 0.17f;
    else if (style == inputKnob || style == driveKnob || style == eqGainKnob)
        factor = 0.26f;
    else if (style == trimScrew)
        factor = 0.25f;
    valueFont.setHeight (sliderWidth * factor);
    label->setFont (valueFont);

    // White text on a translucent black box, opaque black while editing, and no outline.
    label->setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    label->setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xffffffff));
    label->setColour (juce::Label::backgroundColourId, juce::Colour (0x99000000));
    label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0xff000000));
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00000000));
    return label;
}

juce::Slider::SliderLayout SliderLAF::getSliderLayout (juce::Slider&)
{
    // Every bound is truncated to whole pixels.
    const auto W = sliderWidth, H = sliderHeight;
    const auto t = [] (float v) { return (int) v; };

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = { 0, 0, t (W), t (H) };

    // Returns a w by h rectangle centred on cx, cy. With W = H = 90, the default case gives centre
    // (45, 82), size 63 by 12 and origin (14, 76).
    auto centred = [&] (float cx, float cy, int w, int h) { return juce::Rectangle<int> (t (cx) - w / 2, t (cy) - h / 2, w, h); };

    // The value labels of the panel's knobs sit in the free strips of the
    // printed face, so that a label shown on hover covers no caption, scale
    // numeral or step legend.
    switch (style)
    {
        case labelBelow: layout.textBoxBounds = centred (W * 0.5f, H * 0.93f, t (W * 0.55f), t (H * 0.14f)); break;
        // The side-label styles take most of the height beside the picture.
        case labelLeft: layout.textBoxBounds = { 0, t (H * 0.05f), t (W * 0.6f), t (H * 0.9f) }; break;
        case labelRight: layout.textBoxBounds = { t (W * 0.4f), t (H * 0.05f), t (W * 0.7f), t (H * 0.9f) }; break;
        // Compressor knobs: under the scale's lowest numerals, over the knob's name.
        case compressorKnob: layout.textBoxBounds = centred (W * 0.5f, H * 0.84f, t (W * 0.7f), t (H * 0.14f)); break;
        // The fader's label is a thin strip at the very bottom.
        case fader: layout.textBoxBounds = { t (W * 0.15f), t (H * 0.95f), t (W * 0.7f), t (H * 0.05f) }; break;
        // Input and bias: under the knob's name, over the scale of the knob below.
        case inputKnob:
        case driveKnob: layout.textBoxBounds = { 0, t (H * 0.76f), t (W), t (H * 0.155f) }; break;
        // Band gains: under the lowest step legends.
        case eqGainKnob: layout.textBoxBounds = centred (W * 0.5f, H * 0.91f, t (W), t (H * 0.2f)); break;
        // Trim screw: under its name.
        case trimScrew: layout.textBoxBounds = { 0, t (H * 0.79f), t (W), t (H * 0.21f) }; break;
        default: layout.textBoxBounds = centred (W * 0.5f, H * 0.92f, t (W * 0.7f), t (H * 0.14f)); break;
    }
    return layout;
}

void SliderLAF::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor& editor)
{
    if (editor.getJustificationType() != juce::Justification::centred)
        editor.setJustification (juce::Justification::centred);

    juce::Font font;
    // Side labels use the full value-font height, clamped to 0.1–10000 and squeezed to 70% width;
    // all other styles use 95% of that height and 95% width.
    if (style == labelLeft || style == labelRight)
        font = juce::Font (juce::jlimit (0.1f, 10000.0f, valueFont.getHeight())).withHorizontalScale (0.7f);
    else
        font = juce::Font (valueFont.getHeight() * 0.95f).withHorizontalScale (0.95f);

    // Re-applying an unchanged font would only schedule another repaint.
    if (editor.getFont() != font)
        editor.applyFontToAllText (font);
}
} // namespace LAFs
