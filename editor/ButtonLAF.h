#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ScaledImageCache.h"
#include "editor/SkinStyles.h"

namespace LAFs
{
// Skin of one two-state image button. The style (ButtonStyle) picks a picture
// strip whose cells are the unlit (first) and lit (second) images. The skin
// is the button's look-and-feel and, from the button's first drawing on, also
// its mouse listener and button listener: it can release a momentary button
// by itself, make the lit image blink and undo clicks outside a style's
// sensitive area. It never unregisters, so it must outlive its button.
class ButtonLAF : public juce::Component,
                  public juce::LookAndFeel_V4,
                  public juce::MultiTimer,
                  public juce::Button::Listener
{
public:
    enum TimerIds
    {
        momentaryTimer = 3,
        blinkTimer = 4
    };

    ButtonLAF (int style, bool blinks, bool momentary);
    ~ButtonLAF() override;

    void loadStyleImages (int newStyle);

    // The button's size and the drawn image's size and centre in button
    // coordinates; zeros select the whole button.
    void setDrawArea (float buttonWidth, float buttonHeight, float drawW, float drawH, float centreXIn, float centreYIn);

    // -1 only repaints; non-zero shows the unlit cell while on (the bypassed
    // look); 0 restores the lit cell.
    void setOnImageDimmed (int dimmed);

    // The copy style: cells 1 and 2 (false) or 3 and 4 (true) become off and on.
    void selectCopyDirection (bool towardsA);

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}

    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button*) override;

    // State, in the order the skin keeps it; owners set momentaryMs directly.
    int style;
    bool blinkPhase = true;
    bool blinks;
    bool suppressRelease = false;
    juce::Button* button = nullptr;
    bool momentary;
    int frameCount = 2;
    juce::Array<juce::Image> frames;
    juce::Image strip;
    juce::Image onImage;
    juce::Image offImage;
    juce::Rectangle<float> drawRect;
    float cellWidth = 90.0f, cellHeight = 90.0f;
    float drawWidth = 0.0f, drawHeight = 0.0f;
    float centreX = 0.0f, centreY = 0.0f;
    bool attachPending = true;
    int momentaryMs = 300;
    int mouseDownY = 100, mouseDownX = 100;
    float hitX = 0.0f, hitY = 0.0f, hitW = 0.0f, hitH = 0.0f;
    bool pressed = false;
    // The cells resampled for the button's current size; a new size or strip
    // drops them.
    ScaledImageCache scaledPictures { 2u << 20 };

private:
    void cutStrip();
    void repaintButton();
    void undoClick();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonLAF)
};
} // namespace LAFs
