/*
 * Shows the gain reduction as a red number with one decimal. A 40 ms poll timer pulls the reading
 * and jumps the smoothed value up to any higher reading, then starts a 700 ms hold timer. While
 * the hold runs, the number stays at that peak; once the hold timer fires, the value glides toward
 * the reading. Paint records the text it drew, so a poll repaints only when that text would
 * change.
 */
#include "editor/GRDisplay.h"
#include "editor/EmbeddedImages.h"
#include "editor/WidgetFrames.h"

GRDisplay::GRDisplay (Getter gainReductionDb)
    : gainReduction (std::move (gainReductionDb)),
      background (Q718_IMAGE (GR_DISPLAY_png))
{
    // At 44100 Hz, 0.01 s is a 441-step ramp. Each tick advances 101 steps, so a glide lasts about
    // five ticks.
    smoothed.reset ((double) sampleRate, 0.01f);
    startTimer (pollTimer, 40);
}

GRDisplay::~GRDisplay() = default;

void GRDisplay::timerCallback (int timerId)
{
    if (timerId == holdTimer)
    {
        holdReleased = 1;
        stopTimer (holdTimer);
        return;
    }

    if (timerId != pollTimer)
        return;

    const auto v = juce::jlimit (0.001f, 50.0f, gainReduction());
    reading = v;

    if (smoothed.getCurrentValue() < v)
    {
        smoothed.setCurrentAndTargetValue (v);
        holdReleased = 0;
        startTimer (holdTimer, 700);
    }
    else if (holdReleased != 0)
    {
        smoothed.setTargetValue (v);
    }

    const auto due = smoothed.getCurrentValue() > 0.0f;

    smoothed.getNextValue();
    smoothed.skip (100);

    // The paint shows the value after this tick's step.
    if (due && textOf (smoothed.getCurrentValue()) != paintedText)
        repaint();
}

void GRDisplay::paint (juce::Graphics& g)
{
    paintedText = textOf (smoothed.getCurrentValue());
    const auto face = widgetframes::fullWidthArea (*this, background);
    widgetframes::drawFullWidth (g, scaledFace, background, face);

    const auto w = getWidth();
    const juce::Rectangle<int> text { (int) (0.27f * (float) w), (int) face.getY(), (int) (0.55 * w), (int) face.getHeight() };

    g.setFont (juce::Font().withHeight (0.95f * (float) text.getHeight()).withHorizontalScale (0.75f)
                   .withStyle (juce::Font::plain));
    g.setColour (juce::Colour (0xffff0000));
    g.setOpacity (0.85f);
    g.drawFittedText (paintedText, text, juce::Justification::centred, 1);
}
