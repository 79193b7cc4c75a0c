#include "core/GlobalSettings.h"
#include "core/ExtraEntries.h"
#include "core/Identifiers.h"
#include "core/PresetFiles.h"
#include "core/StateBlock.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace globalsettings
{
namespace
{
// The state held by one list entry; null when the file cannot be read, does
// not parse or is not a state of this plug-in.
std::unique_ptr<juce::XmlElement> readState (const juce::StringArray& list, int index, juce::MemoryBlock& data)
{
    data = loadPresetData (list, index);

    if (data.getSize() == 0)
        return nullptr;

    auto xml = stateblock::parse (data);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        return nullptr;

    return xml;
}

std::unique_ptr<juce::XmlElement> readState (const juce::StringArray& list, int index)
{
    juce::MemoryBlock data;
    return readState (list, index, data);
}

// Writes the state over the file when that changes its bytes, and only while
// the file still holds what was read: a preset saved meanwhile is kept. The
// writes of one setting share one wait for the folder's lock.
void writeState (const juce::String& path, const juce::MemoryBlock& readBefore, const juce::XmlElement& state,
                 PresetLockWait& wait)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);

    if (block != readBefore && juce::File::isAbsolutePath (path))
        replacePresetFileIfUnchanged (juce::File (path), readBefore, block, wait);
}

// True when the entry already holds the value: the same text, or for a
// number the same number however it is written ("1000" and "1000.0").
bool holdsValue (const juce::XmlElement& entry, const juce::var& value)
{
    if (! entry.hasAttribute (extraentries::valueAttribute))
        return false;

    const auto text = entry.getStringAttribute (extraentries::valueAttribute);

    if (text == value.toString())
        return true;

    const auto isNumber = value.isInt() || value.isInt64() || value.isDouble() || value.isBool();
    return isNumber && extraentries::isNumberEqualTo (text, (double) value);
}

// Sets the entry's value unless it already holds it; true when it changed.
bool setValueIfDifferent (juce::XmlElement& entry, const juce::var& value)
{
    if (holdsValue (entry, value))
        return false;

    extraentries::setValue (entry, value.toString());

    return true;
}

bool hasKey (const juce::XmlElement& state, const juce::String& key)
{
    for (auto* child : state.getChildIterator())
        if (extraentries::firstAttributeIs (*child, key))
            return true;

    return false;
}
} // namespace

juce::var get (const juce::StringArray& presetFiles, const juce::String& section, const juce::String& key)
{
    const auto list = moveDefaultPresetFirst (presetFiles);
    const auto state = readState (list, 0);

    if (state == nullptr || ! hasKey (*state, key))
        return extraentries::missingText;

    for (auto* child : state->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (section) && extraentries::firstAttributeIs (*child, key))
            return extraentries::secondAttribute (*child);

    return extraentries::missingText;
}

void set (const juce::StringArray& presetFiles, const juce::String& section, const juce::String& key,
          const juce::var& value, const juce::var& initialValue)
{
    PresetLockWait wait;

    for (int i = 0; i < presetFiles.size(); ++i)
    {
        juce::MemoryBlock data;
        auto state = readState (presetFiles, i, data);

        if (state == nullptr)
            continue;

        // A file that already holds the setting is not written at all.
        bool changed = false;

        if (! hasKey (*state, key))
        {
            extraentries::append (*state, section, key, initialValue.toString());
            changed = true;
        }

        for (auto* child : state->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (section) && extraentries::firstAttributeIs (*child, key))
                changed = setValueIfDifferent (*child, value) || changed;

        if (changed)
            writeState (presetFiles[i], data, *state, wait);
    }
}

void saveDefaultSize (const juce::StringArray& presetFiles, float width, float height)
{
    int defaultIndex = -1;

    for (int i = 0; i < presetFiles.size() && defaultIndex < 0; ++i)
        if (isDefaultPresetPath (presetFiles[i]))
            defaultIndex = i;

    juce::MemoryBlock data;
    auto state = defaultIndex >= 0 ? readState (presetFiles, defaultIndex, data) : nullptr;

    if (state == nullptr)
        return;

    bool changed = false;

    if (state->getChildByName (extraChildType) == nullptr)
    {
        state->createNewChildElement (extraChildType);
        changed = true;
    }

    bool widthFound = false, heightFound = false;

    for (auto* child : state->getChildIterator())
    {
        if (! child->hasTagName (extraChildType))
            continue;

        if (extraentries::firstAttributeIs (*child, ids::width))
        {
            changed = setValueIfDifferent (*child, (double) width) || changed;
            widthFound = true;
        }
        else if (extraentries::firstAttributeIs (*child, ids::height))
        {
            changed = setValueIfDifferent (*child, (double) height) || changed;
            heightFound = true;
        }
    }

    if (! widthFound)
    {
        extraentries::setValue (*extraentries::append (*state, ids::width, {}), (double) width);
        changed = true;
    }

    if (! heightFound)
    {
        extraentries::setValue (*extraentries::append (*state, ids::height, {}), (double) height);
        changed = true;
    }

    // Every other file named "Default" (a case variant) gets the same state,
    // guarded by what it holds itself; the first is written only when its
    // size changed.
    PresetLockWait wait;

    for (int i = 0; i < presetFiles.size(); ++i)
        if (isDefaultPresetPath (presetFiles[i]) && (i != defaultIndex || changed))
            writeState (presetFiles[i], i == defaultIndex ? data : loadPresetData (presetFiles, i), *state, wait);
}

const juce::StringArray& keptInDefaultPreset()
{
    static const juce::StringArray keys { ids::fxSwitch, ids::globalTheme, ids::width, ids::height };
    return keys;
}

void carryDefaultPresetEntries (const juce::XmlElement& existing, juce::XmlElement& replacement)
{
    for (const auto& key : keptInDefaultPreset())
    {
        juce::Array<const juce::XmlElement*> kept;

        for (auto* child : existing.getChildIterator())
            if (extraentries::hasKey (*child, key, extraentries::KeyCase::ignored))
                kept.add (child);

        if (kept.isEmpty())
            continue;

        for (auto* child = replacement.getFirstChildElement(); child != nullptr;)
        {
            auto* next = child->getNextElement();

            if (extraentries::hasKey (*child, key, extraentries::KeyCase::ignored))
                replacement.removeChildElement (child, true);

            child = next;
        }

        for (auto* entry : kept)
            replacement.addChildElement (new juce::XmlElement (*entry));
    }
}

bool isDefaultPresetPath (const juce::String& path)
{
    return presetFileName (path).equalsIgnoreCase ("Default" + presetExtension);
}
} // namespace globalsettings
