#pragma once

// What the preset window tests read back: a preset file's bytes and input
// gain, and the names a preset list shows.
#include "core/Identifiers.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

namespace presetprobe
{
inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// The input gain a preset file holds; NaN when it holds none.
inline float inputDbIn (const juce::File& file)
{
    const auto data = bytesOf (file);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize()))
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") == ids::input)
                return (float) child->getDoubleAttribute ("value");
    return std::numeric_limits<float>::quiet_NaN();
}

inline juce::StringArray itemTexts (const juce::ComboBox& combo)
{
    juce::StringArray texts;
    for (int i = 0; i < combo.getNumItems(); ++i)
        texts.add (combo.getItemText (i));
    return texts;
}
} // namespace presetprobe
