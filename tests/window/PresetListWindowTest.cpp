// The preset list's popup in a real window: a long preset name neither
// stretches it past the panel nor hides the list's other names.
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "core/PresetFiles.h"
#include "editor/PluginEditor.h"

#include <iostream>

namespace
{
void runLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Runs the message loop until the condition holds, for at most 20 s: the X
// server of a busy machine may take long to map a window.
template <typename Condition>
bool runLoopUntil (Condition&& condition)
{
    for (int i = 0; i < 400 && ! condition(); ++i)
        runLoop (50);
    return condition();
}

// The popup: opened inside the editor, the editor's child that the framework
// names "menu"; otherwise a desktop window of its own beside the editor.
juce::Component* popupWindowBeside (const juce::Component& editor)
{
    for (auto* c : editor.getChildren())
        if (c->getName() == "menu" && c->isVisible())
            return c;

    auto& desktop = juce::Desktop::getInstance();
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

    const auto longName = juce::String::repeatedString ("A long preset name ", 10).trim() + " END";
    ASSERT_EQ (longName.length(), 193);
    for (const auto& name : { longName, juce::String ("Short") })
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        documents.presetFolder().getChildFile (name + presetExtension).replaceWithData (state.getData(), state.getSize());
    }

    for (const auto& size : { juce::Point<int> (808, 603), juce::Point<int> (1206, 900) })
    {
        SCOPED_TRACE (size.toString().toStdString());
        PluginEditor editor (*processor);
        editor.setSize (size.x, size.y);
        editor.addToDesktop (0);
        editor.setVisible (true);
        ASSERT_TRUE (runLoopUntil ([&] { return editor.mainPanel.presetBar.presetCombo.isShowing(); }));

        auto& combo = editor.mainPanel.presetBar.presetCombo;
        ASSERT_EQ (combo.getNumItems(), 3);
        combo.showPopup();
        ASSERT_TRUE (runLoopUntil ([&] { return popupWindowBeside (editor) != nullptr; }));

        auto* popup = popupWindowBeside (editor);
        EXPECT_LE (popup->getWidth(), editor.getWidth());
        EXPECT_GE (popup->getWidth(), combo.getWidth());
        EXPECT_GE (popup->getHeight(), 3 * combo.getHeight() * 9 / 10) << "one column, every name listed";
        std::cout << "popup " << popup->getWidth() << " x " << popup->getHeight() << " for an editor "
                  << editor.getWidth() << " wide" << std::endl;

        juce::PopupMenu::dismissAllActiveMenus();
        runLoop (100);
    }
}

TEST (PresetListWindow, APopupWithA200CharacterNameLiesWithinTheEditorAtBothSizes)
{
    statetest::ScopedDocumentsFolder documents;
    auto processor = std::make_unique<PluginProcessor>();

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
        EXPECT_GE (popup.getWidth(), window.getWidth() * 9 / 10) << "the long name keeps most of the editor's width";
        EXPECT_GE (popup.getY(), combo.getScreenBounds().getBottom()) << "it opens below the box";

        juce::PopupMenu::dismissAllActiveMenus();
        runLoop (100);
    }
}
