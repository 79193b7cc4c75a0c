// The editor window on a virtual 1920 x 1080 screen: size limits and aspect,
// the menu and its actions, the user-guide dialog, the about window, and
// pictures of the whole editor.
#include <gtest/gtest.h>
#include "support/ProcessingChainTestView.h"

#include "SkinTestSupport.h"
#include "StateTestSupport.h"
#include "core/PresetFiles.h"
#include "core/GlobalSettings.h"
#include "editor/PluginEditor.h"
#include "tools/artwork/PanelGeometry.h"

#include <cmath>
#include <cstring>
#include <iostream>

namespace
{
// Pumps the message loop for the given number of milliseconds, so that window creation, repaints,
// timers and menu callbacks can run before the test looks at their results.
void runLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Width over height of the design, about 1.3408; the default 808 x 603 gives 1.3400, within the
// 0.005 tolerance the tests allow.
constexpr double designAspect = 808.5 / 603.0;

// One menu item after flattening; subMenu holds the text of the submenu that directly contains it
// and is empty at the top level.
struct MenuEntry
{
    int id;
    juce::String text;
    bool ticked;
    juce::String subMenu;
};

// Walks the menu depth first, so each submenu header is followed at once by its own items, which
// is the order the expected lists below are written in; a nested submenu's items name only their
// nearest parent.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu, const juce::String& subMenu = {})
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            // A header gets id 0 and no tick, because only leaf items carry an id and a tick
            // state.
            entries.push_back ({ 0, item.text, false, subMenu });
            for (const auto& e : entriesOf (*item.subMenu, item.text))
                entries.push_back (e);
        }
        else
        {
            // Every leaf item must be enabled; a failure names the item, and the entry is still
            // added so the comparison can go on.
            EXPECT_TRUE (item.isEnabled) << item.text;
            entries.push_back ({ item.itemID, item.text, item.isTicked, subMenu });
        }
    }
    return entries;
}

// Checks every top-level window by name; the tests use it to find the dialog the editor opens,
// titled "WARNING".
juce::Array<juce::TopLevelWindow*> windowsNamed (const juce::String& name)
{
    juce::Array<juce::TopLevelWindow*> found;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* w = juce::TopLevelWindow::getTopLevelWindow (i); w != nullptr && w->getName() == name)
            found.add (w);
    return found;
}

// The windows are gathered into an array first, so deleting one does not shift the index loop over
// the live window list.
void closeWindowsNamed (const juce::String& name)
{
    for (auto* w : windowsNamed (name))
        delete w;
}

// Each test gets its own documents folder and a fresh processor; documents is declared first, so
// it is built before the processor and outlives it.
class EditorWindow : public ::testing::Test
{
protected:
    statetest::ScopedDocumentsFolder documents;
    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();

    // The preset files in the test's folder, which globalsettings reads and writes as one set.
    juce::StringArray presetList() const { return listPresetFiles (documents.presetFolder()); }

    // Stores a window size in the processor's extra properties; the editor reads it when it is
    // constructed, so this must come before the editor is made.
    void setSavedSize (double w, double h)
    {
        processor->setExtraProperty (w, ids::width, extraChildType);
        processor->setExtraProperty (h, ids::height, extraChildType);
    }
};
} // namespace

TEST_F (EditorWindow, SizeLimitsComeFromTheScreenAndKeepTheAspect)
{
    // Total bounds of the user areas of all displays; the limits checked below are 90 % of this,
    // 1728 x 972.
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    ASSERT_EQ (screen.getWidth(), 1920) << "run on a 1920 x 1080 virtual screen";
    ASSERT_EQ (screen.getHeight(), 1080);
    const auto maxW = (int) (0.9 * 1920), maxH = (int) (0.9 * 1080);

    // Saved sizes that fit are kept as saved, others fall back to the default;
    // one larger than the screen is brought inside it at the design's aspect.
    const struct { double w, h; int expectedW, expectedH; } cases[] = {
        { 0.0, 0.0, 808, 603 },
        { 1000.0, 750.0, 1000, 750 },
        { 1000.0, 700.0, 808, 603 },
        { 1e30, 7.5e29, 808, 603 },
    };

    // A new editor for each case, so each case's saved size is read by a fresh constructor; 1000 x
    // 750 is kept, while 1000 x 700 and the huge pair fall back to 808 x 603.
    for (const auto& c : cases)
    {
        setSavedSize (c.w, c.h);
        PluginEditor editor (*processor);
        EXPECT_EQ (editor.getWidth(), c.expectedW) << c.w << " x " << c.h;
        EXPECT_EQ (editor.getHeight(), c.expectedH) << c.w << " x " << c.h;
    }

    // 2000 x 1500 exceeds both limits; at the design aspect the height is the tighter side, 972
    // high being about 1303 wide.
    setSavedSize (2000.0, 1500.0);
    PluginEditor editor (*processor);
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The minimum is the default size and the maximum is 90 % of the screen, with the aspect fixed
    // to the design's.
    EXPECT_EQ (constrainer->getMinimumWidth(), 808);
    EXPECT_EQ (constrainer->getMinimumHeight(), 603);
    EXPECT_EQ (constrainer->getMaximumWidth(), maxW);
    EXPECT_EQ (constrainer->getMaximumHeight(), maxH);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), designAspect, 1e-6);

    EXPECT_LE (editor.getWidth(), maxW);
    EXPECT_LE (editor.getHeight(), maxH);
    EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), designAspect, 0.005)
        << editor.getWidth() << " x " << editor.getHeight();

    // Dragging the window to any size keeps the aspect and the limits.
    for (const auto& target : { juce::Rectangle<int> (0, 0, 1500, 900), juce::Rectangle<int> (0, 0, 500, 500),
                                juce::Rectangle<int> (0, 0, 3000, 1000) })
    {
        // The targets are too wide, too small and beyond the maximum width; each must land inside
        // the limits at the design aspect, with the main panel filling the editor.
        editor.setBoundsConstrained (target);
        EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), designAspect, 0.005) << target.toString();
        EXPECT_GE (editor.getWidth(), 808);
        EXPECT_LE (editor.getWidth(), maxW);
        EXPECT_LE (editor.getHeight(), maxH);
        EXPECT_EQ (editor.mainPanel.getBounds(), editor.getLocalBounds());
    }
}

TEST_F (EditorWindow, OpensOnTheDesktopAndCloses)
{
    auto editor = std::make_unique<PluginEditor> (*processor);
    // A real window with title bar and grip, to check that the window system honours the default
    // size.
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
    editor->setVisible (true);
    // Gives the window system time to create and map the window before the peer is read.
    runLoop (200);

    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    EXPECT_EQ (peer->getBounds().getWidth(), 808);
    EXPECT_EQ (peer->getBounds().getHeight(), 603);
    EXPECT_TRUE (editor->mainPanel.isShowing());

    // 1206 x 900 is at the design aspect within 0.005 (1.340), and the main panel must follow it.
    editor->setSize (1206, 900);
    runLoop (100);
    EXPECT_EQ (editor->mainPanel.getWidth(), 1206);

    // The editor is destroyed while the window is live and the loop runs afterwards, so that any
    // callback still queued for it runs after deletion.
    editor.reset();
    runLoop (100);
}

TEST_F (EditorWindow, MenuItemsAndTicksFollowTheSettings)
{
    // Menu ids 14, 15 and 16 are New, Old and Preset; the mixed-case "NewTheme" is expected to
    // tick New, and an unset theme ticks Preset.
    const struct { const char* themeOption; const char* dimming; int tickedTheme; bool dimmingTicked; } cases[] = {
        { nullptr, nullptr, 16, true }, // an absent setting is on
        { "oldtheme", "1", 15, true },
        { "NewTheme", "0", 14, false },
        { "preset", "1", 16, true },
    };

    // The cases share one processor and folder, so each case's settings stay in place for the next
    // one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.themeOption == nullptr ? "(none)" : c.themeOption).toStdString());
        if (c.themeOption != nullptr)
            processor->setExtraProperty (juce::String (c.themeOption), ids::globalTheme, extraChildType);
        if (c.dimming != nullptr)
            globalsettings::set (presetList(), extraChildType, ids::fxSwitch, juce::String (c.dimming), 1);

        PluginEditor editor (*processor);
        editor.buildMenu();
        const auto entries = entriesOf (editor.editorMenu);

        // Ids 2, 3, 5, 7, 9, 10 and 11 are not offered; later tests send some of them to check
        // what they do.
        const std::vector<MenuEntry> expected {
            { 1, "About", false, "" },
            { 0, "User Guide", false, "" },
            { 4, "English", false, "User Guide" },
            { 6, "German", false, "User Guide" },
            { 8, "Japanese", false, "User Guide" },
            { 12, "Set Default Size", false, "" },
            { 13, "Audio Dimming Transition", c.dimmingTicked, "" },
            { 0, "Theme Settings", false, "" },
            { 14, "New", c.tickedTheme == 14, "Theme Settings" },
            { 15, "Old", c.tickedTheme == 15, "Theme Settings" },
            { 16, "Preset", c.tickedTheme == 16, "Theme Settings" },
        };

        // The sizes must match before indexing, so the loop below cannot read past either vector.
        ASSERT_EQ (entries.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (entries[i].id, expected[i].id) << i;
            EXPECT_EQ (entries[i].text, expected[i].text) << i;
            EXPECT_EQ (entries[i].ticked, expected[i].ticked) << expected[i].text;
            EXPECT_EQ (entries[i].subMenu, expected[i].subMenu) << expected[i].text;
        }
    }
}

TEST_F (EditorWindow, MenuActionsChangeSettingsThemeAndSize)
{
    // A second preset file, copied from Default, proves that a global setting is written to every
    // file and not just the first.
    const auto alpha = documents.presetFolder().getChildFile ("Alpha" + presetExtension);
    documents.presetFolder().getChildFile ("Default" + presetExtension).copyFileTo (alpha);

    PluginEditor editor (*processor);
    // 1000 x 746 is close to the design aspect (1.3405); the size-saving action below must store
    // exactly this size.
    editor.setSize (1000, 746);

    // Audio dimming: absent is on, so the first choice switches it off in
    // every preset file and in the processor, the second on again.
    for (const auto& [text, mirrorValue] : { std::pair { "0", 0.0f }, std::pair { "1", 1.0f } })
    {
        // Clears any pending refresh request, so the check below shows that this menu action
        // raised a new one.
        processor->takeGuiRefreshRequest();
        // Id 13 toggles dimming: absent counts as on, so the first call writes "0" and the second
        // writes "1".
        editor.handleMenuResult (13);
        EXPECT_EQ (testView (*processor).parameterMirror()[mirror::fxSwitch].load(), mirrorValue);
        EXPECT_EQ (globalsettings::get (presetList(), extraChildType, ids::fxSwitch).toString(), text);
        // Reads only the copied file, to show that the setting reached it as well.
        EXPECT_EQ (globalsettings::get (juce::StringArray (alpha.getFullPathName()), extraChildType, ids::fxSwitch).toString(), text);
        EXPECT_TRUE (testView (*processor).isGuiRefreshPending());

        // The tick follows.
        editor.buildMenu();
        for (const auto& entry : entriesOf (editor.editorMenu))
        {
            if (entry.id == 13)
            {
                EXPECT_EQ (entry.ticked, mirrorValue != 0.0f) << text;
            }
        }
    }

    // Each theme id must store its option in lower case both in the processor and in every preset
    // file; the theme button is shown only for the Preset choice.
    const struct { int id; const char* option; int isNew; bool buttonShown; } themes[] = {
        { 15, "oldtheme", 0, false },
        { 14, "newtheme", 1, false },
        { 16, "preset", 1, true },
    };
    for (const auto& t : themes)
    {
        editor.handleMenuResult (t.id);
        EXPECT_EQ (processor->getExtraProperty (ids::globalTheme, extraChildType).toString(), t.option);
        EXPECT_EQ (globalsettings::get (presetList(), extraChildType, ids::globalTheme).toString(), t.option);
        EXPECT_EQ (editor.mainPanel.themeIsNew, t.isNew) << t.option;
        EXPECT_EQ (editor.mainPanel.themeButton.isVisible(), t.buttonShown) << t.option;
    }

    // Id 12 stores the current editor size as text such as "1000.0" in the preset files, and as
    // numbers in the processor.
    editor.handleMenuResult (12);
    EXPECT_EQ (globalsettings::get (presetList(), extraChildType, ids::width).toString(), "1000.0");
    EXPECT_EQ (globalsettings::get (presetList(), extraChildType, ids::height).toString(), "746.0");
    EXPECT_EQ ((int) processor->getExtraProperty (ids::width, extraChildType), 1000);
    EXPECT_EQ ((int) processor->getExtraProperty (ids::height, extraChildType), 746);

    // Dismissing the menu and ids the menu does not offer change nothing.
    juce::MemoryBlock before, after;
    // Snapshots the whole processor state, so that any change made by an unoffered id or a
    // dismissed menu (0) shows up as a difference.
    processor->getStateInformation (before);
    for (const auto id : { 0, 2, 10, 11, 17, -1 })
        editor.handleMenuResult (id);
    processor->getStateInformation (after);
    EXPECT_EQ (before, after);
}

TEST_F (EditorWindow, MissingUserGuideShowsTheWarningDialog)
{
    PluginEditor editor (*processor);
    // No warning may be open before the test starts, or the per-id count below would be off.
    ASSERT_TRUE (windowsNamed ("WARNING").isEmpty());

    // German is missing; English is a folder, not a file.
    const auto english = documents.root.getChildFile ("Varnel Kestrin/Q718 HVX Tandrel/User Guides/Q718 HVX Tandrel User Guide-EN.pdf");
    // A folder under the guide's file name, to check that a folder does not count as an existing
    // guide file.
    ASSERT_TRUE (english.createDirectory());

    // German (6) is missing and English (4) is a folder; id 3, which the menu does not show, is
    // expected to warn as well.
    for (const auto id : { 6, 4, 3 })
    {
        editor.handleMenuResult (id);
        // Gives the dialog time to appear before the window list is read.
        runLoop (50);
        const auto dialogs = windowsNamed ("WARNING");
        ASSERT_EQ (dialogs.size(), 1) << id;
        auto* label = dynamic_cast<juce::Label*> (dynamic_cast<juce::DialogWindow*> (dialogs[0])->getContentComponent());
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getText(), "File does not exist!");
        // Each dialog is closed before the next id, so every pass expects to find exactly one.
        closeWindowsNamed ("WARNING");
    }
}

TEST_F (EditorWindow, MenuResultAfterTheEditorIsGoneIsIgnored)
{
    auto editor = std::make_unique<PluginEditor> (*processor);
    editor->addToDesktop (0);
    editor->setVisible (true);
    runLoop (100);

    // Opens the popup menu the way a button click does; dismissAllActiveMenus returns true only if
    // a menu was actually open.
    editor->buttonClicked (&editor->menuButton);
    runLoop (100);
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu was open";

    // The menu is opened again and the editor is destroyed while the menu is still showing; the
    // loop then lets the menu's result arrive after the editor is gone.
    editor->buttonClicked (&editor->menuButton);
    runLoop (50);
    editor.reset();
    runLoop (200);
    // Passes as long as no crash occurred in the steps above.
    SUCCEED();
}

TEST_F (EditorWindow, AboutWindowOpensOverTheBackdropAndClosesOnAClickElsewhere)
{
    PluginEditor editor (*processor);
    editor.addToDesktop (0);
    editor.setTopLeftPosition (100, 100);
    editor.setVisible (true);
    runLoop (100);
    // A first tick with the about timer settles the about window to hidden before the menu is
    // used.
    editor.timerCallback (PluginEditor::aboutTimer);
    ASSERT_FALSE (editor.aboutWindow.isVisible());

    // Id 1 asks for the about window and captures a backdrop picture; the visible switch is left
    // to the next timer tick.
    editor.handleMenuResult (1);
    EXPECT_EQ (editor.aboutWindow.requestedVisible, 1);
    EXPECT_TRUE (editor.aboutBackdrop.isValid());
    EXPECT_FALSE (editor.aboutWindow.isVisible()) << "the switch waits for the timer";
    editor.timerCallback (PluginEditor::aboutTimer);
    EXPECT_TRUE (editor.aboutWindow.isVisible());
    EXPECT_FALSE (editor.mainPanel.isVisible());
    EXPECT_FALSE (editor.menuButton.isVisible());
    // The window's design rectangle 154, 176, 500 x 250 in the 808.5 x 603 design is scaled to 808
    // x 603 and truncated: 808 * 154 / 808.5 = 153.9 becomes 153, and 808 * 500 / 808.5 = 499.7
    // becomes 499.
    EXPECT_EQ (editor.aboutWindow.getBounds(), juce::Rectangle<int> ((int) (808 * 154 / 808.5), (int) (603 * 176 / 603.0),
                                                                     (int) (808 * 500 / 808.5), (int) (603 * 250 / 603.0)));

    // First moves the pointer through the peer so the link's hover state is updated, then calls
    // the editor's mouseDown directly; a failed ASSERT inside the lambda ends only the lambda, and
    // the test carries on.
    const auto click = [&editor] (juce::Point<int> screenPoint, bool overLink)
    {
        // The pointer moves through the window's own mouse-event source, in
        // this process: the link sees it arrive or leave at once, however
        // busy the machine or the X server is.
        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);
        // The editor owns the peer, so its local coordinates are the peer coordinates
        // handleMouseEvent expects.
        const auto inPeer = editor.getLocalPoint (nullptr, screenPoint).toFloat();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, {}, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        ASSERT_EQ (editor.aboutWindow.siteLink.isOver(), overLink);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto local = editor.getLocalPoint (nullptr, screenPoint).toFloat();
        const juce::MouseEvent event (source, local, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor, &editor,
                                      juce::Time::getCurrentTime(), local, juce::Time::getCurrentTime(), 1, false);
        editor.mouseDown (event);
    };

    // The resize grip is hidden while the about window covers the editor.
    EXPECT_FALSE (editor.resizeCorner.isVisible()) << "no resize grip over the about window";

    click (editor.aboutWindow.siteLink.getScreenBounds().getCentre(), true);
    EXPECT_EQ (editor.aboutWindow.requestedVisible, 1) << "a click on the link keeps the window open";

    // Editor point (20, 500) lies below the about window, whose bottom is at 426, so the click
    // lands on the backdrop and asks for the window to close.
    click (editor.getScreenBounds().getTopLeft() + juce::Point<int> (20, 500), false);
    EXPECT_EQ (editor.aboutWindow.requestedVisible, 0);
    // The close also waits for the timer; after it, the main panel, the menu button and the grip
    // return.
    editor.timerCallback (PluginEditor::aboutTimer);
    EXPECT_FALSE (editor.aboutWindow.isVisible());
    EXPECT_TRUE (editor.mainPanel.isVisible());
    EXPECT_TRUE (editor.menuButton.isVisible());
    EXPECT_TRUE (editor.resizeCorner.isVisible());
}

TEST_F (EditorWindow, SizeButtonAndResizeGripBothTakeClicksAtEverySize)
{
    // Mouse events go into the window's peer as the window system would
    // deliver them: whatever lies on top at the point gets them.
    const auto press = [] (juce::ComponentPeer& peer, juce::Point<int> from, juce::Point<int> to)
    {
        const auto send = [&peer] (juce::Point<int> p, juce::ModifierKeys mods)
        {
            peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), mods, juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        };
        send (from, {});
        send (from, juce::ModifierKeys::leftButtonModifier);
        send (to, juce::ModifierKeys::leftButtonModifier);
        send (to, {});
    };

    // 1617 x 1206 is twice the design size; its height is above the 972 maximum, which setBounds
    // does not enforce.
    for (const auto& [w, h] : { std::pair { 808, 603 }, std::pair { 1617, 1206 } })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        // Clears any saved size, so each editor starts from the default and the button click below
        // is the only thing that writes a size.
        setSavedSize (0.0, 0.0);
        PluginEditor editor (*processor);
        editor.addToDesktop (juce::ComponentPeer::windowIsResizable);
        editor.setBounds (0, 0, w, h);
        editor.setVisible (true);
        runLoop (100);
        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);

        // The size button's lower right part, where its picture takes clicks:
        // the click stores the window's size.
        const auto button = editor.mainPanel.sizeButton.getBounds();
        // A point three quarters of the way into the button, where its picture takes clicks and
        // which is not covered by the grip.
        const auto onButton = button.getRelativePoint (0.75f, 0.75f);
        ASSERT_TRUE (editor.getLocalBounds().contains (onButton));
        EXPECT_EQ (editor.getComponentAt (onButton), &editor.mainPanel.sizeButton);
        EXPECT_TRUE (editor.resizeCorner.isVisible());
        EXPECT_FALSE (editor.resizeCorner.getBounds().intersects (button));
        // Clears the modified mark, so the check below shows that the click itself marked the
        // state as modified.
        processor->clearModifiedMark();
        press (*peer, onButton, onButton);
        EXPECT_EQ ((int) processor->getExtraProperty (ids::width, extraChildType), w);
        EXPECT_EQ ((int) processor->getExtraProperty (ids::height, extraChildType), h);
        EXPECT_TRUE (testView (*processor).isStateModified());

        // The grip, dragged, resizes the window at the design's aspect.
        const auto grip = editor.resizeCorner.getBounds();
        const auto onGrip = grip.getRelativePoint (0.8f, 0.8f);
        EXPECT_EQ (editor.getComponentAt (onGrip), &editor.resizeCorner);
        // The small window can only grow, since 808 is the minimum; the large one is above the
        // maximum height, so it is dragged smaller.
        const auto drag = w < 1000 ? juce::Point<int> (120, 90) : juce::Point<int> (-400, -300);
        press (*peer, onGrip, onGrip + drag);
        runLoop (100);
        EXPECT_NE (editor.getWidth(), w);
        // The width must move in the same direction as the drag.
        EXPECT_EQ (editor.getWidth() > w, drag.x > 0);
        EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), designAspect, 0.005);

        // After the resize, the grip again stands clear of the button.
        EXPECT_FALSE (editor.resizeCorner.getBounds().intersects (editor.mainPanel.sizeButton.getBounds()));
        // The grip must stay against the right edge after the resize.
        EXPECT_EQ (editor.resizeCorner.getRight(), editor.getWidth());
    }
}

TEST_F (EditorWindow, PicturesOfTheWholeEditorInBothThemesAndOfTheAboutWindow)
{
    // Pictures go to the folder named by Q718_SNAPSHOT_DIR, or to "snapshots" under the working
    // directory when that variable is unset.
    auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("Q718_SNAPSHOT_DIR", {}));
    if (folder == juce::File())
        folder = juce::File::getCurrentWorkingDirectory().getChildFile ("snapshots");
    ASSERT_TRUE (folder.createDirectory());

    const auto save = [&folder] (const juce::Image& image, const juce::String& name)
    {
        const auto file = folder.getChildFile (name + ".png");
        // The old file is deleted first, because a FileOutputStream on an existing file writes at
        // its end instead of replacing it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    };

    for (const auto& [w, h] : { std::pair { 808, 603 }, std::pair { 1617, 1206 } })
    {
        juce::Image pictures[2];

        for (const auto option : { 0, 1 })
        {
            // The same size is drawn once per theme, each time with a new editor, so that the
            // constructor applies the theme.
            processor->setExtraProperty (option == 0 ? themes::oldTheme : themes::newTheme, ids::globalTheme, extraChildType);
            PluginEditor editor (*processor);
            editor.setSize (w, h);
            // As in the about-window test, a tick with the about timer leaves the about window
            // hidden before the picture is taken.
            editor.timerCallback (PluginEditor::aboutTimer);
            pictures[option] = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            save (pictures[option], juce::String ("editor-") + (option == 0 ? "old" : "new") + "-" + juce::String (w) + "x" + juce::String (h));
        }

        // Two themes, two pictures.
        EXPECT_GT (skintest::difference (pictures[0], pictures[1], pictures[0].getBounds()), 2.0) << w;
    }

    PluginEditor editor (*processor);
    // 1212 x 904 is about 1.5 times the design size, at 1.3407.
    editor.setSize (1212, 904);
    editor.timerCallback (PluginEditor::aboutTimer);
    editor.handleMenuResult (1);
    // The second tick applies the visible switch requested by id 1, so the picture shows the about
    // window.
    editor.timerCallback (PluginEditor::aboutTimer);
    const auto about = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    save (about, "about-1212x904");

    // The text at the right of the logo is drawn light on the dark panel.
    const auto area = editor.aboutWindow.getBounds();
    // Counts pixels brighter than 0.8 in the right half of the about window; more than 200 means
    // the text there is drawn in a light colour.
    int light = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX() + area.getWidth() / 2; x < area.getRight(); ++x)
            light += about.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT (light, 200);
}

TEST_F (EditorWindow, PicturesWithADamagedPresetShowTheRmsCaptionsAndTheNameBesideItsNote)
{
    auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("Q718_SNAPSHOT_DIR", {}));
    if (folder == juce::File())
        folder = juce::File::getCurrentWorkingDirectory().getChildFile ("snapshots");
    ASSERT_TRUE (folder.createDirectory());

    // Files that do not load, each in its own way.
    const auto presets = documents.presetFolder();
    // Three broken files: plain text, a binary state holding another XML root, and this
    // processor's state cut to half its bytes.
    ASSERT_TRUE (presets.getChildFile ("Broken_settings" + presetExtension).replaceWithText ("not a preset at all"));
    {
        juce::XmlElement other ("ANOTHER_PLUGIN");
        other.setAttribute ("gain", 3);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (other, block);
        ASSERT_TRUE (presets.getChildFile ("Foreign_(another plug-in)" + presetExtension).replaceWithData (block.getData(), block.getSize()));
    }
    {
        juce::MemoryBlock whole;
        processor->getStateInformation (whole);
        ASSERT_TRUE (presets.getChildFile ("Truncated_state" + presetExtension).replaceWithData (whole.getData(), whole.getSize() / 2));
    }

    for (const auto& [w, h] : { std::pair { 808, 603 }, std::pair { 1617, 1206 } })
    {
        for (const auto option : { 0, 1 })
        {
            const auto label = juce::String (option == 0 ? "old" : "new") + "-" + juce::String (w) + "x" + juce::String (h);
            SCOPED_TRACE (label.toStdString());
            processor->setExtraProperty (option == 0 ? themes::oldTheme : themes::newTheme, ids::globalTheme, extraChildType);
            // The editor is built with Broken_settings already selected, so it opens on a preset
            // that did not load.
            processor->setExtraProperty (1, ids::presetIndex, extraChildType); // Broken_settings, after Default
            processor->setExtraProperty ("Broken_settings", ids::presetName, extraChildType);
            PluginEditor editor (*processor);
            editor.setSize (w, h);
            editor.timerCallback (PluginEditor::aboutTimer);
            auto& panel = editor.mainPanel;
            auto& bar = panel.presetBar;
            auto& combo = bar.presetCombo;
            auto& skin = bar.comboSkin;
            runLoop (50);

            for (const auto& name : { "Broken_settings", "Foreign_(another plug-in)", "Truncated_state" })
            {
                SCOPED_TRACE (name);
                const juce::StringArray listed { "Default", "Broken_settings", "Foreign_(another plug-in)", "Truncated_state" };
                // The index follows the listed order, with Default first.
                processor->setExtraProperty (listed.indexOf (name), ids::presetIndex, extraChildType);
                processor->setExtraProperty (name, ids::presetName, extraChildType);
                // Rereads the list and the selection from the processor, so the combo shows the
                // name together with the not-loaded note.
                bar.refreshPresetList();
                runLoop (50);
                ASSERT_EQ (combo.getText(), name);
                ASSERT_TRUE (bar.showsNotLoadedNote());

                const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
                if (juce::String (name) == "Broken_settings")
                {
                    const auto file = folder.getChildFile ("editor-" + label + "-not-loaded.png");
                    file.deleteFile();
                    juce::FileOutputStream out (file);
                    ASSERT_TRUE (out.openedOk());
                    juce::PNGImageFormat().writeImageToStream (picture, out);
                }

                // The name's text ends before the note: no letter of it lies
                // under the note, and the note is drawn in its place.
                auto* text = [&]() -> juce::Label*
                {
                    for (auto* c : combo.getChildren())
                        if (auto* l = dynamic_cast<juce::Label*> (c))
                            return l;
                    return nullptr;
                }();
                ASSERT_NE (text, nullptr);
                // The label's text area in combo coordinates: its bounds minus the skin's border,
                // moved by the label's position.
                const auto textArea = skin.getLabelBorderSize (*text).subtractedFrom (text->getLocalBounds()) + text->getPosition();
                const auto noteArea = skin.getNoteArea (combo, PresetManagerGui::notLoadedNote);
                ASSERT_FALSE (noteArea.isEmpty());
                EXPECT_LE (textArea.getRight(), noteArea.getX()) << "text " << textArea.toString() << ", note " << noteArea.toString();

                // As the label fits it: squeezed a little, then cut with an
                // ellipsis. Enough of the name shows to tell the presets apart.
                juce::GlyphArrangement glyphs;
                glyphs.addFittedText (skin.getLabelFont (*text), text->getText(), (float) textArea.getX(), (float) textArea.getY(),
                                      (float) textArea.getWidth(), (float) textArea.getHeight(), text->getJustificationType(), 1,
                                      text->getMinimumHorizontalScale());
                juce::String shown;
                for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
                    shown += glyphs.getGlyph (i).getCharacter();
                const auto kept = shown.endsWith ("...") ? shown.dropLastCharacters (3) : shown;
                std::cout << label << " " << name << ": shows \"" << shown << "\"" << std::endl;
                EXPECT_TRUE (juce::String (name).startsWith (kept.trimEnd())) << shown;
                // For example, "Foreign_(another plug-in)" has 25 characters: at 808 wide at least
                // 11 must show, and at 1617 all 25 must show, since min(25, 30) = 25.
                EXPECT_GE (kept.length(), juce::jmin ((int) strlen (name), w < 1000 ? 11 : 30)) << shown;

                // On screen: dark letters left of the note, the note's red
                // inside it and no dark letter there.
                const auto box = combo.getBounds() + bar.getPosition() + panel.getPosition();
                int darkLeft = 0, darkInNote = 0, red = 0;
                for (int y = box.getY(); y < box.getBottom(); ++y)
                    for (int x = box.getX(); x < box.getRight(); ++x)
                    {
                        const auto c = picture.getPixelAt (x, y);
                        // The note area is in combo coordinates, so each pixel is moved back by
                        // the box origin before the test.
                        const auto inNote = noteArea.contains (x - box.getX(), y - box.getY());
                        const auto dark = c.getBrightness() < 0.25f;
                        darkLeft += dark && x - box.getX() < noteArea.getX() ? 1 : 0;
                        darkInNote += dark && inNote ? 1 : 0;
                        red += inNote && c.getRed() > 150 && c.getGreen() < 60 && c.getBlue() < 60 ? 1 : 0;
                    }
                EXPECT_GT (darkLeft, 30);
                EXPECT_EQ (darkInNote, 0);
                EXPECT_GT (red, 10);
            }

            // The meter-tap buttons leave each meter's left "RMS" caption, in
            // the background's artwork, as it is with the buttons hidden.
            const auto scale = (float) w / panelLayout::backgroundWidth;
            const auto withButtons = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            // A second picture with both tap buttons hidden serves as the reference for what the
            // caption looks like.
            panel.meterTapButtonL.setVisible (false);
            panel.meterTapButtonR.setVisible (false);
            const auto bare = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            panel.meterTapButtonL.setVisible (true);
            panel.meterTapButtonR.setVisible (true);

            for (const auto& [meter, button] : { std::pair { &panelLayout::meterL, &panel.meterTapButtonL },
                                                 std::pair { &panelLayout::meterR, &panel.meterTapButtonR } })
            {
                // The caption's rectangle, placed at its meter's position and scaled into editor
                // pixels.
                const auto caption = (layout::meterRmsCaption (*meter, false) + meter->getPosition()) * scale;
                EXPECT_FALSE (button->getBounds().toFloat().intersects (caption)) << button->getBounds().toString() << " over "
                                                                                  << caption.toString();
                const auto region = caption.getSmallestIntegerContainer();
                // Little difference between the two pictures inside the caption means the buttons
                // cover none of it.
                EXPECT_LT (skintest::difference (withButtons, bare, region), 0.5) << "caption at " << region.toString();
            }
        }
    }
}
