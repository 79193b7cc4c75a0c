// What the processor does with the preset files for the editor: loading one
// into the live state, and the global settings they keep.

#include "core/PluginProcessor.h"
#include "core/ExtraEntries.h"
#include "core/GlobalSettings.h"
#include "core/PresetFiles.h"

void PluginProcessor::loadPreset (const juce::MemoryBlock& data, int position)
{
    // The callback lock keeps the replacement and the re-preparation out of a
    // block in progress; a block that starts before it is taken hears the
    // bypass and passes the delayed dry signal.
    replaceStateAndPrepare ([this, &data, position]
    {
        bypassUntilPrepared();
        setExtraProperty (0, ids::version, extraChildType);
        setStateInformation (data.getData(), (int) data.getSize());

        // A preset written elsewhere may carry no position of its own;
        // without one the editor would open on the first preset next time.
        setExtraProperty (presetIndexValue (position), ids::presetIndex, extraChildType);
    });
}

//==============================================================================
// The folder is listed afresh each time: another instance or the file manager
// may have changed it since the constructor's passes.
juce::var PluginProcessor::getGlobalSetting (const juce::String& section, const juce::String& key) const
{
    return globalsettings::get (listPresetFiles (presetFolder), section, key);
}

void PluginProcessor::setGlobalSetting (const juce::String& section, const juce::String& key, const juce::var& value,
                                        const juce::var& initialValue)
{
    globalsettings::set (listPresetFiles (presetFolder), section, key, value, initialValue);
}

void PluginProcessor::saveDefaultWindowSize (float width, float height)
{
    globalsettings::saveDefaultSize (listPresetFiles (presetFolder), width, height);
}

void PluginProcessor::applyDimmingSetting()
{
    const auto dimming = getGlobalSetting (extraChildType, ids::fxSwitch).toString();
    setDimming (dimming != extraentries::missingText ? dimming.getFloatValue() : 1.0f);
}
