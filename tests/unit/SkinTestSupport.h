#pragma once

// Helpers for the skin tests: render a control headless, compare its pixels
// with candidate pictures, send it synthetic mouse events and run the
// message loop for a while.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <limits>

namespace skintest
{
inline juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// Mean absolute difference per channel over a region, 0..255.
inline double difference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region)
{
    region = region.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    if (region.isEmpty())
        return 0.0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const auto ca = da.getPixelColour (x, y), cb = db.getPixelColour (x, y);
            sum += std::abs ((int) ca.getAlpha() - (int) cb.getAlpha()) + std::abs ((int) ca.getRed() - (int) cb.getRed())
                 + std::abs ((int) ca.getGreen() - (int) cb.getGreen()) + std::abs ((int) ca.getBlue() - (int) cb.getBlue());
        }
    return sum / (4.0 * region.getWidth() * region.getHeight());
}

// A picture stretched into a rectangle of an otherwise empty canvas.
inline juce::Image placed (const juce::Image& picture, juce::Rectangle<float> rect, juce::Rectangle<int> canvas)
{
    juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
    if (picture.isValid())
    {
        juce::Graphics g (image);
        g.drawImage (picture, rect, juce::RectanglePlacement::stretchToFit);
    }
    return image;
}

// Index of the candidate that, placed in rect, looks most like the shot.
inline int bestMatch (const juce::Image& shot, const juce::Array<juce::Image>& candidates, juce::Rectangle<float> rect)
{
    const auto region = rect.getSmallestIntegerContainer();
    int best = -1;
    double bestDifference = std::numeric_limits<double>::max();
    for (int i = 0; i < candidates.size(); ++i)
    {
        const auto d = difference (shot, placed (candidates[i], rect, shot.getBounds()), region);
        if (d < bestDifference)
        {
            bestDifference = d;
            best = i;
        }
    }
    return best;
}

// How far the shot differs, inside rect, from the picture placed there.
inline double differenceTo (const juce::Image& shot, const juce::Image& picture, juce::Rectangle<float> rect)
{
    return difference (shot, placed (picture, rect, shot.getBounds()), rect.getSmallestIntegerContainer());
}

inline bool isBlank (const juce::Image& image, juce::Rectangle<int> region)
{
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    region = region.getIntersection (image.getBounds());
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (d.getPixelColour (x, y).getAlpha() != 0)
                return false;
    return true;
}

// Light a region gives off: mean of brightness times alpha over its pixels, 0..1.
inline float brightness (const juce::Image& image, juce::Rectangle<int> region)
{
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    region = region.getIntersection (image.getBounds());
    double sum = 0.0, weight = 0.0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const auto c = d.getPixelColour (x, y);
            const auto a = c.getFloatAlpha();
            sum += a * c.getPerceivedBrightness();
            weight += 1.0;
        }
    return weight > 0.0 ? (float) (sum / weight) : 0.0f;
}

inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, p, now, 1, false);
}

// Pretends the given modifier keys are held until the end of the scope.
struct HeldKeys
{
    explicit HeldKeys (int flags) : saved (juce::ModifierKeys::currentModifiers)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (flags);
    }
    ~HeldKeys() { juce::ModifierKeys::currentModifiers = saved; }
    HeldKeys (const HeldKeys&) = delete;
    HeldKeys& operator= (const HeldKeys&) = delete;
    juce::ModifierKeys saved;
};

inline void runFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Runs the message loop until the condition holds or the time is up; returns
// the milliseconds it took, or -1 on time-out. Timing checks use it with
// generous limits so that a loaded machine cannot make them fail.
template <typename Condition>
int waitUntil (Condition condition, int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (! condition())
    {
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        if (elapsed > timeoutMs)
            return -1;
        runFor (2);
    }
    return (int) (juce::Time::getMillisecondCounterHiRes() - start);
}
} // namespace skintest
