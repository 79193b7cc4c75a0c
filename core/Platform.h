#pragma once

#include <juce_core/juce_core.h>

// The few operating-system services the plug-in needs beyond the framework:
// the shared documents folder (which holds the preset folder and the user
// guides), whether a file exists, opening a document with the system viewer,
// and a millisecond clock. Tests can redirect the documents folder.
namespace platform
{
// On Linux the user's own documents folder: the system-wide one is not
// writable by a user.
juce::File getSharedDocumentsFolder();

// Redirects getSharedDocumentsFolder (an empty File restores the default).
void setSharedDocumentsFolderOverride (const juce::File& folder);

bool fileExists (const juce::File& file);

// Opens a document with the system's viewer; false when nothing was started.
bool openDocument (const juce::File& file);

juce::uint32 getMillisecondCounter() noexcept;
} // namespace platform
