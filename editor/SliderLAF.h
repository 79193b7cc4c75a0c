#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PanelLayout.h"
#include "editor/ScaledImageCache.h"
#include "editor/SkinStyles.h"

#include <array>

namespace LAFs
{
// Image skin of one slider: filmstrip knobs, stepped knobs, the trim screw,
// the output faders with their lit scale, levers and selector knobs, the
// four-cell filter selectors and the two-lamp ratio switch. The style
// (SliderStyle) picks the artwork and geometry, the mode (SliderMode) how the
// value maps to the picture and to clicks. The skin also fades the slider's value label in and out. From the
// first paint on it listens to its slider and never unregisters, so it must
// outlive the slider.
class SliderLAF : public juce::Component,
                  public juce::LookAndFeel_V4,
                  public juce::MultiTimer,
                  public juce::Label::Listener,
                  public juce::KeyListener,
                  public juce::Slider::Listener
{
public:
    enum TimerIds
    {
        fadeInTimer = 0,
        fadeOutTimer = 1,
        holdTimer = 2
    };

    SliderLAF (int style, int mode);
    ~SliderLAF() override;

    void loadStyleImages (int newStyle);
    void loadStateImages();

    // The slider's size and the picture's width, height and centre inside it;
    // zeros centre the picture at the slider's full width.
    void setDrawArea (float sliderW, float sliderH, float areaW, float areaH, float centreX, float centreY);

    // While set, the cell and lamp switches show no lit cell.
    void setBypassedLook (bool shouldLookBypassed);

    // Mouse listener of the slider.
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    void timerCallback (int timerId) override;

    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor&) override {}
    void editorHidden (juce::Label*, juce::TextEditor&) override {}

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }

    void sliderValueChanged (juce::Slider*) override;

    // State, in the order the skin keeps it. valueLabelEnabled, stepCount,
    // stepClicksEnabled and showValueOnClick are set by the owner.
    int mode;
    int style;
    bool valueLabelEnabled = true;
    int stepCount = 3;
    int frameCount = 100;
    juce::Array<juce::Image> frames;
    juce::Rectangle<float> drawBounds;
    float sliderWidth = 90.0f, sliderHeight = 90.0f;
    float areaWidth = 0.0f, areaHeight = 0.0f, areaCentreX = 0.0f, areaCentreY = 0.0f;
    bool layoutPending = true;
    // The slider owns its text box and may replace or delete it at any time.
    juce::Component::SafePointer<juce::Label> valueLabel;
    juce::Slider* slider = nullptr;
    juce::Font valueFont { 17.0f, juce::Font::plain };
    bool stepClicksEnabled = true;
    juce::Array<juce::Array<juce::Image>> faderLabels;
    juce::Rectangle<float> faderLabelBounds { 0.0f, 0.0f, 10.0f, 10.0f };
    std::array<double, 11> faderLabelPositions = panelLayout::faderLabelPositions;
    std::array<int, 4> cellSelected { 0, 0, 0, 0 }; // top-left, top-right, bottom-left, bottom-right
    std::array<juce::Array<juce::Image>, 4> cellImages;
    std::array<juce::Array<juce::Image>, 2> lampImages;
    int showValueOnClick = 0;
    bool bypassedLook = false;
    // The pictures resampled for the slider's current size; a new size or
    // style drops them.
    ScaledImageCache scaledPictures;

private:
    bool isActive() const noexcept { return slider != nullptr && style != plainSlider; }
    void bindToSlider (juce::Slider&);
    void computeDrawBounds();
    void drawFader (juce::Graphics&, float sliderPos);
    void drawCells (juce::Graphics&, int value);
    void drawImage (juce::Graphics&, const juce::Image&, juce::Rectangle<float>);
    void startFadeIn();
    int hitCell (juce::Point<int>) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLAF)
};
} // namespace LAFs
