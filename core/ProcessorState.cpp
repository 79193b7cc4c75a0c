#include "core/PluginProcessor.h"
#include "core/ExtraEntries.h"
#include "core/StateBlock.h"

#include <cmath>

namespace
{
const juce::Identifier parameterChildType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
} // namespace

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState flushes the parameter values into the tree and copies it under
    // the value-tree state's lock; the XML is written outside it.
    const auto copy = valueTreeState.copyState();

    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = stateblock::parse (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);

    if (! newState.isValid())
        return;

    // A block is outside input. The framework would turn a value that is not
    // a finite number into a non-finite parameter value, and would leave a
    // parameter without a child at whatever value it had; both take the
    // parameter's default instead. Values are stored as the parameter will
    // hold them (inside the range, on its steps): the framework writes a
    // parameter back into the tree only when its value moved, so an
    // out-of-range text would otherwise survive into the next save or not,
    // depending on the value before loading.
    for (const auto& id : parameterIds)
    {
        auto* parameter = valueTreeState.getParameter (id);

        if (parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto legal = [parameter] (float v)
        {
            // Twice, as the framework's parameter and its tree adapter each convert once.
            return parameter->convertFrom0to1 (parameter->convertTo0to1 (parameter->convertFrom0to1 (parameter->convertTo0to1 (v))));
        };
        const auto defaultValue = legal (parameter->convertFrom0to1 (parameter->getDefaultValue()));
        bool found = false;

        for (auto child : newState)
        {
            // The framework ties a parameter to the last child carrying its
            // id, whatever the child's type, so every such child is treated.
            if (child.getProperty (idProperty).toString() != id)
                continue;

            found = true;
            const auto stored = child.hasProperty (valueProperty) ? (double) child.getProperty (valueProperty)
                                                                  : std::numeric_limits<double>::quiet_NaN();
            const auto value = std::isfinite (stored) ? legal ((float) juce::jlimit ((double) range.start, (double) range.end, stored))
                                                      : defaultValue;

            if (! child.hasProperty (valueProperty) || stored != (double) value)
                child.setProperty (valueProperty, value, nullptr);
        }

        if (! found)
        {
            juce::ValueTree child (parameterChildType);
            child.setProperty (idProperty, id, nullptr);
            child.setProperty (valueProperty, defaultValue, nullptr);
            newState.appendChild (child, nullptr);
        }
    }

    // Everything above allocates and runs before the state is touched;
    // replaceState swaps the tree under the value-tree state's lock and clears
    // the undo history, then the framework moves every parameter to its child.
    valueTreeState.replaceState (newState);
}

juce::var PluginProcessor::getExtraProperty (const juce::String& key, const juce::String& childType)
{
    return extraentries::get (valueTreeState.state, key, childType);
}

void PluginProcessor::setExtraProperty (const juce::var& value, const juce::String& key, const juce::String& childType)
{
    extraentries::set (valueTreeState.state, value, key, childType, &undoManager);
}

void PluginProcessor::clearModifiedMark()
{
    setExtraProperty (0, ids::redDotState, extraChildType);
    stateModified = false;
}

void PluginProcessor::recordStateVersion (const juce::String& thisVersion)
{
    stateVersionText = getExtraProperty (ids::version, extraChildType).toString();
    setExtraProperty (thisVersion, ids::version, extraChildType);
}
