/*
 * Draws a lamp as an unlit frame with a lit frame over it, whose opacity grows with the gain
 * reduction. Every 40 ms, advance reads the getter and moves a smoothed value that only decides
 * whether a tick may repaint. Paint takes the opacity from the raw reading and records it as a
 * step from 0 to 255.
 */
#include "editor/GRLED.h"
#include "editor/EmbeddedImages.h"
#include "editor/WidgetFrames.h"

#include <cmath>

GRLED::GRLED (Getter gainReductionDb)
    : gainReduction (std::move (gainReductionDb)),
      frames (EmbeddedImages::cutCells (Q718_IMAGE (GR_LED_png), frameCount))
{
    smoothed.reset ((double) sampleRate, 0.005f);
    startTimer (frameTimer, 40);
}

GRLED::~GRLED() = default;

float GRLED::litOpacity (float value) noexcept
{
    // From 6 dB up the lamp is fully lit. For example, 3 dB gives 0.5 to the power 0.75, about
    // 0.595, which is painted as step 152.
    return std::pow (juce::jlimit (0.0f, 1.0f, value / 6.0f), 0.75f);
}

void GRLED::timerCallback (int timerId)
{
    // While the lamp is due, only a brightness that differs from the one on
    // screen is painted again.
    if (timerId == frameTimer && advance() && opacityStep (reading) != paintedStep)
        repaint();
}

bool GRLED::advance()
{
    const auto v = juce::jlimit (0.001f, 6.0f, gainReduction());
    reading = v;

    if (v != previousReading || v == 1.0f)
    {
        if (v > smoothed.getCurrentValue())
            smoothed.setCurrentAndTargetValue (v);
        else
            smoothed.setTargetValue (v);
    }
    else
    {
        // A repeated reading, unless it is exactly 1, counts as no new signal, so the value falls
        // toward 0.
        smoothed.setTargetValue (0.0f);
    }

    const auto repaintDue = smoothed.getCurrentValue() > 0.0f;
    smoothed.getNextValue();
    smoothed.skip (100);
    previousReading = reading;
    return repaintDue;
}

void GRLED::paint (juce::Graphics& g)
{
    if (frames.isEmpty())
        return;

    paintedStep = opacityStep (reading);
    const auto area = widgetframes::fullWidthArea (*this, frames.getReference (0));
    widgetframes::drawFullWidth (g, scaledFrames, frames.getReference (0), area);

    if (frames.size() > 1)
    {
        g.setOpacity (litOpacity (reading));
        widgetframes::drawFullWidth (g, scaledFrames, frames.getReference (1), area);
    }
}
