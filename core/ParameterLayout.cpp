/*
 * Builds the host's parameter layout from parameterTable. createParameterLayout keeps the rows
 * shown in every build, plus the aaxOnly rows when the wrapper is AAX. The row overload turns each
 * kept row into a range, a host category and text functions. The general overload records the
 * identifier and adds a float parameter whose initial value is read from the chain's mirror.
 */
#include "core/PluginProcessor.h"
#include "core/ParameterTexts.h"

void PluginProcessor::addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                         const juce::String& identifier, const juce::String& name,
                                         mirror::Index mirrorEntry, float minValue, float maxValue,
                                         float step, float skew, bool symmetricSkew,
                                         juce::AudioProcessorParameter::Category category,
                                         std::function<juce::String (float, int)> valueToText,
                                         std::function<float (const juce::String&)> textToValue)
{
    // parameterIds gets the identifiers in table order, skipping the rows left out of the layout.
    parameterIds.add (identifier);

    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel ({})
                          .withCategory (category)
                          .withStringFromValueFunction (std::move (valueToText))
                          .withValueFromStringFunction (std::move (textToValue));

    // The default comes from the mirror entry, not from the row's defaultValue.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { identifier, 1 },
                                                             name,
                                                             juce::NormalisableRange<float> (minValue, maxValue, step, skew, symmetricSkew),
                                                             chain.mirrorValue (mirrorEntry),
                                                             attributes));
}

void PluginProcessor::addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const params::Row& row)
{
    // The band gain texts follow the current "EQ Mult." factor.
    auto toText = texts::forRow (row, [this] { return eqMultiplierFactor.load (std::memory_order_relaxed); });
    // fromText is built from toText before toText is moved into the layout below; swapping these
    // steps would hand it a moved-from function.
    auto fromText = texts::typedValue (row, toText);

    // Only the gain-reduction meter row gets the compressor meter category; every other row is
    // generic.
    addFloatParameter (layout, *row.id, row.name, row.entry, row.range.minValue, row.range.maxValue,
                       row.range.step, row.range.skew, row.range.symmetricSkew,
                       row.category == params::Category::gainReductionMeter
                           ? juce::AudioProcessorParameter::compressorLimiterGainReductionMeter
                           : juce::AudioProcessorParameter::genericParameter,
                       std::move (toText), std::move (fromText));
}

juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // In AAX builds this adds the aaxOnly "GR" row. Internal rows never reach the layout in any
    // build.
    const auto aaxBuild = juce::String (getWrapperTypeDescription (wrapperType)).equalsIgnoreCase ("AAX");

    for (const auto& row : params::parameterTable)
        if (row.exposure == params::Exposure::everyBuild || (row.exposure == params::Exposure::aaxOnly && aaxBuild))
            addFloatParameter (layout, row);

    return layout;
}
