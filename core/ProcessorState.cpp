#include "core/PluginProcessor.h"

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->getTagName().equalsIgnoreCase (stateType))
            valueTreeState.replaceState (juce::ValueTree::fromXml (*xml));
}

juce::var PluginProcessor::getExtraProperty (const juce::String&, const juce::String&)
{
    return juce::var ("InvalidTree");
}

void PluginProcessor::setExtraProperty (const juce::var&, const juce::String&, const juce::String&) {}
