#include "editor/PresetManagerGui.h"
#include "core/ExtraEntries.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "core/PresetFiles.h"
#include "core/StateBlock.h"
#include "core/GlobalSettings.h"
#include "editor/SaveDialogs.h"

#include <cmath>

namespace
{
bool hasExtraChild (const juce::XmlElement& state)
{
    for (auto* child : state.getChildIterator())
        if (extraentries::isEntry (*child))
            return true;

    return false;
}

// The same edits setPresetName and clearRedDot make on the live tree, made
// on a copy that is about to be written.
void nameCopy (juce::XmlElement& state, const juce::String& name)
{
    if (! hasExtraChild (state))
        return;

    for (auto* child : state.getChildIterator())
    {
        if (extraentries::isEntry (*child) && extraentries::hasKey (*child, ids::presetName, extraentries::KeyCase::exact))
        {
            extraentries::write (*child, ids::presetName, name);
            return;
        }
    }

    extraentries::append (state, ids::presetName, name);
}

void clearMarkInCopy (juce::XmlElement& state)
{
    bool matched = false;

    for (auto* child : state.getChildIterator())
    {
        if (extraentries::isEntry (*child, ids::redDotState))
        {
            extraentries::setValue (*child, 0);
            matched = true;
        }
    }

    if (! matched)
        extraentries::setValue (*extraentries::append (state, ids::redDotState, {}), 0);
}

// A block this plug-in's setStateInformation accepts; anything else would
// leave the live state as it is.
bool holdsLoadableState (const juce::MemoryBlock& data)
{
    if (data.getSize() == 0)
        return false;

    const auto xml = stateblock::parse (data);
    return xml != nullptr && xml->getTagName().equalsIgnoreCase (stateType) && juce::ValueTree::fromXml (*xml).isValid();
}

bool hasPresetExtension (const juce::File& file)
{
    // The listing matches the extension as the file system compares names.
    const auto name = file.getFileName();
    return juce::File::areFileNamesCaseSensitive() ? name.endsWith (presetExtension)
                                                   : name.endsWithIgnoreCase (presetExtension);
}
} // namespace

const juce::String PresetManagerGui::notLoadedNote ("not loaded");

//==============================================================================
PresetManagerGui::PresetManagerGui (PluginProcessor& processorIn)
    : juce::AudioProcessorEditor (processorIn),
      pluginProcessor (&processorIn)
{
    presetFolderPath = getPresetFolder().getFullPathName();

    for (auto* skin : { &saveSkin, &saveAsSkin, &previousSkin, &nextSkin })
        skin->momentaryMs = 100;

    attachButton (saveButton, saveSkin);
    attachButton (saveAsButton, saveAsSkin);
    attachButton (previousButton, previousSkin);
    attachButton (nextButton, nextSkin);

    // The box draws the note beside the name and shortens the name to leave
    // room for it.
    comboSkin.noteToShow = [this] { return showsNotLoadedNote() ? notLoadedNote : juce::String(); };

    presetCombo.onChange = [this] { giveSelectedItemReloadAction(); };
    presetCombo.setLookAndFeel (&comboSkin);
    presetCombo.addListener (this);
    presetCombo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff008000));
    presetCombo.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff000000));
    presetCombo.setTextWhenNothingSelected ("\t  Default");
    presetCombo.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (presetCombo);

    refreshPresetList();

    startTimer (redDotTimer, 1000);
    startTimer (startMarkingTimer, 1000);
}

PresetManagerGui::~PresetManagerGui()
{
    presetCombo.setLookAndFeel (nullptr);
    pluginProcessor->stopMarkingModified();
    fileChooser.reset();
}

//==============================================================================
void PresetManagerGui::attachButton (juce::Button& button, LAFs::ButtonLAF& skin)
{
    if (&button.getLookAndFeel() != &skin)
        button.setLookAndFeel (&skin);

    button.setVisible (true);
    addAndMakeVisible (button);
    button.removeListener (this);
    button.addListener (this);
}

void PresetManagerGui::layoutButton (int x, int w, juce::Button& button, LAFs::ButtonLAF& skin)
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    const auto bx = (int) ((float) x * 0.5f * W / (float) halfDesignWidth);
    const auto bw = (int) ((float) w * 0.5f * W / (float) halfDesignWidth);
    const auto bh = (int) (H * 19.0f / (float) designRowHeight);

    button.setBounds (bx, 0, bw, bh);
    skin.setDrawArea ((float) bw, (float) bh, 0.0f, 0.0f, 0.0f, 0.0f);
}

void PresetManagerGui::resized()
{
    const auto W = (float) getWidth(), H = (float) getHeight();

    layoutButton (0, 70, saveButton, saveSkin);
    layoutButton (76, 22, previousButton, previousSkin);

    const auto c = (int) (W * 150.0f / (float) halfDesignWidth);
    const auto d = (int) (H * 19.0f / (float) designRowHeight);
    presetCombo.setBounds ((int) (W * 0.5f) - c / 2, (int) (H * 0.5f) - d / 2, c, d);

    layoutButton (designWidth - 97, 22, nextButton, nextSkin);
    layoutButton (designWidth - 70, 70, saveAsButton, saveAsSkin);
}

void PresetManagerGui::paintOverChildren (juce::Graphics& g)
{
    if ((bool) pluginProcessor->getExtraProperty (ids::redDotState, extraChildType))
    {
        const auto diameter = (float) getWidth() / 50.0f;
        g.setColour (juce::Colour (0xffff0000));
        g.fillEllipse (0.0f, 0.0f, diameter, diameter);
    }
}

bool PresetManagerGui::showsNotLoadedNote() const
{
    if (notLoadedPath.isEmpty())
        return false;

    const auto position = presetCombo.getSelectedId() - 1;

    // A chosen file that was gone is named with nothing selected.
    if (position < 0)
        return presetCombo.getText() == presetNameOf (notLoadedPath) && ! presetPaths.contains (notLoadedPath);

    return juce::isPositiveAndBelow (position, presetPaths.size()) && presetPaths[position] == notLoadedPath;
}

void PresetManagerGui::timerCallback (int timerId)
{
    if (timerId == redDotTimer)
    {
        const auto marked = (bool) pluginProcessor->getExtraProperty (ids::redDotState, extraChildType);

        if (marked != redDotSeen)
        {
            redDotSeen = marked;
            repaint (0, 0, (int) (0.25f * (float) saveAsButton.getWidth()), saveAsButton.getHeight() / 3);
        }
    }
    else if (timerId == startMarkingTimer)
    {
        stopTimer (startMarkingTimer);
        pluginProcessor->startMarkingModified();
    }
}

//==============================================================================
juce::String PresetManagerGui::presetNameOf (const juce::String& path)
{
    const auto fileName = presetFileName (path);
    return fileName.length() > presetExtensionLength ? fileName.dropLastCharacters (presetExtensionLength) : juce::String();
}

void PresetManagerGui::refreshPresetList()
{
    repaint();

    auto list = listPresetFiles (pluginProcessor->getListedPresetFolder());
    list = moveDefaultPresetFirst (list);
    list = sortPresetFiles (list);
    list = renumberPresetIndices (list);
    list = syncPresetNames (list);

    presetCombo.clear();

    // The item id is the entry's position plus one, also when an entry
    // without a name is left out, so an id always names its file.
    for (int i = 0; i < list.size(); ++i)
    {
        const auto name = presetNameOf (list[i]);

        if (name.isNotEmpty())
            presetCombo.addItem (name, i + 1);
    }

    presetPaths = list;

    selectPresetOfState();
}

int PresetManagerGui::positionOfStatePreset (bool& found)
{
    found = false;
    juce::String name;
    bool named = false;

    for (const auto& child : pluginProcessor->getValueTreeState().state)
    {
        if (extraentries::isEntry (child) && extraentries::hasKey (child, ids::presetName, extraentries::KeyCase::ignored))
        {
            name = extraentries::valueOf (child).toString();
            named = true;
            break;
        }
    }

    if (named && name.isNotEmpty())
    {
        // The file of exactly that name; else one that differs only in case,
        // which is the same file where names ignore case.
        for (const auto exact : { true, false })
            for (int i = 0; i < presetPaths.size(); ++i)
                if (exact ? presetNameOf (presetPaths[i]) == name : presetNameOf (presetPaths[i]).equalsIgnoreCase (name))
                {
                    found = true;
                    return i;
                }
    }

    return (int) pluginProcessor->getExtraProperty (ids::presetIndex, extraChildType);
}

void PresetManagerGui::selectPresetOfState()
{
    notLoadedPath = {};
    unloadableChosen = false;

    bool foundByName = false;
    const auto index = positionOfStatePreset (foundByName);

    if (foundByName && (int) pluginProcessor->getExtraProperty (ids::presetIndex, extraChildType) != index)
        pluginProcessor->setExtraProperty (presetIndexValue (index), ids::presetIndex, extraChildType);

    presetCombo.setText (juce::isPositiveAndBelow (index, presetPaths.size()) ? presetNameOf (presetPaths[index]) : juce::String(),
                         juce::sendNotificationAsync);
    selectQuietly (presetCombo.getItemId (index));
}

void PresetManagerGui::selectByBar (int itemId)
{
    barSelectedId = itemId;
    quietSelectionPending = false;
    presetCombo.setSelectedId (itemId, juce::sendNotificationAsync);
}

void PresetManagerGui::selectQuietly (int itemId)
{
    selectByBar (itemId);
    quietSelectedId = itemId;
    quietSelectionPending = true;
}

juce::MemoryBlock PresetManagerGui::loadableDataAt (int position) const
{
    auto data = loadPresetData (presetPaths, position);

    if (! holdsLoadableState (data))
        data.reset();

    return data;
}

//==============================================================================
juce::String PresetManagerGui::getPresetName()
{
    // "Empty" without any extra entry, "false" with some but no name.
    juce::String result ("Empty");

    for (const auto& child : pluginProcessor->getValueTreeState().state)
    {
        if (! extraentries::isEntry (child))
            continue;

        if (extraentries::hasKey (child, ids::presetName, extraentries::KeyCase::exact))
            return extraentries::valueOf (child).toString();

        result = "false";
    }

    return result;
}

void PresetManagerGui::setPresetName (juce::String name)
{
    auto& state = pluginProcessor->getValueTreeState().state;
    auto* undo = &pluginProcessor->getUndoManager();
    bool anyExtra = false;

    for (auto child : state)
    {
        if (! extraentries::isEntry (child))
            continue;

        anyExtra = true;

        if (extraentries::hasKey (child, ids::presetName, extraentries::KeyCase::exact))
        {
            extraentries::write (child, ids::presetName, name, undo);
            return;
        }
    }

    if (! anyExtra)
        return;

    extraentries::append (state, ids::presetName, name, undo);
}

void PresetManagerGui::clearRedDot()
{
    pluginProcessor->clearModifiedMark();
}

//==============================================================================
juce::MemoryBlock PresetManagerGui::stateForSaving (const juce::String& name, const juce::File& target, int position)
{
    juce::MemoryBlock data;
    auto xml = pluginProcessor->getValueTreeState().copyState().createXml();

    if (xml == nullptr)
        return data;

    nameCopy (*xml, name);
    clearMarkInCopy (*xml);

    // The file gets its entries as the passes over the folder would set
    // them, so that they find nothing to change and leave it alone.
    setPresetNameEntries (*xml, presetNameOf (target.getFullPathName()));

    if (position >= 0)
        for (auto* child : xml->getChildIterator())
            if (extraentries::isEntry (*child, ids::presetIndex))
                extraentries::setValue (*child, presetIndexValue (position));

    // "Default" decides the global settings; the live state would revert
    // them to whatever it carried when it was loaded.
    // It is read through one handle, so another instance replacing it at
    // this moment cannot make a whole file read as missing.
    if (globalsettings::isDefaultPresetPath (target.getFullPathName()) && target.existsAsFile())
    {
        const auto existingData = loadPresetData (juce::StringArray { target.getFullPathName() }, 0);

        if (auto existing = stateblock::parse (existingData))
            if (existing->getTagName().equalsIgnoreCase (stateType))
                globalsettings::carryDefaultPresetEntries (*existing, *xml);
    }

    juce::AudioProcessor::copyXmlToBinary (*xml, data);
    return data;
}

bool PresetManagerGui::writePreset (const juce::File& target, const juce::String& name, int position)
{
    const auto data = stateForSaving (name, target, position);

    // A preset the user made read-only is refused like any failed write:
    // the framework's replacement needs only the folder's permission.
    if (data.getSize() == 0 || ! writePresetFile (target, data))
        return false;

    setPresetName (name);
    clearRedDot();
    return true;
}

void PresetManagerGui::saveOverSelectedPreset()
{
    repaint();

    const auto position = presetCombo.getSelectedId() - 1;

    // With no file selected there is nothing to save over: ask for one.
    if (! juce::isPositiveAndBelow (position, presetPaths.size()))
    {
        openSaveDialog ({});
        return;
    }

    // The list may be older than the folder: another instance or the file
    // manager may have added or removed files since. The save goes to the
    // selected preset's own path, never to whatever a fresh listing holds at
    // its position. A selected file that was removed meanwhile is written
    // again under its name, so the edits are kept and the preset returns to
    // its place in the list; the live state is never replaced here.
    const juce::File target (presetPaths[position]);
    const auto removed = ! target.exists();

    // A file that does not load may be anything (a damaged preset another
    // tool could still rescue, another plug-in's state); it is written over
    // only when the user chose it from the list and the bar showed that it
    // did not load. Otherwise the user is asked for a file.
    const auto choseThisUnloadable = unloadableChosen && notLoadedPath == presetPaths[position];

    if (! removed && ! choseThisUnloadable && loadableDataAt (position).getSize() == 0)
    {
        openSaveDialog ({});
        return;
    }

    // The state written becomes this file's preset, position included.
    const auto indexBefore = pluginProcessor->getExtraProperty (ids::presetIndex, extraChildType);
    pluginProcessor->setExtraProperty (presetIndexValue (position), ids::presetIndex, extraChildType);

    if (! writePreset (target, presetCombo.getItemText (presetCombo.getSelectedItemIndex()), position))
    {
        pluginProcessor->setExtraProperty (indexBefore, ids::presetIndex, extraChildType);
        savedialogs::showWriteError ("Error whilst saving", "Couldn't write to the specified file!");
        return;
    }

    notLoadedPath = {};
    unloadableChosen = false;
    presetChangedFlag = 1;
    repaint();
}

void PresetManagerGui::openSaveDialog (juce::String initialPath)
{
    juce::ignoreUnused (initialPath);

    const auto wildcard = "*" + presetExtension;
    auto start = presetFolderPath;

    if (settings != nullptr && settings->getValue ("lastStateFile").isNotEmpty())
        start = settings->getValue ("lastStateFile");

    juce::Component::SafePointer<PresetManagerGui> safeThis (this);

    savedialogs::chooseFile (fileChooser, "Save Current Preset", juce::File (start), wildcard,
                             [safeThis] (const juce::File& chosen)
                             {
                                 if (safeThis != nullptr && chosen != juce::File())
                                     safeThis->saveAs (chosen);
                             });
}

void PresetManagerGui::saveAs (const juce::File& chosen)
{
    // The dialog returns the name as typed; without the extension the file
    // would never be listed.
    const auto target = hasPresetExtension (chosen) ? chosen : chosen.getSiblingFile (chosen.getFileName() + presetExtension);

    juce::Component::SafePointer<PresetManagerGui> safeThis (this);

    const auto write = [safeThis, target]
    {
        if (safeThis == nullptr)
            return;

        auto& bar = *safeThis;

        if (bar.settings != nullptr)
            bar.settings->setValue ("lastStateFile", target.getFullPathName());

        const auto position = bar.listPositionOf (target);

        // A file the list does not take (another folder, a hidden name) is a
        // copy: the live state keeps its name and mark, and the bar its
        // selection, since nothing listed was saved or loaded.
        if (position < 0)
        {
            const auto data = bar.stateForSaving (presetNameOf (target.getFullPathName()), target, position);

            if (data.getSize() == 0 || ! writePresetFile (target, data))
                savedialogs::showWriteError ("Error whilst saving", "Couldn't write to the specified file!");

            return;
        }

        if (! bar.writePreset (target, presetNameOf (target.getFullPathName()), position))
        {
            savedialogs::showWriteError ("Error whilst saving", "Couldn't write to the specified file!");
            return;
        }

        bar.refreshPresetList();

        for (int i = 0; i < bar.presetPaths.size(); ++i)
        {
            if (presetFileName (bar.presetPaths[i]) != target.getFileName())
                continue;

            const auto data = loadPresetData (bar.presetPaths, i);

            if (data.getSize() > 0)
                bar.pluginProcessor->setStateInformation (data.getData(), (int) data.getSize());

            bar.pluginProcessor->setExtraProperty (presetIndexValue (i), ids::presetIndex, extraChildType);
            bar.pluginProcessor->requestGuiRefresh();
            bar.selectByBar (i + 1);
            bar.clearRedDot();
        }
    };

    // The dialog warned only about the name as typed.
    if (target != chosen && target.exists())
    {
        savedialogs::confirmOverwrite (target, [write] (bool confirmed)
        {
            if (confirmed)
                write();
        });
        return;
    }

    write();
}

int PresetManagerGui::listPositionOf (const juce::File& file) const
{
    const auto& folder = pluginProcessor->getListedPresetFolder();

    // Only files the listing finds are numbered by the passes.
    if (folder == juce::File() || file.getParentDirectory() != folder || ! hasPresetExtension (file)
        || file.getFileName().startsWithChar ('.'))
        return -1;

    auto list = listPresetFiles (folder);

    if (! list.contains (file.getFullPathName()))
        list.add (file.getFullPathName());

    return sortPresetFiles (moveDefaultPresetFirst (list)).indexOf (file.getFullPathName());
}

//==============================================================================
void PresetManagerGui::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
    {
        saveOverSelectedPreset();
    }
    else if (button == &saveAsButton)
    {
        repaint();
        openSaveDialog ({});
    }
    else if (button == &previousButton)
    {
        step (-1);
    }
    else if (button == &nextButton)
    {
        step (1);
    }
}

void PresetManagerGui::step (int delta)
{
    // Steps pass over entries that are not in the list (no name) and files
    // that do not load, so that a step always lands on a preset and never
    // sticks in front of a damaged or foreign file.
    for (auto id = presetCombo.getSelectedId() + delta; id >= 1 && id <= presetPaths.size(); id += delta)
    {
        if (presetCombo.indexOfItemId (id) < 0 || loadableDataAt (id - 1).getSize() == 0)
            continue;

        comboSkin.popupShown = 1;
        selectByBar (id);
        comboBoxChanged (&presetCombo);
        return;
    }
}

void PresetManagerGui::comboBoxChanged (juce::ComboBox*)
{
    const auto selectedId = presetCombo.getSelectedId();
    const auto quiet = quietSelectionPending && selectedId == quietSelectedId;
    quietSelectionPending = false;

    // The bar showing the state's own preset (on opening, after a refresh or
    // an A/B switch) loads nothing: a refresh after the list was used would
    // otherwise put a preset over the live state, edits and all.
    if (quiet)
    {
        if (selectedId != 0)
            loadSelectedPreset (false, false);
    }
    else
    {
        loadSelectedPreset (comboSkin.popupShown != 0 && selectedId != barSelectedId);
    }

    repaint();
}

void PresetManagerGui::showGoneChoice (juce::String path)
{
    // path is a copy: the refresh replaces the list it came from.
    refreshPresetList();

    // Written again meanwhile: the bar stays on the state's own preset, and
    // the user may choose the file anew.
    if (presetPaths.contains (path))
        return;

    // The refresh's selection is replaced before its change message comes:
    // that message must find nothing selected and leave it so.
    notLoadedPath = path;
    unloadableChosen = false;
    barSelectedId = quietSelectedId = 0;
    quietSelectionPending = true;
    presetCombo.setText (presetNameOf (path), juce::dontSendNotification);
}

void PresetManagerGui::loadSelectedPreset (bool chosenByUser, bool mayLoad)
{
    const auto position = presetCombo.getSelectedId() - 1;

    notLoadedPath = {};
    unloadableChosen = false;

    if (! juce::isPositiveAndBelow (position, presetPaths.size()))
        return;

    // The chosen file was removed since the list was made: its place in a
    // fresh listing belongs to another preset, which must not be loaded over
    // the state in its stead.
    if (! juce::File (presetPaths[position]).existsAsFile())
    {
        if (mayLoad)
            showGoneChoice (presetPaths[position]);
        else
            refreshPresetList();

        return;
    }

    const auto data = loadableDataAt (position);

    // The live state stays; the selection stays on the file (it is what Save
    // would write, and only because the user picked it) and the bar says it
    // did not load. Showing the live state's name instead would make the
    // list re-select that name's item.
    if (data.getSize() == 0)
    {
        notLoadedPath = presetPaths[position];
        unloadableChosen = chosenByUser;
        return;
    }

    pluginProcessor->setExtraProperty (presetIndexValue (position), ids::presetIndex, extraChildType);

    if (mayLoad && comboSkin.popupShown != 0)
    {
        pluginProcessor->loadPreset (data, position);

        // The state names the file it came from, whatever name the file
        // holds inside (a copy made by hand, a read-only file the passes
        // could not rename): the bar finds its preset by that name.
        pluginProcessor->setExtraProperty (presetNameOf (presetPaths[position]), ids::presetName, extraChildType);
        clearRedDot();
        presetChangedFlag = 1;
    }

    // The list keeps showing the selected item's name, which is the file's:
    // the name stored inside the file may differ (written elsewhere, or a
    // file the renaming pass could not update), and showing it would make
    // the list select another item or none, and Save write elsewhere.
}

void PresetManagerGui::giveSelectedItemReloadAction()
{
    auto* menu = presetCombo.getRootMenu();

    if (menu == nullptr)
        return;

    const auto selectedId = presetCombo.getSelectedId();
    juce::Component::SafePointer<PresetManagerGui> safeThis (this);

    // Choosing the item that is already selected sends no change; its action
    // reloads the preset instead.
    for (juce::PopupMenu::MenuItemIterator it (*menu, true); it.next();)
    {
        auto& item = it.getItem();

        if (item.itemID != 0 && item.itemID == selectedId)
            item.action = [safeThis]
            {
                if (safeThis != nullptr)
                {
                    safeThis->loadSelectedPreset (true);
                    safeThis->repaint();
                }
            };
        else
            item.action = nullptr;
    }
}
