// The preset list's popup in a real window: a long preset name neither
// stretches it past the panel nor hides the list's other names, and a long
// list keeps to nine columns, scrolls within the editor and reaches every
// preset.
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "core/PresetFiles.h"
#include "editor/PluginEditor.h"
#include "support/PeerMouse.h"

#include <iostream>
#include <set>

namespace
{
using peermouse::runLoop;
using peermouse::runLoopUntil;

// The popup: opened inside the editor, the editor's child that the framework
// names "menu"; otherwise a desktop window of its own beside the editor.
juce::Component* popupWindowBeside (const juce::Component& editor)
{
    // The framework puts a popup drawn inside the editor among the editor's children under the
    // name "menu", so those are searched before any desktop window.
    for (auto* c : editor.getChildren())
        if (c->getName() == "menu" && c->isVisible())
            return c;

    auto& desktop = juce::Desktop::getInstance();
    // With no such child, the first visible desktop component other than the editor is taken as
    // the popup; nullptr until one appears, which callers wait for with runLoopUntil.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &editor && c->isVisible())
            return c;
    return nullptr;
}
} // namespace

TEST (PresetListWindow, APopupWithALongNameStaysWithinThePanel)
{
    statetest::ScopedDocumentsFolder documents;
    auto processor = std::make_unique<PluginProcessor>();

    // Ten copies of the 19-character phrase make 190 characters, 189 once the trailing space is
    // trimmed, and " END" brings it to 193.
    const auto longName = juce::String::repeatedString ("A long preset name ", 10).trim() + " END";
    ASSERT_EQ (longName.length(), 193);
    // Each file holds the processor's current state; only the file names differ.
    for (const auto& name : { longName, juce::String ("Short") })
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        documents.presetFolder().getChildFile (name + presetExtension).replaceWithData (state.getData(), state.getSize());
    }

    // A fresh editor is built for each size and destroyed at the end of its pass.
    for (const auto& size : { juce::Point<int> (808, 603), juce::Point<int> (1206, 900) })
    {
        SCOPED_TRACE (size.toString().toStdString());
        PluginEditor editor (*processor);
        editor.setSize (size.x, size.y);
        editor.addToDesktop (0);
        editor.setVisible (true);
        ASSERT_TRUE (runLoopUntil ([&] { return editor.mainPanel.presetBar.presetCombo.isShowing(); }));

        auto& combo = editor.mainPanel.presetBar.presetCombo;
        // Three items: "Default" plus the two files.
        ASSERT_EQ (combo.getNumItems(), 3);
        combo.showPopup();
        ASSERT_TRUE (runLoopUntil ([&] { return popupWindowBeside (editor) != nullptr; }));

        auto* popup = popupWindowBeside (editor);
        EXPECT_LE (popup->getWidth(), editor.getWidth());
        EXPECT_GE (popup->getWidth(), combo.getWidth());
        // For a combo 24 pixels high this asks for 3 × 24 × 9 / 10 = 64 pixels, about three rows
        // stacked in a single column.
        EXPECT_GE (popup->getHeight(), 3 * combo.getHeight() * 9 / 10) << "one column, every name listed";
        std::cout << "popup " << popup->getWidth() << " x " << popup->getHeight() << " for an editor "
                  << editor.getWidth() << " wide" << std::endl;

        // The popup is dismissed and the loop run so that the next pass's search does not find
        // this one.
        juce::PopupMenu::dismissAllActiveMenus();
        runLoop (100);
    }
}

TEST (PresetListWindow, APopupWithA200CharacterNameLiesWithinTheEditorAtBothSizes)
{
    statetest::ScopedDocumentsFolder documents;
    auto processor = std::make_unique<PluginProcessor>();

    // "Long " (5) plus sixteen 12-character "preset name " (192, or 191 trimmed) plus " END" (4)
    // gives exactly 200.
    const auto longName = "Long " + juce::String::repeatedString ("preset name ", 16).trim() + " END";
    ASSERT_EQ (longName.length(), 200);
    for (const auto& name : { longName, juce::String ("Short") })
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        ASSERT_TRUE (documents.presetFolder().getChildFile (name + presetExtension).replaceWithData (state.getData(), state.getSize()));
    }

    for (const auto& size : { juce::Point<int> (808, 603), juce::Point<int> (1617, 1206) })
    {
        SCOPED_TRACE (size.toString().toStdString());
        PluginEditor editor (*processor);
        editor.setSize (size.x, size.y);
        editor.addToDesktop (0);
        // Placing the editor at the screen's origin lets the popup's screen bounds be compared
        // directly with the editor's.
        editor.setTopLeftPosition (0, 0);
        editor.setVisible (true);
        auto& combo = editor.mainPanel.presetBar.presetCombo;
        ASSERT_TRUE (runLoopUntil ([&] { return combo.isShowing(); }));
        ASSERT_EQ (combo.getNumItems(), 3);

        combo.showPopup();
        ASSERT_TRUE (runLoopUntil ([&] { return popupWindowBeside (editor) != nullptr; }));
        const auto popup = popupWindowBeside (editor)->getScreenBounds();
        const auto window = editor.getScreenBounds();
        std::cout << "popup " << popup.toString() << " in an editor at " << window.toString() << "; the box starts at x "
                  << combo.getScreenX() << std::endl;

        EXPECT_TRUE (window.contains (popup)) << popup.toString() << " runs past " << window.toString();
        EXPECT_LT (popup.getX(), combo.getScreenX()) << "too wide for the room right of the box, it moves left";
        // At 808 wide the popup must be at least 727 pixels.
        EXPECT_GE (popup.getWidth(), window.getWidth() * 9 / 10) << "the long name keeps most of the editor's width";
        EXPECT_GE (popup.getY(), combo.getScreenBounds().getBottom()) << "it opens below the box";

        juce::PopupMenu::dismissAllActiveMenus();
        runLoop (100);
    }
}

TEST (PresetListWindow, ALongListKeepsToNineColumnsScrollsWithinTheEditorAndReachesItsLastPreset)
{
    statetest::ScopedDocumentsFolder documents;
    auto processor = std::make_unique<PluginProcessor>();
    auto* input = processor->getValueTreeState().getParameter (ids::input);

    // "Default" and 302 more; only the last one turns the input up.
    constexpr int presets = 303;
    // Two states are captured: one plain, one with the input at 4.5 dB; the input is then put back
    // to 0 so the live state differs from the last preset.
    juce::MemoryBlock plain, last;
    processor->getStateInformation (plain);
    input->setValueNotifyingHost (input->convertTo0to1 (4.5f));
    processor->getStateInformation (last);
    input->setValueNotifyingHost (input->convertTo0to1 (0.0f));
    for (int i = 1; i < presets; ++i)
    {
        const auto& state = i == presets - 1 ? last : plain;
        // Three digits, so 7 becomes "Preset 007".
        const auto name = "Preset " + juce::String (i).paddedLeft ('0', 3);
        ASSERT_TRUE (documents.presetFolder().getChildFile (name + presetExtension).replaceWithData (state.getData(), state.getSize()));
    }

    // Snapshots go to the folder the environment variable names, or to "snapshots" under the
    // working directory.
    auto pictures = juce::File (juce::SystemStats::getEnvironmentVariable ("Q718_SNAPSHOT_DIR", {}));
    if (pictures == juce::File())
        pictures = juce::File::getCurrentWorkingDirectory().getChildFile ("snapshots");
    ASSERT_TRUE (pictures.createDirectory());

    for (const auto& size : { juce::Point<int> (808, 603), juce::Point<int> (1617, 1206) })
    {
        SCOPED_TRACE (size.toString().toStdString());
        // The previous pass loaded the last preset, so the input and the recorded preset index are
        // reset for each size to start on "Default".
        input->setValueNotifyingHost (input->convertTo0to1 (0.0f));
        processor->setExtraProperty (0, ids::presetIndex, extraChildType);

        PluginEditor editor (*processor);
        editor.setSize (size.x, size.y);
        editor.addToDesktop (0);
        editor.setTopLeftPosition (0, 0);
        editor.setVisible (true);
        auto& combo = editor.mainPanel.presetBar.presetCombo;
        ASSERT_TRUE (peermouse::runLoopUntil ([&] { return combo.isShowing(); }));
        ASSERT_EQ (combo.getNumItems(), presets);

        peermouse::PeerMouse mouse (editor);
        // Taps the combo's centre through the window's peer and reports whether the menu opened
        // before the wait ran out.
        const auto openList = [&]
        {
            mouse.tap (mouse.centreOf (combo));
            return peermouse::runLoopUntil ([&] { return peermouse::openMenuIn (editor) != nullptr; });
        };
        ASSERT_TRUE (openList());
        auto* menu = peermouse::openMenuIn (editor);
        // The open menu has one child per item.
        ASSERT_EQ (menu->getNumChildComponents(), presets);

        // Columns are the items' distinct left edges.
        std::set<int> columns;
        // rows counts the items sharing the first item's left edge, the length of the first
        // column; 303 items in nine columns would give 34 rows.
        int narrowest = menu->getWidth(), rows = 0;
        for (auto* item : menu->getChildren())
        {
            columns.insert (item->getX());
            narrowest = juce::jmin (narrowest, item->getWidth());
            rows += item->getX() == menu->getChildComponent (0)->getX() ? 1 : 0;
        }
        const auto bounds = menu->getScreenBounds();
        std::cout << presets << " presets: " << columns.size() << " columns of " << rows << " rows, items " << narrowest
                  << " wide, list " << bounds.toString() << " in an editor of " << editor.getScreenBounds().toString() << std::endl;

        // For example "preset-list-303-808x603.png".
        const auto file = pictures.getChildFile ("preset-list-" + juce::String (presets) + "-" + juce::String (size.x) + "x"
                                                 + juce::String (size.y) + ".png");
        // A file output stream writes after any existing content, so the old picture is deleted
        // first; the inner block closes the stream before the checks.
        file.deleteFile();
        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            juce::PNGImageFormat().writeImageToStream (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), out);
        }

        EXPECT_LE (columns.size(), 9u);
        // Every name is whole: no item is narrower than the framework's
        // ideal width for the longest name at the items' height.
        int wholeName = 0, itemHeight = menu->getChildComponent (0)->getHeight();
        // The qualified call uses the framework's own LookAndFeel_V4 sizing rather than any
        // override, for the longest name "Preset 302"; itemHeight goes in as the standard height
        // and wholeName receives the ideal width.
        static_cast<juce::LookAndFeel_V4&> (combo.getLookAndFeel())
            .LookAndFeel_V4::getIdealPopupMenuItemSizeWithOptions ("Preset " + juce::String (presets - 1).paddedLeft ('0', 3), false,
                                                                   itemHeight, wholeName, itemHeight, {});
        EXPECT_GE (narrowest, wholeName) << "the names are cut";
        EXPECT_TRUE (editor.getScreenBounds().contains (bounds)) << "the list stays within the editor";
        // A list of 303 items cannot fit, so it must take over half the editor's height.
        EXPECT_GT (bounds.getHeight(), editor.getHeight() / 2) << "a list too long for the editor uses its height";

        // The foot of the first column lies below the list's visible part:
        // the list scrolls. A preset near the foot, then the last preset,
        // which loads.
        EXPECT_FALSE (menu->getLocalBounds().contains (menu->getChildComponent (rows - 1)->getBounds()));
        // The second-last item of the first column lies below the visible part, so reaching it
        // needs the list to scroll; combo IDs start at 1, hence the +1 below.
        const auto nearFootOfFirstColumn = rows - 2;
        ASSERT_TRUE (peermouse::chooseMenuItem (mouse, editor, nearFootOfFirstColumn));
        EXPECT_TRUE (peermouse::runLoopUntil ([&] { return combo.getSelectedId() == nearFootOfFirstColumn + 1; })) << combo.getText();
        EXPECT_EQ (combo.getText(), "Preset " + juce::String (nearFootOfFirstColumn).paddedLeft ('0', 3));

        ASSERT_TRUE (openList());
        // Item 302 is the last preset, in the last column; its ID is 303.
        ASSERT_TRUE (peermouse::chooseMenuItem (mouse, editor, presets - 1));
        EXPECT_TRUE (peermouse::runLoopUntil ([&] { return combo.getSelectedId() == presets; })) << combo.getText();
        EXPECT_EQ (combo.getText(), "Preset 302");
        // Only this preset holds 4.5 dB, so the input reaching it shows the file was loaded.
        EXPECT_TRUE (peermouse::runLoopUntil ([&] { return std::abs (input->convertFrom0to1 (input->getValue()) - 4.5f) < 0.01f; }))
            << "the chosen preset is loaded";
        // Choosing an item closes the menu.
        EXPECT_EQ (peermouse::openMenuIn (editor), nullptr);
    }
}
