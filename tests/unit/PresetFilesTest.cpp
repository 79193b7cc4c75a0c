// The preset folder passes and the processor's start-up preset.

#include <gtest/gtest.h>

#include "core/PresetFiles.h"
#include "core/PluginProcessor.h"
#include "unit/StateTestSupport.h"

using namespace statetest;

namespace
{
const juce::Time longAgo (2020, 0, 1, 12, 0);

juce::String presetText (const juce::String& body, const juce::String& root = "Q718")
{
    return "<" + root + "><PARAM id=\"" + ids::input + "\" value=\"6.5\"/>" + body + "</" + root + ">";
}

juce::String extraText (const juce::String& key, const juce::String& value, const juce::String& tag = "EXTRA")
{
    return "<" + tag + " id=\"" + key + "\" value=\"" + value + "\"/>";
}

juce::File writeFile (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& data)
{
    folder.createDirectory();
    auto file = folder.getChildFile (name);
    file.deleteFile();
    if (data.getSize() > 0)
        EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
    else
        EXPECT_TRUE (file.create());
    return file;
}

juce::File writePreset (const juce::File& folder, const juce::String& name, const juce::String& xmlText)
{
    return writeFile (folder, name + presetExtension, blockFromText (xmlText));
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

std::unique_ptr<juce::XmlElement> xmlOfFile (const juce::File& file)
{
    return xmlOf (bytesOf (file));
}

juce::StringArray fileNames (const juce::StringArray& paths)
{
    juce::StringArray names;
    for (const auto& path : paths)
        names.add (juce::File (path).getFileName());
    return names;
}

juce::StringArray presetNames (const juce::StringArray& names)
{
    juce::StringArray withExtension;
    for (const auto& name : names)
        withExtension.add (name + presetExtension);
    return withExtension;
}

// The values of every entry with the key, in document order.
juce::StringArray entryValues (const juce::XmlElement& xml, const juce::String& key)
{
    juce::StringArray values;
    for (auto* child : xml.getChildIterator())
        if (child->getStringAttribute ("id").equalsIgnoreCase (key))
            values.add (child->getStringAttribute ("value"));
    return values;
}

juce::StringArray refreshList (const juce::File& folder)
{
    return syncPresetNames (renumberPresetIndices (sortPresetFiles (moveDefaultPresetFirst (listPresetFiles (folder)))));
}
} // namespace

TEST (PresetFiles, FirstStartWritesDefaultFromTheFreshStateAndLoadsIt)
{
    ScopedDocumentsFolder documents;
    ASSERT_FALSE (documents.presetFolder().exists());

    PluginProcessor processor;

    const auto files = documents.presetFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*");
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFileName(), "Default.Q718Preset");
    EXPECT_EQ (processor.presetFolder, documents.presetFolder());
    EXPECT_EQ (processor.presetFiles, juce::StringArray (files[0].getFullPathName()));

    auto xml = xmlOfFile (files[0]);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Q718");
    for (const auto& id : processor.getParameterIds())
    {
        auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_FLOAT_EQ ((float) param->getDoubleAttribute ("value"), defaultOf (processor, id)) << id;
    }

    auto* last = xml->getChildElement (xml->getNumChildElements() - 1);
    EXPECT_EQ (last->getTagName(), "EXTRA");
    EXPECT_EQ (last->getStringAttribute ("id"), ids::presetName);
    EXPECT_EQ (last->getStringAttribute ("value"), "Default");
    EXPECT_TRUE (entryValues (*xml, ids::presetIndex).isEmpty()) << "no index entry is invented";

    // The file was loaded back: the live state is its content, and both slots hold it.
    EXPECT_EQ (processor.getExtraProperty (ids::presetName, extraChildType).toString(), "Default");
    EXPECT_EQ (stateOf (processor), bytesOf (files[0]));
    EXPECT_EQ (processor.stateSlotA, stateOf (processor));
    EXPECT_EQ (processor.stateSlotB, stateOf (processor));
    EXPECT_EQ (processor.activeStateSlot, 0);
}

TEST (PresetFiles, StartUpPresetIsLoadedOnlyWhenItParses)
{
    {
        ScopedDocumentsFolder documents;
        writePreset (documents.presetFolder(), "Default", presetText (extraText (ids::width, "900") + extraText (ids::presetIndex, "5.0")));
        writePreset (documents.presetFolder(), "Another", presetText (""));

        PluginProcessor processor;
        EXPECT_FLOAT_EQ (valueOf (processor, ids::input), 6.5f);
        EXPECT_EQ (processor.getExtraProperty (ids::width, extraChildType).toString(), "900");
        EXPECT_EQ (processor.getExtraProperty (ids::presetIndex, extraChildType).toString(), "0.0") << "renumbered before loading";
        EXPECT_FALSE (processor.stateSlotA.isEmpty());
        EXPECT_EQ (processor.stateSlotA, stateOf (processor));
        EXPECT_EQ (processor.stateSlotB, stateOf (processor));
    }
    {
        ScopedDocumentsFolder documents;
        juce::MemoryBlock garbage (200);
        juce::Random (3).fillBitsRandomly (garbage.getData(), garbage.getSize());
        writeFile (documents.presetFolder(), "Default" + presetExtension, garbage);

        PluginProcessor processor;
        EXPECT_EQ (processor.presetFiles.size(), 1);
        EXPECT_EQ (valueOf (processor, ids::input), defaultOf (processor, ids::input));
        EXPECT_EQ (processor.getExtraProperty (ids::presetName, extraChildType).toString(), "InvalidTree");
        // The file had bytes, so the slots hold the state as it stands.
        EXPECT_EQ (processor.stateSlotA, stateOf (processor));
        EXPECT_EQ (processor.stateSlotB, stateOf (processor));
    }
}

TEST (PresetFiles, DefaultThatCannotBeWrittenIsListedAndLoadsNothing)
{
    ScopedUnwritableDocumentsFolder documents;
    PluginProcessor processor;

    ASSERT_EQ (processor.presetFiles.size(), 1);
    EXPECT_EQ (fileNames (processor.presetFiles)[0], "Default.Q718Preset");
    EXPECT_FALSE (juce::File (processor.presetFiles[0]).exists());
    EXPECT_TRUE (processor.stateSlotA.isEmpty());
    EXPECT_TRUE (loadPresetData (processor.presetFiles, 0).isEmpty());
}

TEST (PresetFiles, ListHasDefaultFirstThenNamesIgnoringCase)
{
    struct Case
    {
        juce::StringArray created, expected;
    };
    const Case cases[] = {
        { { "b", "A", "c", "Default" }, { "Default", "A", "b", "c" } },
        { { "Default", "c", "b", "A" }, { "Default", "A", "b", "c" } },
        { { "zeta", "default", "Alpha", "beta" }, { "default", "Alpha", "beta", "zeta" } },
        { { "B2", "b10", "a", "Default", "B1" }, { "Default", "a", "B1", "b10", "B2" } },
        { { "My.Preset", "Default", "My" }, { "Default", "My", "My.Preset" } },
        { {}, { "Default" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.created.joinIntoString (","));
        ScopedDocumentsFolder documents;
        for (const auto& name : c.created)
            writePreset (documents.presetFolder(), name, presetText (""));

        PluginProcessor processor;
        EXPECT_EQ (fileNames (processor.presetFiles), presetNames (c.expected));
    }
}

TEST (PresetFiles, MoveDefaultFirstSwapsAndSortKeepsEntryZero)
{
    const auto paths = [] (juce::StringArray names)
    {
        for (auto& name : names)
            name = juce::File::getSeparatorString() + "p" + juce::File::getSeparatorString() + name;
        return names;
    };

    struct Case
    {
        const char* what;
        juce::StringArray input, moved, sorted;
    };
    const Case cases[] = {
        { "default is swapped with entry 0, not rotated",
          { "x.Q718Preset", "y.Q718Preset", "Default.Q718Preset", "a.Q718Preset" },
          { "Default.Q718Preset", "y.Q718Preset", "x.Q718Preset", "a.Q718Preset" },
          { "Default.Q718Preset", "a.Q718Preset", "x.Q718Preset", "y.Q718Preset" } },
        { "only the first default moves",
          { "x.Q718Preset", "DEFAULT.Q718Preset", "default.Q718Preset" },
          { "DEFAULT.Q718Preset", "x.Q718Preset", "default.Q718Preset" },
          { "DEFAULT.Q718Preset", "default.Q718Preset", "x.Q718Preset" } },
        { "without a default, entry 0 stays where the listing put it",
          { "q.Q718Preset", "c.Q718Preset", "a.Q718Preset", "b.Q718Preset" },
          { "q.Q718Preset", "c.Q718Preset", "a.Q718Preset", "b.Q718Preset" },
          { "q.Q718Preset", "a.Q718Preset", "b.Q718Preset", "c.Q718Preset" } },
        { "names equal ignoring case swap when they meet",
          { "Default.Q718Preset", "a.Q718Preset", "A.Q718Preset" },
          { "Default.Q718Preset", "a.Q718Preset", "A.Q718Preset" },
          { "Default.Q718Preset", "A.Q718Preset", "a.Q718Preset" } },
        { "two entries are never sorted",
          { "z.Q718Preset", "a.Q718Preset" },
          { "z.Q718Preset", "a.Q718Preset" },
          { "z.Q718Preset", "a.Q718Preset" } },
        { "the name is the text before the last dot",
          { "Default.Q718Preset", "ab.Q718Preset", "a.b.Q718Preset" },
          { "Default.Q718Preset", "ab.Q718Preset", "a.b.Q718Preset" },
          { "Default.Q718Preset", "a.b.Q718Preset", "ab.Q718Preset" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto moved = moveDefaultPresetFirst (paths (c.input));
        EXPECT_EQ (moved, paths (c.moved));
        EXPECT_EQ (sortPresetFiles (moved), paths (c.sorted));
    }
}

TEST (PresetFiles, IndexAndNameEntriesFollowPositionAndFileName)
{
    ScopedDocumentsFolder documents;
    const auto folder = documents.presetFolder();
    writePreset (folder, "A", presetText (extraText (ids::presetIndex, "7.0") + extraText (ids::presetName, "Old name")));
    writePreset (folder, "b", presetText (""));
    writePreset (folder, "c", presetText (extraText (ids::presetIndex, "0.0")
                                          + extraText (ids::presetName, "C")
                                          + extraText (ids::presetIndex.toUpperCase(), "9", "extra")
                                          + extraText (ids::presetName.toUpperCase(), "c", "Extra")));
    writePreset (folder, "Default", presetText (extraText (ids::fxSwitch, "1") + extraText (ids::globalTheme, "newtheme")));

    PluginProcessor processor;
    ASSERT_EQ (fileNames (processor.presetFiles), presetNames ({ "Default", "A", "b", "c" }));

    struct Case
    {
        const char* name;
        juce::StringArray indices, names;
    };
    const Case cases[] = {
        { "Default", {}, { "Default" } },
        { "A", { "1.0" }, { "A" } },
        { "b", {}, { "b" } },
        { "c", { "3.0", "3.0" }, { "c", "c" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto xml = xmlOfFile (folder.getChildFile (c.name + presetExtension));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (entryValues (*xml, ids::presetIndex), c.indices);
        EXPECT_EQ (entryValues (*xml, ids::presetName), c.names);
        EXPECT_FLOAT_EQ ((float) xml->getChildByAttribute ("id", ids::input)->getDoubleAttribute ("value"), 6.5f);
    }

    auto defaultXml = xmlOfFile (folder.getChildFile ("Default" + presetExtension));
    EXPECT_EQ (entryValues (*defaultXml, ids::fxSwitch), juce::StringArray ("1"));
    EXPECT_EQ (entryValues (*defaultXml, ids::globalTheme), juce::StringArray ("newtheme"));
    auto b = xmlOfFile (folder.getChildFile ("b" + presetExtension));
    EXPECT_EQ (b->getChildElement (b->getNumChildElements() - 1)->getStringAttribute ("id"), ids::presetName)
        << "a missing name entry is appended last";

    // A file renamed on disk gets its new name and position at the next refresh.
    ASSERT_TRUE (folder.getChildFile ("A" + presetExtension).moveFileTo (folder.getChildFile ("d" + presetExtension)));
    EXPECT_EQ (fileNames (refreshList (folder)), presetNames ({ "Default", "b", "c", "d" }));
    auto renamed = xmlOfFile (folder.getChildFile ("d" + presetExtension));
    EXPECT_EQ (entryValues (*renamed, ids::presetName), juce::StringArray ("d"));
    EXPECT_EQ (entryValues (*renamed, ids::presetIndex), juce::StringArray ("3.0"));
    EXPECT_EQ (entryValues (*xmlOfFile (folder.getChildFile ("c" + presetExtension)), ids::presetIndex),
               juce::StringArray ({ "2.0", "2.0" }));
}

TEST (PresetFiles, UnparseableAndForeignFilesAreListedButLeftAlone)
{
    ScopedDocumentsFolder documents;
    const auto folder = documents.presetFolder();
    juce::MemoryBlock garbage (300);
    juce::Random (11).fillBitsRandomly (garbage.getData(), garbage.getSize());
    const auto valid = blockFromText (presetText (extraText (ids::presetIndex, "7.0")));

    const juce::Array<juce::File> untouchable {
        writeFile (folder, "Empty" + presetExtension, {}),
        writeFile (folder, "Garbage" + presetExtension, garbage),
        writeFile (folder, "Cut" + presetExtension, juce::MemoryBlock (valid.getData(), valid.getSize() / 2)),
        writePreset (folder, "Foreign", presetText (extraText (ids::presetIndex, "7.0") + extraText (ids::presetName, "x"), "OtherPlugin")),
    };
    juce::Array<juce::MemoryBlock> before;
    for (const auto& file : untouchable)
    {
        file.setLastModificationTime (longAgo);
        before.add (bytesOf (file));
    }

    PluginProcessor processor;
    EXPECT_EQ (fileNames (processor.presetFiles), presetNames ({ "Default", "Cut", "Empty", "Foreign", "Garbage" }));

    const auto state = stateOf (processor);
    for (int i = 0; i < untouchable.size(); ++i)
    {
        const auto& file = untouchable.getReference (i);
        SCOPED_TRACE (file.getFileName());
        EXPECT_EQ (bytesOf (file), before[i]);
        EXPECT_EQ (file.getLastModificationTime(), longAgo);

        const auto data = loadPresetData (processor.presetFiles, processor.presetFiles.indexOf (file.getFullPathName()));
        EXPECT_EQ (data, before[i]);
        setState (processor, data);
        EXPECT_EQ (stateOf (processor), state) << "loading it changes nothing";
    }

    EXPECT_TRUE (loadPresetData (processor.presetFiles, -1).isEmpty());
    EXPECT_TRUE (loadPresetData (processor.presetFiles, processor.presetFiles.size()).isEmpty());
}

TEST (PresetFiles, LeftoverNamesAreThoseOfTheFrameworksTemporaryFiles)
{
    struct Case
    {
        const char* name;
        bool leftover;
    };
    const Case cases[] = {
        { ".Default_temp1a2b3c4d.Q718Preset", true },
        { ".A_temp0.Q718Preset", true },
        { ".A_temp1234_2.Q718Preset", true },        // name taken, random number ends in a digit
        { ".A_tempdeadbeef2.Q718Preset", true },     // name taken, random number ends in a letter
        { ".my_temp_tempabc.Q718Preset", true },
        { "._temp12.Q718Preset", true },             // the target was ".Q718Preset"
        { ".Hidden.Q718Preset", false },
        { ".notes_temp.Q718Preset", false },
        { ".A_tempXYZ.Q718Preset", false },
        { ".A_temp1A2B.Q718Preset", false },         // the framework writes lower-case hex
        { ".A_temp123456789.Q718Preset", false },    // nine digits: more than a 32-bit number
        { ".A_temp12_x.Q718Preset", false },
        { "A_temp1a.Q718Preset", false },
        { ".A_temp1a.txt", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isInterruptedWriteLeftover (c.name), c.leftover) << c.name;

    // The names the framework itself gives, including the one it picks when
    // its first choice exists already.
    ScopedDocumentsFolder documents;
    const auto folder = documents.presetFolder();
    folder.createDirectory();

    for (auto* target : { "Default.Q718Preset", "My Preset (2).Q718Preset", "x_temp1.Q718Preset" })
    {
        for (int i = 0; i < 50; ++i)
        {
            juce::TemporaryFile temporary (folder.getChildFile (target), juce::TemporaryFile::useHiddenFile);
            const auto name = temporary.getFile().getFileName();
            EXPECT_TRUE (isInterruptedWriteLeftover (name)) << name;

            temporary.getFile().create();
            const auto taken = folder.getNonexistentChildFile (temporary.getFile().getFileNameWithoutExtension(), presetExtension, false);
            EXPECT_TRUE (isInterruptedWriteLeftover (taken.getFileName())) << taken.getFileName();
        }
    }
}

// Hidden files are the user's or another program's: never listed, never
// written; only the framework's own stale leftovers are removed.
TEST (PresetFiles, HiddenFilesAreNeitherListedNorWrittenAndStaleLeftoversGo)
{
    ScopedDocumentsFolder documents;
    const auto folder = documents.presetFolder();
    const auto block = blockFromText (presetText (""));

    const auto staleLeftovers = juce::Array<juce::File> { writeFile (folder, ".Default_temp1a2b3c4d.Q718Preset", block),
                                                          writeFile (folder, ".A_tempdeadbeef2.Q718Preset", block) };
    const auto userFile = writeFile (folder, ".hidden.Q718Preset", block);
    const auto freshLeftover = writeFile (folder, ".B_temp00ff.Q718Preset", block);
    const auto preset = writeFile (folder, "Default.Q718Preset", block);
    for (const auto& file : staleLeftovers)
        file.setLastModificationTime (longAgo);
    userFile.setLastModificationTime (longAgo);

    const auto list = listPresetFiles (folder);

    for (const auto& file : staleLeftovers)
        EXPECT_FALSE (file.exists()) << file.getFileName();
    EXPECT_TRUE (freshLeftover.exists()) << "a write in progress elsewhere is not disturbed";
    EXPECT_EQ (fileNames (list), juce::StringArray ({ "Default.Q718Preset" }));

    // A processor's start-up and a refresh of the list leave the hidden file
    // as it was: no index or name entry is written into it.
    PluginProcessor processor;
    EXPECT_EQ (fileNames (processor.presetFiles), juce::StringArray ({ "Default.Q718Preset" }));
    refreshList (folder);
    EXPECT_EQ (bytesOf (userFile), block);
    EXPECT_EQ (userFile.getLastModificationTime(), longAgo);
}

TEST (PresetFiles, OnlyFilesWhoseContentChangesAreWritten)
{
    ScopedDocumentsFolder documents;
    const auto folder = documents.presetFolder();
    writePreset (folder, "A", presetText (extraText (ids::presetIndex, "7.0")));
    writePreset (folder, "b", presetText (""));
    writePreset (folder, "c", presetText (extraText (ids::presetName, "c")));

    { PluginProcessor first; } // brings every file up to date

    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_EQ (files.size(), 4);
    juce::Array<juce::MemoryBlock> before;
    for (const auto& file : files)
    {
        file.setLastModificationTime (longAgo);
        before.add (bytesOf (file));
    }

    const auto checkUntouched = [&] (const juce::String& except)
    {
        for (int i = 0; i < files.size(); ++i)
        {
            const auto& file = files.getReference (i);
            SCOPED_TRACE (file.getFileName());
            if (file.getFileName() == except)
                continue;
            EXPECT_EQ (file.getLastModificationTime(), longAgo);
            EXPECT_EQ (bytesOf (file), before[i]);
        }
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 4);
    };

    { PluginProcessor second; }
    checkUntouched ({});
    refreshList (folder);
    checkUntouched ({});

    // A file whose name entry is out of date is the only one written.
    const auto c = folder.getChildFile ("c" + presetExtension);
    writePreset (folder, "c", presetText (extraText (ids::presetName, "stale")));
    c.setLastModificationTime (longAgo);
    refreshList (folder);
    checkUntouched (c.getFileName());
    EXPECT_NE (c.getLastModificationTime(), longAgo);
    EXPECT_EQ (entryValues (*xmlOfFile (c), ids::presetName), juce::StringArray ("c"));
}
