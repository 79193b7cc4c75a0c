#include "core/PluginProcessor.h"
#include "core/ParameterTexts.h"

void PluginProcessor::addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                         const juce::String& identifier, const juce::String& name,
                                         mirror::Index mirrorEntry, float minValue, float maxValue,
                                         float step, float skew, bool symmetricSkew,
                                         std::function<juce::String (float, int)> valueToText,
                                         std::function<float (const juce::String&)> textToValue)
{
    parameterIds.add (identifier);

    const auto category = identifier == ids::gainReduction
                            ? juce::AudioProcessorParameter::compressorLimiterGainReductionMeter
                            : juce::AudioProcessorParameter::genericParameter;

    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel ({})
                          .withCategory (category)
                          .withStringFromValueFunction (std::move (valueToText))
                          .withValueFromStringFunction (std::move (textToValue));

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { identifier, 1 },
                                                             name,
                                                             juce::NormalisableRange<float> (minValue, maxValue, step, skew, symmetricSkew),
                                                             parameterMirror[(size_t) mirrorEntry].load(),
                                                             attributes));
}

juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    using namespace texts;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    auto add = [&] (const juce::String& id, const juce::String& name, mirror::Index entry,
                    float lo, float hi, float step, ToText toText,
                    FromText fromText = number(), float skew = 1.0f, bool symmetric = false)
    {
        addFloatParameter (layout, id, name, entry, lo, hi, step, skew, symmetric, std::move (toText), std::move (fromText));
    };

    add (ids::infoDump, "InfoDump", mirror::infoDump, 0, 1, 1, blank());
    add (ids::bypass, "Bypass", mirror::bypass, 0, 1, 1, onOff());
    add (ids::phaseFlip, "Polarity Flip", mirror::phaseFlip, 0, 1, 1, onOff());
    add (ids::compAttack, "Attack", mirror::compAttack, -10, 10, 0.01f, twoDecimal());
    add (ids::compRelease, "Release", mirror::compRelease, -10, 10, 0.01f, twoDecimal());
    add (ids::compOutput, "Comp Out", mirror::compOutput, -12, 12, 0.01f, decibels());
    add (ids::compRatio, "Ratio", mirror::compRatio, 0, 1, 1, ratio());
    add (ids::compScHp, "SC/HP", mirror::compScHp, 0, 1, 1, onOff());
    add (ids::compActive, "Comp Actv", mirror::compActive, 0, 1, 1, onOff());
    add (ids::compThreshold, "Threshold", mirror::compThreshold, -50, 0, 0.01f, twoDecimal(), texts::threshold(), 1.1f);
    add (ids::oversampling, "OS SW", mirror::oversampling, 0, 1, 1, onOff());
    add (ids::analog, "Analog", mirror::analog, 0, 1, 1, twoState ("Solvane", "Brisko"));
    add (ids::summing, "Summing", mirror::summing, 0, 1, 1, twoState ("2 Ch", "8 Ch"));
    add (ids::tla, "TLA", mirror::tla, 0, 1, 1, onOff());
    add (ids::tlaMode, "TLA Mode", mirror::tlaMode, 0, 1, 1, twoState ("MOD2", "MOD1"));
    add (ids::linkFaders, "Link Faders", mirror::linkFaders, 0, 1, 1, onOff());
    add (ids::faderL, "L Fader", mirror::faderL, -12, 12, 0.01f, decibels(), number(), 0.7f, true);
    add (ids::faderR, "R Fader", mirror::faderR, -12, 12, 0.01f, decibels(), number(), 0.7f, true);
    add (ids::eqLowBandShape, "EQ L Band", mirror::eqLowBandShape, 0, 1, 1, twoState ("Peak", "Lowshelf"));
    add (ids::eqHighBandShape, "EQ H Band", mirror::eqHighBandShape, 0, 1, 1, twoState ("Peak", "Highshelf"));
    add (ids::eqActive, "EQ ACTV", mirror::eqActive, 0, 1, 1, onOff());
    add (ids::eqMultiplier, "EQ Mult.", mirror::eqMultiplier, 0, 2, 1, multiplier());
    add (ids::hpf, "HPF", mirror::hpf, 0, 4, 1, filterStep (hpfTexts));
    add (ids::lpf, "LPF", mirror::lpf, 0, 4, 1, filterStep (lpfTexts));
    add (ids::eqLowFreq, "EQ L Freq", mirror::eqLowFreq, 0, 6, 1, bandFrequency (eqLowFrequencies));
    add (ids::eqLowMidFreq, "EQ LM Freq", mirror::eqLowMidFreq, 0, 6, 1, bandFrequency (eqLowMidFrequencies));
    add (ids::eqMidHighFreq, "EQ MH Freq", mirror::eqMidHighFreq, 0, 6, 1, bandFrequency (eqMidHighFrequencies));
    add (ids::eqHighFreq, "EQ H Freq", mirror::eqHighFreq, 0, 6, 1, bandFrequency (eqHighFrequencies));

    // The band gain texts follow the current "EQ Mult." factor.
    auto factor = [this] { return eqMultiplierFactor.load (std::memory_order_relaxed); };
    add (ids::eqLowGain, "EQ L Gain", mirror::eqLowGain, -5, 5, 1, bandGain (factor));
    add (ids::eqLowMidGain, "EQ LM Gain", mirror::eqLowMidGain, -5, 5, 1, bandGain (factor));
    add (ids::eqMidHighGain, "EQ MH Gain", mirror::eqMidHighGain, -5, 5, 1, bandGain (factor));
    add (ids::eqHighGain, "EQ H Gain", mirror::eqHighGain, -5, 5, 1, bandGain (factor));

    add (ids::eqTrim, "EQ Trim Out", mirror::eqTrim, -12, 12, 0.01f, decibels());
    add (ids::input, "Input", mirror::input, -12, 12, 0.01f, decibels());
    add (ids::bias, "BIAS", mirror::bias, -36, 36, 0.01f, decibels());

    if (juce::String (getWrapperTypeDescription (wrapperType)).equalsIgnoreCase ("AAX"))
        add (ids::gainReduction, "GR", mirror::gainReduction, 0, 1, 0.001f, plain());

    add (ids::punch, "Punch", mirror::punch, 0, 3, 1, plain());
    add (ids::widener, "Widener", mirror::widener, 0, 1, 1, onOff());
    add (ids::smooth, "Smooth", mirror::smooth, 0, 1, 1, onOff());

    return layout;
}
