#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/ButtonLAF.h"
#include "editor/ComponentMask.h"
#include "editor/CrossMovement.h"
#include "editor/GRDisplay.h"
#include "editor/GRLED.h"
#include "editor/IOMeter.h"
#include "editor/PanelLayout.h"
#include "editor/PresetManagerGui.h"
#include "editor/SliderLAF.h"
#include "editor/SliderLinker.h"
#include "editor/ScaledImageCache.h"

#include <array>
#include <memory>

class PluginProcessor;

// The editor's main panel: every control of the plug-in's face, the needle
// meters, the gain-reduction lamp and readout, the preset bar, the A/B switch
// and the couplers between sliders. Message thread only.
//
// Members are destroyed in reverse order of declaration: the attachments go
// first, then the couplers, the step buttons and the controls, and every skin
// after the control it skins.
class PluginGUI : public juce::AudioProcessorEditor,
                  public juce::Button::Listener,
                  public juce::Slider::Listener,
                  public juce::MultiTimer
{
public:
    enum TimerIds
    {
        refreshTimer = 0,
        bandMuteTimer = 7,
        sidechainLabelTimer = 8  // hides the "80 Hz" label again
    };
    // The flashes' timers follow, one per flash in the order of flashes():
    // a plain number, since a timer's id is the sum of it and a flash's index.
    static constexpr int firstFlashTimer = 9;

    // The icons that flash when their control changes, each on its own timer.
    enum Flashes
    {
        analogZeroFlashIndex,
        analogOneFlashIndex,
        tlaOnFlashIndex,
        tlaOffFlashIndex,
        summingOneFlashIndex,
        summingZeroFlashIndex,
        numFlashes
    };

    // The design space; the artwork is drawn at twice this size.
    static constexpr float designWidth = panelLayout::designWidth;
    static constexpr float designHeight = panelLayout::designHeight;

    explicit PluginGUI (PluginProcessor& pluginProcessor);
    ~PluginGUI() override;

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void timerCallback (int timerId) override;

    void saveCurrentSize();

    void flashAnalogZero();
    void flashAnalogOne();
    void flashTlaOn();
    void flashTlaOff();
    void flashSummingOne();
    void flashSummingZero();

    void muteBandWhileHeld (juce::Slider& freqKnob, juce::Slider& gainKnob);
    void restoreBand (juce::Slider& freqKnob, juce::Slider& gainKnob);

    // One attachment with the parameter and the control it binds.
    struct Attachment
    {
        juce::String parameterId;
        juce::Component* control = nullptr;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> slider;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> button;
    };

    //==============================================================================
    juce::Image backgroundImage;
    // 1 while the new theme is shown, 0 for the old one: the overlay is painted
    // to match. Written by the editor when it loads the theme's pictures and by
    // the theme button. Each panel keeps its own, so that two instances in one
    // host never change each other's face.
    juce::int32 themeIsNew = 1;
    PluginProcessor* pluginProcessor;
    PresetManagerGui presetBar;
    LAFs::ButtonLAF stepButtonSkin { LAFs::unpictured, false, false };
    LAFs::ButtonLAF phaseSkin { LAFs::phaseIcon, false, false };
    juce::ToggleButton phaseButton;
    LAFs::ButtonLAF smoothSkin { LAFs::smoothingIcon, false, false };
    juce::ToggleButton smoothButton;
    LAFs::ButtonLAF themeSkin { LAFs::themeIcon, false, false };
    LAFs::SliderLAF analogSkin { LAFs::analogKnob, LAFs::positionFrames },
                    summingSkin { LAFs::summingLever, LAFs::positionFrames },
                    tlaSkin { LAFs::lineAmpKnob, LAFs::positionFrames },
                    tlaModeSkin { LAFs::ampModeIcon, LAFs::steppedSwitch },
                    attackSkin { LAFs::compressorKnob, LAFs::positionFrames },
                    releaseSkin { LAFs::compressorKnob, LAFs::positionFrames },
                    thresholdSkin { LAFs::compressorKnob, LAFs::positionFrames },
                    compOutSkin { LAFs::compressorKnob, LAFs::positionFrames };
    juce::Slider attackKnob, releaseKnob, thresholdKnob, compOutKnob;
    LAFs::SliderLAF lpfSkin { LAFs::lowPassSelector, LAFs::cellSwitch },
                    hpfSkin { LAFs::highPassSelector, LAFs::cellSwitch };
    juce::Slider lpfKnob, hpfKnob;
    juce::TextButton infoDumpButton;
    LAFs::ButtonLAF compActiveSkin { LAFs::inPush, false, false };
    LAFs::SliderLAF ratioSkin { LAFs::ratioLamps, LAFs::cellSwitch };
    LAFs::ButtonLAF sidechainHpSkin { LAFs::sidechainPush, false, false };
    juce::ToggleButton compActiveButton;
    juce::Slider ratioSwitch;
    juce::ToggleButton sidechainHpButton;
    float sidechainHpLabelAlpha = 0.0f;
    juce::Image analogOneIcon, analogZeroIcon, tlaOnIcon, tlaOffIcon, summingOneIcon, summingZeroIcon;
    float analogZeroFlash = 0.0f, analogOneFlash = 0.0f, tlaOnFlash = 0.0f, tlaOffFlash = 0.0f,
          summingOneFlash = 0.0f, summingZeroFlash = 0.0f;
    LAFs::ButtonLAF analogZeroZoneSkin { LAFs::unpictured, false, false },
                    analogOneZoneSkin { LAFs::unpictured, false, false },
                    summingOneZoneSkin { LAFs::unpictured, false, false },
                    summingZeroZoneSkin { LAFs::unpictured, false, false },
                    tlaOnZoneSkin { LAFs::unpictured, false, false },
                    tlaOffZoneSkin { LAFs::unpictured, false, false };
    juce::ToggleButton analogZeroZone, analogOneZone, summingOneZone, summingZeroZone, tlaOnZone, tlaOffZone;
    juce::Slider analogKnob, summingSwitch, tlaKnob, tlaModeSwitch;
    ComponentMask analogMask, summingMask, tlaMask;
    LAFs::ButtonLAF linkSkin { LAFs::faderLink, false, false };
    juce::ToggleButton linkButton;
    LAFs::SliderLAF faderSkinL { LAFs::fader, LAFs::positionFrames },
                    faderSkinR { LAFs::fader, LAFs::positionFrames };
    juce::Slider faderL, faderR;
    LAFs::SliderLAF inputSkin { LAFs::inputKnob, LAFs::positionFrames };
    juce::Slider inputKnob;
    juce::ToggleButton themeButton;
    IOMeter meterL, meterR;
    GRLED grLamp;
    GRDisplay grReadout;
    LAFs::ButtonLAF eqActiveSkin { LAFs::inPush, false, false };
    juce::ToggleButton eqActiveButton;
    LAFs::SliderLAF lowBandSkin { LAFs::lowBandLever, LAFs::positionFrames },
                    highBandSkin { LAFs::highBandLever, LAFs::positionFrames };
    juce::Slider lowBandSwitch, highBandSwitch;
    ComponentMask lowBandMask, highBandMask;
    LAFs::ButtonLAF lowBandOneZoneSkin { LAFs::unpictured, false, false },
                    highBandOneZoneSkin { LAFs::unpictured, false, false },
                    lowBandZeroZoneSkin { LAFs::unpictured, false, false },
                    highBandZeroZoneSkin { LAFs::unpictured, false, false };
    juce::ToggleButton lowBandOneZone, highBandOneZone, lowBandZeroZone, highBandZeroZone;
    std::array<LAFs::SliderLAF, 4> freqKnobSkins { { { LAFs::eqFrequencyKnob, LAFs::positionFrames },
                                                     { LAFs::eqFrequencyKnob, LAFs::positionFrames },
                                                     { LAFs::eqFrequencyKnob, LAFs::positionFrames },
                                                     { LAFs::eqFrequencyKnob, LAFs::positionFrames } } };
    LAFs::SliderLAF multSkin { LAFs::eqMultiplierLever, LAFs::positionFrames },
                    trimSkin { LAFs::trimScrew, LAFs::positionFrames };
    LAFs::ButtonLAF multTwoZoneSkin { LAFs::unpictured, false, false },
                    multOneZoneSkin { LAFs::unpictured, false, false },
                    multZeroZoneSkin { LAFs::unpictured, false, false };
    std::array<juce::Slider, 4> freqKnobs;
    juce::Slider trimKnob, multSwitch;
    ComponentMask multMask;
    juce::ToggleButton multTwoZone, multOneZone, multZeroZone;
    std::array<LAFs::SliderLAF, 4> gainKnobSkins { { { LAFs::eqGainKnob, LAFs::positionFrames },
                                                     { LAFs::eqGainKnob, LAFs::positionFrames },
                                                     { LAFs::eqGainKnob, LAFs::positionFrames },
                                                     { LAFs::eqGainKnob, LAFs::positionFrames } } };
    std::array<juce::Slider, 4> gainKnobs;
    LAFs::ButtonLAF powerSkin { LAFs::inPush, false, false };
    juce::ToggleButton powerButton;
    juce::Image meterOverlayImage;
    // The overlay and the flash icons resampled for the panel's size and
    // theme; the size and theme they were made for.
    ScaledImageCache overlayPictures { 32u << 20 };
    juce::Rectangle<int> overlayBounds;
    juce::int32 overlayTheme = -1;
    LAFs::ButtonLAF abSkin { LAFs::stateSwitch, false, false }, copySkin { LAFs::stateCopy, false, true };
    juce::ToggleButton abSwitch, copyButton;
    LAFs::SliderLAF biasSkin { LAFs::driveKnob, LAFs::positionFrames };
    juce::Slider biasKnob;
    LAFs::ButtonLAF sizeSkin { LAFs::sizeCorner, false, true };
    juce::ToggleButton sizeButton;
    LAFs::ButtonLAF meterTapSkinL { LAFs::meterTap, false, false };
    juce::ToggleButton meterTapButtonL;
    LAFs::ButtonLAF meterTapSkinR { LAFs::meterTap, false, false };
    juce::ToggleButton meterTapButtonR;
    LAFs::ButtonLAF bypassSkin { LAFs::bypassIcon, false, false };
    juce::ToggleButton bypassButton;
    LAFs::ButtonLAF osSkin { LAFs::oversamplingIcon, false, false };
    juce::ToggleButton osButton;
    juce::OwnedArray<juce::ToggleButton> lowFreqSteps, lowMidFreqSteps, highMidFreqSteps, highFreqSteps,
                                         lowGainSteps, lowMidGainSteps, highMidGainSteps, highGainSteps;
    CrossMovement inputToFaderL { inputKnob, faderL, true }, inputToFaderR { inputKnob, faderR, true },
                  compOutToFaderL { compOutKnob, faderL, false }, compOutToFaderR { compOutKnob, faderR, false };
    SliderLinker faderLinker { faderL, faderR };
    std::vector<Attachment> attachments;

private:
    void attachSlider (juce::Slider&, LAFs::SliderLAF&);
    void attachButton (juce::Button&, LAFs::ButtonLAF*, int invokeNow);
    void createStepButtons (juce::OwnedArray<juce::ToggleButton>&, juce::String prefix, juce::Array<float> values);
    void createAttachments();

    // Areas are rectangles of the layout table, in background pixels.
    juce::Rectangle<int> scaled (const juce::Rectangle<float>& area) const;
    void placeComponent (const juce::Rectangle<float>& area, juce::Component&);
    void placeButton (const juce::Rectangle<float>& area, juce::Button&, LAFs::ButtonLAF&, float, float, float, float);
    void placeSlider (const juce::Rectangle<float>& area, juce::Slider&, LAFs::SliderLAF&, float, float, float, float);
    template <typename FX, typename FY, typename FW, typename FH>
    void placeMask (ComponentMask&, const juce::Slider&, FX, FY, FW, FH);
    void placeFrequencySteps (juce::Slider& knob, juce::OwnedArray<juce::ToggleButton>&);
    void placeGainSteps (juce::Slider& knob, juce::OwnedArray<juce::ToggleButton>&);

    // A flash is lit at once, dark at 100 ms, lit at 200 ms and dark at
    // 300 ms; its timer counts the steps.
    struct Flash
    {
        float PluginGUI::*opacity;
        juce::Slider PluginGUI::*control;
    };
    static const std::array<Flash, numFlashes>& flashes();
    void startFlash (int flash);
    void stepFlash (int flash);
    std::array<int, numFlashes> flashSteps {};
    void setZoneValue (juce::Slider&, double value);
    juce::Rectangle<int> sidechainLabelArea() const;
    bool stepButtonClicked (juce::Button*);
    void setBandActive (juce::Slider& freqKnob, juce::Slider& gainKnob, bool active);

    // Retakes the fader link's difference once a replaced state has reached
    // every control.
    struct StateLoadWatcher : juce::ValueTree::Listener, juce::AsyncUpdater
    {
        explicit StateLoadWatcher (PluginGUI& p) : panel (p) {}
        void valueTreeRedirected (juce::ValueTree&) override { triggerAsyncUpdate(); }
        void handleAsyncUpdate() override { panel.faderLinker.retakeDifference(); }
        PluginGUI& panel;
    };
    StateLoadWatcher stateLoadWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginGUI)
};
