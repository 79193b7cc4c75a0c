// The main panel on a real processor: what binds to which parameter, where
// every control sits, and what clicks, timers and state loads do.

#include "SkinTestSupport.h"
#include "core/PluginProcessor.h"
#include "support/ProcessingChainTestView.h"
#include "editor/PluginGUI.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Fixture that owns a processor and a panel built on it. processor is declared first, so it is
// constructed before the panel and destroyed after it. Tests that replace panel with a new
// PluginGUI rely on the processor outliving every panel.
struct Panel
{
    // 808 x 603 is half the 1617 x 1206 background, with the width rounded down. Other sizes
    // exercise the layout scaling.
    explicit Panel (int w = 808, int h = 603)
    {
        panel = std::make_unique<PluginGUI> (processor);
        panel->setSize (w, h);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.getValueTreeState().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Reads the current value and converts it from normalised to plain units.
    float value (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    // Sets a plain value as a host would, with notification, so attachments and the panel react as
    // they would to automation.
    void set (const juce::String& id, float plain)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    PluginProcessor processor;
    std::unique_ptr<PluginGUI> panel;
};

// Runs the message loop until the condition holds; fails after 5 s.
template <typename Condition>
void settle (Condition condition)
{
    // A negative result from waitUntil counts as a timeout.
    EXPECT_GE (skintest::waitUntil (condition, 5000), 0);
}
} // namespace

TEST (PluginGUI, AttachmentsBindEachControlInOrder)
{
    Panel f;
    auto& p = *f.panel;

    // The attachment list must follow this order exactly. Each control's component name is its
    // parameter ID, except the hidden InfoDump button, whose name is empty.
    const struct { const char* id; juce::Component* control; } expected[] = {
        { "vk_q718_input_sldr", &p.inputKnob },
        { "vk_q718_infodump_btn", &p.infoDumpButton },
        { "vk_q718_phaseflip_btn", &p.phaseButton },
        { "vk_q718_bypass_btn", &p.bypassButton },
        { "vk_q718_os_btn", &p.osButton },
        { "vk_q718_comp_bypass_btn", &p.compActiveButton },
        { "vk_q718_comp_attack_sldr", &p.attackKnob },
        { "vk_q718_comp_ratio_btn", &p.ratioSwitch },
        { "vk_q718_comp_schp_btn", &p.sidechainHpButton },
        { "vk_q718_comp_threshold_sldr", &p.thresholdKnob },
        { "vk_q718_comp_release_sldr", &p.releaseKnob },
        { "vk_q718_comp_output_sldr", &p.compOutKnob },
        { "vk_q718_eq_lpf_sldr", &p.lpfKnob },
        { "vk_q718_eq_hpf_sldr", &p.hpfKnob },
        { "vk_q718_emu_savlatte_sldr", &p.analogKnob },
        { "vk_q718_emu_x2x8_sldr", &p.summingSwitch },
        { "vk_q718_emu_lineamp_sldr", &p.tlaKnob },
        { "vk_q718_emu_lineampmode_sldr", &p.tlaModeSwitch },
        { "vk_q718_linkout_btn", &p.linkButton },
        { "vk_q718_mainoutl_sldr", &p.faderL },
        { "vk_q718_mainoutr_sldr", &p.faderR },
        { "vk_q718_eq_peaklowshelf_sldr", &p.lowBandSwitch },
        { "vk_q718_eq_peakhighshelf_sldr", &p.highBandSwitch },
        { "vk_q718_eq_actv_btn", &p.eqActiveButton },
        { "vk_q718_eq_lfreq_sldr", &p.freqKnobs[0] },
        { "vk_q718_eq_lmfreq_sldr", &p.freqKnobs[1] },
        { "vk_q718_eq_mhfreq_sldr", &p.freqKnobs[2] },
        { "vk_q718_eq_hfreq_sldr", &p.freqKnobs[3] },
        { "vk_q718_eq_lgain_sldr", &p.gainKnobs[0] },
        { "vk_q718_eq_lmgain_sldr", &p.gainKnobs[1] },
        { "vk_q718_eq_mhgain_sldr", &p.gainKnobs[2] },
        { "vk_q718_eq_hgain_sldr", &p.gainKnobs[3] },
        { "vk_q718_eq_gainx_sldr", &p.multSwitch },
        { "vk_q718_eq_outgain_sldr", &p.trimKnob },
        { "vk_q718_bias_sldr", &p.biasKnob },
        { "vk_q690_boostengine_sldr", &p.smoothButton },
    };

    // ASSERT keeps the loop's index into attachments in range.
    ASSERT_EQ (p.attachments.size(), std::size (expected));
    int sliders = 0;

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& a = p.attachments[i];
        const juce::String id (expected[i].id);
        EXPECT_EQ (a.parameterId, id) << i;
        EXPECT_EQ (a.control, expected[i].control) << id;
        EXPECT_EQ (expected[i].control->getName(), expected[i].control == &p.infoDumpButton ? juce::String() : id);

        // The control follows its parameter to the far end of its range.
        auto& parameter = f.parameter (id);
        // Moves to whichever end is farther: 1 when the value is below 0.5, 0 otherwise. Every
        // control therefore sees a real change.
        const auto target = parameter.getValue() < 0.5f ? 1.0f : 0.0f;
        parameter.setValueNotifyingHost (target);

        if (auto* slider = dynamic_cast<juce::Slider*> (expected[i].control))
        {
            ++sliders;
            // A slider must show the plain value of the new end to within 1e-4.
            EXPECT_NEAR (slider->getValue(), parameter.convertFrom0to1 (target), 1.0e-4) << id;
        }
        else if (auto* button = dynamic_cast<juce::Button*> (expected[i].control))
        {
            // A button is on exactly when the target is the upper end.
            EXPECT_EQ (button->getToggleState(), target > 0.5f) << id;
        }
    }

    // 27 of the 36 bound controls must be sliders.
    EXPECT_EQ (sliders, 27);

    // The hidden click button never shows; the panel's own buttons carry their keys.
    EXPECT_FALSE (p.infoDumpButton.isVisible());
    // The button is never added to the panel, so it has no parent.
    EXPECT_EQ (p.infoDumpButton.getParentComponent(), nullptr);
    EXPECT_EQ (p.themeButton.getName(), "vk_q718_theme_btn");
    EXPECT_EQ (p.meterTapButtonL.getName(), "vk_q718_meterlpos_btn");
    EXPECT_EQ (p.meterTapButtonR.getName(), "vk_q718_meterrpos_btn");
}

TEST (PluginGUI, LayoutScalesTheBackgroundPixelTable)
{
    // Rectangles in pixels of the 1617 x 1206 background.
    const auto table = [] (PluginGUI& p)
    {
        // A control and its rectangle in background pixels.
        struct Row { juce::Component* c; int x, y, w, h; };
        return std::vector<Row> {
            { &p.bypassButton, 5, 5, 60, 38 }, { &p.phaseButton, 69, 5, 60, 38 }, { &p.smoothButton, 259, 5, 58, 38 },
            { &p.osButton, 321, 5, 60, 38 }, { &p.powerButton, 854, 102, 82, 96 }, { &p.presetBar, 558, 5, 500, 38 },
            { &p.inputKnob, 969, 122, 111, 180 }, { &p.biasKnob, 969, 300, 111, 180 }, { &p.ratioSwitch, 944, 944, 82, 192 },
            { &p.compActiveButton, 1027, 944, 82, 96 }, { &p.sidechainHpButton, 1027, 1037, 82, 96 },
            { &p.thresholdKnob, 72, 952, 174, 220 }, { &p.attackKnob, 296, 952, 174, 220 },
            { &p.releaseKnob, 520, 952, 174, 220 }, { &p.compOutKnob, 744, 952, 174, 220 },
            { &p.grLamp, 463, 932, 68, 68 }, { &p.grReadout, 390, 5, 150, 38 },
            { &p.analogZeroZone, 1175, 105, 60, 60 }, { &p.analogOneZone, 1295, 105, 60, 60 },
            { &p.analogKnob, 1165, 100, 205, 263 }, { &p.analogMask, 1165, 100, 205, 263 },
            { &p.summingOneZone, 869, 320, 52, 42 }, { &p.summingZeroZone, 869, 420, 52, 42 },
            { &p.summingSwitch, 847, 319, 94, 167 }, { &p.tlaOffZone, 1385, 110, 50, 50 },
            { &p.tlaOnZone, 1495, 110, 50, 50 }, { &p.tlaKnob, 1365, 100, 205, 263 },
            { &p.tlaModeSwitch, 1265, 5, 76, 38 }, { &p.lpfKnob, 936, 517, 190, 184 }, { &p.hpfKnob, 936, 695, 190, 184 },
            { &p.linkButton, 1344, 1104, 49, 30 }, { &p.faderL, 1183, 472, 188, 711 }, { &p.faderR, 1373, 472, 188, 711 },
            { &p.lowBandSwitch, 223, 640, 94, 154 }, { &p.highBandSwitch, 672, 640, 94, 154 },
            { &p.highBandMask, 672, 640, 94, 154 }, { &p.themeButton, 1446, 5, 96, 38 },
            { &p.lowBandOneZone, 254, 640, 35, 37 }, { &p.lowBandZeroZone, 253, 726, 38, 31 },
            { &p.highBandOneZone, 702, 641, 35, 37 }, { &p.highBandZeroZone, 702, 726, 37, 31 },
            { &p.eqActiveButton, 455, 502, 82, 96 }, { &p.multSwitch, 422, 627, 120, 157 },
            { &p.multMask, 422, 627, 120, 157 }, { &p.trimKnob, 450, 828, 92, 85 },
            { &p.multTwoZone, 475, 643, 40, 30 }, { &p.multOneZone, 432, 685, 40, 30 }, { &p.multZeroZone, 475, 727, 40, 30 },
            { &p.freqKnobs[0], 104, 555, 111, 111 }, { &p.freqKnobs[3], 776, 555, 111, 111 },
            { &p.gainKnobs[1], 328, 737, 111, 170 }, { &p.gainKnobs[2], 552, 737, 111, 170 },
            { &p.abSwitch, 1080, 5, 96, 38 }, { &p.copyButton, 1180, 5, 64, 38 }, { &p.sizeButton, 1555, 1175, 65, 30 },
            { &p.meterTapButtonL, 105, 322, 80, 33 }, { &p.meterTapButtonR, 490, 322, 80, 33 },
        };
    };

    // Both halves of the background plus one size in between. The init-captures W = W and H = H
    // copy the bindings into the scale lambdas.
    for (const auto& [W, H] : { std::pair<int, int> { 808, 603 }, { 1616, 1206 }, { 1000, 746 } })
    {
        Panel f (W, H);
        auto& p = *f.panel;
        // A background pixel is half a design unit, and design units scale by W / 808.5, truncated
        // toward zero. At W = 808, fader x 1183 gives 591.5 × 0.99938 = 591.13, which truncates to
        // 591.
        const auto sx = [W = W] (int v) { return (int) ((float) v * 0.5f * (float) W / 808.5f); };
        // 1206 / 2 = 603, so heights scale exactly: at H = 603, fader height 711 gives 355.5,
        // which truncates to 355.
        const auto sy = [H = H] (int v) { return (int) ((float) v * 0.5f * (float) H / 603.0f); };

        for (const auto& r : table (p))
            EXPECT_EQ (r.c->getBounds(), juce::Rectangle<int> (sx (r.x), sy (r.y), sx (r.w), sy (r.h))) << W << " " << r.c->getName();

        // Meters in design units.
        EXPECT_EQ (p.meterL.getBounds(), juce::Rectangle<int> ((int) ((float) W * 57.0f / 808.5f), (int) ((float) H * 99.0f / 603.0f),
                                                               (int) ((float) W * 139.0f / 808.5f), (int) ((float) H * 112.5f / 603.0f)));
        // The right meter starts at 250 design units.
        EXPECT_EQ (p.meterR.getX(), (int) ((float) W * 250.0f / 808.5f));
        // The hidden button keeps empty bounds at every size.
        EXPECT_TRUE (p.infoDumpButton.getBounds().isEmpty());
    }

    // The printed corner cases: the width scale 808 / 808.5 lies just below 1.
    Panel small (808, 603), large (1616, 1206);
    // Fader at 808: x 1183 gives 591, y 472 gives 236, width 188 gives 93.94 and so 93, height 711
    // gives 355.
    EXPECT_EQ (small.panel->faderL.getBounds(), juce::Rectangle<int> (591, 236, 93, 355));
    // Bypass: x 5 gives 2.498 and so 2, and width 60 gives 29.98 and so 29, because the width
    // scale is just below 1. Height 38 gives 19.
    EXPECT_EQ (small.panel->bypassButton.getBounds(), juce::Rectangle<int> (2, 2, 29, 19));
    // At 1616 the width scale is 1616 / 808.5 ≈ 1.99876: x 1183 gives 1182.27 and so 1182, and
    // width 188 gives 187.88 and so 187. Heights stay exact.
    EXPECT_EQ (large.panel->faderL.getBounds(), juce::Rectangle<int> (1182, 472, 187, 711));
}

TEST (PluginGUI, MasksAndStepButtonsSurroundTheirControls)
{
    // Full size, where one design unit is about two pixels.
    Panel f (1616, 1206);
    auto& p = *f.panel;

    // The analog mask's hole is the middle 60 % x 50 % of the knob.
    const auto k = p.analogKnob.getBounds();
    // A hole 50 % high leaves a quarter above it, and a hole 60 % wide leaves a fifth at the left.
    // The right strip starts at the sum of the two truncated widths.
    EXPECT_EQ (p.analogMask.top.getHeight(), (int) (0.25f * (float) k.getHeight()));
    EXPECT_EQ (p.analogMask.left.getWidth(), (int) (0.2f * (float) k.getWidth()));
    EXPECT_EQ (p.analogMask.right.getX(), (int) (0.2f * (float) k.getWidth()) + (int) (0.6f * (float) k.getWidth()));

    // Step buttons: the lowest frequency sits below left of its knob, the
    // highest below right; the middle gain step is taller than the others.
    const auto knob = p.freqKnobs[0].getBounds().toFloat();
    // Step 0 sits a quarter of the knob width to the left of the knob and 90 % of the way down it.
    EXPECT_EQ (p.lowFreqSteps[0]->getPosition(), juce::Point<int> ((int) (knob.getX() - 0.25f * knob.getWidth()), (int) (knob.getY() + 0.9f * knob.getHeight())));
    // Step 6 sits 85 % of the way across the knob, at the same height.
    EXPECT_EQ (p.lowFreqSteps[6]->getPosition(), juce::Point<int> ((int) (knob.getX() + 0.85f * knob.getWidth()), (int) (knob.getY() + 0.9f * knob.getHeight())));
    // Width scales with the panel: 1616 × 25 / 808.5 = 49.97, which truncates to 49.
    EXPECT_EQ (p.lowFreqSteps[3]->getWidth(), (int) (1616 * 25.0f / 808.5f));
    EXPECT_EQ (p.lowFreqSteps[3]->getHeight(), 40);
    // Gain step index 5, the 0 dB step, is 40 pixels high; its neighbour at index 4 is 35.
    EXPECT_EQ (p.highGainSteps[5]->getHeight(), 40);
    EXPECT_EQ (p.highGainSteps[4]->getHeight(), 35);
}

TEST (PluginGUI, StepButtonsAreNamedByValueAndSetTheirStep)
{
    Panel f;
    auto& p = *f.panel;

    // Frequency buttons are named by their shown frequency and gain buttons by their step; the
    // first and last button of each array are checked.
    const struct { juce::OwnedArray<juce::ToggleButton>* steps; const char* first; const char* last; } names[] = {
        { &p.lowFreqSteps, "LFreq30btn", "LFreq400btn" },       { &p.lowMidFreqSteps, "LMFreq75btn", "LMFreq1000btn" },
        { &p.highMidFreqSteps, "MHFreq800btn", "MHFreq12500btn" }, { &p.highFreqSteps, "HFreq2500btn", "HFreq20000btn" },
        { &p.lowGainSteps, "LGain-5btn", "LGain5btn" },         { &p.highGainSteps, "HGain-5btn", "HGain5btn" },
    };
    for (const auto& n : names)
    {
        EXPECT_EQ (n.steps->getFirst()->getName(), n.first);
        EXPECT_EQ (n.steps->getLast()->getName(), n.last);
        EXPECT_NEAR (n.steps->getFirst()->getAlpha(), 0.5f, 0.01f);
    }

    // Clicked button, the knob it sets and the value it sets.
    const struct { juce::Button* button; juce::Slider* knob; const char* id; double value; } clicks[] = {
        { p.lowFreqSteps[0], &p.freqKnobs[0], "vk_q718_eq_lfreq_sldr", 0.0 },
        { p.lowMidFreqSteps[4], &p.freqKnobs[1], "vk_q718_eq_lmfreq_sldr", 4.0 },
        { p.highFreqSteps[6], &p.freqKnobs[3], "vk_q718_eq_hfreq_sldr", 6.0 },
        { p.lowGainSteps[0], &p.gainKnobs[0], "vk_q718_eq_lgain_sldr", -5.0 },
        { p.highMidGainSteps[7], &p.gainKnobs[2], "vk_q718_eq_mhgain_sldr", 2.0 },
        { p.highGainSteps[10], &p.gainKnobs[3], "vk_q718_eq_hgain_sldr", 5.0 },
    };
    // A frequency button's index is its step, and a gain button's index is its step + 5. So
    // highMidGainSteps[7] sets 2 and highGainSteps[10] sets 5.
    for (const auto& c : clicks)
    {
        // Flipping the toggle state with synchronous notification acts as a click, and the knob
        // must move at once.
        c.button->setToggleState (! c.button->getToggleState(), juce::sendNotificationSync);
        EXPECT_EQ (c.knob->getValue(), c.value) << c.id;
        // The parameter may follow later, so it is awaited on the message loop.
        settle ([&] { return f.value (c.id) == (float) c.value; });
    }
}

TEST (PluginGUI, ClickZonesSetTheirControls)
{
    Panel f;
    auto& p = *f.panel;
    // Each zone stands for one value of its parameter; EQ Mult. has one zone per step, 0 to 2.
    const struct { juce::Button* zone; const char* id; float value; } cases[] = {
        { &p.analogOneZone, "vk_q718_emu_savlatte_sldr", 1.0f }, { &p.analogZeroZone, "vk_q718_emu_savlatte_sldr", 0.0f },
        { &p.tlaOnZone, "vk_q718_emu_lineamp_sldr", 1.0f },      { &p.tlaOffZone, "vk_q718_emu_lineamp_sldr", 0.0f },
        { &p.summingOneZone, "vk_q718_emu_x2x8_sldr", 1.0f },    { &p.summingZeroZone, "vk_q718_emu_x2x8_sldr", 0.0f },
        { &p.lowBandOneZone, "vk_q718_eq_peaklowshelf_sldr", 1.0f }, { &p.lowBandZeroZone, "vk_q718_eq_peaklowshelf_sldr", 0.0f },
        { &p.highBandOneZone, "vk_q718_eq_peakhighshelf_sldr", 1.0f }, { &p.highBandZeroZone, "vk_q718_eq_peakhighshelf_sldr", 0.0f },
        { &p.multTwoZone, "vk_q718_eq_gainx_sldr", 2.0f }, { &p.multZeroZone, "vk_q718_eq_gainx_sldr", 0.0f },
        { &p.multOneZone, "vk_q718_eq_gainx_sldr", 1.0f },
    };
    for (const auto& c : cases)
    {
        // The zone's toggle state is flipped, so a click is sent whatever its previous state.
        c.zone->setToggleState (! c.zone->getToggleState(), juce::sendNotificationSync);
        settle ([&] { return f.value (c.id) == c.value; });
    }
}

TEST (PluginGUI, SwitchingAToBAndBackRestoresTheExactState)
{
    Panel f;
    auto& p = *f.panel;
    f.set ("vk_q718_comp_threshold_sldr", -17.5f);
    f.set ("vk_q718_mainoutl_sldr", 3.25f);
    // The preset bar records the selected preset's position once its list
    // has been filled; the reference state is taken after that.
    skintest::runFor (50);
    // Reference bytes of slot A, taken after the preset bar has settled.
    juce::MemoryBlock original;
    f.processor.getStateInformation (original);

    // All parameter values, normalised, in the test view's ID order.
    const auto snapshotValues = [&]
    {
        std::vector<float> v;
        for (const auto& id : testView (f.processor).getParameterIds())
            v.push_back (f.parameter (id).getValue());
        return v;
    };
    const auto before = snapshotValues();

    // Switching to B makes slot 1 live, so the edits below belong to B.
    p.abSwitch.setToggleState (true, juce::sendNotificationSync); // to B
    EXPECT_EQ (testView (f.processor).stateSlots().activeStateSlot, 1);
    f.set ("vk_q718_comp_threshold_sldr", -2.0f);
    f.set ("vk_q718_eq_lgain_sldr", 4.0f);
    const auto onB = snapshotValues();

    p.abSwitch.setToggleState (false, juce::sendNotificationSync); // back to A
    EXPECT_EQ (testView (f.processor).stateSlots().activeStateSlot, 0);
    // Lets the load finish before comparing.
    skintest::runFor (50);
    // A must come back value for value and, below, byte for byte.
    EXPECT_EQ (snapshotValues(), before);
    juce::MemoryBlock restored;
    f.processor.getStateInformation (restored);
    EXPECT_EQ (restored, original);

    // Going back to B restores B's edits.
    p.abSwitch.setToggleState (true, juce::sendNotificationSync);
    skintest::runFor (50);
    EXPECT_EQ (snapshotValues(), onB);

    // Copy while B is live overwrites A; the next switch loads that copy.
    p.copyButton.setToggleState (true, juce::sendNotificationSync);
    p.abSwitch.setToggleState (false, juce::sendNotificationSync);
    skintest::runFor (50);
    // A now holds B's values, so switching to A leaves the values unchanged.
    EXPECT_EQ (snapshotValues(), onB);
}

TEST (PluginGUI, PowerAndBypassStayInverseAndDimTheSkins)
{
    Panel f;
    auto& p = *f.panel;
    // Power shows the inverse of Bypass, which defaults to off.
    EXPECT_TRUE (p.powerButton.getToggleState()); // not bypassed

    // Turning power off sets the bypass parameter on and gives the meters and skins their bypassed
    // look.
    p.powerButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_TRUE (p.bypassButton.getToggleState());
    EXPECT_EQ (f.value ("vk_q718_bypass_btn"), 1.0f);
    EXPECT_EQ (p.meterL.bypassed, 1);
    EXPECT_EQ (p.meterR.bypassed, 1);
    EXPECT_TRUE (p.lpfSkin.bypassedLook);

    // The host switches bypass off: the power button comes back on.
    f.set ("vk_q718_bypass_btn", 0.0f);
    EXPECT_FALSE (p.bypassButton.getToggleState());
    EXPECT_TRUE (p.powerButton.getToggleState());
    EXPECT_EQ (p.meterL.bypassed, 0);
    EXPECT_FALSE (p.ratioSkin.bypassedLook);

    // A panel opened on a bypassed processor starts in the bypassed look.
    Panel reopened;
    // Bypass is set while the old panel is alive, then a new panel is built. The assignment
    // destroys the old panel only after the new one exists.
    reopened.set ("vk_q718_bypass_btn", 1.0f);
    reopened.panel = std::make_unique<PluginGUI> (reopened.processor);
    EXPECT_FALSE (reopened.panel->powerButton.getToggleState());
    EXPECT_EQ (reopened.panel->meterL.bypassed, 1);
}

TEST (PluginGUI, FlashesBlinkTwiceOnTheMessageLoop)
{
    Panel f;
    auto& p = *f.panel;
    // A flash lights its icon at once.
    p.flashAnalogOne();
    EXPECT_EQ (p.analogOneFlash, 1.0f);
    // Due at 100, 200 and 300 ms. The framework's timer thread may fire a
    // late tick's successors early on a loaded machine, so only the order of
    // the steps is checked here, each bounded by a timeout.
    settle ([&] { return p.analogOneFlash == 0.0f; });
    settle ([&] { return p.analogOneFlash == 1.0f; });
    settle ([&] { return p.analogOneFlash == 0.0f; });
    // After the last step, nothing lights again.
    skintest::runFor (150);
    EXPECT_EQ (p.analogOneFlash, 0.0f);

    // A value change of the control flashes the matching icon.
    const auto tlaWasOn = f.value ("vk_q718_emu_lineamp_sldr") != 0.0f;
    f.set ("vk_q718_emu_lineamp_sldr", tlaWasOn ? 0.0f : 1.0f);
    EXPECT_EQ (tlaWasOn ? p.tlaOffFlash : p.tlaOnFlash, 1.0f);

    // Bypassed, nothing flashes.
    Panel quiet;
    quiet.set ("vk_q718_bypass_btn", 1.0f);
    // While bypassed, both the direct flash call and a click on the other zone are ignored.
    quiet.panel->flashSummingZero();
    quiet.panel->summingOneZone.setToggleState (true, juce::sendNotificationSync);
    skintest::runFor (60);
    EXPECT_EQ (quiet.panel->summingZeroFlash, 0.0f);
    EXPECT_EQ (quiet.panel->summingOneFlash, 0.0f);
}

TEST (PluginGUI, FlashAndLabelStepsOnThePanelsOwnTimers)
{
    // Ticks driven by hand: lit at once, then dark, lit, dark, and the timer
    // stops. A flash started again while it runs starts over.
    Panel f;
    auto& p = *f.panel;
    // Each flash icon's timer ID is firstFlashTimer plus that icon's index.
    const auto timer = PluginGUI::firstFlashTimer + PluginGUI::summingOneFlashIndex;
    p.flashSummingOne();
    ASSERT_TRUE (p.isTimerRunning (timer));
    EXPECT_EQ (p.getTimerInterval (timer), 100);
    EXPECT_EQ (p.summingOneFlash, 1.0f);
    // Calling timerCallback by hand runs one 100 ms tick.
    p.timerCallback (timer);
    EXPECT_EQ (p.summingOneFlash, 0.0f);

    // Flashing again while the timer runs relights the icon and restarts the sequence from its
    // first tick.
    p.flashSummingOne();
    EXPECT_EQ (p.summingOneFlash, 1.0f);
    const float steps[] = { 0.0f, 1.0f, 0.0f };
    // Three ticks give dark, lit, dark. The timer is still running after the first two ticks and
    // stopped after the third.
    for (size_t i = 0; i < 3; ++i)
    {
        p.timerCallback (timer);
        EXPECT_EQ (p.summingOneFlash, steps[i]) << "tick " << i;
        EXPECT_EQ (p.isTimerRunning (timer), i < 2) << "tick " << i;
    }

    // Each icon has its own timer: the other icon of the switch stayed dark.
    EXPECT_EQ (p.summingZeroFlash, 0.0f);
    EXPECT_FALSE (p.isTimerRunning (PluginGUI::firstFlashTimer + PluginGUI::summingZeroFlashIndex));

    // The "80 Hz" label shows for 2 s and goes dark on its timer's tick.
    p.sidechainHpButton.setToggleState (false, juce::sendNotificationSync);
    p.sidechainHpButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (p.sidechainHpLabelAlpha, 1.0f);
    ASSERT_TRUE (p.isTimerRunning (PluginGUI::sidechainLabelTimer));
    EXPECT_EQ (p.getTimerInterval (PluginGUI::sidechainLabelTimer), 2000);
    // One tick hides the label and stops its timer.
    p.timerCallback (PluginGUI::sidechainLabelTimer);
    EXPECT_EQ (p.sidechainHpLabelAlpha, 0.0f);
    EXPECT_FALSE (p.isTimerRunning (PluginGUI::sidechainLabelTimer));
}

TEST (PluginGUI, PendingFlashesEndWithAClosedPanel)
{
    // Flashes and the "80 Hz" label are running when the panel closes; their
    // timers go with it, so nothing comes due on a freed panel and nothing is
    // left behind (the sanitizer builds check both).
    Panel f;
    // The sidechain high-pass is switched on before the panel is rebuilt. The new panel therefore
    // starts with the 80 Hz label showing and its timer running.
    f.set ("vk_q718_comp_schp_btn", 1.0f);
    f.panel = std::make_unique<PluginGUI> (f.processor);
    EXPECT_EQ (f.panel->sidechainHpLabelAlpha, 1.0f);
    f.panel->flashAnalogZero();
    f.panel->flashTlaOff();
    EXPECT_TRUE (f.panel->isTimerRunning (PluginGUI::sidechainLabelTimer));
    EXPECT_TRUE (f.panel->isTimerRunning (PluginGUI::firstFlashTimer + PluginGUI::analogZeroFlashIndex));
    EXPECT_TRUE (f.panel->isTimerRunning (PluginGUI::firstFlashTimer + PluginGUI::tlaOffFlashIndex));
    f.panel.reset();
    // Destroying the panel clears the editor-showing flag.
    EXPECT_FALSE (testView (f.processor).editorShowing());
    // Longer than the 2 s label interval, so any timer left alive would come due.
    skintest::runFor (2200);
}

TEST (PluginGUI, OversamplingButtonOnlyAtHighRatesWithTheEqualiser)
{
    // The button needs a last sample rate of at least 88200 Hz and the equaliser on. A rate of
    // 88199 Hz or an equaliser that is off hides it.
    const struct { double rate; float eq; bool visible; } cases[] = {
        { 88200.0, 1.0f, true }, { 192000.0, 1.0f, true }, { 88199.0, 1.0f, false },
        { 44100.0, 1.0f, false }, { 96000.0, 0.0f, false },
    };
    Panel f;
    for (const auto& c : cases)
    {
        // The test view's rate is written directly instead of preparing the processor.
        testView (f.processor).lastSampleRate() = c.rate;
        f.set ("vk_q718_eq_actv_btn", c.eq);
        // Visibility is applied on the refresh timer's tick.
        f.panel->timerCallback (PluginGUI::refreshTimer);
        EXPECT_EQ (f.panel->osButton.isVisible(), c.visible) << c.rate << " " << c.eq;
        // A hidden button is also disabled.
        EXPECT_EQ (f.panel->osButton.isEnabled(), c.visible) << c.rate << " " << c.eq;
    }
}

TEST (PluginGUI, LinkedFadersKeepBothLoadedValues)
{
    Panel f;
    auto& p = *f.panel;
    f.set ("vk_q718_linkout_btn", 1.0f);
    ASSERT_TRUE (p.faderLinker.linked);
    f.set ("vk_q718_mainoutl_sldr", -3.0f);
    f.set ("vk_q718_mainoutr_sldr", -5.0f);
    // Lets pending updates settle before the state is stored.
    skintest::runFor (30);
    juce::MemoryBlock stored;
    f.processor.getStateInformation (stored);
    const auto storedL = f.value ("vk_q718_mainoutl_sldr"), storedR = f.value ("vk_q718_mainoutr_sldr");

    f.set ("vk_q718_mainoutl_sldr", 4.0f);
    f.set ("vk_q718_mainoutr_sldr", 9.5f);
    skintest::runFor (30);

    // Loading must restore both stored values, even though the faders are linked.
    f.processor.setStateInformation (stored.getData(), (int) stored.getSize());
    skintest::runFor (100);
    EXPECT_EQ (f.value ("vk_q718_mainoutl_sldr"), storedL);
    EXPECT_EQ (f.value ("vk_q718_mainoutr_sldr"), storedR);

    // The user's next move keeps the loaded difference of 2.
    {
        // A drag gesture around setValue makes the move count as the user's. The gesture ends when
        // the scope closes.
        juce::Slider::ScopedDragNotification gesture (p.faderL);
        p.faderL.setValue (0.0, juce::sendNotificationSync);
    }
    // The link keeps the loaded difference, R - L = -5 - (-3) = -2, so L at 0 gives R at -2.
    EXPECT_NEAR (p.faderR.getValue(), -2.0, 1.0e-4);
    // The R parameter follows on the message loop.
    settle ([&] { return std::abs (f.value ("vk_q718_mainoutr_sldr") + 2.0f) < 1.0e-3f; });
}

TEST (PluginGUI, MeterTapsFollowEachOtherWithShift)
{
    // With no modifier, only the left tap moves; with Shift, the right tap follows.
    const struct { int keys; bool otherFollows; } cases[] = { { 0, false }, { juce::ModifierKeys::shiftModifier, true } };
    for (const auto& c : cases)
    {
        Panel f;
        auto& p = *f.panel;
        EXPECT_EQ (testView (f.processor).meterLPos().load(), 0.0f);
        // The modifier keys stay held while keys is in scope.
        skintest::HeldKeys keys (c.keys);
        p.meterTapButtonL.setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (testView (f.processor).meterLPos().load(), 1.0f);
        // The tap is also stored as an extra property of the state.
        EXPECT_TRUE ((bool) f.processor.getExtraProperty ("vk_q718_meterlpos_btn", "EXTRA"));
        EXPECT_EQ (p.meterTapButtonR.getToggleState(), c.otherFollows);
        EXPECT_EQ (testView (f.processor).meterRPos().load(), c.otherFollows ? 1.0f : 0.0f);
        EXPECT_EQ ((bool) f.processor.getExtraProperty ("vk_q718_meterrpos_btn", "EXTRA"), c.otherFollows);
        // A tap change requests a GUI refresh.
        EXPECT_TRUE (testView (f.processor).isGuiRefreshPending());

        // A panel opened later restores both taps from the state.
        f.panel = std::make_unique<PluginGUI> (f.processor);
        EXPECT_TRUE (f.panel->meterTapButtonL.getToggleState());
        EXPECT_EQ (f.panel->meterTapButtonR.getToggleState(), c.otherFollows);
    }
}

TEST (PluginGUI, ThemeSizeAndRefreshBookkeeping)
{
    // 1000 x 746 makes the stored size differ from the default 808 x 603.
    Panel f (1000, 746);
    auto& p = *f.panel;

    const struct { bool on; int flag; const char* property; } themes[] = { { true, 1, "newtheme" }, { false, 0, "oldtheme" } };
    for (const auto& t : themes)
    {
        // Each round starts unmodified and with no background. The theme switch must then mark the
        // state modified and reload a 1617-wide image.
        f.processor.clearModifiedMark();
        p.backgroundImage = juce::Image();
        p.themeButton.setToggleState (t.on, juce::sendNotificationSync);
        EXPECT_EQ (p.themeIsNew, t.flag);
        EXPECT_EQ (f.processor.getExtraProperty ("vk_q718_theme_btn", "EXTRA").toString(), t.property);
        EXPECT_EQ (p.backgroundImage.getWidth(), 1617);
        EXPECT_TRUE (testView (f.processor).isStateModified());
    }

    // Clears any pending refresh, so the next check shows that the size button made one.
    f.processor.takeGuiRefreshRequest();
    p.sizeButton.setToggleState (true, juce::sendNotificationSync);
    // The size button stores the current panel size.
    EXPECT_EQ ((int) f.processor.getExtraProperty ("vk_q718_width", "EXTRA"), 1000);
    EXPECT_EQ ((int) f.processor.getExtraProperty ("vk_q718_height", "EXTRA"), 746);
    EXPECT_TRUE (testView (f.processor).isGuiRefreshPending());

    // The refresh timer consumes the flag and sends the hidden click.
    p.timerCallback (PluginGUI::refreshTimer);
    EXPECT_FALSE (testView (f.processor).isGuiRefreshPending());

    // The 200 ms timer marks the editor as showing.
    testView (f.processor).editorShowing() = false;
    p.timerCallback (PluginGUI::bandMuteTimer);
    EXPECT_TRUE (testView (f.processor).editorShowing());
}

TEST (PluginGUI, TlaModeShowsOnlyWithTlaOnAndSummingOff)
{
    // TLA Mode shows and takes clicks only with summing at 0 and TLA at 1.
    const struct { float summing, tla, alpha; bool clicks; } cases[] = {
        { 0.0f, 1.0f, 1.0f, true }, { 1.0f, 1.0f, 0.0f, false }, { 0.0f, 0.0f, 0.0f, false },
    };
    for (const auto& c : cases)
    {
        Panel f;
        f.set ("vk_q718_emu_x2x8_sldr", c.summing);
        f.set ("vk_q718_emu_lineamp_sldr", c.tla);
        // Runs the message loop for pending updates, then applies the refresh tick by hand.
        skintest::runFor (20);
        f.panel->timerCallback (PluginGUI::refreshTimer);
        EXPECT_EQ (f.panel->tlaModeSwitch.getAlpha(), c.alpha) << c.summing << c.tla;
        EXPECT_EQ (f.panel->tlaModeSkin.stepClicksEnabled, c.clicks) << c.summing << c.tla;
    }
}

TEST (PluginGUI, OverlayToleratesABackgroundThatDidNotDecode)
{
    Panel f;
    // With an empty background image, painting still yields a snapshot of the full 808-pixel
    // width.
    f.panel->backgroundImage = juce::Image();
    const auto shot = f.panel->createComponentSnapshot (f.panel->getLocalBounds());
    EXPECT_EQ (shot.getWidth(), 808);
}

TEST (PluginGUI, MetersReadTheirChannelsSlots)
{
    Panel f;
    auto& p = *f.panel;
    // Each slot gets -1 - slot with no ramp, so a getter's value names the slot it read; slot 8
    // holds -9.
    for (size_t slot = 0; slot < testView (f.processor).meters().meterValues.size(); ++slot)
        testView (f.processor).meters().meterValues[slot].setCurrentAndTargetValue (-1.0 - (double) slot);

    // Getter, and the slot whose level it must return (stereo input).
    const struct { std::function<float()>* getter; int slot; } cases[] = {
        { &p.meterL.inputPeakLevel, 8 },  { &p.meterL.inputRmsLevel, 4 },
        { &p.meterL.outputPeakLevel, 10 }, { &p.meterL.outputRmsLevel, 6 },
        { &p.meterR.inputPeakLevel, 9 },  { &p.meterR.inputRmsLevel, 5 },
        { &p.meterR.outputPeakLevel, 11 }, { &p.meterR.outputRmsLevel, 7 },
    };
    // The left meter reads even slots and the right meter odd ones: input peak 8/9, input RMS 4/5,
    // output peak 10/11, output RMS 6/7.
    for (const auto& c : cases)
        EXPECT_EQ ((*c.getter)(), -1.0f - (float) c.slot) << c.slot;

    // Both gain reduction displays read the processor's value directly.
    testView (f.processor).gainReductionDb() = 7.5f;
    EXPECT_EQ (p.grLamp.gainReduction(), 7.5f);
    EXPECT_EQ (p.grReadout.gainReduction(), 7.5f);
}

TEST (PluginGUI, CompressorSwitchDimsTheReadout)
{
    Panel f;
    // Value 0 of the compressor switch dims the readout to half alpha; value 1 restores full
    // alpha.
    f.set ("vk_q718_comp_bypass_btn", 0.0f);
    EXPECT_NEAR (f.panel->grReadout.getAlpha(), 0.5f, 0.01f);
    f.set ("vk_q718_comp_bypass_btn", 1.0f);
    EXPECT_EQ (f.panel->grReadout.getAlpha(), 1.0f);
}

TEST (PluginGUI, MutedBandComesBackOnceTheKeysAreReleased)
{
    Panel f;
    auto& p = *f.panel;
    // Knob names are parameter IDs, and they address the processor's band activity.
    const auto& freqId = p.freqKnobs[1].getName();
    const auto& gainId = p.gainKnobs[1].getName();

    // A band muted earlier, with the keys still held: it stays muted, and with
    // the mouse elsewhere no other band is muted.
    f.processor.setEqBandActive (freqId, 0);
    f.processor.setEqBandActive (gainId, 0);
    p.freqKnobs[1].setEnabled (false);
    p.gainKnobs[1].setAlpha (0.5f);
    {
        skintest::HeldKeys keys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);
        // A tick with Ctrl+Alt held and no band under the mouse keeps band 1 muted and leaves band
        // 0 active.
        p.timerCallback (PluginGUI::bandMuteTimer);
        EXPECT_FALSE (f.processor.isEqBandActive (freqId));
        EXPECT_TRUE (f.processor.isEqBandActive (p.gainKnobs[0].getName()));
    }
    {
        // Alt alone still held keeps it muted.
        skintest::HeldKeys keys (juce::ModifierKeys::altModifier);
        p.timerCallback (PluginGUI::bandMuteTimer);
        EXPECT_FALSE (f.processor.isEqBandActive (gainId));
    }

    // With no keys held, the tick unmutes the band and restores both knobs.
    p.timerCallback (PluginGUI::bandMuteTimer);
    EXPECT_TRUE (f.processor.isEqBandActive (freqId));
    EXPECT_TRUE (f.processor.isEqBandActive (gainId));
    EXPECT_TRUE (p.freqKnobs[1].isEnabled());
    EXPECT_EQ (p.gainKnobs[1].getAlpha(), 1.0f);
}

TEST (PluginGUI, OpensAndClosesRepeatedlyWhileItsTimersRun)
{
    PluginProcessor processor;
    // Five panels at growing sizes on one processor, each destroyed while a flash is still
    // pending.
    for (int i = 0; i < 5; ++i)
    {
        auto panel = std::make_unique<PluginGUI> (processor);
        panel->setSize (808 + 100 * i, 603 + 75 * i);
        panel->flashSummingOne();
        // Waits for the 200 ms timer to mark the editor as showing.
        settle ([&] { return testView (processor).editorShowing().load(); }); // the 200 ms timer
        panel.reset();
        // Destroying the panel clears the flag.
        EXPECT_FALSE (testView (processor).editorShowing());
    }
    // Longer than a full flash, so a timer outliving its panel would fire.
    skintest::runFor (400);
}
