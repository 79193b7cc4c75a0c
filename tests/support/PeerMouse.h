#pragma once

// Mouse input into a real window through its peer, as the window system
// delivers it, so the component on top at a point gets it. The framework's
// popup menus also ask the window system where the pointer is while they are
// open, so the pointer is moved to each point before the event is sent.
// Points are in the window's own coordinates.

#include <juce_gui_basics/juce_gui_basics.h>

namespace peermouse
{
inline void runLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Runs the message loop until the condition holds, for at most 20 s: the X
// server of a busy machine may take long to map a window or a popup.
template <typename Condition>
bool runLoopUntil (Condition&& condition)
{
    for (int i = 0; i < 400 && ! condition(); ++i)
        runLoop (50);
    return condition();
}

class PeerMouse
{
public:
    explicit PeerMouse (juce::Component& windowToUse) : window (windowToUse) {}

    void moveTo (juce::Point<float> p) { send (p, {}); }
    void press (juce::Point<float> p) { send (p, juce::ModifierKeys::leftButtonModifier); }
    void release (juce::Point<float> p) { send (p, {}); }

    // A move, a press and a release, with the message loop running between
    // them; event times step a second from one click to the next, so that
    // two clicks never make a double click.
    void click (juce::Point<float> p)
    {
        clock += 1000;
        moveTo (p);
        runLoop (30);
        press (p);
        runLoop (30);
        release (p);
        runLoop (30);
    }

    // A click quicker than anything it sets off: whatever opens on the press
    // (a combo box's list opens asynchronously) appears after the release,
    // so the release cannot land on it.
    void tap (juce::Point<float> p)
    {
        clock += 1000;
        moveTo (p);
        press (p);
        release (p);
    }

    // One notch of the wheel; a negative delta scrolls down.
    void wheel (juce::Point<float> p, float deltaY)
    {
        pointAt (p);
        const juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
        window.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p, clock += 10, details);
    }

    // The centre of a component inside the window.
    juce::Point<float> centreOf (const juce::Component& c) const
    {
        return window.getLocalPoint (&c, c.getLocalBounds().toFloat().getCentre());
    }

private:
    void pointAt (juce::Point<float> p)
    {
        juce::Desktop::setMousePosition (window.localPointToGlobal (p).roundToInt());
    }

    void send (juce::Point<float> p, juce::ModifierKeys buttons)
    {
        pointAt (p);

        // The window system records the buttons before it hands the event
        // on; popup menus read them from there.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (buttons.getRawFlags());
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, buttons,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, clock += 10);
    }

    juce::Component& window;
    juce::int64 clock = juce::Time::currentTimeMillis();
};

// The popup menu open inside the window: the window's child that the
// framework names "menu". Its children are the menu's items, in order.
inline juce::Component* openMenuIn (juce::Component& window)
{
    for (auto* c : window.getChildren())
        if (c->getName() == "menu" && c->isVisible())
            return c;
    return nullptr;
}

// Chooses the item at that position of the menu open in the window, as a
// user would: the wheel over the menu scrolls the item into view (clear of
// the scroll arrows at the menu's edges while there is more to scroll), then
// the item is clicked. False when the item never came into view.
inline bool chooseMenuItem (PeerMouse& mouse, juce::Component& window, int index)
{
    auto* menu = openMenuIn (window);

    if (menu == nullptr || ! juce::isPositiveAndBelow (index, menu->getNumChildComponents()))
        return false;

    auto* item = menu->getChildComponent (index);
    constexpr int scrollArrow = 24; // the framework's scroll zone at each edge
    const auto inView = [&] { return menu->getLocalBounds().contains (item->getBounds()); };
    const auto clearOfArrows = [&] { return menu->getLocalBounds().reduced (0, scrollArrow).contains (item->getBounds()); };
    const auto menuCentre = mouse.centreOf (*menu);

    // The menu scrolls a highlighted item clear of its edges, so the list
    // may move under the pointer once it rests: rest on the item until it
    // stays where it is, scrolling it back into view when it leaves.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        for (int notch = 0; notch < 400 && ! clearOfArrows(); ++notch)
        {
            const auto before = item->getY();
            mouse.wheel (menuCentre, item->getBounds().getCentreY() > menu->getHeight() / 2 ? -0.1f : 0.1f);
            runLoop (10);

            // At the end of the list the arrow is gone: the item may sit at the edge.
            if (item->getY() == before && inView())
                break;
        }

        // The menu takes no release within 250 ms of opening.
        runLoop (300);

        if (! inView())
            continue;

        const auto target = mouse.centreOf (*item);
        mouse.moveTo (target);
        runLoop (200);

        if (inView() && mouse.centreOf (*item) == target)
        {
            mouse.click (target);
            return true;
        }
    }

    return false;
}
} // namespace peermouse
