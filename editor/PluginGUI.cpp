/*
 * Builds and lays out the plug-in's main panel. The constructor binds parameters to controls
 * first, then gives each control its skin and this panel as listener, creates the EQ step buttons,
 * restores the meter taps, starts the refresh and band-mute timers and registers the state
 * watcher. It ends by running one refresh by hand. resized maps every design rectangle to the
 * current panel size through panelLayout::scaled and tells each skin its real size. Masks and step
 * buttons are placed from their slider's bounds, so each must come after its slider. The
 * destructor stops the panel's timers, detaches from the processor and drops the attachments.
 */
#include "editor/PluginGUI.h"
#include "core/ChoiceTables.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "editor/EmbeddedImages.h"

namespace
{
// The level the processor keeps in one meter slot (message thread).
float meterLevel (PluginProcessor& p, int slot)
{
    // Narrows the processor's stored meter value to float so the meter callbacks can return it
    // directly.
    return (float) p.getMeterValue (slot);
}

// A missing input bus 0 counts as not stereo, the same as a bus with one channel.
bool hasStereoFirstInputBus (const PluginProcessor& p)
{
    const auto* bus = p.getBus (true, 0);
    return bus != nullptr && bus->getNumberOfChannels() > 1;
}
} // namespace

// The meters and the gain-reduction lamp and readout get callbacks that capture this and read
// pluginProcessor each time they are called. With fewer than two input channels, the right meter's
// first and third callbacks return -100 instead of slots 9 and 11. When input bus 0 is not stereo,
// its second and fourth callbacks read slots 4 and 6, the same slots the left meter reads.
PluginGUI::PluginGUI (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      pluginProcessor (&p),
      presetBar (p),
      meterL ([this] { return meterLevel (*pluginProcessor, 8); },
              [this] { return meterLevel (*pluginProcessor, 4); },
              [this] { return meterLevel (*pluginProcessor, 10); },
              [this] { return meterLevel (*pluginProcessor, 6); }),
      meterR ([this] { return pluginProcessor->getTotalNumInputChannels() < 2 ? -100.0f : meterLevel (*pluginProcessor, 9); },
              [this] { return meterLevel (*pluginProcessor, hasStereoFirstInputBus (*pluginProcessor) ? 5 : 4); },
              [this] { return pluginProcessor->getTotalNumInputChannels() < 2 ? -100.0f : meterLevel (*pluginProcessor, 11); },
              [this] { return meterLevel (*pluginProcessor, hasStereoFirstInputBus (*pluginProcessor) ? 7 : 6); }),
      grLamp ([this] { return pluginProcessor->getGainReductionDb(); }),
      grReadout ([this] { return pluginProcessor->getGainReductionDb(); })
{
    // Attachments come before attachButton, so a button passed invokeNow 1 already holds its
    // parameter's value when buttonClicked runs on it.
    createAttachments();

    // Only bypass and the sidechain high-pass button (invokeNow 1) have their click handler run at
    // once with their restored state.
    attachButton (powerButton, &powerSkin, 0);
    attachButton (bypassButton, &bypassSkin, 1);
    attachButton (phaseButton, &phaseSkin, 0);
    attachButton (smoothButton, &smoothSkin, 0);
    attachButton (osButton, &osSkin, 0);
    addAndMakeVisible (presetBar);
    attachSlider (inputKnob, inputSkin);
    addAndMakeVisible (grLamp);
    addAndMakeVisible (grReadout);
    attachSlider (ratioSwitch, ratioSkin);
    attachButton (compActiveButton, &compActiveSkin, 0);
    attachButton (sidechainHpButton, &sidechainHpSkin, 1);
    attachSlider (releaseKnob, releaseSkin);
    attachSlider (attackKnob, attackSkin);
    attachSlider (thresholdKnob, thresholdSkin);
    attachSlider (compOutKnob, compOutSkin);
    // Runs the click handler once for the comp-active button with its attached value, after the
    // compressor's knobs and switches have been attached.
    buttonClicked (&compActiveButton);
    attachSlider (lpfKnob, lpfSkin);
    attachSlider (hpfKnob, hpfSkin);
    attachSlider (analogKnob, analogSkin);
    addAndMakeVisible (analogMask);
    attachButton (analogZeroZone, &analogZeroZoneSkin, 0);
    attachButton (analogOneZone, &analogOneZoneSkin, 0);
    attachSlider (summingSwitch, summingSkin);
    addAndMakeVisible (summingMask);
    attachButton (summingOneZone, &summingOneZoneSkin, 0);
    attachButton (summingZeroZone, &summingZeroZoneSkin, 0);
    attachSlider (tlaKnob, tlaSkin);
    addAndMakeVisible (tlaMask);
    attachButton (tlaOnZone, &tlaOnZoneSkin, 0);
    attachButton (tlaOffZone, &tlaOffZoneSkin, 0);
    tlaModeSkin.stepCount = 2; // the parameter has two values
    attachSlider (tlaModeSwitch, tlaModeSkin);
    attachSlider (faderL, faderSkinL);
    attachSlider (faderR, faderSkinR);
    attachButton (linkButton, &linkSkin, 0);
    attachSlider (lowBandSwitch, lowBandSkin);
    addAndMakeVisible (lowBandMask);
    attachSlider (highBandSwitch, highBandSkin);
    addAndMakeVisible (highBandMask);
    attachButton (eqActiveButton, &eqActiveSkin, 0);
    attachButton (lowBandOneZone, &lowBandOneZoneSkin, 0);
    attachButton (highBandOneZone, &highBandOneZoneSkin, 0);
    attachButton (lowBandZeroZone, &lowBandZeroZoneSkin, 0);
    attachButton (highBandZeroZone, &highBandZeroZoneSkin, 0);
    attachSlider (multSwitch, multSkin);
    attachSlider (trimKnob, trimSkin);
    addAndMakeVisible (multMask);
    attachButton (multTwoZone, &multTwoZoneSkin, 0);
    attachButton (multOneZone, &multOneZoneSkin, 0);
    attachButton (multZeroZone, &multZeroZoneSkin, 0);
    // freqKnobs and freqKnobSkins are both arrays of four, so index i pairs each knob with its own
    // skin; the gain loop pairs its arrays the same way.
    for (size_t i = 0; i < freqKnobs.size(); ++i)
        attachSlider (freqKnobs[i], freqKnobSkins[i]);
    for (size_t i = 0; i < gainKnobs.size(); ++i)
        attachSlider (gainKnobs[i], gainKnobSkins[i]);
    attachButton (themeButton, &themeSkin, 0);
    addAndMakeVisible (meterL);
    addAndMakeVisible (meterR);

    // The link state comes straight from the processor rather than from linkButton, and is set
    // before either timer first fires.
    faderLinker.setLinked (pluginProcessor->areFadersLinked());

    // The panel also receives the mouse events of every nested child, not only its own.
    addMouseListener (this, true);
    // The refresh timer ticks every 500 ms and the band-mute timer every 200 ms; their ids are
    // those of TimerIds.
    startTimer (refreshTimer, 500);
    startTimer (bandMuteTimer, 200);

    analogZeroIcon = Q718_IMAGE (ICN_flash_savDog_png);
    analogOneIcon = Q718_IMAGE (ICN_flash_lattedog_png);
    tlaOnIcon = Q718_IMAGE (ICN_flash_ampON_png);
    tlaOffIcon = Q718_IMAGE (ICN_flash_ampOFF_png);
    summingOneIcon = Q718_IMAGE (ICN_flash_x2_png);
    summingZeroIcon = Q718_IMAGE (ICN_flash_x8_png);

    attachButton (abSwitch, &abSkin, 0);
    attachButton (copyButton, &copySkin, 0);
    // dontSendNotification keeps buttonClicked from running, so restoring the switch does not
    // switch slots. Slot 0 gives false for both the switch and the copy direction; any other slot
    // gives true.
    abSwitch.setToggleState (pluginProcessor->getActiveStateSlot() != 0, juce::dontSendNotification);
    copySkin.selectCopyDirection (pluginProcessor->getActiveStateSlot() != 0);
    attachSlider (biasKnob, biasSkin);
    attachButton (sizeButton, &sizeSkin, 0);

    // Restores a meter tap from the processor's extra properties, cast to bool. Because the toggle
    // is set without notification, the value is pushed to the processor's meter tap for that
    // channel by hand.
    const auto restoreMeterTap = [this] (juce::ToggleButton& button, LAFs::ButtonLAF& skin, const juce::String& key,
                                         int channel)
    {
        attachButton (button, &skin, 0);
        button.setToggleState ((bool) pluginProcessor->getExtraProperty (key, extraChildType), juce::dontSendNotification);
        pluginProcessor->setMeterTap (channel, button.getToggleState());
    };
    restoreMeterTap (meterTapButtonL, meterTapSkinL, ids::meterLPos, 0);
    restoreMeterTap (meterTapButtonR, meterTapSkinR, ids::meterRPos, 1);

    // Each row gets one button per value in its table, created in table order; the four gain rows
    // share eqGainSteps.
    createStepButtons (lowFreqSteps, "LFreq", eqLowFrequencies);
    createStepButtons (lowMidFreqSteps, "LMFreq", eqLowMidFrequencies);
    createStepButtons (highMidFreqSteps, "MHFreq", eqMidHighFrequencies);
    createStepButtons (highFreqSteps, "HFreq", eqHighFrequencies);
    createStepButtons (lowGainSteps, "LGain", eqGainSteps);
    createStepButtons (lowMidGainSteps, "LMGain", eqGainSteps);
    createStepButtons (highMidGainSteps, "MHGain", eqGainSteps);
    createStepButtons (highGainSteps, "HGain", eqGainSteps);

    // The watcher only reacts when the whole state tree is replaced. It then retakes the fader
    // difference asynchronously, after the new values have reached the controls.
    pluginProcessor->getValueTreeState().state.addListener (&stateLoadWatcher);

    // One refresh runs now, so the panel shows the current state without waiting for the first 500
    // ms tick.
    timerCallback (refreshTimer);
}

PluginGUI::~PluginGUI()
{
    // The flashes and the label end with the panel.
    stopTimer (sidechainLabelTimer);
    // A flash's timer id is firstFlashTimer plus its index, so the six flashes use ids 9 to 14.
    for (int flash = 0; flash < numFlashes; ++flash)
        stopTimer (firstFlashTimer + flash);

    pluginProcessor->setEditorShowing (false);
    // The listener is removed before the pending update is cancelled. Otherwise a redirect
    // arriving in between could queue a call to faderLinker after the panel is gone.
    pluginProcessor->getValueTreeState().state.removeListener (&stateLoadWatcher);
    stateLoadWatcher.cancelPendingUpdate();

    // Pops from the back, so attachments end in reverse order of creation while every control they
    // bind still exists.
    while (! attachments.empty())
        attachments.pop_back();
}

//==============================================================================
void PluginGUI::createAttachments()
{
    using Slider = juce::AudioProcessorValueTreeState::SliderAttachment;
    using Button = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // The Binding holds only a reference to the identifier; the Attachment copies it into
    // parameterId, so nothing outlives this function's table. An entry without a slider is taken
    // as a button, and b.button is then used without a check.
    struct Binding
    {
        const juce::String& id;
        juce::Slider* slider;
        juce::Button* button;
    };

    const Binding bindings[] = {
        { ids::input, &inputKnob, nullptr },
        { ids::infoDump, nullptr, &infoDumpButton },
        { ids::phaseFlip, nullptr, &phaseButton },
        { ids::bypass, nullptr, &bypassButton },
        { ids::oversampling, nullptr, &osButton },
        { ids::compActive, nullptr, &compActiveButton },
        { ids::compAttack, &attackKnob, nullptr },
        { ids::compRatio, &ratioSwitch, nullptr },
        { ids::compScHp, nullptr, &sidechainHpButton },
        { ids::compThreshold, &thresholdKnob, nullptr },
        { ids::compRelease, &releaseKnob, nullptr },
        { ids::compOutput, &compOutKnob, nullptr },
        { ids::lpf, &lpfKnob, nullptr },
        { ids::hpf, &hpfKnob, nullptr },
        { ids::analog, &analogKnob, nullptr },
        { ids::summing, &summingSwitch, nullptr },
        { ids::tla, &tlaKnob, nullptr },
        { ids::tlaMode, &tlaModeSwitch, nullptr },
        { ids::linkFaders, nullptr, &linkButton },
        { ids::faderL, &faderL, nullptr },
        { ids::faderR, &faderR, nullptr },
        { ids::eqLowBandShape, &lowBandSwitch, nullptr },
        { ids::eqHighBandShape, &highBandSwitch, nullptr },
        { ids::eqActive, nullptr, &eqActiveButton },
        { ids::eqLowFreq, &freqKnobs[0], nullptr },
        { ids::eqLowMidFreq, &freqKnobs[1], nullptr },
        { ids::eqMidHighFreq, &freqKnobs[2], nullptr },
        { ids::eqHighFreq, &freqKnobs[3], nullptr },
        { ids::eqLowGain, &gainKnobs[0], nullptr },
        { ids::eqLowMidGain, &gainKnobs[1], nullptr },
        { ids::eqMidHighGain, &gainKnobs[2], nullptr },
        { ids::eqHighGain, &gainKnobs[3], nullptr },
        { ids::eqMultiplier, &multSwitch, nullptr },
        { ids::eqTrim, &trimKnob, nullptr },
        { ids::bias, &biasKnob, nullptr },
        { ids::smooth, nullptr, &smoothButton },
    };

    // Controls carry their parameter's identifier as their name; the hidden
    // InfoDump button and the panel's own buttons stay unnamed.
    themeButton.setName (ids::theme);
    // The meter taps and the theme button have no attachment, so they are named here by hand.
    meterTapButtonL.setName (ids::meterLPos);
    meterTapButtonR.setName (ids::meterRPos);

    auto& state = pluginProcessor->getValueTreeState();
    // Reserves one slot per binding, 36 here, before the loop fills them.
    attachments.reserve (std::size (bindings));

    for (const auto& b : bindings)
    {
        Attachment a;
        a.parameterId = b.id;

        if (b.slider != nullptr)
        {
            b.slider->setName (b.id);
            a.control = b.slider;
            // The control is named before its attachment is built, so it already carries its
            // identifier when the attachment first sets its value.
            a.slider = std::make_unique<Slider> (state, b.id, *b.slider);
        }
        else
        {
            // Every bound button takes its identifier as its name except infoDumpButton, which
            // stays unnamed.
            if (b.button != &infoDumpButton)
                b.button->setName (b.id);
            a.control = b.button;
            a.button = std::make_unique<Button> (state, b.id, *b.button);
        }

        attachments.push_back (std::move (a));
    }
}

// Every slider gets rotary drag. A skin with any style but plainSlider replaces the look-and-feel,
// unless the slider already has it. A plainSlider keeps its current look-and-feel and gets a 100
// by 20 text box below it. Its white and black text-box colours are set on that look-and-feel
// object, so every component drawn with the same object sees them.
void PluginGUI::attachSlider (juce::Slider& slider, LAFs::SliderLAF& skin)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);

    if (skin.style != LAFs::plainSlider)
    {
        if (&slider.getLookAndFeel() != &skin)
            slider.setLookAndFeel (&skin);
    }
    else
    {
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 100, 20);
        slider.getLookAndFeel().setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        slider.getLookAndFeel().setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::black);
    }

    slider.removeListener (this); // at most once
    slider.addListener (this);
    addAndMakeVisible (slider);
}

// Every attached button toggles on click. A null skin leaves the button's look-and-feel alone.
// Only invokeNow 1 runs buttonClicked at once; any other value does not.
void PluginGUI::attachButton (juce::Button& button, LAFs::ButtonLAF* skin, int invokeNow)
{
    button.setClickingTogglesState (true);

    if (skin != nullptr && &button.getLookAndFeel() != skin)
        button.setLookAndFeel (skin);

    addAndMakeVisible (button);
    button.removeListener (this); // at most once
    button.addListener (this);

    if (invokeNow == 1)
        buttonClicked (&button);
}

// The OwnedArray owns and later deletes the buttons. Each starts at half opacity with the shared
// stepButtonSkin. The name truncates the value: 2.5 in "LGain" gives "LGain2btn", and two values
// with the same integer part would share a name.
void PluginGUI::createStepButtons (juce::OwnedArray<juce::ToggleButton>& array, juce::String prefix, juce::Array<float> values)
{
    for (const auto value : values)
    {
        auto* button = new juce::ToggleButton (prefix + juce::String ((int) value) + "btn");
        button->setAlpha (0.5f);
        button->addListener (this);
        button->setLookAndFeel (&stepButtonSkin);
        addAndMakeVisible (button);
        array.add (button);
    }
}

//==============================================================================
juce::Rectangle<int> PluginGUI::scaled (const juce::Rectangle<float>& area) const
{
    // Maps a rectangle in design pixels to the panel's current width and height.
    return panelLayout::scaled (area, (float) getWidth(), (float) getHeight());
}

void PluginGUI::placeComponent (const juce::Rectangle<float>& area, juce::Component& c)
{
    c.setBounds (scaled (area));
}

void PluginGUI::placeButton (const juce::Rectangle<float>& area, juce::Button& button, LAFs::ButtonLAF& skin,
                             float drawW, float drawH, float centreX, float centreY)
{
    button.setBounds (scaled (area));
    // The skin learns the button's real pixel size after setBounds. Every call in resized passes
    // zeros for the draw-area size and centre.
    skin.setDrawArea ((float) button.getWidth(), (float) button.getHeight(), drawW, drawH, centreX, centreY);
}

void PluginGUI::placeSlider (const juce::Rectangle<float>& area, juce::Slider& slider, LAFs::SliderLAF& skin,
                             float areaW, float areaH, float centreX, float centreY)
{
    slider.setBounds (scaled (area));
    skin.setDrawArea ((float) slider.getWidth(), (float) slider.getHeight(), areaW, areaH, centreX, centreY);

    // Runs again on each resize, so the drag sensitivity follows the current width. For example, a
    // lever 80 px wide sweeps its whole range in 40 px of drag.
    switch (skin.style)
    {
        // Levers and selector knobs sweep their whole range in half their width.
        case LAFs::toggleLever: case LAFs::summingLever: case LAFs::analogKnob: case LAFs::lineAmpKnob:
        case LAFs::lowBandLever: case LAFs::highBandLever: case LAFs::eqMultiplierLever:
            slider.setMouseDragSensitivity ((int) (0.5f * (float) slider.getWidth()));
            skin.valueLabelEnabled = false;
            break;
        case LAFs::eqFrequencyKnob:
            skin.valueLabelEnabled = false;
            break;
        case LAFs::eqGainKnob:
            skin.showValueOnClick = 1;
            break;
        default:
            break;
    }
}

// The hole is given as fractions of the slider's size; each product is
// computed in the precision of its fraction (float or double), as the
// truncated pixel edges depend on it.
template <typename FX, typename FY, typename FW, typename FH>
void PluginGUI::placeMask (ComponentMask& mask, const juce::Slider& slider, FX fx, FY fy, FW fw, FH fh)
{
    // The mask copies the slider's bounds, so it must be placed after its slider, and the hole is
    // in the mask's own pixels. For example, a knob 100 by 80 with fractions 0.2, 0.25, 0.6 and
    // 0.5 gets a hole at (20, 20), 60 by 40.
    const auto w = (float) slider.getWidth(), h = (float) slider.getHeight();
    mask.setBounds (slider.getBounds());
    mask.setHole ((float) (fx * w), (float) (fy * h), (float) (fw * w), (float) (fh * h));
}

void PluginGUI::placeFrequencySteps (juce::Slider& knob, juce::OwnedArray<juce::ToggleButton>& steps)
{
    // The step size is scaled once. Each origin is taken relative to the knob's current bounds, so
    // the knob must already be placed. Buttons beyond the offset table are not moved.
    const auto size = scaled ({ panelLayout::freqStepWidth, panelLayout::freqStepHeight });

    for (int i = 0; i < steps.size() && i < (int) panelLayout::freqStepOffsets.size(); ++i)
    {
        const auto origin = panelLayout::stepOrigin (knob.getBounds(), panelLayout::freqStepOffsets[(size_t) i]);
        // The origin is truncated to whole pixels.
        steps[i]->setBounds ((int) origin.x, (int) origin.y, size.getWidth(), size.getHeight());
    }
}

void PluginGUI::placeGainSteps (juce::Slider& knob, juce::OwnedArray<juce::ToggleButton>& steps)
{
    const auto size = scaled ({ panelLayout::gainStepWidth, panelLayout::gainStepHeight });
    // The step at index gainMiddleStep uses its own scaled height; every other step uses
    // gainStepHeight.
    const auto middleHeight = scaled ({ panelLayout::gainStepWidth, panelLayout::gainMiddleStepHeight }).getHeight();

    for (int i = 0; i < steps.size() && i < (int) panelLayout::gainStepOffsets.size(); ++i)
    {
        const auto origin = panelLayout::stepOrigin (knob.getBounds(), panelLayout::gainStepOffsets[(size_t) i]);
        steps[i]->setBounds ((int) origin.x, (int) origin.y, size.getWidth(),
                             i == panelLayout::gainMiddleStep ? middleHeight : size.getHeight());
    }
}

// Each mask follows its slider and each step row follows its knob, since both read that control's
// new bounds.
void PluginGUI::resized()
{
    placeButton (panelLayout::bypassButton, bypassButton, bypassSkin, 0, 0, 0, 0);
    placeButton (panelLayout::phaseButton, phaseButton, phaseSkin, 0, 0, 0, 0);
    placeButton (panelLayout::smoothButton, smoothButton, smoothSkin, 0, 0, 0, 0);
    placeButton (panelLayout::osButton, osButton, osSkin, 0, 0, 0, 0);
    placeButton (panelLayout::powerButton, powerButton, powerSkin, 0, 0, 0, 0);
    placeComponent (panelLayout::presetBar, presetBar); // the bar's own design size
    placeSlider (panelLayout::inputKnob, inputKnob, inputSkin, 0, 0, 0, 0);
    placeSlider (panelLayout::biasKnob, biasKnob, biasSkin, 0, 0, 0, 0);
    placeSlider (panelLayout::ratioSwitch, ratioSwitch, ratioSkin, 0, 0, 0, 0);
    placeButton (panelLayout::compActiveButton, compActiveButton, compActiveSkin, 0, 0, 0, 0);
    placeButton (panelLayout::sidechainHpButton, sidechainHpButton, sidechainHpSkin, 0, 0, 0, 0);
    placeSlider (panelLayout::thresholdKnob, thresholdKnob, thresholdSkin, 0, 0, 0, 0);
    placeSlider (panelLayout::attackKnob, attackKnob, attackSkin, 0, 0, 0, 0);
    placeSlider (panelLayout::releaseKnob, releaseKnob, releaseSkin, 0, 0, 0, 0);
    placeSlider (panelLayout::compOutKnob, compOutKnob, compOutSkin, 0, 0, 0, 0);
    placeComponent (panelLayout::grLamp, grLamp);
    placeComponent (panelLayout::grReadout, grReadout);
    placeButton (panelLayout::analogZeroZone, analogZeroZone, analogZeroZoneSkin, 0, 0, 0, 0);
    placeButton (panelLayout::analogOneZone, analogOneZone, analogOneZoneSkin, 0, 0, 0, 0);

    placeSlider (panelLayout::analogKnob, analogKnob, analogSkin, 0, 0, 0, 0);
    placeMask (analogMask, analogKnob, 0.2f, 0.25f, 0.6f, 0.5f);

    placeButton (panelLayout::summingOneZone, summingOneZone, summingOneZoneSkin, 0, 0, 0, 0);
    placeButton (panelLayout::summingZeroZone, summingZeroZone, summingZeroZoneSkin, 0, 0, 0, 0);
    placeSlider (panelLayout::summingSwitch, summingSwitch, summingSkin, 0, 0, 0, 0);
    placeMask (summingMask, summingSwitch, 0.25f, 0.25f, 0.5, 0.4f);

    placeButton (panelLayout::tlaOffZone, tlaOffZone, tlaOffZoneSkin, 0, 0, 0, 0);
    placeButton (panelLayout::tlaOnZone, tlaOnZone, tlaOnZoneSkin, 0, 0, 0, 0);
    placeSlider (panelLayout::tlaKnob, tlaKnob, tlaSkin, 0, 0, 0, 0);
    placeMask (tlaMask, tlaKnob, 0.2f, 0.25f, 0.6f, 0.5f);

    placeSlider (panelLayout::tlaModeSwitch, tlaModeSwitch, tlaModeSkin, 0, 0, 0, 0);
    placeSlider (panelLayout::lpfKnob, lpfKnob, lpfSkin, 0, 0, 0, 0);
    placeSlider (panelLayout::hpfKnob, hpfKnob, hpfSkin, 0, 0, 0, 0);
    placeButton (panelLayout::linkButton, linkButton, linkSkin, 0, 0, 0, 0);
    placeSlider (panelLayout::faderL, faderL, faderSkinL, 0, 0, 0, 0);
    placeSlider (panelLayout::faderR, faderR, faderSkinR, 0, 0, 0, 0);

    const auto placeBandSwitch = [this] (const juce::Rectangle<float>& area, juce::Slider& slider, LAFs::SliderLAF& skin, ComponentMask& mask)
    {
        placeSlider (area, slider, skin, 0, 0, 0, 0);
        // The hole's height fraction is a double here, so that product is computed in double
        // before the cast.
        placeMask (mask, slider, 0.27f, 0.26f, 0.48f, 0.33);
    };
    placeBandSwitch (panelLayout::lowBandSwitch, lowBandSwitch, lowBandSkin, lowBandMask);
    placeBandSwitch (panelLayout::highBandSwitch, highBandSwitch, highBandSkin, highBandMask);

    placeButton (panelLayout::themeButton, themeButton, themeSkin, 0, 0, 0, 0);

    placeComponent (panelLayout::meterL, meterL);
    placeComponent (panelLayout::meterR, meterR);

    placeButton (panelLayout::lowBandOneZone, lowBandOneZone, lowBandOneZoneSkin, 0, 0, 0, 0);
    placeButton (panelLayout::lowBandZeroZone, lowBandZeroZone, lowBandZeroZoneSkin, 0, 0, 0, 0);
    placeButton (panelLayout::highBandOneZone, highBandOneZone, highBandOneZoneSkin, 0, 0, 0, 0);
    placeButton (panelLayout::highBandZeroZone, highBandZeroZone, highBandZeroZoneSkin, 0, 0, 0, 0);
    placeButton (panelLayout::eqActiveButton, eqActiveButton, eqActiveSkin, 0, 0, 0, 0);
    placeSlider (panelLayout::multSwitch, multSwitch, multSkin, 0, 0, 0, 0);
    placeSlider (panelLayout::trimKnob, trimKnob, trimSkin, 0, 0, 0, 0);
    placeMask (multMask, multSwitch, 0.42f, 0.3f, 0.4f, 0.36f);
    placeButton (panelLayout::multTwoZone, multTwoZone, multTwoZoneSkin, 0, 0, 0, 0);
    placeButton (panelLayout::multOneZone, multOneZone, multOneZoneSkin, 0, 0, 0, 0);
    placeButton (panelLayout::multZeroZone, multZeroZone, multZeroZoneSkin, 0, 0, 0, 0);

    // The pointer tables list the rows in the same low, low-mid, mid-high, high order as the knob
    // arrays, so one band index selects a knob and its steps.
    juce::OwnedArray<juce::ToggleButton>* freqSteps[4] = { &lowFreqSteps, &lowMidFreqSteps, &highMidFreqSteps, &highFreqSteps };
    juce::OwnedArray<juce::ToggleButton>* gainSteps[4] = { &lowGainSteps, &lowMidGainSteps, &highMidGainSteps, &highGainSteps };

    for (size_t band = 0; band < 4; ++band)
    {
        placeSlider (panelLayout::freqKnob ((int) band), freqKnobs[band], freqKnobSkins[band], 0, 0, 0, 0);
        placeFrequencySteps (freqKnobs[band], *freqSteps[band]);
    }

    for (size_t band = 0; band < 4; ++band)
    {
        placeSlider (panelLayout::gainKnob ((int) band), gainKnobs[band], gainKnobSkins[band], 0, 0, 0, 0);
        placeGainSteps (gainKnobs[band], *gainSteps[band]);
    }

    placeButton (panelLayout::abSwitch, abSwitch, abSkin, 0, 0, 0, 0);
    placeButton (panelLayout::copyButton, copyButton, copySkin, 0, 0, 0, 0);
    placeButton (panelLayout::sizeButton, sizeButton, sizeSkin, 0, 0, 0, 0);
    placeButton (panelLayout::meterTapL, meterTapButtonL, meterTapSkinL, 0, 0, 0, 0);
    placeButton (panelLayout::meterTapR, meterTapButtonR, meterTapSkinR, 0, 0, 0, 0);
}
