// Knob and fader skin: the frame or cell a skinned slider shows for a value,
// the cell switches' clicks, the stepped switches and the value label's fades.
// Pictures are recognised by comparing the rendered slider with each
// candidate frame placed where the control shows it.

#include "SkinTestSupport.h"
#include "editor/EmbeddedImages.h"
#include "editor/SliderLAF.h"

#include <gtest/gtest.h>

namespace
{
// Destruction runs in reverse declaration order, so the slider goes before its skin and never
// points at a destroyed look-and-feel.
struct SkinnedSlider
{
    SkinnedSlider (int style, int mode, int w, int h, double lo, double hi, double interval)
        : skin (style, mode)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setRange (lo, hi, interval);
        slider.setLookAndFeel (&skin);
        slider.setBounds (0, 0, w, h);
        // Gives the skin the slider's whole size as its drawing area.
        skin.setDrawArea ((float) w, (float) h, 0, 0, 0, 0);
        skintest::snapshot (slider); // the first paint binds the skin
    }

    juce::Image shot() { return skintest::snapshot (slider); }

    // Returns the index of the candidate frame that best matches the current snapshot inside the
    // given rectangle.
    int shownFrame (const juce::Array<juce::Image>& frames, juce::Rectangle<float> where)
    {
        return skintest::bestMatch (shot(), frames, where);
    }

    // Delivers the press straight to the skin's mouseDown, left button by default, and then gives
    // the asynchronous value change time to land.
    void press (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        skin.mouseDown (skintest::mouseAt (slider, p, mods));
        skintest::runFor (5); // cell switches set their value asynchronously
    }

    LAFs::SliderLAF skin;
    juce::Slider slider;
};

// Splits a two-cell picture; the selector and lamp checks treat cell 0 as dark and cell 1 as lit.
juce::Array<juce::Image> halves (const juce::Image& image) { return EmbeddedImages::cutCells (image, 2); }
} // namespace

TEST (SliderLAF, FilmstripKnobsShowTheFrameOfTheirPosition)
{
    // pictureTop is the picture's vertical centre minus half its drawn height. For the screw that
    // is 27.625 - 92 × 34 / 90 / 2 ≈ 10.25. The expected frames are value positions rounded to the
    // nearest frame. For example, 141 frames over -12 to 12 at -11.9 give 0.1 / 24 × 140 ≈ 0.58,
    // so frame 1. The compressor knob at -2.5 over -10 to 10 gives 7.5 / 20 × 140 = 52.5, so frame
    // 53.
    struct Case { int style; const char* strip; int frames; int w, h; float pictureTop; double lo, hi, interval; double value; int frame; };
    const Case cases[] = {
        // Input knob: 111 x 180 slider, picture 0.6 x half the height up.
        { 16, "KNB_INPUT_png", 141, 111, 180, 54.0f - 55.5f, -12, 12, 0.01, -12, 0 },
        { 16, "KNB_INPUT_png", 141, 111, 180, 54.0f - 55.5f, -12, 12, 0.01, 0, 70 },
        { 16, "KNB_INPUT_png", 141, 111, 180, 54.0f - 55.5f, -12, 12, 0.01, 12, 140 },
        { 16, "KNB_INPUT_png", 141, 111, 180, 54.0f - 55.5f, -12, 12, 0.01, -11.9, 1 },
        // Compressor knob: 174 x 220, picture at 0.74.
        { 11, "KNB_COMP_png", 141, 174, 220, 81.4f - 82.0f, -10, 10, 0.01, 10, 140 },
        { 11, "KNB_COMP_png", 141, 174, 220, 81.4f - 82.0f, -10, 10, 0.01, -2.5, 53 },
        // Stepped frequency and gain knobs.
        { 18, "KNB_EQ_freq_png", 7, 111, 111, 0.0f, 0, 6, 1, 0, 0 },
        { 18, "KNB_EQ_freq_png", 7, 111, 111, 0.0f, 0, 6, 1, 3, 3 },
        { 18, "KNB_EQ_freq_png", 7, 111, 111, 0.0f, 0, 6, 1, 6, 6 },
        { 19, "KNB_EQ_gain_png", 11, 111, 170, 55.25f - 55.5f, -5, 5, 1, -5, 0 },
        { 19, "KNB_EQ_gain_png", 11, 111, 170, 55.25f - 55.5f, -5, 5, 1, 2, 7 },
        // Trim screw: 140 frames, 90 x 34 drawn 92 wide.
        { 29, "KNB_SCRW_png", 140, 92, 85, 27.625f - 92.0f * 34.0f / 90.0f / 2.0f, -12, 12, 0.01, 12, 139 },
        // Levers of two- and three-choice parameters.
        { 24, "BTN_toggle_switch_EQ_L_png", 2, 94, 154, 0.0f, 0, 1, 1, 0, 0 },
        { 24, "BTN_toggle_switch_EQ_L_png", 2, 94, 154, 0.0f, 0, 1, 1, 1, 1 },
        { 26, "BTN_toggle_switch_EQ_X_png", 3, 120, 157, 0.0f, 0, 2, 1, 1, 1 },
        { 21, "KNB_COLOR_analog_png", 2, 205, 263, 0.0f, 0, 1, 1, 1, 1 },
        { 22, "KNB_COLOR_lineamp_png", 2, 205, 263, 0.0f, 0, 1, 1, 0, 0 },
        { 20, "BTN_toggle_switch_CH_png", 2, 94, 167, 0.0f, 0, 1, 1, 1, 1 },
        { 25, "BTN_toggle_switch_EQ_H_png", 2, 94, 154, 0.0f, 0, 1, 1, 1, 1 },
        { 17, "KNB_DRIVE_png", 141, 111, 180, 54.0f - 55.5f, -36, 36, 0.01, 18, 105 },
        { 9, "KNB_toggle_switch_png", 2, 94, 122, 0.0f, 0, 1, 1, 1, 1 },
        { 10, "KNB_COLOR_png", 2, 187, 203, 0.0f, 0, 1, 1, 1, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.strip) + " at " + juce::String (c.value));
        SkinnedSlider s (c.style, 0, c.w, c.h, c.lo, c.hi, c.interval);
        s.slider.setValue (c.value, juce::dontSendNotification);
        const auto frames = EmbeddedImages::cutCells (EmbeddedImages::getNamed (c.strip), c.frames);
        const auto width = (float) c.w;
        // The picture is drawn at the slider's full width, and its height keeps the frame's aspect
        // ratio.
        const auto height = width * (float) frames[0].getHeight() / (float) frames[0].getWidth();
        const juce::Rectangle<float> where { 0.0f, c.pictureTop, width, height };
        EXPECT_EQ (s.shownFrame (frames, where), c.frame);
        // The best match alone could pick the right index from a badly placed picture; this
        // absolute bound checks the placement as well.
        EXPECT_LT (skintest::differenceTo (s.shot(), frames[c.frame], where), 0.5) << "exactly that frame, where the panel expects it";
    }
}

TEST (SliderLAF, SteppedSwitchShowsTheTruncatedValueAndCyclesOnClicks)
{
    // The interval is 0, so the value can sit between steps. A value of 1.7 must show frame 1,
    // which is truncation, not rounding.
    const auto frames = EmbeddedImages::cutCells (Q718_IMAGE (ICON_AMP_MOD_png), 3);
    SkinnedSlider s (23, 2, 76, 38, 0, 2, 0);
    const juce::Rectangle<float> where { 0, 0, 76, 38 };
    s.slider.setValue (1.7, juce::dontSendNotification);
    EXPECT_EQ (s.shownFrame (frames, where), 1);
    s.slider.setValue (2.0, juce::dontSendNotification);
    EXPECT_EQ (s.shownFrame (frames, where), 2);

    // "TLA Mode": two values.
    s.skin.stepCount = 2;
    struct Case { double from; bool left; double to; };
    for (auto c : { Case { 1, true, 0 }, Case { 0, true, 1 }, Case { 1, false, 0 }, Case { 0, false, 1 } })
    {
        SCOPED_TRACE (juce::String (c.from) + (c.left ? " left" : " right"));
        s.slider.setValue (c.from, juce::dontSendNotification);
        // (30, 19) lies inside the 76 × 38 switch.
        s.press ({ 30, 19 }, c.left ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys::rightButtonModifier);
        EXPECT_EQ (s.slider.getValue(), c.to);
    }

    // Clicks do nothing while the panel has switched them off.
    s.skin.stepClicksEnabled = false;
    s.slider.setValue (1, juce::dontSendNotification);
    s.press ({ 30, 19 });
    EXPECT_EQ (s.slider.getValue(), 1.0);
}

TEST (SliderLAF, SwitchesAreDisabledAtTheirFirstPressSoOnlyClicksMoveThem)
{
    // Style 14 in mode 1 is one of the four-cell selectors. The skin supplies onDragStart once the
    // first paint has bound it.
    SkinnedSlider s (14, 1, 190, 184, 0, 4, 1);
    ASSERT_TRUE (s.slider.onDragStart != nullptr);
    // Simulates the start of a drag. Afterwards the slider is disabled, so only the skin's own
    // click handling can change its value.
    s.slider.onDragStart();
    EXPECT_FALSE (s.slider.isEnabled());
    s.press ({ 40, 40 });
    EXPECT_EQ (s.slider.getValue(), 1.0) << "the skin still handles the click";
}

namespace
{
// Cell rectangles of the 190 x 184 selectors, top-left, top-right, bottom-left, bottom-right.
std::array<juce::Rectangle<float>, 4> selectorCells (bool lowPass)
{
    // Low-pass cells have a top row of 184 × 0.54338 ≈ 100 pixels and a bottom row of 184 × 0.4565
    // ≈ 84 pixels. High-pass swaps the two. The columns split at 95, half of 190.
    const auto top = lowPass ? 184.0f * 0.54338f : 184.0f * 0.4565f;
    const auto bottom = lowPass ? 184.0f * 0.4565f : 184.0f * 0.54338f;
    return { juce::Rectangle<float> { 0, 0, 95, top }, { 95, 0, 95, top }, { 0, top, 95, bottom }, { 95, top, 95, bottom } };
}

// For each cell: 1 when it shows its lit picture.
std::array<int, 4> litCells (SkinnedSlider& s, bool lowPass, const std::array<juce::Array<juce::Image>, 4>& pictures)
{
    const auto shot = s.shot();
    const auto cells = selectorCells (lowPass);
    // Each entry is the index of the better-matching half, 0 or 1, for that cell.
    std::array<int, 4> lit {};
    for (size_t i = 0; i < 4; ++i)
        lit[i] = skintest::bestMatch (shot, pictures[i], cells[i]);
    return lit;
}
} // namespace

TEST (SliderLAF, LowPassSelectorLightsTheCellOfItsValue)
{
    // The pictures are in the cell order of selectorCells: 20K top-left, 15K top-right, 10K
    // bottom-left, 5K bottom-right.
    const std::array<juce::Array<juce::Image>, 4> pictures { halves (Q718_IMAGE (BTN_filter_HI_20K_png)), halves (Q718_IMAGE (BTN_filter_HI_15K_png)),
                                                             halves (Q718_IMAGE (BTN_filter_HI_10K_png)), halves (Q718_IMAGE (BTN_filter_HI_5K_png)) };
    SkinnedSlider s (13, 1, 190, 184, 0, 4, 1);
    struct Case { int value; std::array<int, 4> lit; };
    // Values 0 to 3 light the cells from bottom-right back to top-left. Value 4 lights none.
    for (auto c : { Case { 0, { 0, 0, 0, 1 } }, Case { 1, { 0, 0, 1, 0 } }, Case { 2, { 0, 1, 0, 0 } }, Case { 3, { 1, 0, 0, 0 } },
                    Case { 4, { 0, 0, 0, 0 } } })
    {
        SCOPED_TRACE (c.value);
        s.slider.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (litCells (s, true, pictures), c.lit);
    }
}

TEST (SliderLAF, ClickOnTheLitFilterCellSwitchesTheFilterOff)
{
    SkinnedSlider lpf (13, 1, 190, 184, 0, 4, 1);
    // A snapshot is taken before each press here, so the skin has painted the current value, as it
    // would on screen.
    lpf.slider.setValue (1, juce::dontSendNotification); // 10K, bottom-left
    lpf.shot();
    // The press lands on the lit bottom-left cell, so the filter goes off (4). Then top-left gives
    // 3, and bottom-right gives 0.
    lpf.press ({ 40, 140 });
    EXPECT_EQ (lpf.slider.getValue(), 4.0);
    lpf.press ({ 40, 40 }); // a dark cell: 20K
    EXPECT_EQ (lpf.slider.getValue(), 3.0);
    lpf.press ({ 150, 140 });
    EXPECT_EQ (lpf.slider.getValue(), 0.0);

    // The lit cell follows the value even when something else set it.
    lpf.slider.setValue (2, juce::dontSendNotification);
    lpf.shot();
    lpf.press ({ 150, 40 });
    EXPECT_EQ (lpf.slider.getValue(), 4.0);

    // A press below both rows hits no cell.
    lpf.slider.setValue (2, juce::dontSendNotification);
    lpf.press ({ 150, 183.9f });
    EXPECT_EQ (lpf.slider.getValue(), 2.0);

    // For the high-pass selector the cells run top-left = 1 to bottom-right = 4, and off is 0.
    // Pressing the lit top-left cell at value 1 therefore gives 0.
    SkinnedSlider hpf (14, 1, 190, 184, 0, 4, 1);
    hpf.slider.setValue (1, juce::dontSendNotification);
    hpf.shot();
    hpf.press ({ 40, 40 });
    EXPECT_EQ (hpf.slider.getValue(), 0.0);
    hpf.press ({ 150, 150 });
    EXPECT_EQ (hpf.slider.getValue(), 4.0);
}

TEST (SliderLAF, BypassedLookDarkensSelectorsAndLampsButClicksStillWork)
{
    const std::array<juce::Array<juce::Image>, 4> pictures { halves (Q718_IMAGE (BTN_filter_LO_20_png)), halves (Q718_IMAGE (BTN_filter_LO_40_png)),
                                                             halves (Q718_IMAGE (BTN_filter_LO_70_png)), halves (Q718_IMAGE (BTN_filter_LO_90_png)) };
    SkinnedSlider hpf (14, 1, 190, 184, 0, 4, 1);
    hpf.slider.setValue (4, juce::dontSendNotification);
    // At 4 only the bottom-right cell is lit. After bypass none are lit, yet a press on the
    // top-right cell still sets 2.
    EXPECT_EQ (litCells (hpf, false, pictures), (std::array<int, 4> { 0, 0, 0, 1 }));
    hpf.skin.setBypassedLook (true);
    EXPECT_EQ (litCells (hpf, false, pictures), (std::array<int, 4> { 0, 0, 0, 0 }));
    hpf.press ({ 150, 40 });
    EXPECT_EQ (hpf.slider.getValue(), 2.0);

    const auto lamp = halves (Q718_IMAGE (BTN_push_RATIO_png));
    // The lamp switch is 82 × 192 with two 96-pixel halves. Value 0 lights the upper lamp and 1
    // lights the lower.
    SkinnedSlider ratio (15, 1, 82, 192, 0, 1, 1);
    const juce::Rectangle<float> upper { 0, 0, 82, 96 }, lower { 0, 96, 82, 96 };
    EXPECT_EQ (skintest::bestMatch (ratio.shot(), lamp, upper), 1);
    EXPECT_EQ (skintest::bestMatch (ratio.shot(), lamp, lower), 0);
    ratio.press ({ 41, 150 });
    EXPECT_EQ (ratio.slider.getValue(), 1.0);
    EXPECT_EQ (skintest::bestMatch (ratio.shot(), lamp, upper), 0);
    EXPECT_EQ (skintest::bestMatch (ratio.shot(), lamp, lower), 1);
    ratio.skin.setBypassedLook (true);
    EXPECT_EQ (skintest::bestMatch (ratio.shot(), lamp, lower), 0);
    ratio.press ({ 41, 20 });
    EXPECT_EQ (ratio.slider.getValue(), 0.0);
    ratio.press ({ -3, 20 });
    EXPECT_EQ (ratio.slider.getValue(), 1.0) << "presses left of the switch select the lower lamp";
}

TEST (SliderLAF, FaderScaleLightsFromTheBottomUpToTheCapLine)
{
    // The panel's fader: 188 x 711 slider, 194-pixel cap, labels 58 x 57.
    SkinnedSlider s (12, 0, 188, 711, -12, 12, 0.01);
    const juce::Image label12 = Q718_IMAGE (FADER_val_12_png), label9 = Q718_IMAGE (FADER_val_9_png), label6 = Q718_IMAGE (FADER_val_6_png),
                      label3 = Q718_IMAGE (FADER_val_3_png), label1 = Q718_IMAGE (FADER_val_1_png), label0 = Q718_IMAGE (FADER_val_0_png);
    // The labels run top to bottom: 12, 9, 6, 3, 1, 0, then the same back to 12, one per row of
    // positions.
    const juce::Image labels[] = { label12, label9, label6, label3, label1, label0, label1, label3, label6, label9, label12 };
    // Each entry is the label's vertical centre as a fraction of the 711-pixel height.
    const double positions[] = { 0.07924, 0.145519, 0.2189, 0.305, 0.3788, 0.44262, 0.50644, 0.5803, 0.6663, 0.74, 0.806 };
    // The label is 188 × 0.3085 ≈ 58 wide and keeps its 57 / 58 aspect, so it is about 57 high.
    const auto labelWidth = 188.0f * 0.3085f, labelHeight = labelWidth * 57.0f / 58.0f;

    auto litCount = [&]
    {
        const auto shot = s.shot();
        int lit = 0, firstLit = -1;
        for (int i = 0; i < 11; ++i)
        {
            // For example, the top label's centre is at 711 × 0.07924 ≈ 56.3, so its box starts
            // near 27.8.
            const juce::Rectangle<float> where { 0.0f, 711.0f * (float) positions[i] - labelHeight / 2.0f, labelWidth, labelHeight };
            // The cap and its shadow start right of the label column.
            const auto region = where.withWidth (56.0f);
            const auto states = halves (labels[i]);
            const auto dim = skintest::difference (shot, skintest::placed (states[0], where, shot.getBounds()), region.getSmallestIntegerContainer());
            const auto litDiff = skintest::difference (shot, skintest::placed (states[1], where, shot.getBounds()), region.getSmallestIntegerContainer());
            // A label counts as lit when its lit half is closer to the snapshot than its dim half.
            if (litDiff < dim)
            {
                ++lit;
                if (firstLit < 0)
                    firstLit = i;
            }
        }
        // Returns the number of lit labels and the index of the topmost lit one, or -1 when none
        // is lit.
        return std::pair<int, int> { lit, firstLit };
    };

    s.slider.setValue (12, juce::dontSendNotification);
    // At the maximum all 11 labels are lit from index 0. At the minimum only the bottom label,
    // index 10, is lit.
    EXPECT_EQ (litCount(), (std::pair<int, int> { 11, 0 }));
    s.slider.setValue (-12, juce::dontSendNotification);
    EXPECT_EQ (litCount(), (std::pair<int, int> { 1, 10 }));

    // Moving the cap down darkens the labels one by one from the top.
    int previous = 11;
    // Steps of 0.5 are exact in binary, so v reaches -12 exactly after 48 steps.
    for (double v = 12.0; v >= -12.0; v -= 0.5)
    {
        s.slider.setValue (v, juce::dontSendNotification);
        const auto [lit, first] = litCount();
        EXPECT_LE (lit, previous);
        // first equal to 11 - lit means the lit labels are one run that ends at the bottom label,
        // index 10.
        EXPECT_EQ (first, 11 - lit) << "lit labels form one run down to the bottom";
        previous = lit;
    }

    // The cap runs from the bottom at the minimum to the top at the maximum.
    const auto cap = Q718_IMAGE (FADER_png);
    // 94 × 1.2 - 94 = 18.8 pixels.
    const auto capX = 94.0f * 1.2f - 94.0f;
    s.slider.setValue (12, juce::dontSendNotification);
    // The 194-pixel cap's top is at 0 at the maximum and at 711 - 194 = 517 at the minimum. It is
    // compared only inside a 100 × 120 window from x = 60.
    EXPECT_LT (skintest::difference (s.shot(), skintest::placed (cap, { capX, 0, 188, 194 }, { 0, 0, 188, 711 }), { 60, 0, 100, 120 }), 1.0);
    s.slider.setValue (-12, juce::dontSendNotification);
    EXPECT_LT (skintest::difference (s.shot(), skintest::placed (cap, { capX, 517, 188, 194 }, { 0, 0, 188, 711 }), { 60, 517, 100, 120 }), 1.0);
}

TEST (SliderLAF, TextBoxFollowsTheStyleLayout)
{
    // For example, the compressor box is centred on 174 / 2 = 87, so 87 - 60 = 27 is its left edge
    // at width 121, and 184 - 15 = 169 is its top.
    struct Case { int style; int w, h; juce::Rectangle<int> box; };
    // Each label lies in a free strip of the printed face (see the panel's
    // snapshot test): input and bias under the knob's name, compressor knobs
    // between the scale and the name, the trim screw under its name.
    for (auto c : { Case { 16, 111, 180, { 0, 136, 111, 27 } }, Case { 11, 174, 220, { 87 - 60, 184 - 15, 121, 30 } },
                    Case { 19, 111, 170, { 0, 154 - 17, 111, 34 } },
                    Case { 12, 188, 711, { 28, 675, 131, 35 } }, Case { 29, 92, 85, { 0, 67, 92, 17 } } })
    {
        SCOPED_TRACE (c.style);
        // Only the layout and the label matter here, so any range will do.
        SkinnedSlider s (c.style, 0, c.w, c.h, 0, 1, 0);
        const auto layout = s.skin.getSliderLayout (s.slider);
        EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, c.w, c.h));
        EXPECT_EQ (layout.textBoxBounds, c.box);
        ASSERT_NE (s.skin.valueLabel, nullptr);
        EXPECT_EQ (s.skin.valueLabel->getAlpha(), 0.0f) << "hidden until hovered";
        EXPECT_EQ (s.skin.valueLabel->findColour (juce::Label::backgroundColourId), juce::Colour (0x99000000));
    }
}

// The label's fades and hold are driven through the skin's timers: each
// check asks for the running timer and its interval, then delivers its tick.
namespace
{
// ASSERT_TRUE only returns from this helper. The calling test keeps going and reports the failure.
void tick (LAFs::SliderLAF& skin, int timerId, int expectedIntervalMs)
{
    ASSERT_TRUE (skin.isTimerRunning (timerId)) << "timer " << timerId;
    EXPECT_EQ (skin.getTimerInterval (timerId), expectedIntervalMs) << "timer " << timerId;
    skin.timerCallback (timerId);
}

// Ticks the fade-out until it stops; returns the number of ticks.
int fadeOut (LAFs::SliderLAF& skin)
{
    // The cap of 100 ticks keeps a fade that never ends from hanging the test.
    int ticks = 0;
    while (skin.isTimerRunning (LAFs::SliderLAF::fadeOutTimer) && ticks < 100)
    {
        tick (skin, LAFs::SliderLAF::fadeOutTimer, 50);
        ++ticks;
    }
    return ticks;
}
} // namespace

TEST (SliderLAF, ValueLabelFadesInOnHoverAndOutAfterTheMouseLeaves)
{
    using T = LAFs::SliderLAF::TimerIds;
    SkinnedSlider s (16, 0, 111, 180, -12, 12, 0.01);
    auto& label = *s.skin.valueLabel;
    s.skin.mouseEnter (skintest::mouseAt (s.slider, { 50, 50 }));
    EXPECT_EQ (label.getAlpha(), 0.0f) << "fades in rather than showing at once";

    // Fade-in steps are 0.2 every 25 ms. The first tick gives 0.2, four more reach 1.0, and then
    // the timer stops.
    tick (s.skin, T::fadeInTimer, 25);
    EXPECT_NEAR (label.getAlpha(), 0.2f, 0.01f) << "steps of 0.2";
    for (int step = 0; step < 4; ++step)
        tick (s.skin, T::fadeInTimer, 25);
    EXPECT_EQ (label.getAlpha(), 1.0f);
    EXPECT_FALSE (s.skin.isTimerRunning (T::fadeInTimer));
    EXPECT_TRUE (label.isEditableOnSingleClick()) << "the value can be typed while it shows";

    // Leaving holds the label for a second, then it fades in steps of 0.1.
    s.skin.mouseExit (skintest::mouseAt (s.slider, { 150, 50 }));
    EXPECT_EQ (label.getAlpha(), 1.0f);
    // The hold is one 1000 ms tick that then stops. Fade-out goes down in steps of 0.1 every 50
    // ms, so the first tick gives 0.9.
    tick (s.skin, T::holdTimer, 1000);
    EXPECT_FALSE (s.skin.isTimerRunning (T::holdTimer));
    tick (s.skin, T::fadeOutTimer, 50);
    EXPECT_NEAR (label.getAlpha(), 0.9f, 0.01f);
    EXPECT_GE (fadeOut (s.skin), 8) << "over several 50 ms steps";
    EXPECT_EQ (label.getAlpha(), 0.0f);
}

TEST (SliderLAF, ValueLabelStaysWhileItIsBeingEdited)
{
    using T = LAFs::SliderLAF::TimerIds;
    SkinnedSlider s (16, 0, 111, 180, -12, 12, 0.01);
    auto& label = *s.skin.valueLabel;
    s.skin.mouseEnter (skintest::mouseAt (s.slider, { 50, 50 }));
    for (int step = 0; step < 5; ++step)
        tick (s.skin, T::fadeInTimer, 25);
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());

    s.skin.mouseExit (skintest::mouseAt (s.slider, { 150, 50 }));
    // While the editor is open, each one-second hold tick keeps the label up, and the fade-out
    // never starts.
    for (int second = 0; second < 3; ++second)
        tick (s.skin, T::holdTimer, 1000);
    EXPECT_FALSE (s.skin.isTimerRunning (T::fadeOutTimer));
    EXPECT_EQ (label.getAlpha(), 1.0f);

    // Closing the editor lets the next hold tick start the fade.
    label.hideEditor (false);
    tick (s.skin, T::holdTimer, 1000);
    EXPECT_GT (fadeOut (s.skin), 0);
    EXPECT_EQ (label.getAlpha(), 0.0f);
}

TEST (SliderLAF, ClickOnAGainKnobShowsItsValueForAboutASecond)
{
    using T = LAFs::SliderLAF::TimerIds;
    SkinnedSlider s (19, 0, 111, 170, -5, 5, 1);
    // With this flag, hovering alone shows nothing, and a click shows the value.
    s.skin.showValueOnClick = 1;
    auto& label = *s.skin.valueLabel;
    s.skin.mouseMove (skintest::mouseAt (s.slider, { 50, 50 }));
    EXPECT_FALSE (s.skin.isTimerRunning (T::fadeInTimer)) << "hovering shows nothing";
    EXPECT_EQ (label.getAlpha(), 0.0f);

    s.skin.mouseDown (skintest::mouseAt (s.slider, { 50, 50 }));
    EXPECT_EQ (label.getAlpha(), 1.0f) << "shown at once";
    label.showEditor();
    ASSERT_NE (label.getCurrentTextEditor(), nullptr);
    // "3" is typed but never committed. The fade must close the editor and leave the value at 0.
    label.getCurrentTextEditor()->setText ("3", false);

    // Held for a second (even while edited), then faded out.
    tick (s.skin, T::fadeInTimer, 25);
    tick (s.skin, T::holdTimer, 1000);
    EXPECT_GT (fadeOut (s.skin), 0);
    EXPECT_EQ (label.getAlpha(), 0.0f);
    EXPECT_FALSE (label.isBeingEdited()) << "the fade closes the editor";
    EXPECT_EQ (s.slider.getValue(), 0.0) << "and discards what was typed";

    // A value change (the step buttons around the knob) shows it too.
    s.slider.setValue (3, juce::sendNotificationSync);
    EXPECT_TRUE (s.skin.isTimerRunning (T::fadeInTimer));
}

TEST (SliderLAF, WithoutASliderOrWithStyleZeroNothingHappens)
{
    // A skin bound to no slider receives the mouse events on itself and starts no timer.
    LAFs::SliderLAF unbound (16, 0);
    unbound.mouseEnter (skintest::mouseAt (unbound, { 1, 1 }));
    unbound.mouseDown (skintest::mouseAt (unbound, { 1, 1 }));
    EXPECT_FALSE (unbound.isTimerRunning (LAFs::SliderLAF::fadeInTimer));

    // Style 0 paints nothing in the top 90 × 60 area and ignores hovering.
    SkinnedSlider none (0, 0, 90, 90, 0, 1, 0);
    EXPECT_TRUE (skintest::isBlank (none.shot(), { 0, 0, 90, 60 }));
    none.skin.mouseEnter (skintest::mouseAt (none.slider, { 1, 1 }));
    EXPECT_FALSE (none.skin.isTimerRunning (LAFs::SliderLAF::fadeInTimer));
}

// A theme or style change reloads the pictures: the frames, the fader scale
// and the style are those of the new style only.
TEST (SliderLAF, LoadingAStyleReplacesTheOldFramesAndStyle)
{
    // Style 12 starts out with one frame and the fader's 11 labels.
    LAFs::SliderLAF skin (12, 0);
    ASSERT_EQ (skin.frames.size(), 1);
    ASSERT_EQ (skin.faderLabels.size(), 11);

    struct Case { int style; int frames; int labels; };
    // Loading style 11 twice checks that frames are not accumulated. Style 18 then gives 7 frames,
    // style 12 restores the labels, and style 0 empties everything.
    const Case cases[] = { { 11, 141, 0 }, { 11, 141, 0 }, { 18, 7, 0 }, { 12, 1, 11 }, { 0, 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("style " + juce::String (c.style));
        skin.loadStyleImages (c.style);
        EXPECT_EQ (skin.style, c.style);
        EXPECT_EQ (skin.frames.size(), c.frames);
        EXPECT_EQ (skin.faderLabels.size(), c.labels);
        // With no frames loaded, frameCount falls back to 100.
        EXPECT_EQ (skin.frameCount, c.frames > 0 ? c.frames : 100);
    }
}
