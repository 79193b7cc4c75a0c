// The preset bar against a real processor and a temporary preset folder, with
// the message loop running: listing, the selection gate, loading, saving,
// save-as through injected dialogs, stepping and the red dot.
#include <gtest/gtest.h>
#include "support/ProcessingChainTestView.h"

#include "StateTestSupport.h"
#include "core/PresetFiles.h"
#include "core/GlobalSettings.h"
#include "editor/PresetManagerGui.h"
#include "editor/SaveDialogs.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <map>
#include <cmath>
#include <thread>

namespace
{
// Pumps the JUCE message loop for the given milliseconds, 30 by default, so that messages posted
// with sendNotificationAsync and any other queued callbacks reach the bar before the next check
// reads its state.
void runLoop (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// Reads the live input gain in its own units (dB), not the normalised 0..1 value, so the results
// can be compared directly with the dB values the presets were written with.
float inputDb (PluginProcessor& processor)
{
    return processor.getValueTreeState().getRawParameterValue (ids::input)->load();
}

void setInputDb (PluginProcessor& processor, float dB)
{
    // setValueNotifyingHost takes a normalised value, so the dB figure is first mapped through the
    // parameter's own range; parameter listeners are told of the change as they would be for a
    // host edit.
    auto* parameter = processor.getValueTreeState().getParameter (ids::input);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (dB));
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    // If the file is missing or unreadable, loadFileAsData fails and the block stays empty, so a
    // missing file compares equal only to an empty one.
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// The input gain a preset file holds.
float inputDbIn (const juce::File& file)
{
    const auto data = bytesOf (file);
    // Truncated, empty or foreign files give no XML here, and the NaN returned then makes any
    // EXPECT_FLOAT_EQ on the result fail.
    auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    if (xml == nullptr)
        return std::numeric_limits<float>::quiet_NaN();
    // Only the top-level children are scanned, and the one whose id attribute names the input
    // parameter holds the stored value; if no such child exists, the result is NaN as well.
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == ids::input)
            return (float) child->getDoubleAttribute ("value");
    return std::numeric_limits<float>::quiet_NaN();
}

juce::StringArray itemTexts (juce::ComboBox& combo)
{
    // Collects the item texts by 0-based item index, in list order; selected IDs, by contrast,
    // count from 1.
    juce::StringArray texts;
    for (int i = 0; i < combo.getNumItems(); ++i)
        texts.add (combo.getItemText (i));
    return texts;
}

// Installs replacement dialogs for its own lifetime and clears them with an empty set on
// destruction, so the lambdas, which capture a test's locals, are never called once that scope
// ends. The three callables are, in order: the file chooser (title, start folder, wildcard, result
// callback), the overwrite confirmation (file, answer) and the error report (title, message). An
// empty {} stands where a test expects that dialog not to be used.
struct ScopedDialogs
{
    explicit ScopedDialogs (savedialogs::Dialogs d) { savedialogs::setSaveDialogsOverride (std::move (d)); }
    ~ScopedDialogs() { savedialogs::setSaveDialogsOverride ({}); }
};

// Each test gets its own scoped documents folder, whose preset folder is the one the bar lists,
// and a fresh processor held by unique_ptr so that a test can swap it for a new one.
class PresetBar : public ::testing::Test
{
protected:
    // Declared before processor, so it is constructed first and destroyed last.
    statetest::ScopedDocumentsFolder documents;
    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();

    juce::File folder() const { return documents.presetFolder(); }
    // Takes a name without extension and appends presetExtension, so tests compare names exactly
    // as the list shows them.
    juce::File presetFile (const juce::String& name) const { return folder().getChildFile (name + presetExtension); }

    // A preset of that name whose input gain is dB, written from a scratch
    // instance so the live state stays as it is.
    juce::File addPreset (const juce::String& name, float dB)
    {
        auto other = std::make_unique<PluginProcessor>();
        setInputDb (*other, dB);
        juce::MemoryBlock state;
        // getStateInformation writes the scratch instance's whole state, so the file also holds
        // every extra property a fresh instance carries, with only the input gain changed;
        // replaceWithData overwrites any file of that name.
        other->getStateInformation (state);
        const auto file = presetFile (name);
        file.replaceWithData (state.getData(), state.getSize());
        return file;
    }

    // The stored position is 0-based: it equals the selected combo ID minus one, so Default at ID
    // 1 is 0 and the third item at ID 3 is 2.
    float presetIndex() { return (float) processor->getExtraProperty (ids::presetIndex, extraChildType); }
    // Returned as a var; the tests treat 1 or true as the modified mark being set and 0 as
    // cleared.
    juce::var redDot() { return processor->getExtraProperty (ids::redDotState, extraChildType); }
};
} // namespace

TEST_F (PresetBar, ListsPresetsAndSelectsTheStoredOneWithoutLoadingIt)
{
    // Written out of alphabetical order and in mixed case, so that the expected list shows sorting
    // that ignores case rather than creation order.
    addPreset ("bravo", 3.0f);
    addPreset ("Alpha", -4.0f);
    addPreset ("charlie", 5.0f);
    // A leftover of an interrupted write is never offered.
    folder().getChildFile (".bravo_temp1a2b" + presetExtension).replaceWithText ("x");

    // A state the host restored: it names the preset it came from.
    processor->setExtraProperty (2, ids::presetIndex, extraChildType);
    // The stored index 2 and the name bravo agree with bravo's place in the list: Default 0, Alpha
    // 1, bravo 2.
    processor->setExtraProperty ("bravo", ids::presetName, extraChildType);
    // The live gain differs from bravo's 3 dB, so any load of bravo during construction would show
    // up as 3 instead of 7.
    setInputDb (*processor, 7.0f);

    PresetManagerGui bar (*processor);
    runLoop();

    // Default heads the list ahead of the sorted files, and the leftover temporary file is absent
    // from it.
    EXPECT_EQ (itemTexts (bar.presetCombo), juce::StringArray ({ "Default", "Alpha", "bravo", "charlie" }));
    // ID = stored index + 1, so index 2 selects ID 3.
    EXPECT_EQ (bar.presetCombo.getSelectedId(), 3);
    EXPECT_EQ (bar.presetCombo.getText(), "bravo");
    // popupShown is the gate counter: it stays 0 because the list was never opened during
    // construction.
    EXPECT_EQ (bar.comboSkin.popupShown, 0);
    EXPECT_FLOAT_EQ (inputDb (*processor), 7.0f) << "the restored state must not be replaced";
    // Stays 0 because nothing was loaded; the load further down shows that loading sets it to 1.
    EXPECT_EQ (bar.presetChangedFlag, 0);

    // The files were renumbered and named after their position and file.
    EXPECT_EQ (presetIndex(), 2.0f);
}

TEST_F (PresetBar, SelectionLoadsOnlyOnceTheListWasOpened)
{
    addPreset ("Alpha", -4.0f);
    addPreset ("Bravo", 5.0f);

    PresetManagerGui bar (*processor);
    runLoop();
    // Changed after construction, so the check below can tell whether the selection replaced it.
    setInputDb (*processor, 2.0f);

    // A selection made before the list was ever opened loads nothing.
    bar.presetCombo.setSelectedId (3, juce::sendNotificationAsync);
    runLoop();
    EXPECT_FLOAT_EQ (inputDb (*processor), 2.0f);

    // The mark is set beforehand so the check below can see that the load clears it.
    processor->setExtraProperty (1, ids::redDotState, extraChildType);
    // Stands in for the user having opened the list; this lifts the gate the previous selection
    // ran into.
    bar.comboSkin.popupShown = 1;
    // ID 2 is Alpha (Default, Alpha, Bravo), so the expected gain is Alpha's -4 dB and the stored
    // index becomes 1.
    bar.presetCombo.setSelectedId (2, juce::sendNotificationAsync);
    runLoop();

    EXPECT_FLOAT_EQ (inputDb (*processor), -4.0f);
    EXPECT_EQ (presetIndex(), 1.0f);
    EXPECT_FALSE ((bool) redDot());
    EXPECT_FALSE (testView (*processor).isStateModified());
    EXPECT_EQ (bar.presetChangedFlag, 1);
    EXPECT_EQ (testView (*processor).parameterMirror()[mirror::bypass].load(), 0.0f) << "bypass comes back from the loaded state";
    EXPECT_EQ (bar.presetCombo.getText(), "Alpha");

    // Choosing the selected item again sends no change; its item action reloads.
    setInputDb (*processor, 9.0f);
    std::function<void()> action;
    // Walks the combo's root menu. Only item 2, the current selection, may carry an action; for
    // any other item the stream names the itemID that wrongly has one.
    for (juce::PopupMenu::MenuItemIterator it (*bar.presetCombo.getRootMenu()); it.next();)
    {
        if (it.getItem().itemID == 2)
            action = it.getItem().action;
        else
            EXPECT_EQ (it.getItem().action, nullptr) << it.getItem().itemID;
    }
    ASSERT_NE (action, nullptr);
    // Run synchronously with no loop pumped, so the reload back to -4 dB happens inside the action
    // call itself.
    action();
    EXPECT_FLOAT_EQ (inputDb (*processor), -4.0f);
}

TEST_F (PresetBar, PreviousAndNextStepWithinTheList)
{
    addPreset ("Alpha", -4.0f);
    addPreset ("Bravo", 5.0f);

    PresetManagerGui bar (*processor);
    runLoop();
    // With no stored preset in the state, the bar starts on Default at ID 1.
    ASSERT_EQ (bar.presetCombo.getSelectedId(), 1);
    setInputDb (*processor, 2.0f);

    // Called directly, as the button's listener would call it; Default is first, so Previous
    // leaves both the selection and the gain unchanged, and no popup is counted.
    bar.buttonClicked (&bar.previousButton);
    runLoop();
    EXPECT_EQ (bar.presetCombo.getSelectedId(), 1) << "nothing before the first";
    EXPECT_EQ (bar.comboSkin.popupShown, 0);
    EXPECT_FLOAT_EQ (inputDb (*processor), 2.0f);

    // Each row gives the button to click, the ID expected afterwards and the gain expected
    // afterwards. Starting at ID 1: Next goes to 2 (Alpha, -4), Next to 3 (Bravo, 5), Next stays
    // at 3, and Previous goes back to 2.
    const struct { juce::Button* button; int id; float dB; } steps[] = {
        { &bar.nextButton, 2, -4.0f },
        { &bar.nextButton, 3, 5.0f },
        { &bar.nextButton, 3, 5.0f },   // nothing after the last
        { &bar.previousButton, 2, -4.0f },
    };

    for (const auto& s : steps)
    {
        bar.buttonClicked (s.button);
        // Checked before the loop runs, so the step has to load synchronously within the click,
        // not through a queued combo change.
        EXPECT_FLOAT_EQ (inputDb (*processor), s.dB) << "loaded at once";
        runLoop();
        // After the loop has delivered the combo's own async change, the selection must not have
        // moved and the preset must not have been loaded a second time.
        EXPECT_EQ (bar.presetCombo.getSelectedId(), s.id);
        EXPECT_FLOAT_EQ (inputDb (*processor), s.dB);
        // For example, ID 3 must store index 2.
        EXPECT_EQ (presetIndex(), (float) (s.id - 1));
    }
}

TEST_F (PresetBar, SaveWritesTheSelectedFileEvenAfterTheFolderChanged)
{
    addPreset ("Bravo", 1.0f);
    const auto delta = addPreset ("Delta", 2.0f);

    PresetManagerGui bar (*processor);
    runLoop();
    bar.comboSkin.popupShown = 1;
    // ID 3 is Delta in the list Default, Bravo, Delta; the popupShown line above opens the gate.
    bar.presetCombo.setSelectedId (3, juce::sendNotificationAsync);
    runLoop();
    ASSERT_EQ (bar.presetCombo.getText(), "Delta");

    // Another instance adds a preset that sorts before the selected one.
    const auto charlie = addPreset ("Charlie", 3.0f);
    // A snapshot of Charlie's bytes, used to prove that no later save touches it. Charlie now
    // holds Delta's old folder position, so a save by position would write Charlie.
    const auto charlieBefore = bytesOf (charlie);

    setInputDb (*processor, -6.0f);
    processor->setExtraProperty (1, ids::redDotState, extraChildType);
    // Save completes within the click; the checks that follow need no loop.
    bar.buttonClicked (&bar.saveButton);

    EXPECT_FLOAT_EQ (inputDbIn (delta), -6.0f);
    EXPECT_EQ (bytesOf (charlie), charlieBefore);
    EXPECT_FALSE ((bool) redDot());
    EXPECT_EQ (bar.getPresetName(), "Delta");
    EXPECT_EQ (bar.presetChangedFlag, 1);

    juce::MemoryBlock live;
    processor->getStateInformation (live);
    // Byte equality with the live state means any extras Save changes, such as the cleared red
    // dot, are already in the state when it is written.
    EXPECT_EQ (bytesOf (delta), live) << "the file holds exactly the saved state";

    // The selected file was removed meanwhile: the edits are written under
    // its own name again, nothing is loaded over them and no other file is
    // written.
    delta.deleteFile();
    setInputDb (*processor, -4.0f);
    processor->setExtraProperty (1, ids::redDotState, extraChildType);
    bar.buttonClicked (&bar.saveButton);
    // The loop is run here so that any deferred load or refresh would have happened before the
    // checks.
    runLoop();
    EXPECT_FLOAT_EQ (inputDbIn (delta), -4.0f);
    EXPECT_FLOAT_EQ (inputDb (*processor), -4.0f);
    EXPECT_EQ (bytesOf (charlie), charlieBefore);
    EXPECT_FALSE ((bool) redDot());
    EXPECT_EQ (bar.presetCombo.getText(), "Delta");
    // The list still lacks Charlie, so this save left the list as it was built and only rewrote
    // Delta.
    EXPECT_EQ (itemTexts (bar.presetCombo), juce::StringArray ({ "Default", "Bravo", "Delta" }));
}

TEST_F (PresetBar, SavingOverDefaultKeepsItsGlobalSettings)
{
    // The preset files in the folder, which the global-settings calls read and write.
    const auto list = listPresetFiles (folder());
    // Global settings are stored here before the bar exists: switch off, theme oldtheme and a
    // default size of 1000 by 750.
    globalsettings::set (list, extraChildType, ids::fxSwitch, false, 1);
    globalsettings::set (list, extraChildType, ids::globalTheme, "oldtheme", "preset");
    globalsettings::saveDefaultSize (list, 1000.0f, 750.0f);

    // The live state differs in theme and size. Saving over Default must not carry these into the
    // global settings, which are read back below from the folder's files.
    processor->setExtraProperty ("newtheme", ids::globalTheme, extraChildType);
    processor->setExtraProperty (900, ids::width, extraChildType);
    processor->setExtraProperty (671, ids::height, extraChildType);
    setInputDb (*processor, 4.0f);

    PresetManagerGui bar (*processor);
    runLoop();
    ASSERT_EQ (bar.presetCombo.getText(), "Default");
    // Default is the selection, so Save writes the Default preset file without any dialog.
    bar.buttonClicked (&bar.saveButton);

    const auto defaultFile = presetFile ("Default");
    EXPECT_FLOAT_EQ (inputDbIn (defaultFile), 4.0f);
    const auto files = listPresetFiles (folder());
    EXPECT_EQ (globalsettings::get (files, extraChildType, ids::fxSwitch).toString(), "0");
    EXPECT_EQ (globalsettings::get (files, extraChildType, ids::globalTheme).toString(), "oldtheme");
    // The stored sizes come back as floating-point text, for example 1000.0.
    EXPECT_EQ (globalsettings::get (files, extraChildType, ids::width).toString(), "1000.0");
    EXPECT_EQ (globalsettings::get (files, extraChildType, ids::height).toString(), "750.0");
}

TEST_F (PresetBar, SaveAsCompletesTheNameAndSelectsTheNewPreset)
{
    // One pass with the bare name and one with the extension already typed; both must end in the
    // same file.
    for (const auto& typed : juce::StringArray { "Echo", "Echo" + presetExtension })
    {
        SCOPED_TRACE (typed.toStdString());
        const auto target = presetFile ("Echo");
        // Each pass starts with no Echo file, so the save must not ask for confirmation.
        target.deleteFile();

        bool confirmAsked = false;
        juce::String start;
        // The chooser checks its title and wildcard, records the folder it was opened on and
        // answers with the file as typed.
        ScopedDialogs dialogs ({ [&] (const juce::String& title, const juce::File& from, const juce::String& wildcard, savedialogs::FileResult result)
                                 {
                                     EXPECT_EQ (title, "Save Current Preset");
                                     EXPECT_EQ (wildcard, "*" + presetExtension);
                                     start = from.getFullPathName();
                                     result (folder().getChildFile (typed));
                                 },
                                 [&] (const juce::File&, savedialogs::Answer answer) { confirmAsked = true; answer (true); },
                                 [&] (const juce::String&, const juce::String&) { ADD_FAILURE() << "no write error expected"; } });

        PresetManagerGui bar (*processor);
        runLoop();
        setInputDb (*processor, -2.5f);
        // The mark is set here so the check below can see that a successful save-as clears it.
        processor->setExtraProperty (1, ids::redDotState, extraChildType);

        bar.buttonClicked (&bar.saveAsButton);
        runLoop();

        EXPECT_EQ (start, folder().getFullPathName());
        EXPECT_FALSE (confirmAsked);
        ASSERT_TRUE (target.existsAsFile());
        // Typed without the extension, the name is completed and no bare Echo file is created
        // beside the preset.
        EXPECT_FALSE (folder().getChildFile ("Echo").exists());
        EXPECT_FLOAT_EQ (inputDbIn (target), -2.5f);
        EXPECT_EQ (bar.presetCombo.getText(), "Echo");
        EXPECT_EQ (bar.getPresetName(), "Echo");
        EXPECT_FALSE ((bool) redDot());
        // The new preset is selected and its position stored, so the index equals the selected ID
        // minus one.
        EXPECT_EQ (presetIndex(), (float) (bar.presetCombo.getSelectedId() - 1));
    }
}

TEST_F (PresetBar, SaveAsConfirmsOverwritingTheCompletedName)
{
    const auto existing = addPreset ("Foxtrot", 6.0f);

    // One pass declines the overwrite and one accepts it, each with its own dialogs and bar.
    for (const bool confirm : { false, true })
    {
        int asked = 0;
        // The chooser returns Foxtrot without the extension; the confirmation must receive the
        // completed file, the existing preset, and be asked exactly once.
        ScopedDialogs dialogs ({ [&] (const juce::String&, const juce::File&, const juce::String&, savedialogs::FileResult result)
                                 { result (folder().getChildFile ("Foxtrot")); },
                                 [&] (const juce::File& file, savedialogs::Answer answer)
                                 {
                                     ++asked;
                                     EXPECT_EQ (file, existing);
                                     answer (confirm);
                                 },
                                 {} });

        PresetManagerGui bar (*processor);
        runLoop();
        const auto before = bytesOf (existing);
        setInputDb (*processor, -8.0f);
        // Opens the save-as flow directly instead of through the button.
        bar.openSaveDialog ({});
        runLoop();

        EXPECT_EQ (asked, 1);
        if (confirm)
            EXPECT_FLOAT_EQ (inputDbIn (existing), -8.0f);
        else
            EXPECT_EQ (bytesOf (existing), before);
    }
}

TEST_F (PresetBar, FailedSaveAsReportsAndKeepsNameAndMark)
{
    // A plain file where the dialog pretends a folder is: nothing can be written.
    const auto notAFolder = folder().getChildFile ("plain.txt");
    // Since this is a file, no child of it can be created, so the chosen path below it cannot be
    // written.
    notAFolder.replaceWithText ("x");

    juce::StringArray errors;
    ScopedDialogs dialogs ({ [&] (const juce::String&, const juce::File&, const juce::String&, savedialogs::FileResult result)
                             { result (notAFolder.getChildFile ("Golf")); },
                             {},
                             [&] (const juce::String& title, const juce::String& message) { errors.add (title + ": " + message); } });

    PresetManagerGui bar (*processor);
    runLoop();
    const auto nameBefore = bar.getPresetName();
    processor->setExtraProperty (1, ids::redDotState, extraChildType);

    bar.openSaveDialog ({});
    runLoop();

    EXPECT_EQ (errors, juce::StringArray ("Error whilst saving: Couldn't write to the specified file!"));
    EXPECT_EQ (bar.getPresetName(), nameBefore);
    // A failed write leaves the modified mark set.
    EXPECT_TRUE ((bool) redDot());
}

TEST_F (PresetBar, PresetNameEntryReadsAndWrites)
{
    PresetManagerGui bar (*processor);
    // The processor's parameter tree; extra entries are children of type extraChildType, and each
    // child's id property says what it holds.
    auto& state = processor->getValueTreeState().state;

    EXPECT_EQ (bar.getPresetName(), "Default");
    // This makes sure an extra entry other than the name remains once the name's child is removed
    // below.
    processor->setExtraProperty (0, ids::presetIndex, extraChildType);

    // Extra entries but no name: "false"; a name is then appended.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).getProperty ("id").toString() == ids::presetName)
            state.removeChild (i, nullptr);
    // The loop above runs backwards so that removing a child never shifts a child not yet visited.
    EXPECT_EQ (bar.getPresetName(), "false");
    bar.setPresetName ("Hotel");
    EXPECT_EQ (bar.getPresetName(), "Hotel");

    // No extra entries at all: "Empty", and nothing is written.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).getType().toString().equalsIgnoreCase (extraChildType))
            state.removeChild (i, nullptr);
    EXPECT_EQ (bar.getPresetName(), "Empty");
    bar.setPresetName ("India");
    // The type comparison above ignores case. With no extra children left, setPresetName writes
    // nothing, and the name still reads Empty.
    EXPECT_EQ (bar.getPresetName(), "Empty");
}

TEST_F (PresetBar, RedDotShowsTheModifiedMark)
{
    PresetManagerGui bar (*processor);
    // The bar needs a size before a snapshot can hold any pixels.
    bar.setBounds (0, 0, 500, 38);

    const auto dotPixel = [&bar]
    {
        const auto image = bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
        // A fresh snapshot at scale 1 paints the bar from its current state; pixel (4, 4) is the
        // spot the checks sample for the dot.
        return image.getPixelAt (4, 4);
    };

    processor->setExtraProperty (1, ids::redDotState, extraChildType);
    // Setting the property on the processor is enough for the next paint; no message loop is
    // needed.
    EXPECT_EQ (dotPixel(), juce::Colour (0xffff0000));

    bar.clearRedDot();
    EXPECT_NE (dotPixel(), juce::Colour (0xffff0000));
    // clearRedDot both repaints without the red pixel and stores 0 in the state.
    EXPECT_EQ (redDot().toString(), "0");
}

TEST_F (PresetBar, LoadingWhileAudioRunsStaysFiniteAndRealTimeSafe)
{
    addPreset ("Alpha", -12.0f);
    {
        auto other = std::make_unique<PluginProcessor>();
        setInputDb (*other, 12.0f);
        // Sets oversampling to 1 minus its current normalised value, so Bravo differs from Alpha
        // in oversampling as well as in gain, unless that value sits at 0.5.
        auto* os = other->getValueTreeState().getParameter (ids::oversampling);
        os->setValueNotifyingHost (1.0f - os->getValue());
        juce::MemoryBlock state;
        other->getStateInformation (state);
        presetFile ("Bravo").replaceWithData (state.getData(), state.getSize());
    }

    processor->setRateAndBufferSizeDetails (48000.0, 256);
    // Prepared for the same 48 kHz rate and 256-sample blocks the audio thread processes.
    processor->prepareToPlay (48000.0, 256);

    PresetManagerGui bar (*processor);
    runLoop();
    // Opens the gate so that the selections below load.
    bar.comboSkin.popupShown = 1;

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 }, nonFinite { 0 };
    rtcheck::Counts audioCounts;

    std::thread audio ([&]
    {
        // The fixed seed gives the same noise each run; samples lie in [-1, 1).
        juce::Random random (7);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (! done.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);

            {
                // The host's wrapper holds the callback lock around a block.
                const juce::ScopedLock lock (processor->getCallbackLock());
                // The callback lock is taken before this scope begins, so only allocations and
                // locks inside processBlock are counted, and these must stay at zero.
                const rtcheck::ScopedCount count (audioCounts);
                processor->processBlock (buffer, midi);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        ++nonFinite;

            ++blocks;
            // Yields between blocks so the message thread's loads interleave with the processing.
            std::this_thread::yield();
        }
    });

    for (int load = 0; load < 30; ++load)
    {
        // Alternates IDs 2 and 3 (Alpha, Bravo). The last pass, load 29, picks ID 3, so Bravo's
        // +12 dB is expected at the end.
        bar.presetCombo.setSelectedId (2 + load % 2, juce::dontSendNotification);
        // No notification is sent, and the handler is called directly, so each load runs on this
        // thread at once rather than waiting for a queued message.
        bar.comboBoxChanged (&bar.presetCombo);
        // Short pumps keep the loads close together while blocks are running.
        runLoop (3);
    }

    done.store (true);
    // The thread is joined before any check, so the counters are final.
    audio.join();

    // If no block ran, the zero counts below would prove nothing.
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_EQ (audioCounts.allocations, 0u);
    EXPECT_EQ (audioCounts.locks, 0u);
    EXPECT_FLOAT_EQ (inputDb (*processor), 12.0f);
}

//==============================================================================
// A folder as a user's may hold it: good presets (one of them read-only) among
// files that do not load.
class PresetBarWithDamagedFiles : public PresetBar
{
protected:
    void SetUp() override
    {
        addPreset ("Alpha", -4.0f);
        // Each file below fails to load in a different way: plain text, valid binary framing
        // around another plugin's XML, a half-length copy, an empty file and unterminated XML.
        // Alpha, Foxtrot and Golf are good presets.
        presetFile ("Bravo").replaceWithText ("not a preset at all");
        {
            juce::XmlElement other ("ANOTHER_PLUGIN");
            other.setAttribute ("gain", 3);
            juce::MemoryBlock block;
            // copyXmlToBinary gives the same binary framing that a preset uses, so Charlie fails
            // on its content rather than on its format.
            juce::AudioProcessor::copyXmlToBinary (other, block);
            presetFile ("Charlie").replaceWithData (block.getData(), block.getSize());
        }
        {
            const auto whole = bytesOf (addPreset ("Delta", 1.0f));
            // Keeps only the first half of a good preset, for example 1000 bytes of 2000.
            presetFile ("Delta").replaceWithData (whole.getData(), whole.getSize() / 2);
        }
        presetFile ("Echo").create();
        addPreset ("Foxtrot", 2.0f).setReadOnly (true);
        addPreset ("Golf", 6.0f);
        presetFile ("Hotel").replaceWithText ("<truncated");
    }

    // Restores write permission so the file does not stay read-only after the test.
    void TearDown() override { presetFile ("Foxtrot").setReadOnly (false); }

    // Every preset file's bytes, by name.
    std::map<juce::String, juce::MemoryBlock> folderBytes() const
    {
        // Keyed by file name, only the folder's own preset files, without recursion.
        std::map<juce::String, juce::MemoryBlock> bytes;
        for (const auto& f : folder().findChildFiles (juce::File::findFiles, false, "*" + presetExtension))
            bytes[f.getFileName()] = bytesOf (f);
        return bytes;
    }

    // What the bar shows, what it has selected and the file Save would write
    // must name the same preset.
    static void expectShownSelectedAndSavedAgree (PresetManagerGui& bar, const juce::String& name)
    {
        const auto id = bar.presetCombo.getSelectedId();
        // id - 1 must be a valid index into presetPaths; a failing ASSERT returns from this helper
        // only, but it keeps the indexing below in range.
        ASSERT_TRUE (juce::isPositiveAndBelow (id - 1, bar.presetPaths.size())) << name;
        EXPECT_EQ (bar.presetCombo.getText(), name);
        // The item text at the selected index is checked as well as the shown text, since the two
        // could differ.
        EXPECT_EQ (bar.presetCombo.getItemText (bar.presetCombo.getSelectedItemIndex()), name);
        EXPECT_EQ (presetFileName (bar.presetPaths[id - 1]), name + presetExtension);
    }

    // The note is painted in dark red next to the name.
    static bool showsNotLoadedNote (PresetManagerGui& bar)
    {
        const auto image = bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
        const auto box = bar.presetCombo.getBounds();
        // Scans every row of the combo's right half for the exact dark red; a single pixel is
        // enough.
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getCentreX(); x < box.getRight(); ++x)
                if (image.getPixelAt (x, y) == juce::Colour (0xffc00000))
                    return true;
        return false;
    }
};

TEST_F (PresetBarWithDamagedFiles, PreviousAndNextPassOverFilesThatDoNotLoad)
{
    PresetManagerGui bar (*processor);
    bar.setBounds (0, 0, 500, 38);
    runLoop();
    // Damaged files are listed like any other; only loading tells them apart.
    ASSERT_EQ (itemTexts (bar.presetCombo),
               juce::StringArray ({ "Default", "Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel" }));
    expectShownSelectedAndSavedAgree (bar, "Default");
    // Read from the file, so the test does not depend on the default gain.
    const auto defaultDb = inputDbIn (presetFile ("Default"));
    const auto before = folderBytes();

    // Hotel, the last file, does not load: Next stops at Golf, the last
    // preset, and Previous at Default, the first.
    const struct { juce::Button* button; const char* name; float dB; } steps[] = {
        { &bar.nextButton, "Alpha", -4.0f },        { &bar.nextButton, "Foxtrot", 2.0f },
        { &bar.nextButton, "Golf", 6.0f },          { &bar.nextButton, "Golf", 6.0f },
        { &bar.previousButton, "Foxtrot", 2.0f },   { &bar.previousButton, "Alpha", -4.0f },
        { &bar.previousButton, "Default", defaultDb }, { &bar.previousButton, "Default", defaultDb },
        { &bar.nextButton, "Alpha", -4.0f },
    };

    // Each step is checked right after the click and again after the loop. Next from Alpha skips
    // Bravo through Echo to reach Foxtrot, and Previous from Foxtrot skips them back to Alpha.
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        bar.buttonClicked (s.button);
        expectShownSelectedAndSavedAgree (bar, s.name);
        runLoop();
        // The list's own change message arrives later and must not move it.
        expectShownSelectedAndSavedAgree (bar, s.name);
        EXPECT_FLOAT_EQ (inputDb (*processor), s.dB);
        // The stored index follows the selection, for example 6 for Foxtrot at ID 7.
        EXPECT_EQ (presetIndex(), (float) (bar.presetCombo.getSelectedId() - 1));
        EXPECT_FALSE (showsNotLoadedNote (bar));
    }

    EXPECT_TRUE (folderBytes() == before) << "stepping writes nothing";

    // Save writes the preset the bar shows, and nothing else.
    setInputDb (*processor, -7.0f);
    bar.buttonClicked (&bar.saveButton);
    EXPECT_FLOAT_EQ (inputDbIn (presetFile ("Alpha")), -7.0f);
    auto after = folderBytes();
    // Alpha's entry is put back to its old bytes, so the whole map must then match the snapshot:
    // Alpha was the only file written.
    after[presetFile ("Alpha").getFileName()] = before.at (presetFile ("Alpha").getFileName());
    EXPECT_TRUE (after == before);
}

TEST_F (PresetBarWithDamagedFiles, AFileThatDoesNotLoadKeepsTheStateAndTheBarSaysSo)
{
    PresetManagerGui bar (*processor);
    bar.setBounds (0, 0, 500, 38);
    runLoop();
    bar.comboSkin.popupShown = 1;
    // ID 2 is Alpha; the gate was opened on the line above, so this selection loads.
    bar.presetCombo.setSelectedId (2, juce::sendNotificationAsync);
    runLoop();
    ASSERT_FLOAT_EQ (inputDb (*processor), -4.0f);
    const auto before = folderBytes();

    for (const auto* name : { "Bravo", "Charlie", "Delta", "Echo", "Hotel" })
    {
        SCOPED_TRACE (name);
        setInputDb (*processor, 3.5f);
        // The mark and a gain differing from every file are set before each pick, so the checks
        // can see that neither changes.
        processor->setExtraProperty (1, ids::redDotState, extraChildType);
        const auto indexBefore = presetIndex();

        // The user picks it from the list.
        bar.presetCombo.setSelectedItemIndex (itemTexts (bar.presetCombo).indexOf (name), juce::sendNotificationAsync);
        runLoop();

        expectShownSelectedAndSavedAgree (bar, name);
        // Holds the full path of the file that failed to load.
        EXPECT_EQ (bar.notLoadedPath, presetFile (name).getFullPathName());
        EXPECT_TRUE (showsNotLoadedNote (bar));
        EXPECT_FLOAT_EQ (inputDb (*processor), 3.5f) << "the live state stays";
        EXPECT_TRUE ((bool) redDot()) << "nothing was loaded, so the state still differs";
        EXPECT_EQ (presetIndex(), indexBefore) << "the state still names the preset it came from";

        // Stepping on from there lands on presets that load.
        bar.buttonClicked (&bar.nextButton);
        runLoop();
        // From any damaged file, Next skips to Foxtrot, the next one that loads. From Hotel, the
        // last item, Next finds nothing and the selection stays.
        expectShownSelectedAndSavedAgree (bar, juce::String (name) == "Hotel" ? "Hotel" : "Foxtrot");
    }

    EXPECT_TRUE (folderBytes() == before);

    // Chosen and shown as not loaded, the file is the user's to save over.
    bar.presetCombo.setSelectedItemIndex (itemTexts (bar.presetCombo).indexOf ("Delta"), juce::sendNotificationAsync);
    runLoop();
    // Set because the user picked the file from the list.
    ASSERT_TRUE (bar.unloadableChosen);
    setInputDb (*processor, -9.0f);
    bar.buttonClicked (&bar.saveButton);
    EXPECT_FLOAT_EQ (inputDbIn (presetFile ("Delta")), -9.0f);
    // Delta's position: Default 0, Alpha 1, Bravo 2, Charlie 3, Delta 4.
    EXPECT_EQ (presetIndex(), 4.0f);
    EXPECT_FALSE ((bool) redDot());
    // After a successful write, the note is cleared both from the state and from the painted bar.
    EXPECT_TRUE (bar.notLoadedPath.isEmpty());
    EXPECT_FALSE (showsNotLoadedNote (bar));
}

TEST_F (PresetBarWithDamagedFiles, SaveNeverWritesAFileThatDoesNotLoadUnlessTheUserChoseIt)
{
    // The host restored a state that names Bravo, which has since been damaged.
    processor->setExtraProperty (2, ids::presetIndex, extraChildType);
    // The state names Bravo at index 2, Bravo's position, but Bravo's file no longer loads.
    processor->setExtraProperty ("Bravo", ids::presetName, extraChildType);
    setInputDb (*processor, 5.0f);

    int asked = 0;
    ScopedDialogs dialogs ({ [&] (const juce::String&, const juce::File&, const juce::String&, savedialogs::FileResult result)
                             {
                                 ++asked;
                                 // An empty File is how the chooser reports a cancel.
                                 result ({}); // cancelled
                             },
                             {},
                             [&] (const juce::String&, const juce::String&) { ADD_FAILURE() << "nothing failed"; } });

    PresetManagerGui bar (*processor);
    bar.setBounds (0, 0, 500, 38);
    runLoop();
    expectShownSelectedAndSavedAgree (bar, "Bravo");
    EXPECT_TRUE (showsNotLoadedNote (bar));
    // Bravo is selected and marked as not loaded, but the selection came from the restored state
    // rather than from the user.
    EXPECT_FALSE (bar.unloadableChosen);
    const auto before = folderBytes();

    // Save asks for a file instead.
    bar.buttonClicked (&bar.saveButton);
    runLoop();
    EXPECT_EQ (asked, 1);
    // The cancelled dialog leaves every file as it was.
    EXPECT_TRUE (folderBytes() == before);

    // A file damaged after it was loaded is not written either.
    bar.buttonClicked (&bar.nextButton);
    runLoop();
    expectShownSelectedAndSavedAgree (bar, "Foxtrot");
    // Golf is damaged after listing: Next tries it, finds no loadable preset after it (Hotel is
    // damaged too) and stays on Foxtrot.
    presetFile ("Golf").replaceWithText ("damaged meanwhile");
    bar.buttonClicked (&bar.nextButton);
    runLoop();
    expectShownSelectedAndSavedAgree (bar, "Foxtrot");
    // Write permission is restored only so that the damage can be written.
    presetFile ("Foxtrot").setReadOnly (false);
    presetFile ("Foxtrot").replaceWithText ("damaged meanwhile");
    const auto damaged = folderBytes();
    // Foxtrot no longer loads although it was the loaded preset, so Save asks for a file instead,
    // and the cancel leaves the folder exactly as damaged.
    bar.buttonClicked (&bar.saveButton);
    runLoop();
    EXPECT_EQ (asked, 2);
    EXPECT_TRUE (folderBytes() == damaged);
}

TEST_F (PresetBar, SaveThatCannotWriteReportsAndKeepsTheFileAndTheMark)
{
    // The longest name a file may have leaves no room for the hidden
    // temporary file a safe replacement writes first, so no write can
    // succeed, whoever runs the test.
    const auto longName = juce::String::repeatedString ("n", 255 - presetExtension.length());
    const auto target = presetFile (longName);
    {
        // Written in place: the safe replacement cannot write it either.
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        ASSERT_TRUE (target.appendData (state.getData(), state.getSize()));
    }

    juce::StringArray errors;
    // Save must write the selected file directly; any call to the chooser is a failure.
    ScopedDialogs dialogs ({ [&] (const juce::String&, const juce::File&, const juce::String&, savedialogs::FileResult)
                             { ADD_FAILURE() << "no dialog expected"; },
                             {},
                             [&] (const juce::String& title, const juce::String& message) { errors.add (title + ": " + message); } });

    PresetManagerGui bar (*processor);
    runLoop();
    bar.comboSkin.popupShown = 1;
    // The long-named preset is the only file listed after Default, at ID 2.
    bar.presetCombo.setSelectedId (2, juce::sendNotificationAsync);
    runLoop();
    ASSERT_EQ (bar.presetCombo.getText(), longName);
    const auto before = bytesOf (target);

    setInputDb (*processor, -3.0f);
    processor->setExtraProperty (1, ids::redDotState, extraChildType);
    // The load has already set the flag to 1, so it is reset here to show that a failed save does
    // not set it again.
    bar.presetChangedFlag = 0;
    bar.buttonClicked (&bar.saveButton);
    runLoop();

    EXPECT_EQ (errors, juce::StringArray ("Error whilst saving: Couldn't write to the specified file!"));
    EXPECT_EQ (bytesOf (target), before);
    EXPECT_TRUE ((bool) redDot());
    EXPECT_EQ (bar.presetChangedFlag, 0);
    // The index stays at the long-named preset's position, 1.
    EXPECT_EQ (presetIndex(), 1.0f);
    EXPECT_EQ (folder().findChildFiles (juce::File::findFiles, false, "*").size(), 2) << "no leftover beside it";
}

//==============================================================================
namespace
{
using statetest::statusOf;

juce::StringArray presetIndexTexts (const juce::File& file)
{
    juce::StringArray texts;
    // Collects every value stored under the position's id, matched without regard to case, so a
    // duplicated entry would show up as a second text; an unreadable file gives an empty list.
    const auto data = bytesOf (file);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize()))
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id").equalsIgnoreCase (ids::presetIndex))
                texts.add (child->getStringAttribute ("value"));
    return texts;
}
} // namespace

// Saving goes through a temporary file renamed over the preset, which needs
// only the folder's permission, and root may write anything: the file's own
// mode must still stop it. Save and save-as (typed with or without the
// extension) report as any failed save does and change nothing.
TEST_F (PresetBar, SaveOverAReadOnlyPresetReportsAndChangesNothing)
{
    const struct
    {
        const char* how;
        // Rows are a trace label and what is typed into the chooser.
        juce::String typed; // empty: the save button
    } cases[] = {
        { "save", {} },
        { "save-as with the extension", "Kilo" + presetExtension },
        { "save-as without the extension", "Kilo" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        // Each case gets a fresh processor, so the previous case's loaded state and marks do not
        // carry over.
        processor = std::make_unique<PluginProcessor>();
        const auto target = addPreset ("Kilo", 1.0f);
        // Read-only for everyone; if chmod fails, the case stops here.
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0444), 0);
        ASSERT_TRUE (isReadOnlyPresetFile (target));

        juce::StringArray errors;
        int confirmations = 0;
        ScopedDialogs dialogs ({ [&] (const juce::String&, const juce::File&, const juce::String&, savedialogs::FileResult result)
                                 {
                                     if (c.typed.isEmpty())
                                         ADD_FAILURE() << "Save must not ask for a file";
                                     // For the Save case, the failure is recorded first and the
                                     // chooser still answers, so the flow can continue.
                                     result (folder().getChildFile (c.typed));
                                 },
                                 [&] (const juce::File& existing, savedialogs::Answer answer)
                                 {
                                     ++confirmations;
                                     EXPECT_EQ (existing, target);
                                     answer (true);
                                 },
                                 [&] (const juce::String& title, const juce::String& message) { errors.add (title + ": " + message); } });

        PresetManagerGui bar (*processor);
        runLoop();
        bar.comboSkin.popupShown = 1;
        bar.presetCombo.setSelectedId (2, juce::sendNotificationAsync);
        runLoop();
        ASSERT_EQ (bar.presetCombo.getText(), "Kilo");
        ASSERT_FLOAT_EQ (inputDb (*processor), 1.0f);

        // statusOf covers bytes, mode and inode, so any replacement of the file would show up even
        // with the same bytes.
        const auto before = statusOf (target);
        const auto indexBefore = processor->getExtraProperty (ids::presetIndex, extraChildType);
        const auto nameBefore = bar.getPresetName();
        setInputDb (*processor, -5.0f);
        processor->setExtraProperty (1, ids::redDotState, extraChildType);
        bar.presetChangedFlag = 0;

        bar.buttonClicked (c.typed.isEmpty() ? &bar.saveButton : &bar.saveAsButton);
        runLoop();

        EXPECT_EQ (errors, juce::StringArray ("Error whilst saving: Couldn't write to the specified file!"));
        // Exactly one confirmation is expected for the bare name and none for the other two cases.
        EXPECT_EQ (confirmations, c.typed == "Kilo" ? 1 : 0);
        EXPECT_TRUE (statusOf (target) == before) << "bytes, mode and inode stay";
        EXPECT_EQ (statusOf (target).mode, (mode_t) 0444);
        EXPECT_TRUE ((bool) redDot()) << "the state still differs from every file";
        EXPECT_EQ (bar.presetChangedFlag, 0);
        EXPECT_EQ (processor->getExtraProperty (ids::presetIndex, extraChildType), indexBefore);
        EXPECT_EQ (bar.getPresetName(), nameBefore);
        EXPECT_FLOAT_EQ (inputDb (*processor), -5.0f);
        EXPECT_EQ (folder().findChildFiles (juce::File::findFiles, false, "*").size(), 2) << "no leftover beside it";

        ::chmod (target.getFullPathName().toRawUTF8(), 0644);
        target.deleteFile();
    }
}

// A file Save wrote carries its position and name as the passes over the
// folder write them, so neither the next refresh of the list nor a new
// instance (with its own preset bar) finds anything to change in it.
TEST_F (PresetBar, ASavedPresetIsLeftAloneByLaterRefreshesAndInstances)
{
    addPreset ("Alpha", 1.0f);
    addPreset ("Bravo", 2.0f);
    const auto charlie = addPreset ("Charlie", 3.0f);
    // A non-default mode, so the check below can see that Save keeps it.
    ASSERT_EQ (::chmod (charlie.getFullPathName().toRawUTF8(), 0640), 0);
    const auto delta = presetFile ("Delta");

    ScopedDialogs dialogs ({ [&] (const juce::String&, const juce::File&, const juce::String&, savedialogs::FileResult result)
                             { result (folder().getChildFile ("Delta")); },
                             {},
                             [&] (const juce::String&, const juce::String&) { ADD_FAILURE() << "no write error expected"; } });

    PresetManagerGui bar (*processor);
    runLoop();
    bar.comboSkin.popupShown = 1;
    // ID 4 is Charlie (Default, Alpha, Bravo, Charlie).
    bar.presetCombo.setSelectedId (4, juce::sendNotificationAsync);
    runLoop();
    ASSERT_EQ (bar.presetCombo.getText(), "Charlie");

    setInputDb (*processor, -6.0f);
    bar.buttonClicked (&bar.saveButton);
    runLoop();
    ASSERT_FLOAT_EQ (inputDbIn (charlie), -6.0f);
    // The stored position is written as 3.0, Charlie's index, and it appears only once.
    EXPECT_EQ (presetIndexTexts (charlie), juce::StringArray ("3.0")) << "the form the passes write";
    EXPECT_EQ (statusOf (charlie).mode, (mode_t) 0640) << "Save keeps the file's mode";

    setInputDb (*processor, -7.0f);
    // Save-as answers with Delta without the extension; no confirmation dialog is installed
    // because no Delta exists yet.
    bar.buttonClicked (&bar.saveAsButton);
    runLoop();
    ASSERT_FLOAT_EQ (inputDbIn (delta), -7.0f);
    EXPECT_EQ (presetIndexTexts (delta), juce::StringArray ("4.0"));
    // These snapshots are what every later pass must leave exactly as they are.
    const auto charlieSaved = statusOf (charlie), deltaSaved = statusOf (delta);

    const auto expectUntouched = [&] (const char* after)
    {
        SCOPED_TRACE (after);
        EXPECT_TRUE (statusOf (charlie) == charlieSaved);
        EXPECT_TRUE (statusOf (delta) == deltaSaved);
    };

    bar.refreshPresetList();
    runLoop();
    expectUntouched ("a refresh of the list");
    EXPECT_EQ (itemTexts (bar.presetCombo), juce::StringArray ({ "Default", "Alpha", "Bravo", "Charlie", "Delta" }));

    {
        auto other = std::make_unique<PluginProcessor>();
        // A new bar scans the folder while it is built; the braces destroy it and its processor
        // before the next steps.
        PresetManagerGui otherBar (*other);
        runLoop();
        expectUntouched ("a new instance");
    }

    // The user loads the preset again (the load records its position as a
    // whole number) and saves: still nothing for the passes to do.
    bar.presetCombo.setSelectedId (4, juce::sendNotificationAsync);
    runLoop();
    bar.buttonClicked (&bar.saveButton);
    // Taken right after the synchronous save and before anything else runs.
    const auto resaved = statusOf (charlie);
    // A bare processor is also created, without a bar, before the refresh; neither may alter the
    // resaved file.
    PluginProcessor another;
    bar.refreshPresetList();
    runLoop();
    EXPECT_TRUE (statusOf (charlie) == resaved);
}
