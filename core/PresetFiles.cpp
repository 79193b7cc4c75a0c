#include "core/PresetFiles.h"
#include "core/Identifiers.h"
#include "core/Platform.h"
#include "core/StateBlock.h"

namespace
{
const juce::String defaultPresetFileName() { return "Default" + presetExtension; }

juce::Array<juce::File> findPresetFiles (const juce::File& folder)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return {};

    return folder.findChildFiles (juce::File::findFiles, false, "*" + presetExtension);
}

// A leftover is deleted only once it is old enough that no write can still
// be under way; a clock set back counts as old too.
bool isStaleLeftover (const juce::File& file)
{
    const auto age = juce::Time::getCurrentTime() - file.getLastModificationTime();
    return std::abs (age.inSeconds()) >= interruptedWriteMinimumAgeSeconds;
}

bool isLowerHexDigit (juce::juce_wchar c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool isAllDecimal (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

// "_temp" + hex, where hex is the random number, possibly followed by the
// counter juce::File::getNonexistentChildFile adds when the name was taken: an
// underscore and a number after a name ending in a digit, a bare number after
// one ending in a letter.
bool isTemporaryNumber (const juce::String& tail)
{
    const auto underscore = tail.indexOfChar ('_');

    if (underscore >= 0)
    {
        const auto hex = tail.substring (0, underscore);
        const auto counter = tail.substring (underscore + 1);
        return hex.length() >= 1 && hex.length() <= 8
               && hex.containsOnly ("0123456789abcdef")
               && juce::CharacterFunctions::isDigit (hex.getLastCharacter())
               && isAllDecimal (counter);
    }

    if (tail.isEmpty() || ! tail.containsOnly ("0123456789abcdef"))
        return false;

    if (tail.length() <= 8)
        return true;

    int lastLetter = -1;
    for (int i = 0; i < tail.length(); ++i)
        if (isLowerHexDigit (tail[i]) && ! juce::CharacterFunctions::isDigit (tail[i]))
            lastLetter = i;

    return lastLetter >= 0 && lastLetter < 8;
}

bool readPresetFile (const juce::File& file, juce::MemoryBlock& data)
{
    data.reset();

    if (! file.existsAsFile() || file.getSize() > maxPresetFileBytes)
        return false;

    return file.loadFileAsData (data);
}

juce::File fileForPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// Reads and parses each file of the list and lets edit change the parsed
// state; the file is written back only when its bytes would change, so a pass
// with nothing to do never replaces a file another instance may just have
// saved. Files that cannot be read or parsed, and blocks of another
// plug-in's state, stay as they are.
template <typename EditFunction>
void rewritePresetFiles (const juce::StringArray& list, EditFunction&& edit)
{
    for (int i = 0; i < list.size(); ++i)
    {
        const auto file = fileForPath (list[i]);
        juce::MemoryBlock data;

        if (file == juce::File() || ! readPresetFile (file, data))
            continue;

        auto xml = stateblock::parse (data);

        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
            continue;

        if (! edit (*xml, i, list[i]))
            continue;

        juce::MemoryBlock rewritten;
        juce::AudioProcessor::copyXmlToBinary (*xml, rewritten);

        if (rewritten != data)
            file.replaceWithData (rewritten.getData(), rewritten.getSize());
    }
}

bool isExtraEntry (const juce::XmlElement& child, const juce::String& key)
{
    return child.getTagName().equalsIgnoreCase (extraChildType)
           && child.getStringAttribute ("id").equalsIgnoreCase (key);
}

// Sets an attribute and tells whether its text changed.
template <typename ValueType>
bool setAttributeIfDifferent (juce::XmlElement& element, const juce::String& name, ValueType value)
{
    const auto existed = element.hasAttribute (name);
    const auto before = element.getStringAttribute (name);
    element.setAttribute (name, value);
    return ! existed || element.getStringAttribute (name) != before;
}
} // namespace

//==============================================================================
juce::String presetFileName (const juce::String& path)
{
    return path.fromLastOccurrenceOf (juce::File::getSeparatorString(), false, false);
}

bool isInterruptedWriteLeftover (const juce::String& fileName)
{
    if (! fileName.startsWithChar ('.') || ! fileName.endsWithIgnoreCase (presetExtension))
        return false;

    const auto middle = fileName.substring (1, fileName.length() - presetExtension.length());
    const auto marker = middle.lastIndexOf ("_temp");

    return marker >= 0 && isTemporaryNumber (middle.substring (marker + 5));
}

juce::File getPresetFolder()
{
    const auto base = platform::getSharedDocumentsFolder();

    // Without a documents folder there is no preset folder: a path on an
    // empty base would land in the root of the file system.
    if (base == juce::File())
        return {};

    return base.getChildFile ("Varnel Kestrin/" + productName + "/Presets");
}

juce::StringArray listPresetFiles (const juce::File& folder)
{
    for (const auto& file : findPresetFiles (folder))
        if (isInterruptedWriteLeftover (file.getFileName()) && isStaleLeftover (file))
            file.deleteFile();

    // Hidden files, the framework's writes in progress among them, belong to
    // someone else: they are neither listed nor, through the list, rewritten.
    juce::StringArray list;

    for (const auto& file : findPresetFiles (folder))
        if (! file.getFileName().startsWithChar ('.'))
            list.add (file.getFullPathName());

    return list;
}

juce::StringArray ensureDefaultPreset (juce::StringArray list, juce::AudioProcessor& processor)
{
    for (const auto& path : list)
        if (presetFileName (path).equalsIgnoreCase (defaultPresetFileName()))
            return list;

    const auto folder = getPresetFolder();

    if (folder == juce::File())
        return list;

    const auto file = folder.getChildFile (defaultPresetFileName());

    // Another instance may have written the default preset since the folder
    // was listed; its file is kept.
    if (! (file.existsAsFile() && file.getSize() > 0))
    {
        file.create();

        juce::MemoryBlock state;
        processor.getStateInformation (state);

        if (state.getSize() > 0)
            file.replaceWithData (state.getData(), state.getSize());
        else
            file.deleteFile();
    }

    list.add (file.getFullPathName());
    return list;
}

juce::StringArray moveDefaultPresetFirst (juce::StringArray list)
{
    for (int i = 0; i < list.size(); ++i)
    {
        if (presetFileName (list[i]).equalsIgnoreCase (defaultPresetFileName()))
        {
            if (i != 0)
            {
                const auto first = list[0];
                list.set (0, list[i]);
                list.set (i, first);
            }

            break;
        }
    }

    return list;
}

juce::StringArray sortPresetFiles (juce::StringArray list)
{
    const auto presetName = [] (const juce::String& path)
    {
        const auto separator = path.lastIndexOf (juce::File::getSeparatorString());
        const auto dot = path.lastIndexOfChar ('.');
        return dot - separator >= 2 ? path.substring (separator + 1, dot) : path.substring (separator + 1);
    };

    const auto n = list.size();

    // Entries that compare equal are swapped each time they meet, so their
    // final order depends only on the listing, as before any change here.
    for (int pass = 0; pass < n - 2; ++pass)
    {
        for (int j = 2; j < n; ++j)
        {
            if (presetName (list[j - 1]).compareIgnoreCase (presetName (list[j])) >= 0)
            {
                const auto previous = list[j - 1];
                list.set (j - 1, list[j]);
                list.set (j, previous);
            }
        }
    }

    return list;
}

juce::StringArray renumberPresetIndices (juce::StringArray list)
{
    rewritePresetFiles (list, [] (juce::XmlElement& state, int position, const juce::String&)
    {
        bool changed = false;

        for (auto* child : state.getChildIterator())
            if (isExtraEntry (*child, ids::presetIndex))
                changed = setAttributeIfDifferent (*child, "value", (double) position) || changed;

        return changed;
    });

    return list;
}

juce::StringArray syncPresetNames (juce::StringArray list)
{
    rewritePresetFiles (list, [] (juce::XmlElement& state, int, const juce::String& path)
    {
        const auto fileName = presetFileName (path);
        const auto name = fileName.length() > presetExtensionLength ? fileName.dropLastCharacters (presetExtensionLength)
                                                                    : juce::String();
        bool found = false, changed = false;

        for (auto* child : state.getChildIterator())
        {
            if (isExtraEntry (*child, ids::presetName))
            {
                found = true;
                changed = setAttributeIfDifferent (*child, "value", name) || changed;
            }
        }

        if (! found)
        {
            auto* entry = state.createNewChildElement (extraChildType);
            entry->setAttribute ("id", ids::presetName);
            entry->setAttribute ("value", name);
            changed = true;
        }

        return changed;
    });

    return list;
}

juce::MemoryBlock loadPresetData (const juce::StringArray& list, int index)
{
    juce::MemoryBlock data;

    if (juce::isPositiveAndBelow (index, list.size()))
    {
        const auto file = fileForPath (list[index]);

        if (file == juce::File() || ! readPresetFile (file, data))
            data.reset();
    }

    return data;
}
