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
    return (float) p.getMeterValue (slot);
}

bool hasStereoFirstInputBus (const PluginProcessor& p)
{
    const auto* bus = p.getBus (true, 0);
    return bus != nullptr && bus->getNumberOfChannels() > 1;
}
} // namespace

PluginGUI::PluginGUI (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (&p),
      presetBar (p),
      meterL ([this] { return meterLevel (*processor, 8); },
              [this] { return meterLevel (*processor, 4); },
              [this] { return meterLevel (*processor, 10); },
              [this] { return meterLevel (*processor, 6); }),
      meterR ([this] { return processor->getTotalNumInputChannels() < 2 ? -100.0f : meterLevel (*processor, 9); },
              [this] { return meterLevel (*processor, hasStereoFirstInputBus (*processor) ? 5 : 4); },
              [this] { return processor->getTotalNumInputChannels() < 2 ? -100.0f : meterLevel (*processor, 11); },
              [this] { return meterLevel (*processor, hasStereoFirstInputBus (*processor) ? 7 : 6); }),
      grLamp ([this] { return processor->gainReductionDb.load (std::memory_order_relaxed); }),
      grReadout ([this] { return processor->gainReductionDb.load (std::memory_order_relaxed); })
{
    createAttachments();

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
    for (size_t i = 0; i < freqKnobs.size(); ++i)
        attachSlider (freqKnobs[i], freqKnobSkins[i]);
    for (size_t i = 0; i < gainKnobs.size(); ++i)
        attachSlider (gainKnobs[i], gainKnobSkins[i]);
    attachButton (themeButton, &themeSkin, 0);
    addAndMakeVisible (meterL);
    addAndMakeVisible (meterR);

    faderLinker.setLinked (processor->parameterMirror[(size_t) mirror::linkFaders].load() != 0.0f);

    addMouseListener (this, true);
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
    abSwitch.setToggleState (processor->activeStateSlot != 0, juce::dontSendNotification);
    copySkin.selectCopyDirection (processor->activeStateSlot != 0);
    attachSlider (biasKnob, biasSkin);
    attachButton (sizeButton, &sizeSkin, 0);

    const auto restoreMeterTap = [this] (juce::ToggleButton& button, LAFs::ButtonLAF& skin, const juce::String& key,
                                         std::atomic<float>& position)
    {
        attachButton (button, &skin, 0);
        button.setToggleState ((bool) processor->getExtraProperty (key, extraChildType), juce::dontSendNotification);
        position.store (button.getToggleState() ? 1.0f : 0.0f);
    };
    restoreMeterTap (meterTapButtonL, meterTapSkinL, ids::meterLPos, processor->meterLPos);
    restoreMeterTap (meterTapButtonR, meterTapSkinR, ids::meterRPos, processor->meterRPos);

    createStepButtons (lowFreqSteps, "LFreq", eqLowFrequencies);
    createStepButtons (lowMidFreqSteps, "LMFreq", eqLowMidFrequencies);
    createStepButtons (highMidFreqSteps, "MHFreq", eqMidHighFrequencies);
    createStepButtons (highFreqSteps, "HFreq", eqHighFrequencies);
    createStepButtons (lowGainSteps, "LGain", eqGainSteps);
    createStepButtons (lowMidGainSteps, "LMGain", eqGainSteps);
    createStepButtons (highMidGainSteps, "MHGain", eqGainSteps);
    createStepButtons (highGainSteps, "HGain", eqGainSteps);

    processor->valueTreeState.state.addListener (&stateLoadWatcher);

    timerCallback (refreshTimer);
}

PluginGUI::~PluginGUI()
{
    processor->editorShowing = false;
    processor->valueTreeState.state.removeListener (&stateLoadWatcher);
    stateLoadWatcher.cancelPendingUpdate();

    while (! attachments.empty())
        attachments.pop_back();
}

//==============================================================================
void PluginGUI::createAttachments()
{
    using Slider = juce::AudioProcessorValueTreeState::SliderAttachment;
    using Button = juce::AudioProcessorValueTreeState::ButtonAttachment;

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
    meterTapButtonL.setName (ids::meterLPos);
    meterTapButtonR.setName (ids::meterRPos);

    auto& state = processor->valueTreeState;
    attachments.reserve (std::size (bindings));

    for (const auto& b : bindings)
    {
        Attachment a;
        a.parameterId = b.id;

        if (b.slider != nullptr)
        {
            b.slider->setName (b.id);
            a.control = b.slider;
            a.slider = std::make_unique<Slider> (state, b.id, *b.slider);
        }
        else
        {
            if (b.button != &infoDumpButton)
                b.button->setName (b.id);
            a.control = b.button;
            a.button = std::make_unique<Button> (state, b.id, *b.button);
        }

        attachments.push_back (std::move (a));
    }
}

void PluginGUI::attachSlider (juce::Slider& slider, LAFs::SliderLAF& skin)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);

    if (skin.style != 0)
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
juce::Rectangle<int> PluginGUI::scaled (int x, int y, int w, int h) const
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto sx = [W] (int v) { return (int) ((float) v * 0.5f * W / designWidth); };
    const auto sy = [H] (int v) { return (int) ((float) v * 0.5f * H / designHeight); };
    return { sx (x), sy (y), sx (w), sy (h) };
}

void PluginGUI::placeComponent (int x, int y, int w, int h, juce::Component& c)
{
    c.setBounds (scaled (x, y, w, h));
}

void PluginGUI::placeButton (int x, int y, int w, int h, juce::Button& button, LAFs::ButtonLAF& skin,
                             float drawW, float drawH, float centreX, float centreY)
{
    button.setBounds (scaled (x, y, w, h));
    skin.setDrawArea ((float) button.getWidth(), (float) button.getHeight(), drawW, drawH, centreX, centreY);
}

void PluginGUI::placeSlider (int x, int y, int w, int h, juce::Slider& slider, LAFs::SliderLAF& skin,
                             float areaW, float areaH, float centreX, float centreY)
{
    slider.setBounds (scaled (x, y, w, h));
    skin.setDrawArea ((float) slider.getWidth(), (float) slider.getHeight(), areaW, areaH, centreX, centreY);

    switch (skin.style)
    {
        case 9: case 20: case 21: case 22: case 24: case 25: case 26:
            slider.setMouseDragSensitivity ((int) (0.5f * (float) slider.getWidth()));
            skin.valueLabelEnabled = false;
            break;
        case 18:
            skin.valueLabelEnabled = false;
            break;
        case 19:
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
    const auto w = (float) slider.getWidth(), h = (float) slider.getHeight();
    mask.setBounds (slider.getBounds());
    mask.setHole ((float) (fx * w), (float) (fy * h), (float) (fw * w), (float) (fh * h));
}

void PluginGUI::placeFrequencySteps (juce::Slider& knob, juce::OwnedArray<juce::ToggleButton>& steps)
{
    static constexpr float offsets[7][2] = { { -0.25f, 0.9f }, { -0.43f, 0.33f }, { -0.25f, -0.2f }, { 0.3f, -0.4f },
                                             { 0.87f, -0.2f }, { 1.05f, 0.33f }, { 0.85f, 0.9f } };
    const auto k = knob.getBounds().toFloat();
    const auto w = (int) ((float) getWidth() * 25.0f / designWidth);
    const auto h = (int) ((float) getHeight() * 20.0f / designHeight);

    for (int i = 0; i < steps.size() && i < 7; ++i)
        steps[i]->setBounds ((int) (k.getX() + offsets[i][0] * k.getWidth()),
                             (int) (k.getY() + offsets[i][1] * k.getHeight()), w, h);
}

void PluginGUI::placeGainSteps (juce::Slider& knob, juce::OwnedArray<juce::ToggleButton>& steps)
{
    static constexpr float offsets[11][2] = { { -0.07f, 0.65f }, { -0.3f, 0.47f }, { -0.3f, 0.23f }, { -0.3f, 0.01f },
                                              { -0.02f, -0.15f }, { 0.32f, -0.28f }, { 0.66f, -0.15f }, { 0.95f, 0.01f },
                                              { 1.0f, 0.23f }, { 0.95f, 0.47f }, { 0.7f, 0.65f } };
    const auto k = knob.getBounds().toFloat();
    const auto w = (int) ((float) getWidth() * 20.0f / designWidth);
    const auto h = (int) ((float) getHeight() * 17.5f / designHeight);
    const auto middleH = (int) ((float) getHeight() * 20.0f / designHeight);

    for (int i = 0; i < steps.size() && i < 11; ++i)
        steps[i]->setBounds ((int) (k.getX() + offsets[i][0] * k.getWidth()),
                             (int) (k.getY() + offsets[i][1] * k.getHeight()), w, i == 5 ? middleH : h);
}

void PluginGUI::resized()
{
    const auto W = (float) getWidth(), H = (float) getHeight();

    placeButton (5, 5, 60, 38, bypassButton, bypassSkin, 0, 0, 0, 0);
    placeButton (69, 5, 60, 38, phaseButton, phaseSkin, 0, 0, 0, 0);
    placeButton (259, 5, 58, 38, smoothButton, smoothSkin, 0, 0, 0, 0);
    placeButton (321, 5, 60, 38, osButton, osSkin, 0, 0, 0, 0);
    placeButton (854, 102, 82, 96, powerButton, powerSkin, 0, 0, 0, 0);
    placeComponent (558, 5, 500, 38, presetBar); // the bar's own design size
    placeSlider (969, 122, 111, 180, inputKnob, inputSkin, 0, 0, 0, 0);
    placeSlider (969, 300, 111, 180, biasKnob, biasSkin, 0, 0, 0, 0);
    placeSlider (944, 944, 82, 192, ratioSwitch, ratioSkin, 0, 0, 0, 0);
    placeButton (1027, 944, 82, 96, compActiveButton, compActiveSkin, 0, 0, 0, 0);
    placeButton (1027, 1037, 82, 96, sidechainHpButton, sidechainHpSkin, 0, 0, 0, 0);
    placeSlider (72, 952, 174, 220, thresholdKnob, thresholdSkin, 0, 0, 0, 0);
    placeSlider (296, 952, 174, 220, attackKnob, attackSkin, 0, 0, 0, 0);
    placeSlider (520, 952, 174, 220, releaseKnob, releaseSkin, 0, 0, 0, 0);
    placeSlider (744, 952, 174, 220, compOutKnob, compOutSkin, 0, 0, 0, 0);
    placeComponent (463, 932, 68, 68, grLamp);
    placeComponent (390, 5, 150, 38, grReadout);
    placeButton (1175, 105, 60, 60, analogZeroZone, analogZeroZoneSkin, 0, 0, 0, 0);
    placeButton (1295, 105, 60, 60, analogOneZone, analogOneZoneSkin, 0, 0, 0, 0);

    placeSlider (1165, 100, 205, 263, analogKnob, analogSkin, 0, 0, 0, 0);
    placeMask (analogMask, analogKnob, 0.2f, 0.25f, 0.6f, 0.5f);

    placeButton (869, 320, 52, 42, summingOneZone, summingOneZoneSkin, 0, 0, 0, 0);
    placeButton (869, 420, 52, 42, summingZeroZone, summingZeroZoneSkin, 0, 0, 0, 0);
    placeSlider (847, 319, 94, 167, summingSwitch, summingSkin, 0, 0, 0, 0);
    placeMask (summingMask, summingSwitch, 0.25f, 0.25f, 0.5, 0.4f);

    placeButton (1385, 110, 50, 50, tlaOffZone, tlaOffZoneSkin, 0, 0, 0, 0);
    placeButton (1495, 110, 50, 50, tlaOnZone, tlaOnZoneSkin, 0, 0, 0, 0);
    placeSlider (1365, 100, 205, 263, tlaKnob, tlaSkin, 0, 0, 0, 0);
    placeMask (tlaMask, tlaKnob, 0.2f, 0.25f, 0.6f, 0.5f);

    placeSlider (1265, 5, 76, 38, tlaModeSwitch, tlaModeSkin, 0, 0, 0, 0);
    placeSlider (936, 517, 190, 184, lpfKnob, lpfSkin, 0, 0, 0, 0);
    placeSlider (936, 695, 190, 184, hpfKnob, hpfSkin, 0, 0, 0, 0);
    placeButton (1344, 1104, 49, 30, linkButton, linkSkin, 0, 0, 0, 0);
    placeSlider (1183, 472, 188, 711, faderL, faderSkinL, 0, 0, 0, 0);
    placeSlider (1373, 472, 188, 711, faderR, faderSkinR, 0, 0, 0, 0);

    const auto placeBandSwitch = [this] (int x, juce::Slider& slider, LAFs::SliderLAF& skin, ComponentMask& mask)
    {
        placeSlider (x, 640, 94, 154, slider, skin, 0, 0, 0, 0);
        placeMask (mask, slider, 0.27f, 0.26f, 0.48f, 0.33);
    };
    placeBandSwitch (223, lowBandSwitch, lowBandSkin, lowBandMask);
    placeBandSwitch (672, highBandSwitch, highBandSkin, highBandMask);

    placeButton (1446, 5, 96, 38, themeButton, themeSkin, 0, 0, 0, 0);

    const auto placeMeter = [W, H] (IOMeter& meter, float x)
    {
        meter.setBounds ((int) (W * x / designWidth), (int) (H * 99.0f / designHeight),
                         (int) (W * 139.0f / designWidth), (int) (H * 112.5f / designHeight));
    };
    placeMeter (meterL, 57.0f);
    placeMeter (meterR, 250.0f);

    placeButton (254, 640, 35, 37, lowBandOneZone, lowBandOneZoneSkin, 0, 0, 0, 0);
    placeButton (253, 726, 38, 31, lowBandZeroZone, lowBandZeroZoneSkin, 0, 0, 0, 0);
    placeButton (702, 641, 35, 37, highBandOneZone, highBandOneZoneSkin, 0, 0, 0, 0);
    placeButton (702, 726, 37, 31, highBandZeroZone, highBandZeroZoneSkin, 0, 0, 0, 0);
    placeButton (455, 502, 82, 96, eqActiveButton, eqActiveSkin, 0, 0, 0, 0);
    placeSlider (422, 627, 120, 157, multSwitch, multSkin, 0, 0, 0, 0);
    placeSlider (450, 828, 92, 85, trimKnob, trimSkin, 0, 0, 0, 0);
    placeMask (multMask, multSwitch, 0.42f, 0.3f, 0.4f, 0.36f);
    placeButton (475, 643, 40, 30, multTwoZone, multTwoZoneSkin, 0, 0, 0, 0);
    placeButton (432, 685, 40, 30, multOneZone, multOneZoneSkin, 0, 0, 0, 0);
    placeButton (475, 727, 40, 30, multZeroZone, multZeroZoneSkin, 0, 0, 0, 0);

    static constexpr int bandX[4] = { 104, 328, 552, 776 };
    juce::OwnedArray<juce::ToggleButton>* freqSteps[4] = { &lowFreqSteps, &lowMidFreqSteps, &highMidFreqSteps, &highFreqSteps };
    juce::OwnedArray<juce::ToggleButton>* gainSteps[4] = { &lowGainSteps, &lowMidGainSteps, &highMidGainSteps, &highGainSteps };

    for (size_t band = 0; band < 4; ++band)
    {
        placeSlider (bandX[band], 555, 111, 111, freqKnobs[band], freqKnobSkins[band], 0, 0, 0, 0);
        placeFrequencySteps (freqKnobs[band], *freqSteps[band]);
    }

    for (size_t band = 0; band < 4; ++band)
    {
        placeSlider (bandX[band], 737, 111, 170, gainKnobs[band], gainKnobSkins[band], 0, 0, 0, 0);
        placeGainSteps (gainKnobs[band], *gainSteps[band]);
    }

    placeButton (1080, 5, 96, 38, abSwitch, abSkin, 0, 0, 0, 0);
    placeButton (1180, 5, 64, 38, copyButton, copySkin, 0, 0, 0, 0);
    placeButton (1555, 1175, 65, 30, sizeButton, sizeSkin, 0, 0, 0, 0);
    placeButton (105, 340, 80, 33, meterTapButtonL, meterTapSkinL, 0, 0, 0, 0);
    placeButton (490, 340, 80, 33, meterTapButtonR, meterTapSkinR, 0, 0, 0, 0);
}
