/*
 * Wraps the operating-system services the plug-in uses: the shared documents folder, a file check,
 * opening a file with the system, and the framework's millisecond counter. A process-wide override
 * replaces the documents folder for as long as it holds a non-empty File.
 */
#include "core/Platform.h"

namespace platform
{
namespace
{
    juce::SpinLock overrideLock;

    juce::File& overrideFolder()
    {
        static juce::File folder;
        return folder;
    }
} // namespace

juce::File getSharedDocumentsFolder()
{
    {
        // The spin lock keeps a read of the override from overlapping a write from another thread,
        // and the folder is copied out while the lock is held.
        const juce::SpinLock::ScopedLockType sl (overrideLock);
        if (overrideFolder() != juce::File())
            return overrideFolder();
    }

   #if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory);
   #else
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
   #endif
}

void setSharedDocumentsFolderOverride (const juce::File& folder)
{
    const juce::SpinLock::ScopedLockType sl (overrideLock);
    overrideFolder() = folder;
}

bool fileExists (const juce::File& file)
{
    return file.existsAsFile();
}

bool openDocument (const juce::File& file)
{
    // A missing file, or a directory, returns false without starting anything.
    if (! file.existsAsFile())
        return false;

    return file.startAsProcess();
}

juce::uint32 getMillisecondCounter() noexcept
{
    return juce::Time::getMillisecondCounter();
}
} // namespace platform
