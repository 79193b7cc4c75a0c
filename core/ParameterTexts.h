#pragma once

#include "core/ParameterTable.h"

#include <juce_core/juce_core.h>
#include <functional>

// Value-to-text and text-to-value rules of the parameters. Every function has
// the framework's signatures: (value in parameter units, maximum length) and
// (text) -> value.
namespace texts
{
using ToText = std::function<juce::String (float, int)>;
using FromText = std::function<float (const juce::String&)>;

// Two decimals, fixed point; a value that rounds to zero reads "0.00", never "-0.00".
juce::String twoDecimals (double value);

// Shortest form with at most six significant digits: 30, 12500, 0.5.
juce::String plainNumber (double value);

ToText onOff();
ToText blank();
ToText twoDecimal();
ToText decibels();
ToText plain();
ToText twoState (const juce::String& onText, const juce::String& offText);
ToText ratio();
ToText filterStep (const juce::StringArray& table);
ToText bandFrequency (const juce::Array<float>& table);
ToText bandGain (std::function<float()> currentFactor);
ToText multiplier();

FromText number();
FromText threshold();

// The value-to-text function of a row; band gains read the current "EQ Mult."
// factor through currentFactor.
ToText forRow (const params::Row& row, std::function<float()> currentFactor);

// The text-to-value function of a row. A stepped parameter first looks for the
// step whose shown text equals the typed one (trimmed, ignoring case), then for
// the step whose shown text starts with the same number as the typed text; the
// row's own reading decides everything else.
FromText typedValue (const params::Row& row, ToText valueToText);
} // namespace texts
