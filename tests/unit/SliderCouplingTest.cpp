// Fader linker, Shift-drag couplers and click masks on plain sliders.

#include "SkinTestSupport.h"
#include "editor/ComponentMask.h"
#include "editor/CrossMovement.h"
#include "editor/SliderLinker.h"

#include <gtest/gtest.h>

namespace
{
// Sets the value with dontSendNotification, so no linker or coupler attached later reacts to the
// setup. Every fixture slider therefore starts on the same -12 to 12 range.
void prepare (juce::Slider& s, const char* name, double value)
{
    s.setName (name);
    s.setRange (-12.0, 12.0);
    s.setValue (value, juce::dontSendNotification);
}

// A value change the way the slider reports a user's drag, wheel move,
// double-click reset or typed value.
void userMoves (juce::Slider& s, double value)
{
    // The scoped drag notification brackets the change with drag start and end, so the value
    // change counts as a gesture. The second test shows that a plain sendNotificationSync set,
    // which lacks this bracket, is not followed.
    juce::Slider::ScopedDragNotification gesture (s);
    s.setValue (value, juce::sendNotificationSync);
}

// The linker is declared after both faders because members are built in declaration order, so the
// faders it takes exist before it is constructed.
struct LinkedFaders
{
    LinkedFaders (double left, double right)
    {
        prepare (faderL, "vk_q718_mainoutl_sldr", left);
        prepare (faderR, "vk_q718_mainoutr_sldr", right);
    }

    juce::Slider faderL, faderR;
    SliderLinker linker { faderL, faderR };
};
} // namespace

TEST (SliderLinker, KeepsTheDifferenceTheUserSetWhenLinked)
{
    // Faders at -3 and -5 (difference 2): the user moves one, the other follows.
    const struct { bool moveLeft; double to, otherExpected; } cases[] = {
        { true, 0.0, -2.0 }, { false, -10.0, -8.0 }, { true, 12.0, 10.0 },
    };

    // The difference is -3 - (-5) = 2. Moving the left fader to 0 puts the right at -2; moving the
    // right to -10 puts the left at -8; moving the left to 12 puts the right at 10.
    for (const auto& c : cases)
    {
        // A fresh pair for each case, so one case's moves cannot change the difference the next
        // case starts from.
        LinkedFaders f (-3.0, -5.0);
        f.linker.setLinked (true);
        userMoves (c.moveLeft ? f.faderL : f.faderR, c.to);
        EXPECT_DOUBLE_EQ ((c.moveLeft ? f.faderR : f.faderL).getValue(), c.otherExpected) << c.to;
    }
}

TEST (SliderLinker, LeavesValuesAloneWhenUnlinkedOrSetFromOutside)
{
    // This pair's linker is never switched on.
    LinkedFaders unlinked (-3.0, -5.0);
    userMoves (unlinked.faderL, 0.0);
    EXPECT_EQ (unlinked.faderR.getValue(), -5.0);

    // A value from the parameter (state load, automation) is no gesture.
    LinkedFaders linked (-3.0, -5.0);
    linked.linker.setLinked (true);
    // A notifying set with no drag bracket around it, as a parameter update would make.
    linked.faderL.setValue (4.0, juce::sendNotificationSync);
    // Gives any deferred follow a chance to happen before the check, so the check does not pass
    // merely because of timing.
    skintest::runFor (20);
    EXPECT_EQ (linked.faderR.getValue(), -5.0);
}

TEST (SliderLinker, RelinkingAndRetakingCaptureTheNewDifference)
{
    LinkedFaders f (-3.0, -5.0);
    f.linker.setLinked (true);
    f.linker.setLinked (false);
    // The left fader is at 1 and the right still at -5. Relinking must capture 1 - (-5) = 6, so
    // moving the right fader to 0 puts the left at 6.
    userMoves (f.faderL, 1.0); // moved alone
    f.linker.setLinked (true);
    userMoves (f.faderR, 0.0);
    EXPECT_DOUBLE_EQ (f.faderL.getValue(), 6.0);

    // Values replaced from outside, then the difference retaken.
    f.faderL.setValue (-1.0, juce::sendNotificationSync);
    f.faderR.setValue (-4.0, juce::sendNotificationSync);
    // The new values give -1 - (-4) = 3, so the left fader at 2 puts the right at -1.
    f.linker.retakeDifference();
    userMoves (f.faderL, 2.0);
    EXPECT_DOUBLE_EQ (f.faderR.getValue(), -1.0);
}

//==============================================================================
namespace
{
// The input slider is coupled to each fader with true, and the compressor output with false. The
// tests show fader moves reach the input but never the compressor output.
struct CoupledSliders
{
    CoupledSliders()
    {
        prepare (input, "vk_q718_input_sldr", 0.0);
        prepare (compOut, "vk_q718_comp_output_sldr", 0.0);
        prepare (faderL, "vk_q718_mainoutl_sldr", 0.0);
        prepare (faderR, "vk_q718_mainoutr_sldr", 0.0);
    }

    // The mouse goes down on one slider: every coupler listening to it hears it.
    void pressOn (juce::Slider& s)
    {
        // Only couplers that have this slider as sliderA or sliderB receive the press, as if each
        // listened to its own two sliders.
        for (auto* c : { &inputL, &inputR, &compL, &compR })
            if (c->sliderA == &s || c->sliderB == &s)
                c->mouseDown (skintest::mouseAt (s, { 5.0f, 5.0f }));
    }

    void release()
    {
        // The release goes to every coupler, whichever slider was pressed.
        for (auto* c : { &inputL, &inputR, &compL, &compR })
            c->mouseUp (skintest::mouseAt (*c, { 5.0f, 5.0f }));
    }

    void step()
    {
        // Delivers one follow tick to each coupler directly instead of waiting for the timer.
        for (auto* c : { &inputL, &inputR, &compL, &compR })
            c->timerCallback (CrossMovement::followTimer);
    }

    juce::Slider input, compOut, faderL, faderR;
    CrossMovement inputL { input, faderL, true }, inputR { input, faderR, true },
                  compL { compOut, faderL, false }, compR { compOut, faderR, false };
};
} // namespace

TEST (CrossMovement, ShiftDragOfTheInputMovesBothFadersTheOtherWay)
{
    // Shift stays held for this scope, so the press below sees it.
    skintest::HeldKeys keys (juce::ModifierKeys::shiftModifier);
    CoupledSliders s;
    s.pressOn (s.input);
    EXPECT_TRUE (s.inputL.isTimerRunning (CrossMovement::followTimer));
    EXPECT_EQ (s.inputL.getTimerInterval (CrossMovement::followTimer), 100);

    // The input moves 0 → 2 → 3 with a tick after each move. Both faders end at -3: the same
    // distance, opposite direction.
    s.input.setValue (2.0);
    s.step();
    s.input.setValue (3.0);
    s.step();
    EXPECT_DOUBLE_EQ (s.faderL.getValue(), -3.0);
    EXPECT_DOUBLE_EQ (s.faderR.getValue(), -3.0);
    EXPECT_EQ (s.compOut.getValue(), 0.0);

    s.release();
    // After the release the timer is stopped, and a later input move to 5 leaves the faders at -3.
    EXPECT_FALSE (s.inputL.isTimerRunning (CrossMovement::followTimer));
    s.input.setValue (5.0);
    s.step();
    EXPECT_DOUBLE_EQ (s.faderL.getValue(), -3.0);
}

TEST (CrossMovement, FadersDriveTheInputButNeverTheCompressorOutput)
{
    skintest::HeldKeys keys (juce::ModifierKeys::shiftModifier);
    CoupledSliders s;
    // The left fader goes up by 2, so the input goes to -2. The right fader and the compressor
    // output stay at 0.
    s.pressOn (s.faderL);
    s.faderL.setValue (2.0);
    s.step();
    EXPECT_DOUBLE_EQ (s.input.getValue(), -2.0);
    EXPECT_EQ (s.compOut.getValue(), 0.0);
    EXPECT_EQ (s.faderR.getValue(), 0.0);
    s.release();
}

TEST (CrossMovement, NothingCouplesWithoutShiftOrWithCtrl)
{
    // Covers two cases: no modifier at all, and Ctrl together with Shift.
    for (const auto flags : { 0, juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier })
    {
        skintest::HeldKeys keys (flags);
        CoupledSliders s;
        s.pressOn (s.input);
        EXPECT_FALSE (s.inputL.active);
        s.input.setValue (3.0);
        s.step();
        EXPECT_EQ (s.faderL.getValue(), 0.0) << flags;
        EXPECT_EQ (s.faderR.getValue(), 0.0) << flags;
    }
}

//==============================================================================
TEST (ComponentMask, OnlyTheHoleReachesTheControl)
{
    juce::Component parent;
    parent.setBounds (0, 0, 100, 100);
    parent.setVisible (true);
    juce::Slider slider;
    parent.addAndMakeVisible (slider);
    slider.setBounds (0, 0, 100, 100);
    ComponentMask mask;
    parent.addAndMakeVisible (mask);
    mask.setBounds (slider.getBounds());
    mask.setHole (20.0f, 25.0f, 60.0f, 50.0f);

    const auto isMask = [&] (juce::Component* c) { return c != nullptr && c->getParentComponent() == &mask; };

    const struct { int x, y; bool caught; } cases[] = {
        { 10, 10, true }, { 90, 50, true }, { 50, 90, true }, { 50, 10, true }, { 5, 95, true },
        { 50, 50, false }, { 21, 26, false }, { 79, 74, false },
    };

    for (const auto& c : cases)
    {
        auto* hit = parent.getComponentAt (c.x, c.y);
        if (c.caught)
            EXPECT_TRUE (isMask (hit)) << c.x << "," << c.y;
        else
            EXPECT_TRUE (hit == &slider || slider.isParentOf (hit)) << c.x << "," << c.y;
    }

    EXPECT_FALSE (mask.isOpaque());
    EXPECT_EQ (mask.top.getAlpha(), 0.0f);
}
