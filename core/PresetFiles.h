#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The preset folder and the passes over its files. Every preset file holds one
// state block as getStateInformation writes it. Each pass takes the list of
// full paths by value and returns the new list; the passes report no file
// errors. They run on the thread that constructs a processor or on the message
// thread, and several instances may run them on the same folder at once.

// "Varnel Kestrin/Q718 HVX Tandrel/Presets" under the shared documents folder.
juce::File getPresetFolder();

// The preset files directly in the folder, after deleting the leftovers of
// interrupted writes (see isInterruptedWriteLeftover). Leftovers are never
// listed, nor is any other file whose name starts with ".".
juce::StringArray listPresetFiles (const juce::File& folder);

// Writes the processor's state as the preset "Default" when no listed file
// has that name (ignoring case) and appends its path.
juce::StringArray ensureDefaultPreset (juce::StringArray list, juce::AudioProcessor& processor);

// Swaps the first entry named "Default" (ignoring case) with entry 0.
juce::StringArray moveDefaultPresetFirst (juce::StringArray list);

// Orders entries 1 to n-1 by preset name ignoring case; entry 0 stays.
juce::StringArray sortPresetFiles (juce::StringArray list);

// Sets each parsable file's preset-index entries to the file's position.
juce::StringArray renumberPresetIndices (juce::StringArray list);

// Sets each parsable file's preset-name entries to its file name without the
// extension, appending one when it has none.
juce::StringArray syncPresetNames (juce::StringArray list);

// Replaces the file with the replacement, keeping its mode, only when it still
// holds exactly the expected bytes (what the caller read before editing
// them): a save another instance or program made since then is never
// overwritten with older content. A link is written through to the file it
// points to, and a file the user may not write is left alone. Returns true
// when the replacement is in place.
bool replacePresetFileIfUnchanged (const juce::File& file, const juce::MemoryBlock& expected,
                                   const juce::MemoryBlock& replacement);

// The whole file at that position; empty when the index is outside the list or
// the file cannot be read.
juce::MemoryBlock loadPresetData (const juce::StringArray& list, int index);

// The file name of a path: the text after the last separator.
juce::String presetFileName (const juce::String& path);

// True for a name of the form juce::File::replaceWithData gives its hidden
// temporary file beside a preset: "." + the target's name without extension +
// "_temp" + a lower-case hexadecimal number (with a counter appended when that
// name was taken) + the preset extension.
bool isInterruptedWriteLeftover (const juce::String& fileName);

// A leftover younger than this may belong to a write still in progress in
// another instance; it is left for a later listing to remove.
constexpr int interruptedWriteMinimumAgeSeconds = 60;

// Preset files larger than this are treated as unreadable: a saved state is a
// few kilobytes, and reading a huge file whole could exhaust memory.
constexpr juce::int64 maxPresetFileBytes = 16 * 1024 * 1024;
