// What the main panel does when the user acts, its timers and its overlay.

#include "editor/PluginGUI.h"
#include "core/ChoiceTables.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "editor/EmbeddedImages.h"
#include "editor/ParameterGesture.h"

// Every click is matched by address against the member buttons, and then always passes to
// stepButtonClicked at the end, so the EQ step buttons are handled there. A zone button sets its
// control to a fixed value as a host gesture, and for the analog, TLA and summing controls it also
// starts the matching flash.
void PluginGUI::buttonClicked (juce::Button* button)
{
    // The button's toggle state, read once after the click; each branch below reads it as "on".
    const auto on = button->getToggleState();

    if (button == &linkButton)
    {
        faderLinker.setLinked (on);
    }
    else if (button == &compActiveButton)
    {
        // The gain-reduction readout shows at half alpha while the compressor is off.
        grReadout.setAlpha (on ? 1.0f : 0.5f);
        grReadout.repaint();
    }
    else if (button == &themeButton)
    {
        // The background, the themeIsNew flag and the stored theme property change together.
        // paintOverChildren compares themeIsNew with overlayTheme, so the next paint fetches the
        // matching meter overlay.
        backgroundImage = on ? Q718_IMAGE (_Q718_background_NEW_png) : Q718_IMAGE (_Q718_background_OLD_png);
        themeIsNew = on ? 1 : 0;
        pluginProcessor->setExtraProperty (on ? themes::newTheme : themes::oldTheme, ids::theme, extraChildType);
        resized();
        pluginProcessor->markStateModified();
        pluginProcessor->requestGuiRefresh();
        repaint();
    }
    else if (button == &analogZeroZone)  { setZoneValue (analogKnob, 0.0);  flashAnalogZero(); }
    else if (button == &analogOneZone)   { setZoneValue (analogKnob, 1.0);  flashAnalogOne(); }
    else if (button == &tlaOffZone)      { setZoneValue (tlaKnob, 0.0);     flashTlaOff(); }
    else if (button == &tlaOnZone)       { setZoneValue (tlaKnob, 1.0);     flashTlaOn(); }
    else if (button == &summingOneZone)  { setZoneValue (summingSwitch, 1.0); flashSummingOne(); }
    else if (button == &summingZeroZone) { setZoneValue (summingSwitch, 0.0); flashSummingZero(); }
    else if (button == &lowBandOneZone)   setZoneValue (lowBandSwitch, 1.0);
    else if (button == &lowBandZeroZone)  setZoneValue (lowBandSwitch, 0.0);
    else if (button == &highBandOneZone)  setZoneValue (highBandSwitch, 1.0);
    else if (button == &highBandZeroZone) setZoneValue (highBandSwitch, 0.0);
    else if (button == &multTwoZone)      setZoneValue (multSwitch, 2.0);
    else if (button == &multOneZone)      setZoneValue (multSwitch, 1.0);
    else if (button == &multZeroZone)     setZoneValue (multSwitch, 0.0);
    else if (button == &abSwitch)
    {
        // On selects slot 1 and off selects slot 0.
        copySkin.selectCopyDirection (on);
        // Each switch keeps the state it leaves in that side's slot.
        pluginProcessor->selectStateSlot (on ? 1 : 0);

        // The bar follows the sound: Save must write the preset the live
        // slot came from, not the one chosen in the other slot.
        presetBar.selectPresetOfState();
        repaint (copyButton.getBounds());
        copySkin.repaint();
    }
    else if (button == &copyButton)
    {
        pluginProcessor->copyLiveStateToOtherSlot();
    }
    else if (button == &meterTapButtonL || button == &meterTapButtonR)
    {
        // The tap position is stored in the extra properties and applied to the processor for the
        // same side: 0 is left, 1 is right.
        const auto left = button == &meterTapButtonL;
        pluginProcessor->setExtraProperty (on, left ? ids::meterLPos : ids::meterRPos, extraChildType);
        pluginProcessor->setMeterTap (left ? 0 : 1, on);
        pluginProcessor->requestGuiRefresh();

        // With Shift held, the other side is set to the same state. That call re-enters
        // buttonClicked for the other button, and the re-entry stops there because setToggleState
        // sends no notification when the state does not change.
        if (juce::ModifierKeys::currentModifiers.isShiftDown())
            (left ? meterTapButtonR : meterTapButtonL).setToggleState (on, juce::sendNotification);
    }
    else if (button == &sizeButton)
    {
        // Saves the current width and height into the state.
        saveCurrentSize();
        pluginProcessor->requestGuiRefresh();
        pluginProcessor->markStateModified();
    }
    else if (button == &powerButton)
    {
        // Power and bypass are inverse mirrors. A power click sets bypass to the opposite state;
        // bypass's handler sets power back to the state it already has, so the pair settles after
        // one round.
        bypassButton.setToggleState (! on, juce::sendNotification);
    }
    else if (button == &bypassButton)
    {
        // The meters take the bypass as an int flag. The skins below switch to a bypassed look or
        // dim their on image.
        meterL.bypassed = meterR.bypassed = on ? 1 : 0;

        for (auto* skin : { &hpfSkin, &lpfSkin, &ratioSkin })
            skin->setBypassedLook (on);
        for (auto* skin : { &compActiveSkin, &sidechainHpSkin, &linkSkin, &eqActiveSkin })
            skin->setOnImageDimmed (on ? 1 : 0);

        powerButton.setToggleState (! on, juce::sendNotification);
    }
    else if (button == &sidechainHpButton)
    {
        // The "80 Hz" label appears only when the filter is switched on; sidechainLabelTimer
        // clears it after 2000 ms.
        if (on)
        {
            sidechainHpLabelAlpha = 1.0f;
            startTimer (sidechainLabelTimer, 2000);
            repaint (sidechainLabelArea());
        }
    }

    // The return value is ignored here: for any button that is not an EQ step, the call finds
    // nothing and returns false.
    stepButtonClicked (button);
}

// Looks the button up in each band's frequency steps, then in each band's gain steps, and returns
// true at the first match. A frequency step sets its knob to the step's index; a gain step sets
// its knob to eqGainSteps at that index. For example, the third gain step of band 2 (i = 2) sets
// gainKnobs[2] to eqGainSteps[2]. A button that is not a ToggleButton casts to null, which is
// found in no array.
bool PluginGUI::stepButtonClicked (juce::Button* button)
{
    juce::OwnedArray<juce::ToggleButton>* const freqSteps[4] = { &lowFreqSteps, &lowMidFreqSteps, &highMidFreqSteps, &highFreqSteps };
    juce::OwnedArray<juce::ToggleButton>* const gainSteps[4] = { &lowGainSteps, &lowMidGainSteps, &highMidGainSteps, &highGainSteps };

    for (size_t band = 0; band < 4; ++band)
    {
        const auto i = freqSteps[band]->indexOf (dynamic_cast<juce::ToggleButton*> (button));

        if (i >= 0)
        {
            setValueAsGesture (freqKnobs[band], (double) i);
            return true;
        }
    }

    for (size_t band = 0; band < 4; ++band)
    {
        const auto i = gainSteps[band]->indexOf (dynamic_cast<juce::ToggleButton*> (button));

        if (i >= 0)
        {
            setValueAsGesture (gainKnobs[band], (double) eqGainSteps[i]);
            return true;
        }
    }

    return false;
}

void PluginGUI::setZoneValue (juce::Slider& slider, double value)
{
    setValueAsGesture (slider, value);
}

// Only the analog, TLA and summing controls flash, and any nonzero value counts as on. Other
// sliders return before the refresh step.
void PluginGUI::sliderValueChanged (juce::Slider* slider)
{
    const auto on = slider->getValue() != 0.0;

    if (slider == &analogKnob)
        on ? flashAnalogOne() : flashAnalogZero();
    else if (slider == &tlaKnob)
        on ? flashTlaOn() : flashTlaOff();
    else if (slider == &summingSwitch)
        on ? flashSummingOne() : flashSummingZero();
    else
        return;

    // Runs the refresh tick at once, so the TLA mode switch's visibility follows the new value
    // without waiting for the timer.
    timerCallback (refreshTimer);
}

//==============================================================================
const std::array<PluginGUI::Flash, PluginGUI::numFlashes>& PluginGUI::flashes()
{
    // The entry at position n serves flash index n and timer firstFlashTimer + n, so its order
    // must match the ...FlashIndex constants. Each entry pairs the member holding the icon's
    // opacity with the control whose bounds are repainted.
    static const std::array<Flash, numFlashes> table { {
        { &PluginGUI::analogZeroFlash, &PluginGUI::analogKnob },
        { &PluginGUI::analogOneFlash, &PluginGUI::analogKnob },
        { &PluginGUI::tlaOnFlash, &PluginGUI::tlaKnob },
        { &PluginGUI::tlaOffFlash, &PluginGUI::tlaKnob },
        { &PluginGUI::summingOneFlash, &PluginGUI::summingSwitch },
        { &PluginGUI::summingZeroFlash, &PluginGUI::summingSwitch },
    } };
    return table;
}

// Flashes are not started while bypassed. A flash begins fully lit and is then stepped every 100
// ms by its own timer.
void PluginGUI::startFlash (int flash)
{
    if (bypassButton.getToggleState())
        return;

    // A flash started again while it runs starts over.
    this->*flashes()[(size_t) flash].opacity = 1.0f;
    flashSteps[(size_t) flash] = 0;
    startTimer (firstFlashTimer + flash, 100);
}

// Traced by step: step 1 sets opacity 0, step 2 sets 1, and step 3 sets 0 and stops the timer.
// After the start, the icon is lit, dark, lit, then dark, over about 300 ms.
void PluginGUI::stepFlash (int flash)
{
    const auto& f = flashes()[(size_t) flash];
    const auto step = ++flashSteps[(size_t) flash];

    this->*f.opacity = step == 2 ? 1.0f : 0.0f;

    if (step >= 3)
        stopTimer (firstFlashTimer + flash);

    repaint ((this->*f.control).getBounds());
}

void PluginGUI::flashAnalogZero()  { startFlash (analogZeroFlashIndex); }
void PluginGUI::flashAnalogOne()   { startFlash (analogOneFlashIndex); }
void PluginGUI::flashTlaOn()       { startFlash (tlaOnFlashIndex); }
void PluginGUI::flashTlaOff()      { startFlash (tlaOffFlashIndex); }
void PluginGUI::flashSummingOne()  { startFlash (summingOneFlashIndex); }
void PluginGUI::flashSummingZero() { startFlash (summingZeroFlashIndex); }

//==============================================================================
void PluginGUI::timerCallback (int timerId)
{
    // A pending refresh request from the processor is answered by triggering a click on
    // infoDumpButton.
    if (timerId == refreshTimer)
    {
        if (pluginProcessor->takeGuiRefreshRequest())
            infoDumpButton.triggerClick();

        const auto summingOn = summingSwitch.getValue() != 0.0, tlaOn = tlaKnob.getValue() != 0.0;

        // The TLA mode switch is shown only when summing is off and TLA is on. Alpha below 0.7
        // serves as the "currently hidden" test, so later ticks do not repaint a switch that is
        // already shown.
        if (! summingOn && tlaOn && tlaModeSwitch.getAlpha() < 0.7f)
        {
            tlaModeSwitch.setAlpha (1.0f);
            tlaModeSkin.stepClicksEnabled = true;
            tlaModeSwitch.setInterceptsMouseClicks (true, true);
            tlaModeSwitch.repaint();
        }
        // Hidden by its alpha; an already hidden switch is not repainted.
        // While hidden it lets clicks and the wheel through to the panel
        // behind it, so that a blank slot neither changes the mode nor sends
        // the host an empty gesture.
        else if ((summingOn || ! tlaOn) && tlaModeSwitch.isVisible() && tlaModeSwitch.getAlpha() > 0.0f)
        {
            tlaModeSwitch.setAlpha (0.0f);
            tlaModeSkin.stepClicksEnabled = false;
            tlaModeSwitch.setInterceptsMouseClicks (false, false);
            tlaModeSwitch.repaint();
        }

        // The oversampling button is offered only at sample rates of 88200 Hz or more, and only
        // while the EQ is active.
        if (pluginProcessor->getLastSampleRate() >= 88200.0 && eqActiveButton.getToggleState())
        {
            if (! osButton.isVisible())
            {
                osButton.setVisible (true);
                osButton.setEnabled (true);
                osButton.repaint();
            }
        }
        else if (osButton.isVisible())
        {
            osButton.setVisible (false);
            osButton.setEnabled (false);
        }
    }
    else if (timerId >= firstFlashTimer && timerId < firstFlashTimer + numFlashes)
    {
        // Flash timers use the consecutive ids firstFlashTimer to firstFlashTimer + numFlashes -
        // 1.
        stepFlash (timerId - firstFlashTimer);
    }
    else if (timerId == sidechainLabelTimer)
    {
        // This is a one-shot timer: it hides the label and stops until the next switch-on.
        stopTimer (sidechainLabelTimer);
        sidechainHpLabelAlpha = 0.0f;
        repaint (sidechainLabelArea());
    }
    else if (timerId == bandMuteTimer)
    {
        // On each tick, all bands pass through the mute check and then the restore check. Holding
        // Ctrl+Alt over either knob of a band mutes it. Releasing both keys restores every
        // inactive band, and releasing only one key leaves the band muted.
        for (size_t band = 0; band < 4; ++band)
            muteBandWhileHeld (freqKnobs[band], gainKnobs[band]);
        for (size_t band = 0; band < 4; ++band)
            restoreBand (freqKnobs[band], gainKnobs[band]);

        // Each tick also sets the processor's editor-showing flag if it is not set.
        if (! pluginProcessor->isEditorShowing())
            pluginProcessor->setEditorShowing (true);
    }
}

void PluginGUI::muteBandWhileHeld (juce::Slider& freqKnob, juce::Slider& gainKnob)
{
    const auto mods = juce::ModifierKeys::currentModifiers;

    // isMouseOver (true) also counts the pointer over the knob's children.
    if (! (mods.isCtrlDown() && mods.isAltDown()) || ! (freqKnob.isMouseOver (true) || gainKnob.isMouseOver (true)))
        return;

    // A band whose two parts are both inactive already is skipped, so holding the keys does not
    // rewrite it on every tick.
    if (! pluginProcessor->isEqBandActive (freqKnob.getName()) && ! pluginProcessor->isEqBandActive (gainKnob.getName()))
        return;

    setBandActive (freqKnob, gainKnob, false);
}

void PluginGUI::restoreBand (juce::Slider& freqKnob, juce::Slider& gainKnob)
{
    const auto mods = juce::ModifierKeys::currentModifiers;

    if (mods.isCtrlDown() || mods.isAltDown())
        return;

    // A band with both parts active needs nothing; one inactive part is enough to trigger the
    // restore.
    if (pluginProcessor->isEqBandActive (freqKnob.getName()) && pluginProcessor->isEqBandActive (gainKnob.getName()))
        return;

    setBandActive (freqKnob, gainKnob, true);
}

// The processor keys each band part by its slider's name. While inactive, both knobs are disabled
// and drawn at half alpha.
void PluginGUI::setBandActive (juce::Slider& freqKnob, juce::Slider& gainKnob, bool active)
{
    pluginProcessor->setEqBandActive (freqKnob.getName(), active ? 1 : 0);
    pluginProcessor->setEqBandActive (gainKnob.getName(), active ? 1 : 0);

    for (auto* knob : { &freqKnob, &gainKnob })
    {
        knob->setAlpha (active ? 1.0f : 0.5f);
        knob->setEnabled (active);
        knob->repaint();
    }
}

void PluginGUI::saveCurrentSize()
{
    pluginProcessor->setExtraProperty (getWidth(), ids::width, extraChildType);
    pluginProcessor->setExtraProperty (getHeight(), ids::height, extraChildType);
    pluginProcessor->requestGuiRefresh();
}

//==============================================================================
juce::Rectangle<int> PluginGUI::sidechainLabelArea() const
{
    // The label area sits just below the button, at its width and 30% of its height. For example,
    // a button at (100, 40, 60, 20) gives (100, 60, 60, 6).
    const auto b = sidechainHpButton.getBounds();
    return { b.getX(), b.getBottom(), b.getWidth(), (int) (0.3f * (float) b.getHeight()) };
}

void PluginGUI::paintOverChildren (juce::Graphics& g)
{
    const auto W = (float) getWidth(), H = (float) getHeight();

    // The overlay is fetched and resampled when the theme or the size
    // changes; every other paint copies the pixels already made.
    if (overlayTheme != themeIsNew || overlayBounds != getLocalBounds() || meterOverlayImage.isNull())
    {
        // These values are the cache keys compared above; overlayPictures is cleared so that
        // nothing resampled for the old theme or size is reused.
        overlayTheme = themeIsNew;
        overlayBounds = getLocalBounds();
        meterOverlayImage = themeIsNew != 0 ? Q718_IMAGE (_METER_overlay_NEW_png) : Q718_IMAGE (_METER_overlay_OLD_png);
        overlayPictures.clear();
    }

    // A background that failed to decode has no width to scale by.
    if (backgroundImage.getWidth() > 0 && meterOverlayImage.isValid())
        overlayPictures.draw (g, meterOverlayImage,
                              juce::Rectangle<int> (0, 0, getWidth(), getWidth() * backgroundImage.getHeight() / backgroundImage.getWidth()).toFloat());

    // A flash's icon as it is drawn now.
    struct FlashIcon
    {
        float opacity;
        // A reference to the member image, so the table copies no pixels; it is valid only during
        // this paint.
        const juce::Image& icon;
        juce::Rectangle<float> area; // background pixels
    };

    // Each entry pairs the current opacity set by stepFlash with that flash's icon and its place
    // on the background.
    const FlashIcon flashIcons[] = {
        { analogZeroFlash, analogZeroIcon, panelLayout::flashAnalogZero },
        { analogOneFlash, analogOneIcon, panelLayout::flashAnalogOne },
        { tlaOnFlash, tlaOnIcon, panelLayout::flashTlaOn },
        { tlaOffFlash, tlaOffIcon, panelLayout::flashTlaOff },
        { summingOneFlash, summingOneIcon, panelLayout::flashSummingOne },
        { summingZeroFlash, summingZeroIcon, panelLayout::flashSummingZero },
    };

    // Unlike the controls, the icons keep fractional edges.
    const auto inDesignUnits = [] (float v) { return v * 0.5f; };
    for (const auto& f : flashIcons)
    {
        // A dark icon draws nothing.
        if (! f.icon.isValid() || f.opacity <= 0.0f)
            continue;

        // The area is halved into design units, then scaled by the panel's size over the design
        // size. For example, x = 200 gives 100, which at twice designWidth is drawn at 200 pixels.
        const auto x = inDesignUnits (f.area.getX()), y = inDesignUnits (f.area.getY());
        const auto w = inDesignUnits (f.area.getWidth()), h = inDesignUnits (f.area.getHeight());
        // The opacity stays set after the loop; the label below sets its own before drawing.
        g.setOpacity (f.opacity);
        overlayPictures.draw (g, f.icon, { x * W / designWidth, y * H / designHeight, w * W / designWidth, h * H / designHeight });
    }

    // The alpha is 1 after the filter is switched on and 0 once its timer fires.
    if (sidechainHpLabelAlpha != 0.0f)
    {
        const auto area = sidechainLabelArea();
        g.setOpacity (sidechainHpLabelAlpha);
        // The text height equals the area's height, which is 30% of the button's height.
        g.setFont (juce::Font().withHeight (0.3f * (float) sidechainHpButton.getHeight()));
        // Black at alpha 204 out of 255, further scaled by the label's alpha.
        g.setColour (juce::Colour ((juce::uint8) 0, 0, 0, (juce::uint8) 204).withMultipliedAlpha (sidechainHpLabelAlpha));
        g.fillRect (area);
        g.setColour (juce::Colours::white.withMultipliedAlpha (sidechainHpLabelAlpha));
        g.drawText ("80 Hz", area, juce::Justification::centred, true);
    }
}
