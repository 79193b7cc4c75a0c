#pragma once

#include <juce_core/juce_core.h>

// The editor's global settings (theme option, audio-dimming transition,
// default window size) live as extra entries inside the preset files: an
// element whose first attribute "id" holds the key and whose second
// attribute "value" the value. These functions work on a list of preset file
// paths as the preset folder's listing gives it. A file that cannot be read,
// does not parse or holds another plug-in's state is treated as holding no
// settings and is never written.
namespace globalsettings
{
// The value text of the setting in the preset "Default" (the first entry once
// "Default" is brought to the front), or extraentries::missingText when it is
// not there.
juce::var get (const juce::StringArray& presetFiles, const juce::String& section, const juce::String& key);

// Writes the setting into every preset file, appending it with the initial
// value first where no element carries the key.
void set (const juce::StringArray& presetFiles, const juce::String& section, const juce::String& key,
          const juce::var& value, const juce::var& initialValue);

// Writes the window size into every file named "Default" of the list.
void saveDefaultSize (const juce::StringArray& presetFiles, float width, float height);

// The keys of the settings that only the preset "Default" decides.
const juce::StringArray& keptInDefaultPreset();

// Copies the entries of those keys from the state read from the file
// "Default" into a state about to be written over it, replacing the entries of
// the same keys there, so that saving over "Default" keeps them.
void carryDefaultPresetEntries (const juce::XmlElement& existing, juce::XmlElement& replacement);

// True for a path whose file name is "Default" with the preset extension.
bool isDefaultPresetPath (const juce::String& path);
} // namespace globalsettings
