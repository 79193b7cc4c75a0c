#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The dialogs the preset bar asks the user through. The system file chooser
// and message boxes cannot be driven without a user, so tests replace them
// through setSaveDialogsOverride.
namespace savedialogs
{
using FileResult = std::function<void (const juce::File& chosen)>;
using Answer = std::function<void (bool confirmed)>;

struct Dialogs
{
    // Asks for the file to save to; the result is an empty File when cancelled.
    std::function<void (const juce::String& title, const juce::File& start, const juce::String& wildcard, FileResult)> chooseFile;

    // Asks whether an existing file may be replaced.
    std::function<void (const juce::File& existing, Answer)> confirmOverwrite;

    // Tells the user that a file could not be written.
    std::function<void (const juce::String& title, const juce::String& message)> showWriteError;
};

// The dialogs in use: the override when one is set, otherwise the system's.
// Every call runs on the message thread; the results arrive asynchronously.
// The system's file chooser is kept in owner, so that deleting it closes the
// dialog together with whatever waits for its result.
void chooseFile (std::unique_ptr<juce::FileChooser>& owner, const juce::String& title, const juce::File& start,
                 const juce::String& wildcard, FileResult result);
void confirmOverwrite (const juce::File& existing, Answer answer);
void showWriteError (const juce::String& title, const juce::String& message);

// Replaces the dialogs (functions left empty keep the system's); an empty
// Dialogs restores the system's.
void setSaveDialogsOverride (Dialogs dialogs);
} // namespace savedialogs
