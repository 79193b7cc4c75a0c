/*
 * Finds a parameter row by identifier, using an exact match.
 */
#include "core/ParameterTable.h"

namespace params
{
const Row* findRow (const juce::String& id) noexcept
{
    // A linear scan returns the first match, or nullptr when none matches.
    for (const auto& row : parameterTable)
        if (*row.id == id)
            return &row;

    return nullptr;
}
} // namespace params
