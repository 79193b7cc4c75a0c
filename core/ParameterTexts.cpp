/*
 * Turns parameter values into display text, and typed text back into values. The text builders
 * return lambdas with the framework's (value, maximum length) signature, and forRow picks one by
 * the row's text rule. typedValue wraps a row's reading so that a stepped parameter first matches
 * typed text against the texts its own valueToText shows for each step. twoDecimals and
 * plainNumber are the shared formatters, and both print non-finite input as 0.
 */
#include "core/ParameterTexts.h"
#include "core/ChoiceTables.h"

#include <cmath>

namespace texts
{
juce::String twoDecimals (double value)
{
    // NaN and infinities print as 0.00.
    if (! std::isfinite (value))
        value = 0.0;

    // Anything that prints as zero prints without a sign.
    if (std::abs (value) < 0.005)
        value = 0.0;

    return juce::String (value, 2);
}

juce::String plainNumber (double value)
{
    if (! std::isfinite (value))
        value = 0.0;

    // The decimal count is 6 minus the number of integer digits, counting at least one: 12500 has
    // floor(4.097) + 1 = 5 digits, so one decimal gives "12500.0"; 0.5 counts as 1 digit, so five
    // decimals give "0.50000".
    auto text = juce::String (value, 6 - juce::jmax (1, (int) std::floor (std::log10 (juce::jmax (1.0, std::abs (value)))) + 1));
    // Zeros are trimmed only when a point is present, so a whole number such as 30 keeps its zero;
    // the second trim drops a bare point, turning "12500." into "12500".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative value such as -0.000001 trims down to "-0" and reads as "0".
    return text == "-0" ? juce::String ("0") : text;
}

ToText onOff()
{
    return [] (float v, int) { return juce::String (v > 0.5f ? "ON" : "OFF"); };
}

ToText blank()
{
    return [] (float, int) { return juce::String (" "); };
}

ToText twoDecimal()
{
    return [] (float v, int) { return twoDecimals (v); };
}

ToText decibels()
{
    return [] (float v, int) { return twoDecimals (v) + " dB"; };
}

ToText plain()
{
    return [] (float v, int) { return plainNumber (v); };
}

ToText twoState (const juce::String& onText, const juce::String& offText)
{
    // Both strings are captured by value, so the returned function keeps its own copies.
    return [onText, offText] (float v, int) { return v > 0.5f ? onText : offText; };
}

ToText ratio()
{
    return [] (float v, int) { return juce::String (v == 0.0f ? "A" : "B"); };
}

ToText filterStep (const juce::StringArray& table)
{
    // The table is captured by reference, so it must outlive the returned function.
    return [&table] (float v, int) { return table[stepIndex (v, table.size())]; };
}

ToText bandFrequency (const juce::Array<float>& table)
{
    // The step's frequency from the table prints in the shortest form, for example 12500 rather
    // than 12500.0.
    return [&table] (float v, int) { return plainNumber (table[stepIndex (v, table.size())]); };
}

ToText bandGain (std::function<float()> currentFactor)
{
    return [currentFactor] (float v, int)
    {
        const auto step = truncatedStep (v, -5, 5);
        // currentFactor is called on each conversion, so the shown gain follows the current factor
        // without rebuilding the function.
        return twoDecimals ((float) eqGainStepToDb (step) * currentFactor());
    };
}

ToText multiplier()
{
    // The value is taken as one of three steps, and that step's factor prints with two decimals.
    return [] (float v, int) { return twoDecimals (eqMultiplierStepToFactor (stepIndex (v, 3))); };
}

FromText number()
{
    return [] (const juce::String& text) { return (float) text.getDoubleValue(); };
}

FromText threshold()
{
    return [] (const juce::String& text)
    {
        const auto v = (float) text.getDoubleValue();
        // A positive typed number is negated, so "20" gives -20, while "-20" stays -20.
        return v > 0.0f ? -v : v;
    };
}

ToText forRow (const params::Row& row, std::function<float()> currentFactor)
{
    using params::ValueText;

    switch (row.text.rule)
    {
        case ValueText::blank:         return blank();
        case ValueText::onOff:         return onOff();
        case ValueText::twoState:      return twoState (row.text.onText, row.text.offText);
        case ValueText::twoDecimal:    return twoDecimal();
        case ValueText::decibels:      return decibels();
        case ValueText::plainNumber:   return plain();
        case ValueText::ratio:         return ratio();
        // filterStep and bandFrequency dereference the row's table pointers, so rows with these
        // rules need them set.
        case ValueText::filterStep:    return filterStep (*row.text.stepTexts);
        case ValueText::bandFrequency: return bandFrequency (*row.text.stepValues);
        case ValueText::bandGain:      return bandGain (std::move (currentFactor));
        case ValueText::multiplier:    return multiplier();
    }

    // A rule value outside the named cases falls out of the switch and prints as a plain number.
    return plain();
}

namespace
{
// A text that starts with a decimal number, as getDoubleValue would read it.
bool startsWithNumber (const juce::String& text)
{
    // The text may start with a sign and then a point, but a digit must follow: "-.5" and "+3"
    // pass, while "-" and ".x" fail.
    auto p = text.getCharPointer();

    if (*p == '+' || *p == '-')
        ++p;

    if (*p == '.')
        ++p;

    return juce::CharacterFunctions::isDigit (*p);
}
} // namespace

FromText typedValue (const params::Row& row, ToText valueToText)
{
    // Threshold rows read typed numbers as negative; all other rows read them as they are.
    const auto reading = row.reading == params::Reading::threshold ? threshold() : number();

    // A parameter that is not stepped reads the typed text directly.
    if (! row.isStepped())
        return reading;

    // The range ends are truncated to int, and every integer between them counts as a step to
    // compare.
    const auto lowest = (int) row.range.minValue;
    const auto highest = (int) row.range.maxValue;

    return [lowest, highest, valueToText = std::move (valueToText), reading] (const juce::String& text)
    {
        const auto typed = text.trim();

        // The first pass looks for an exact text match, ignoring case and surrounding spaces, so
        // "on" matches a step shown as "ON".
        for (int step = lowest; step <= highest; ++step)
            if (valueToText ((float) step, 0).trim().equalsIgnoreCase (typed))
                return (float) step;

        // The second pass compares leading numbers, so "1.50" or "12500 Hz" matches a step shown
        // as "1.5" or "12500".
        if (startsWithNumber (typed))
        {
            const auto typedNumber = typed.getDoubleValue();

            for (int step = lowest; step <= highest; ++step)
            {
                const auto shownText = valueToText ((float) step, 0).trim();

                if (startsWithNumber (shownText) && shownText.getDoubleValue() == typedNumber)
                    return (float) step;
            }
        }

        // When neither pass matches, the row's reading parses the untrimmed text, so the result
        // need not be one of the steps.
        return reading (text);
    };
}
} // namespace texts
