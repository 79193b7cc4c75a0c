/*
 * Moves two needles toward the input and output peak levels and prints their RMS levels as
 * numbers. A 40 ms timer calls advance, which pulls all four getters, clamps the needle targets to
 * the dial's -50 to 0 dB and steps each needle. Advance reports whether anything may still change
 * on screen. The timer then compares the resulting Face with the one the last paint recorded, so
 * only a changed frame, text or colour causes a repaint.
 */
#include "editor/IOMeter.h"
#include "editor/EmbeddedImages.h"
#include "editor/PictureGeometry.h"
#include "editor/WidgetFrames.h"

#include <cmath>

namespace
{
// A rising needle covers 200 of its 220 steps per tick, a falling one 10.
void moveNeedle (juce::LinearSmoothedValue<float>& needle, float target)
{
    // The direction is judged before the new target is set: a target at or above the needle counts
    // as a rise.
    const auto rising = target >= needle.getCurrentValue();
    needle.setTargetValue (target);
    needle.skip (rising ? 200 : 10);
}
} // namespace

IOMeter::IOMeter (Getter inputPeak, Getter inputRms, Getter outputPeak, Getter outputRms)
    : inputPeakLevel (std::move (inputPeak)),
      inputRmsLevel (std::move (inputRms)),
      outputPeakLevel (std::move (outputPeak)),
      outputRmsLevel (std::move (outputRms)),
      inputFrames (EmbeddedImages::cutCells (Q718_IMAGE (METER_needle_IN_png), pictureGeometry::meterNeedleFrames)),
      outputFrames (EmbeddedImages::cutCells (Q718_IMAGE (METER_needle_OUT_png), pictureGeometry::meterNeedleFrames))
{
    for (auto* needle : { &inputNeedle, &outputNeedle })
    {
        // At 44100 Hz, 0.005 s gives a 220-step ramp. Starting at -50 dB puts both needles on
        // frame 0.
        needle->reset ((double) sampleRate, 0.005f);
        needle->setCurrentAndTargetValue (-50.0f);
    }

    startTimer (frameTimer, 40);
}

IOMeter::~IOMeter() = default;

int IOMeter::frameIndexFor (float needleDb, float count) noexcept
{
    // The curve maps -50 dB to 0 and 0 dB to 1. For example, -25 dB gives 0.5 to the power 2.4,
    // about 0.189; times 140 this rounds to frame 27 of the 141 frames.
    return (int) std::round ((count - 1.0f) * pictureGeometry::meterNeedlePosition (needleDb));
}

void IOMeter::timerCallback (int timerId)
{
    // A needle that rests above the floor keeps the meter due, but a frame
    // and numbers already on screen need no new paint.
    if (timerId == frameTimer && advance() && ! (currentFace() == paintedFace))
        repaint();
}

IOMeter::Face IOMeter::currentFace() const
{
    return { frameIndexFor (inputNeedle.getCurrentValue(), frameCount), frameIndexFor (outputNeedle.getCurrentValue(), frameCount),
             numberText (inputNumber), numberText (outputNumber), isNumberRed (inputNumber), isNumberRed (outputNumber) };
}

bool IOMeter::advance()
{
    const auto shownInput = numberText (inputNumber), shownOutput = numberText (outputNumber);

    if (bypassed == 0)
    {
        // The needles show the peak raised by 3 dB, while the numbers show the RMS level as read.
        inputTarget = inputPeakLevel() + 3.0f;
        inputNumber = inputRmsLevel();
        outputTarget = outputPeakLevel() + 3.0f;
        outputNumber = outputRmsLevel();
    }
    else
    {
        // When bypassed, the targets clamp to the -50 dB floor, so the needles fall there, and
        // both numbers read -60.0.
        inputTarget = outputTarget = -100.0f;
        inputNumber = outputNumber = -60.0f;
    }

    inputTarget = juce::jlimit (-50.0f, 0.0f, inputTarget);
    outputTarget = juce::jlimit (-50.0f, 0.0f, outputTarget);
    moveNeedle (inputNeedle, inputTarget);
    moveNeedle (outputNeedle, outputTarget);

    // The numbers show held levels that change while both needles rest, and
    // must not stay on screen once the audio has stopped.
    const auto numbersChanged = numberText (inputNumber) != shownInput || numberText (outputNumber) != shownOutput;

    // Both needles resting on the floor with unchanged numbers make the tick idle.
    return inputNeedle.getCurrentValue() > -50.0f || outputNeedle.getCurrentValue() > -50.0f || numbersChanged;
}

void IOMeter::drawNeedle (juce::Graphics& g, const juce::Array<juce::Image>& strip, float needleDb, juce::Rectangle<float> area)
{
    const auto index = frameIndexFor (needleDb, frameCount);

    // A strip shorter than the computed index, or an empty one, skips the needle instead of
    // reading past its end.
    if (juce::isPositiveAndBelow (index, strip.size()))
        widgetframes::drawFullWidth (g, scaledFrames, strip.getReference (index), area);
}

void IOMeter::drawNumber (juce::Graphics& g, float level, float x) const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (isNumberRed (level) ? juce::Colour (0xffff0000) : juce::Colours::white);
    g.setOpacity (0.75f);
    g.drawFittedText (numberText (level),
                      { (int) (x * w), (int) (0.79f * h), (int) (pictureGeometry::meterNumberWidth * w), (int) (0.1f * h) },
                      juce::Justification::centred, 1);
}

void IOMeter::paint (juce::Graphics& g)
{
    paintedFace = currentFace();
    const auto area = widgetframes::fullWidthArea (*this, inputFrames.isEmpty() ? juce::Image() : inputFrames.getReference (0));

    // The output needle is drawn first, so the input needle lands on top of it.
    drawNeedle (g, outputFrames, outputNeedle.getCurrentValue(), area);
    drawNeedle (g, inputFrames, inputNeedle.getCurrentValue(), area);

    g.setFont (juce::Font().withHorizontalScale (0.9f).withHeight (0.1f * (float) getHeight()));
    drawNumber (g, inputNumber, pictureGeometry::meterInputNumberX);
    drawNumber (g, outputNumber, pictureGeometry::meterOutputNumberX);
}
