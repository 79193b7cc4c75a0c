/*
 * Sends each save dialog either to a function set through setSaveDialogsOverride or to the
 * system's asynchronous JUCE dialogs. All three calls check the matching member of one shared
 * Dialogs value, and an override takes the result callback in place of the system dialog. The
 * system versions pass their result on only when a callback was given, so an empty callback
 * quietly drops it.
 */
#include "editor/SaveDialogs.h"

namespace savedialogs
{
namespace
{
    Dialogs& overrides()
    {
        // A function-local static is built on first use, so the empty defaults exist before any
        // override is set.
        static Dialogs dialogs;
        return dialogs;
    }
} // namespace

void chooseFile (std::unique_ptr<juce::FileChooser>& owner, const juce::String& title, const juce::File& start,
                 const juce::String& wildcard, FileResult result)
{
    if (overrides().chooseFile)
    {
        overrides().chooseFile (title, start, wildcard, std::move (result));
        return;
    }

    // Assigning to owner replaces any chooser still held, so only the latest request stays open.
    owner = std::make_unique<juce::FileChooser> (title, start, wildcard);
    owner->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [result = std::move (result)] (const juce::FileChooser& fc)
                          {
                              if (result)
                                  result (fc.getResult());
                          });
}

void confirmOverwrite (const juce::File& existing, Answer answer)
{
    if (overrides().confirmOverwrite)
    {
        overrides().confirmOverwrite (existing, std::move (answer));
        return;
    }

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "File already exists",
                                        "There's already a file called: " + existing.getFullPathName()
                                            + "\n\nAre you sure you want to overwrite it?",
                                        "Overwrite", "Cancel", nullptr,
                                        juce::ModalCallbackFunction::create ([answer = std::move (answer)] (int result)
                                        {
                                            // The box reports 1 for Overwrite and 0 for Cancel or
                                            // dismissal, so only a nonzero result confirms.
                                            if (answer)
                                                answer (result != 0);
                                        }));
}

void showWriteError (const juce::String& title, const juce::String& message)
{
    if (overrides().showWriteError)
    {
        overrides().showWriteError (title, message);
        return;
    }

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void setSaveDialogsOverride (Dialogs dialogs)
{
    // All three functions are replaced at once: one left empty here also drops any earlier
    // override of it.
    overrides() = std::move (dialogs);
}
} // namespace savedialogs
