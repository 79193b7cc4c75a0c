#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/ButtonLAF.h"
#include "editor/ComboBoxLAF.h"

#include <memory>

class PluginProcessor;

// The preset bar at the top of the main panel: save, previous, the preset
// list, next and save-as, and a red dot while the state differs from the
// preset last loaded or saved. Message thread only.
//
// Until the user has opened the list (or pressed previous or next) the bar's
// own selections only record the preset's position and show its name: opening
// the editor must never load a preset over the state the host restored.
class PresetManagerGui : public juce::AudioProcessorEditor,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener,
                         public juce::MultiTimer
{
public:
    explicit PresetManagerGui (PluginProcessor& pluginProcessor);
    ~PresetManagerGui() override;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void timerCallback (int timerId) override;

    // Rescans the folder, refills the list and selects the stored preset.
    void refreshPresetList();

    // Selects, without loading it, the preset the live state names: the
    // listed file of that name (the position it holds now becomes the
    // state's index), or the stored index when no such file is listed. A
    // position alone may name another preset once files were added or
    // removed, so it is only the fallback. Called after the live state was
    // replaced other than through the bar (the A/B switch).
    void selectPresetOfState();

    // The state's preset-name entry: "Empty" when the state has no extra
    // entries at all, "false" when it has some but no name.
    juce::String getPresetName();
    void setPresetName (juce::String name);

    void clearRedDot();

    // Asks for a file and saves the current state into it. The name is
    // completed with the preset extension when it lacks one.
    void openSaveDialog (juce::String initialPath);

    void layoutButton (int x, int w, juce::Button& button, LAFs::ButtonLAF& skin);
    void attachButton (juce::Button& button, LAFs::ButtonLAF& skin);

    enum TimerIds
    {
        redDotTimer = 0,
        startMarkingTimer = 2
    };
    // The modified mark as the red-dot timer saw it last: the timer repaints
    // the mark's corner only when the mark comes or goes.
    bool redDotSeen = false;

    //==============================================================================
    std::unique_ptr<juce::PropertySet> settings;
    juce::ComboBox presetCombo;
    int presetChangedFlag = 0;
    LAFs::ButtonLAF saveSkin { LAFs::saveIcon, false, true }, saveAsSkin { LAFs::saveAsIcon, true, true },
                    previousSkin { LAFs::previousArrow, true, true }, nextSkin { LAFs::nextArrow, true, true };
    PluginProcessor* pluginProcessor;
    juce::ToggleButton saveButton, saveAsButton, previousButton, nextButton;
    ComboBoxLAF comboSkin;
    juce::String presetFolderPath;
    juce::StringArray presetPaths;
    std::unique_ptr<juce::FileChooser> fileChooser;
    int halfDesignWidth = 250, designRowHeight = 19, designWidth = 500;
    float designHeight = 38.0f;

private:
    // The state as getStateInformation would give it once the name is set
    // and the mark cleared, with the file's list position (none when
    // negative); over "Default" that file's global entries stay.
    juce::MemoryBlock stateForSaving (const juce::String& name, const juce::File& target, int position);

    // Writes the state named after the file into it; only a successful write
    // sets the name and clears the mark in the live state. A read-only file
    // is not written.
    bool writePreset (const juce::File& target, const juce::String& name, int position);

    // The position the file has, or will have once written, in the preset
    // list; -1 for a file the listing does not take.
    int listPositionOf (const juce::File& file) const;

    void saveOverSelectedPreset();
    void saveAs (const juce::File& chosen);
    // mayLoad is false for the selection that shows the state's own preset:
    // it records and shows, and never loads.
    void loadSelectedPreset (bool chosenByUser, bool mayLoad = true);
    void step (int delta);
    void giveSelectedItemReloadAction();
    void selectByBar (int itemId);

    // Selects an item to show the live state's preset; the change message
    // this sends loads nothing, whether or not the list was ever opened.
    void selectQuietly (int itemId);

    // The chosen file was gone: the list is refreshed and the bar names the
    // choice, with nothing selected and the note that it did not load.
    void showGoneChoice (juce::String path);

    // The list position of the preset the live state names (see
    // selectPresetOfState); found tells whether it was found by name.
    int positionOfStatePreset (bool& found);

    // The whole file of a list position when it holds a state this plug-in
    // can load; empty otherwise (unreadable, empty, truncated, unparseable,
    // another plug-in's state).
    juce::MemoryBlock loadableDataAt (int position) const;

    // The name shown for a list entry: its file name without the extension.
    static juce::String presetNameOf (const juce::String& path);

    // The item the bar itself selected last (at opening, by a step, after
    // save-as); a change to any other item while the list has been opened is
    // the user's choice.
    int barSelectedId = 0;

    // The item selectQuietly selected, while its change message is on its way.
    int quietSelectedId = 0;
    bool quietSelectionPending = false;

public:
    // The selected file when it could not be loaded: the bar says so next to
    // its name and the live state stays as it was. Save writes over such a
    // file only when the user chose it from the list (unloadableChosen);
    // otherwise it asks for a file as save-as does.
    juce::String notLoadedPath;
    bool unloadableChosen = false;

    // The note drawn next to the name of a selected file that did not load,
    // and whether the bar shows it now.
    static const juce::String notLoadedNote;
    bool showsNotLoadedNote() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerGui)
};
