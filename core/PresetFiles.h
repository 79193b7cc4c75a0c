#pragma once

#include "core/PresetFolderLock.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The preset folder and the passes over its files. Every preset file holds one
// state block as getStateInformation writes it. Each pass takes the list of
// full paths by value and returns the new list; the passes report no file
// errors. They run on the thread that constructs a processor or on the message
// thread, and several instances may run them on the same folder at once;
// their writes and the saves are ordered by the folder's lock
// (PresetFolderLock).

// "Varnel Kestrin/Q718 HVX Tandrel/Presets" under the shared documents folder.
juce::File getPresetFolder();

// The preset files directly in the folder, after deleting the leftovers of
// interrupted writes (see isInterruptedWriteLeftover). Leftovers are never
// listed, nor is any other file whose name starts with ".".
juce::StringArray listPresetFiles (const juce::File& folder);

// Writes the processor's state as the preset "Default" when no listed file
// has that name (ignoring case) and appends its path. It never waits for the
// folder's lock: while another holder keeps it, the file is made only where
// none is.
juce::StringArray ensureDefaultPreset (juce::StringArray list, juce::AudioProcessor& processor);

// Swaps the first entry named "Default" (ignoring case) with entry 0.
juce::StringArray moveDefaultPresetFirst (juce::StringArray list);

// Orders entries 1 to n-1 by preset name ignoring case; entry 0 stays.
juce::StringArray sortPresetFiles (juce::StringArray list);

// Sets each parsable file's preset-index entries to the file's position.
// This pass and the next never wait for the folder's lock: a file they would
// write while another holder keeps it is left for a later pass
// (presetPassLockWaitMs).
juce::StringArray renumberPresetIndices (juce::StringArray list);

// Sets each parsable file's preset-name entries to its file name without the
// extension, appending one when it has none.
juce::StringArray syncPresetNames (juce::StringArray list);

// A list position as preset files store it: a double, which a state writes
// as "7.0". Saves write it in this form as the passes do; every reader takes
// the whole number in front of the point, so files written earlier as "7"
// read the same.
inline double presetIndexValue (int position) noexcept { return (double) position; }

// Sets every preset-index entry of a state to the position (presetIndexValue).
// An entry that already holds the position as a number ("7" as well as "7.0")
// is left as it is. Returns true when any entry changed.
bool setPresetIndexEntries (juce::XmlElement& state, int position);

// Sets every preset-name entry of a state to the name, appending one as the
// last child when there is none. Returns true when anything changed.
bool setPresetNameEntries (juce::XmlElement& state, const juce::String& name);

// True for an existing file (a link counts as the file it points to) that
// this process must not replace: its owner may not write it (the user made it
// read-only), the permission bits of the class this process falls in (owner,
// group or others) deny writing, or the system refuses; or the same holds
// for the folder it is in, since a file is replaced through its folder. The
// bits are read rather than asked about, since a privileged process is told
// it may write anything.
bool isReadOnlyPresetFile (const juce::File& file);

// Writes a preset the user saves: the data replaces the file whatever it
// holds, through a hidden temporary file beside it, keeping an existing
// file's mode and writing through a link. A read-only file (see
// isReadOnlyPresetFile), and a new file in a read-only folder, are left
// undone, as is a save whose folder lock (PresetFolderLock) another holder
// keeps for longer than lockWaitMs. Returns true when the data is in place.
bool writePresetFile (const juce::File& file, const juce::MemoryBlock& data,
                      int lockWaitMs = presetFolderLockWaitMs);

// Replaces the file with the replacement, keeping its mode, only when it still
// holds exactly the expected bytes (what the caller read before editing
// them): a save another instance or program made since then is never
// overwritten with older content. The check and the replacement happen
// under the folder's lock, waiting for it no longer than the wait allows
// (a settings write shares one wait among all its files; a pass tries the
// lock once). The replacement takes the path in one step, by an exchange
// or, where the file system has none, a rename over it: the path never
// names nothing. A link is written through to the file it points to, and a
// read-only file (see isReadOnlyPresetFile) is left alone. Returns true when
// the replacement is in place.
bool replacePresetFileIfUnchanged (const juce::File& file, const juce::MemoryBlock& expected,
                                   const juce::MemoryBlock& replacement, PresetLockWait& wait);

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
