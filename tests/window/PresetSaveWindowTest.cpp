// Save in a real window, with the mouse through the window's peer, when the
// selected preset's file was removed outside the plug-in: the edits are
// written under that preset's own name and path, or reported when they cannot
// be; another preset is never loaded over them nor written.
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "core/PresetFiles.h"
#include "editor/PluginEditor.h"
#include "support/PeerMouse.h"
#include "support/PresetFileProbe.h"

#include <cmath>

namespace
{
using presetprobe::bytesOf;
using presetprobe::inputDbIn;
using presetprobe::itemTexts;

juce::AlertWindow* alertNamed (const juce::String& title)
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* w = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (w->getName() == title)
                return w;
    return nullptr;
}

class PresetSaveWindow : public ::testing::Test
{
protected:
    float inputDb() const { return input->convertFrom0to1 (input->getValue()); }

    void setInputDb (float dB) { input->setValueNotifyingHost (input->convertTo0to1 (dB)); }

    // A preset of that name whose input gain is dB, written from a scratch
    // instance so that the live state stays as it is.
    juce::File addPreset (const juce::String& name, float dB)
    {
        PluginProcessor other;
        auto* gain = other.getValueTreeState().getParameter (ids::input);
        gain->setValueNotifyingHost (gain->convertTo0to1 (dB));
        juce::MemoryBlock state;
        other.getStateInformation (state);
        const auto file = documents.presetFolder().getChildFile (name + presetExtension);
        EXPECT_TRUE (file.replaceWithData (state.getData(), state.getSize()));
        return file;
    }

    statetest::ScopedDocumentsFolder documents;
    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();
    juce::RangedAudioParameter* input = processor->getValueTreeState().getParameter (ids::input);
};
} // namespace

TEST_F (PresetSaveWindow, SaveOverAPresetWhoseFileWasRemovedKeepsTheEditsUnderItsOwnName)
{
    const auto alpha = addPreset ("Alpha", -1.0f);
    const auto bravo = addPreset ("Bravo", -2.0f);

    PluginEditor editor (*processor);
    editor.addToDesktop (0);
    editor.setBounds (0, 0, 808, 603);
    editor.setVisible (true);
    auto& bar = editor.mainPanel.presetBar;
    auto& combo = bar.presetCombo;
    ASSERT_TRUE (peermouse::runLoopUntil ([&] { return combo.isShowing(); }));
    ASSERT_EQ (itemTexts (combo), juce::StringArray ({ "Default", "Alpha", "Bravo" }));

    // The user chooses "Alpha" from the list and turns the input up.
    peermouse::PeerMouse mouse (editor);
    mouse.tap (mouse.centreOf (combo));
    ASSERT_TRUE (peermouse::runLoopUntil ([&] { return peermouse::openMenuIn (editor) != nullptr; }));
    ASSERT_TRUE (peermouse::chooseMenuItem (mouse, editor, 1));
    ASSERT_TRUE (peermouse::runLoopUntil ([&] { return combo.getText() == "Alpha" && std::abs (inputDb() + 1.0f) < 0.01f; }))
        << combo.getText() << ", input " << inputDb() << " dB";

    setInputDb (2.9f);
    const auto edited = inputDb();
    ASSERT_NEAR (edited, 2.9f, 0.01f);

    const auto save = mouse.centreOf (bar.saveButton);
    ASSERT_EQ (editor.getComponentAt (save.toInt()), &bar.saveButton) << "something else lies over SAVE";

    // Another program removes Alpha's file; SAVE writes it again, twice.
    ASSERT_TRUE (alpha.deleteFile());
    const auto bravoBytes = bytesOf (bravo);

    for (int press = 1; press <= 2; ++press)
    {
        SCOPED_TRACE (press);
        mouse.click (save);
        peermouse::runLoop (300); // anything the save set off asynchronously

        EXPECT_EQ (alertNamed ("Error whilst saving"), nullptr);
        EXPECT_TRUE (alpha.existsAsFile());
        EXPECT_NEAR (inputDbIn (alpha), edited, 1.0e-4f) << "the edits are saved under the chosen preset's name";
        EXPECT_NEAR (inputDb(), edited, 1.0e-4f) << "no preset was loaded over them";
        EXPECT_EQ (combo.getText(), "Alpha");
        EXPECT_EQ (itemTexts (combo), juce::StringArray ({ "Default", "Alpha", "Bravo" }));
        EXPECT_EQ (bytesOf (bravo), bravoBytes) << "another preset's file is never written";
    }

    // Now the whole folder is gone: the save cannot be written, and says so.
    ASSERT_TRUE (documents.presetFolder().deleteRecursively());
    mouse.click (save);
    ASSERT_TRUE (peermouse::runLoopUntil ([&] { return alertNamed ("Error whilst saving") != nullptr; }))
        << "a failed save is reported";
    auto* alert = alertNamed ("Error whilst saving");
    EXPECT_TRUE (alert->getDescription().contains ("Couldn't write to the specified file!")) << alert->getDescription();
    EXPECT_NEAR (inputDb(), edited, 1.0e-4f);
    EXPECT_EQ (combo.getText(), "Alpha");

    alert->exitModalState (0);
    peermouse::runLoop (100);
    EXPECT_EQ (alertNamed ("Error whilst saving"), nullptr);
}
