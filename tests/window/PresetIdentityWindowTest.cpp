// The preset bar in a real window, with the mouse through the window's peer,
// while other programs change the preset folder: the bar knows the current
// preset by its file's name, never by its place in a list that files added or
// removed since have shifted. Save writes the preset the bar shows; choosing a
// preset whose file is gone, switching A/B and saving a copy outside the list
// never put another preset's sound over the live state.
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "core/PresetFiles.h"
#include "editor/PluginEditor.h"
#include "editor/SaveDialogs.h"
#include "support/PeerMouse.h"
#include "support/PresetFileProbe.h"

#include <cmath>
#include <functional>
#include <map>

namespace
{
using peermouse::runLoop;
using peermouse::runLoopUntil;

using presetprobe::bytesOf;
using presetprobe::inputDbIn;
using presetprobe::itemTexts;

struct ScopedDialogs
{
    explicit ScopedDialogs (savedialogs::Dialogs d) { savedialogs::setSaveDialogsOverride (std::move (d)); }
    ~ScopedDialogs() { savedialogs::setSaveDialogsOverride ({}); }
};

// One editor window on a processor, and the user's mouse in it.
struct EditorWindow
{
    explicit EditorWindow (PluginProcessor& processor) : editor (processor)
    {
        editor.addToDesktop (0);
        editor.setBounds (0, 0, 808, 603);
        editor.setVisible (true);
    }

    PresetManagerGui& bar() { return editor.mainPanel.presetBar; }
    juce::ComboBox& combo() { return bar().presetCombo; }

    bool isShowing() { return runLoopUntil ([this] { return combo().isShowing(); }); }

    // Opens the list and chooses the item of that name as it is listed now.
    bool choose (const juce::String& name)
    {
        const auto index = itemTexts (combo()).indexOf (name);

        if (index < 0)
            return false;

        mouse.tap (mouse.centreOf (combo()));
        return runLoopUntil ([this] { return peermouse::openMenuIn (editor) != nullptr; })
               && peermouse::chooseMenuItem (mouse, editor, index);
    }

    void click (juce::Component& c)
    {
        const auto centre = mouse.centreOf (c);
        ASSERT_EQ (editor.getComponentAt (centre.toInt()), &c) << "something else lies over " << c.getName();
        mouse.click (centre);
    }

    // The file the selected item stands for: the one Save writes.
    juce::String selectedFileName()
    {
        const auto position = combo().getSelectedId() - 1;
        return juce::isPositiveAndBelow (position, bar().presetPaths.size()) ? presetFileName (bar().presetPaths[position])
                                                                            : juce::String();
    }

    // The "not loaded" note is painted in dark red beside the name.
    bool showsNotLoadedNote()
    {
        const auto image = bar().createComponentSnapshot (bar().getLocalBounds(), true, 1.0f);
        const auto box = combo().getBounds();
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getCentreX(); x < box.getRight(); ++x)
                if (image.getPixelAt (x, y) == juce::Colour (0xffc00000))
                    return true;
        return false;
    }

    PluginEditor editor;
    peermouse::PeerMouse mouse { editor };
};

class PresetIdentityWindow : public ::testing::Test
{
protected:
    float inputDb() const { return input->convertFrom0to1 (input->getValue()); }
    void setInputDb (float dB) { input->setValueNotifyingHost (input->convertTo0to1 (dB)); }
    bool inputIs (float dB) const { return std::abs (inputDb() - dB) < 0.01f; }

    void makeProcessor()
    {
        processor = std::make_unique<PluginProcessor>();
        input = processor->getValueTreeState().getParameter (ids::input);
    }

    juce::File presetFile (const juce::String& name) const { return documents.presetFolder().getChildFile (name + presetExtension); }

    // A preset of that name whose input gain is dB, written by another
    // program (a scratch instance) so that the live state stays as it is.
    juce::File addPreset (const juce::String& name, float dB)
    {
        PluginProcessor other;
        auto* gain = other.getValueTreeState().getParameter (ids::input);
        gain->setValueNotifyingHost (gain->convertTo0to1 (dB));
        juce::MemoryBlock state;
        other.getStateInformation (state);
        const auto file = presetFile (name);
        EXPECT_TRUE (file.replaceWithData (state.getData(), state.getSize()));
        return file;
    }

    // Every file in the preset folder, hidden ones included, by name.
    std::map<juce::String, juce::MemoryBlock> folderBytes() const
    {
        std::map<juce::String, juce::MemoryBlock> bytes;
        for (const auto& f : documents.presetFolder().findChildFiles (juce::File::findFiles, false, "*"))
            bytes[f.getFileName()] = bytesOf (f);
        return bytes;
    }

    bool modifiedMark() { return (bool) processor->getExtraProperty (ids::redDotState, extraChildType); }

    statetest::ScopedDocumentsFolder documents;
    std::unique_ptr<PluginProcessor> processor;
    juce::RangedAudioParameter* input = nullptr;
};

//==============================================================================
// Presets are added before the chosen one while it is being edited, and the
// editor comes back: reopened, after another instance's save-as, or on a
// project the host restores.
enum class FolderChange
{
    anotherProgramAddsFiles,
    anotherInstanceSavesAs,
    hostRestoresTheProject
};

class PresetKnownByName : public PresetIdentityWindow, public ::testing::WithParamInterface<FolderChange>
{
};

std::string folderChangeName (const ::testing::TestParamInfo<FolderChange>& info)
{
    switch (info.param)
    {
        case FolderChange::anotherProgramAddsFiles: return "AnotherProgramAddsFiles";
        case FolderChange::anotherInstanceSavesAs:  return "AnotherInstanceSavesAs";
        case FolderChange::hostRestoresTheProject:  return "HostRestoresTheProject";
    }
    return "Unknown";
}
} // namespace

TEST_P (PresetKnownByName, TheReopenedEditorShowsAndSavesTheChosenPreset)
{
    makeProcessor();
    addPreset ("Alpha", -1.0f);
    const auto bravo = addPreset ("Bravo", -2.0f);
    addPreset ("Charlie", -3.0f);
    constexpr float edited = 2.9f;

    {
        EditorWindow window (*processor);
        ASSERT_TRUE (window.isShowing());
        ASSERT_EQ (itemTexts (window.combo()), juce::StringArray ({ "Default", "Alpha", "Bravo", "Charlie" }));
        ASSERT_TRUE (window.choose ("Bravo"));
        ASSERT_TRUE (runLoopUntil ([&] { return window.combo().getText() == "Bravo" && inputIs (-2.0f); })) << window.combo().getText();
        setInputDb (edited);

        if (GetParam() == FolderChange::anotherProgramAddsFiles)
        {
            addPreset ("Aardvark", 4.0f);
            addPreset ("Able", 5.0f);
        }
    }

    if (GetParam() == FolderChange::anotherInstanceSavesAs)
    {
        ScopedDialogs dialogs ({ [this] (const juce::String&, const juce::File&, const juce::String&, savedialogs::FileResult result)
                                 { result (documents.presetFolder().getChildFile ("Aaa")); },
                                 {},
                                 [] (const juce::String&, const juce::String&) { ADD_FAILURE() << "the other instance's save fails"; } });
        PluginProcessor other;
        EditorWindow window (other);
        ASSERT_TRUE (window.isShowing());
        window.click (window.bar().saveAsButton);
        ASSERT_TRUE (runLoopUntil ([&] { return presetFile ("Aaa").existsAsFile() && window.combo().getText() == "Aaa"; }));
        runLoop (100);
    }
    else if (GetParam() == FolderChange::hostRestoresTheProject)
    {
        // The host saved the project, closed it and opens it again once a
        // preset has been added before the one it was saved on.
        const auto project = statetest::stateOf (*processor);
        processor.reset();
        addPreset ("Aaa", 4.0f);
        makeProcessor();
        statetest::setState (*processor, project);
        ASSERT_TRUE (inputIs (edited));
    }

    EditorWindow window (*processor);
    ASSERT_TRUE (window.isShowing());
    runLoop (300); // the list's own change message

    EXPECT_EQ (window.combo().getText(), "Bravo");
    EXPECT_EQ (window.selectedFileName(), bravo.getFileName()) << "the selected item is Bravo's file";
    EXPECT_EQ ((int) processor->getExtraProperty (ids::presetIndex, extraChildType), window.combo().getSelectedId() - 1)
        << "the state records Bravo's new place";
    EXPECT_TRUE (inputIs (edited)) << "opening the editor loads nothing over the state; input " << inputDb() << " dB";

    const auto before = folderBytes();
    window.click (window.bar().saveButton);
    runLoop (300);

    EXPECT_NEAR (inputDbIn (bravo), edited, 1.0e-4f) << "SAVE writes Bravo";
    auto after = folderBytes();
    after[bravo.getFileName()] = before.at (bravo.getFileName());
    EXPECT_TRUE (after == before) << "no other preset is written";
    EXPECT_TRUE (inputIs (edited));
}

INSTANTIATE_TEST_SUITE_P (PresetIdentityWindow, PresetKnownByName,
                          ::testing::Values (FolderChange::anotherProgramAddsFiles, FolderChange::anotherInstanceSavesAs,
                                             FolderChange::hostRestoresTheProject),
                          folderChangeName);

//==============================================================================
// The user edits one preset, another program removes a second one, and the
// user then chooses that second one from the list that still shows it.
namespace
{
struct RemovedChoice
{
    const char* editing;
    float editingDb;
    const char* removed;
};

class ChoosingARemovedPreset : public PresetIdentityWindow, public ::testing::WithParamInterface<RemovedChoice>
{
};

std::string removedChoiceName (const ::testing::TestParamInfo<RemovedChoice>& choice)
{
    return std::string (choice.param.editing) + "ThenRemoved" + choice.param.removed;
}
} // namespace

TEST_P (ChoosingARemovedPreset, LoadsNothingOverTheEditsAndSaysSo)
{
    const auto& c = GetParam();
    makeProcessor();
    addPreset ("Alpha", -1.0f);
    addPreset ("Bravo", -2.0f);
    addPreset ("Charlie", -3.0f);

    int dialogs = 0;
    ScopedDialogs noFile ({ [&] (const juce::String&, const juce::File&, const juce::String&, savedialogs::FileResult result)
                            {
                                ++dialogs;
                                result ({}); // cancelled
                            },
                            {},
                            {} });

    EditorWindow window (*processor);
    ASSERT_TRUE (window.isShowing());
    ASSERT_TRUE (window.choose (c.editing));
    ASSERT_TRUE (runLoopUntil ([&] { return window.combo().getText() == c.editing && inputIs (c.editingDb); }));
    setInputDb (3.3f);
    processor->setExtraProperty (true, ids::redDotState, extraChildType);

    ASSERT_TRUE (presetFile (c.removed).deleteFile());
    const auto before = folderBytes();
    ASSERT_TRUE (window.choose (c.removed));
    ASSERT_TRUE (runLoopUntil ([&] { return window.combo().getNumItems() == 3; })) << "the list is refreshed";
    runLoop (300);

    EXPECT_FALSE (itemTexts (window.combo()).contains (c.removed));
    EXPECT_TRUE (inputIs (3.3f)) << "nothing is loaded over the edits; input " << inputDb() << " dB, bar " << window.combo().getText();
    EXPECT_TRUE (modifiedMark()) << "the state still differs from every preset";
    EXPECT_EQ (window.combo().getText(), juce::String (c.removed)) << "the bar names the choice";
    EXPECT_TRUE (window.showsNotLoadedNote()) << "and says it was not loaded";
    EXPECT_TRUE (folderBytes() == before) << "no file is written";

    // Nothing is selected now: Save asks for a file rather than writing
    // over any listed preset.
    window.click (window.bar().saveButton);
    runLoop (300);
    EXPECT_EQ (dialogs, 1);
    EXPECT_TRUE (folderBytes() == before);
    EXPECT_TRUE (inputIs (3.3f));
}

INSTANTIATE_TEST_SUITE_P (PresetIdentityWindow, ChoosingARemovedPreset,
                          ::testing::Values (RemovedChoice { "Bravo", -2.0f, "Alpha" }, RemovedChoice { "Alpha", -1.0f, "Bravo" }),
                          removedChoiceName);

//==============================================================================
// A and B each hold a preset's sound; after switching back, the bar names
// the live slot's preset, and Save writes it there.
TEST_F (PresetIdentityWindow, AfterAnABSwitchTheBarShowsAndSavesTheLiveSlotsPreset)
{
    makeProcessor();
    const auto alpha = addPreset ("Alpha", -1.0f);
    const auto bravo = addPreset ("Bravo", -2.0f);

    EditorWindow window (*processor);
    ASSERT_TRUE (window.isShowing());
    auto& abSwitch = window.editor.mainPanel.abSwitch;
    ASSERT_FALSE (abSwitch.getToggleState());

    ASSERT_TRUE (window.choose ("Alpha"));
    ASSERT_TRUE (runLoopUntil ([&] { return window.combo().getText() == "Alpha" && inputIs (-1.0f); }));
    setInputDb (2.9f);

    window.click (abSwitch);
    ASSERT_TRUE (runLoopUntil ([&] { return abSwitch.getToggleState(); }));
    runLoop (300);
    EXPECT_EQ (window.combo().getText(), "Default") << "B holds the start-up preset";

    ASSERT_TRUE (window.choose ("Bravo"));
    ASSERT_TRUE (runLoopUntil ([&] { return window.combo().getText() == "Bravo" && inputIs (-2.0f); }));

    window.click (abSwitch);
    ASSERT_TRUE (runLoopUntil ([&] { return ! abSwitch.getToggleState(); }));
    runLoop (300);
    ASSERT_TRUE (inputIs (2.9f)) << "A's sound and edits are back";
    EXPECT_EQ (window.combo().getText(), "Alpha");
    EXPECT_EQ (window.selectedFileName(), alpha.getFileName());

    const auto bravoBytes = bytesOf (bravo);
    window.click (window.bar().saveButton);
    runLoop (300);
    EXPECT_NEAR (inputDbIn (alpha), 2.9f, 1.0e-4f) << "A's sound goes to A's preset";
    EXPECT_EQ (bytesOf (bravo), bravoBytes) << "B's preset is not written";
    EXPECT_TRUE (inputIs (2.9f));
}

//==============================================================================
// Save-as to a file the list does not take: the file is written, and the
// live settings and the selection stay as they are.
TEST_F (PresetIdentityWindow, SaveAsOutsideTheListKeepsTheLiveStateAndTheSelection)
{
    makeProcessor();
    const auto alpha = addPreset ("Alpha", -1.0f);
    addPreset ("Bravo", -2.0f);
    const auto elsewhere = documents.root.getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());

    const struct
    {
        const char* how;
        juce::File chosen;
        float dB;
    } cases[] = {
        { "another folder", elsewhere.getChildFile ("Mine" + presetExtension), 2.9f },
        { "a hidden name", presetFile (".Mine"), 3.7f },
    };

    juce::File chosen;
    ScopedDialogs dialogs ({ [&] (const juce::String&, const juce::File&, const juce::String&, savedialogs::FileResult result) { result (chosen); },
                             {},
                             [] (const juce::String&, const juce::String&) { ADD_FAILURE() << "the save fails"; } });

    EditorWindow window (*processor);
    ASSERT_TRUE (window.isShowing());
    ASSERT_TRUE (window.choose ("Alpha"));
    ASSERT_TRUE (runLoopUntil ([&] { return window.combo().getText() == "Alpha" && inputIs (-1.0f); }));
    const auto alphaBytes = bytesOf (alpha);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        chosen = c.chosen;
        setInputDb (c.dB);
        processor->setExtraProperty (true, ids::redDotState, extraChildType);

        window.click (window.bar().saveAsButton);
        ASSERT_TRUE (runLoopUntil ([&] { return c.chosen.existsAsFile(); }));
        runLoop (300);

        EXPECT_NEAR (inputDbIn (c.chosen), c.dB, 1.0e-4f) << "the copy holds the live settings";
        EXPECT_TRUE (inputIs (c.dB)) << "the live settings stay; input " << inputDb() << " dB";
        EXPECT_EQ (window.combo().getText(), "Alpha");
        EXPECT_EQ (window.selectedFileName(), alpha.getFileName());
        EXPECT_EQ (window.bar().getPresetName(), "Alpha") << "the state still names the listed preset";
        EXPECT_TRUE (modifiedMark()) << "the state still differs from Alpha";
        EXPECT_EQ (itemTexts (window.combo()), juce::StringArray ({ "Default", "Alpha", "Bravo" }));
        EXPECT_EQ (bytesOf (alpha), alphaBytes);
    }
}
