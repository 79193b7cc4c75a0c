// The preset folder passes and the processor's start-up preset.

#include <gtest/gtest.h>

#include "core/PresetFiles.h"
#include "core/PluginProcessor.h"
#include "support/ProcessingChainTestView.h"
#include "core/GlobalSettings.h"
#include "unit/StateTestSupport.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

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
    EXPECT_EQ (processor.getListedPresetFolder(), documents.presetFolder());
    EXPECT_EQ (testView (processor).getPresetFiles(), juce::StringArray (files[0].getFullPathName()));

    auto xml = xmlOfFile (files[0]);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Q718");
    for (const auto& id : testView (processor).getParameterIds())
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
    EXPECT_EQ (testView (processor).stateSlots().stateSlotA, stateOf (processor));
    EXPECT_EQ (testView (processor).stateSlots().stateSlotB, stateOf (processor));
    EXPECT_EQ (testView (processor).stateSlots().activeStateSlot, 0);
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
        EXPECT_FALSE (testView (processor).stateSlots().stateSlotA.isEmpty());
        EXPECT_EQ (testView (processor).stateSlots().stateSlotA, stateOf (processor));
        EXPECT_EQ (testView (processor).stateSlots().stateSlotB, stateOf (processor));
    }
    {
        ScopedDocumentsFolder documents;
        juce::MemoryBlock garbage (200);
        juce::Random (3).fillBitsRandomly (garbage.getData(), garbage.getSize());
        writeFile (documents.presetFolder(), "Default" + presetExtension, garbage);

        PluginProcessor processor;
        EXPECT_EQ (testView (processor).getPresetFiles().size(), 1);
        EXPECT_EQ (valueOf (processor, ids::input), defaultOf (processor, ids::input));
        EXPECT_EQ (processor.getExtraProperty (ids::presetName, extraChildType).toString(), "InvalidTree");
        // The file had bytes, so the slots hold the state as it stands.
        EXPECT_EQ (testView (processor).stateSlots().stateSlotA, stateOf (processor));
        EXPECT_EQ (testView (processor).stateSlots().stateSlotB, stateOf (processor));
    }
}

TEST (PresetFiles, DefaultThatCannotBeWrittenIsListedAndLoadsNothing)
{
    ScopedUnwritableDocumentsFolder documents;
    PluginProcessor processor;

    ASSERT_EQ (testView (processor).getPresetFiles().size(), 1);
    EXPECT_EQ (fileNames (testView (processor).getPresetFiles())[0], "Default.Q718Preset");
    EXPECT_FALSE (juce::File (testView (processor).getPresetFiles()[0]).exists());
    EXPECT_TRUE (testView (processor).stateSlots().stateSlotA.isEmpty());
    EXPECT_TRUE (loadPresetData (testView (processor).getPresetFiles(), 0).isEmpty());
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
        EXPECT_EQ (fileNames (testView (processor).getPresetFiles()), presetNames (c.expected));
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
    ASSERT_EQ (fileNames (testView (processor).getPresetFiles()), presetNames ({ "Default", "A", "b", "c" }));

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
    EXPECT_EQ (fileNames (testView (processor).getPresetFiles()), presetNames ({ "Default", "Cut", "Empty", "Foreign", "Garbage" }));

    const auto state = stateOf (processor);
    for (int i = 0; i < untouchable.size(); ++i)
    {
        const auto& file = untouchable.getReference (i);
        SCOPED_TRACE (file.getFileName());
        EXPECT_EQ (bytesOf (file), before[i]);
        EXPECT_EQ (file.getLastModificationTime(), longAgo);

        const auto data = loadPresetData (testView (processor).getPresetFiles(), testView (processor).getPresetFiles().indexOf (file.getFullPathName()));
        EXPECT_EQ (data, before[i]);
        setState (processor, data);
        EXPECT_EQ (stateOf (processor), state) << "loading it changes nothing";
    }

    EXPECT_TRUE (loadPresetData (testView (processor).getPresetFiles(), -1).isEmpty());
    EXPECT_TRUE (loadPresetData (testView (processor).getPresetFiles(), testView (processor).getPresetFiles().size()).isEmpty());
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
    EXPECT_EQ (fileNames (testView (processor).getPresetFiles()), juce::StringArray ({ "Default.Q718Preset" }));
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

//==============================================================================
namespace
{
// The order the list had before the sort worked on precomputed keys: n-2
// passes of neighbour exchanges over entries 1 to n-1, swapping names equal
// ignoring case each time they meet. Kept as the reference the sort must match.
juce::StringArray exchangeSorted (juce::StringArray list)
{
    const auto presetName = [] (const juce::String& path)
    {
        const auto separator = path.lastIndexOf (juce::File::getSeparatorString());
        const auto dot = path.lastIndexOfChar ('.');
        return dot - separator >= 2 ? path.substring (separator + 1, dot) : path.substring (separator + 1);
    };

    const auto n = list.size();
    for (int pass = 0; pass < n - 2; ++pass)
        for (int j = 2; j < n; ++j)
            if (presetName (list[j - 1]).compareIgnoreCase (presetName (list[j])) >= 0)
                list.getReference (j - 1).swapWith (list.getReference (j));
    return list;
}
} // namespace

// Names that compare equal ignoring case end in an order that depends on the
// whole list; the sort reproduces it exactly, with few and with many ties.
TEST (PresetFiles, SortMatchesTheNeighbourExchangesExactly)
{
    const auto sep = juce::File::getSeparatorString();
    const juce::StringArray fewTies { "Default", "Bass", "bass", "Lead", "Pad", "pad", "PAD", "Ärger", "ärger", "Zed", "a.b", "a", "Ab", "aB", "x.", ".y", "" };
    const juce::StringArray manyTies { "a", "A", "b", "B", "ab", "aB", "Ab", "AB" };
    const juce::StringArray extensions { presetExtension, ".q718preset", "", ".x" };

    juce::Random random (26);

    for (const auto* names : { &fewTies, &manyTies })
    {
        for (int size : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 23, 31, 64, 150, 400 })
        {
            for (int trial = 0; trial < (size > 64 ? 3 : 40); ++trial)
            {
                juce::StringArray list;
                for (int i = 0; i < size; ++i)
                    list.add (sep + "p" + sep + (*names)[random.nextInt (names->size())]
                              + extensions[random.nextInt (4) == 0 ? random.nextInt (extensions.size()) : 0]);

                const auto expected = exchangeSorted (list);
                ASSERT_EQ (sortPresetFiles (list), expected) << list.joinIntoString ("|");
            }
        }
    }

    // Long runs of one name; a reversed and an already sorted list.
    for (int size : { 50, 301 })
    {
        juce::StringArray same, reversed;
        for (int i = 0; i < size; ++i)
        {
            same.add (sep + (i % 2 == 0 ? "x" : "X") + presetExtension);
            reversed.add (sep + juce::String (size - i).paddedLeft ('0', 4) + presetExtension);
        }
        EXPECT_EQ (sortPresetFiles (same), exchangeSorted (same));
        EXPECT_EQ (sortPresetFiles (reversed), exchangeSorted (reversed));
        EXPECT_EQ (sortPresetFiles (exchangeSorted (reversed)), exchangeSorted (reversed));
    }
}

namespace
{
int modeOf (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}

// A saved state numbered by its input value, with index and name entries
// that every pass wants to correct.
juce::MemoryBlock numberedSave (int serial)
{
    return blockFromText ("<Q718><PARAM id=\"" + ids::input + "\" value=\"" + juce::String (serial) + "\"/>"
                          + extraText (ids::presetIndex, "99.0") + extraText (ids::presetName, "stale") + "</Q718>");
}

// While it lives, the preset writes find no exchange of two files when
// refuse is true, as on a file system that has none.
struct ScopedRefusedExchanges
{
    explicit ScopedRefusedExchanges (bool refuse) { presetwrites::refuseExchanges (refuse); }
    ~ScopedRefusedExchanges() { presetwrites::refuseExchanges (false); }
};

int serialOf (const juce::File& file)
{
    auto xml = xmlOfFile (file);
    auto* param = xml != nullptr ? xml->getChildByAttribute ("id", ids::input) : nullptr;
    return param != nullptr ? param->getIntAttribute ("value", -1) : -1;
}
} // namespace

// A read-only preset is never written (its content and mode stay); a
// writable one keeps its mode when written; a linked preset stays a link and
// the file it points to is brought up to date. All of that holds also where
// the file system cannot exchange two files in one step and the rewrite is
// renamed over the file instead.
TEST (PresetFiles, PassesKeepModesAndWriteThroughLinks)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File& folder)> run;
        std::function<bool (const juce::File& file, const juce::String& name)> written;
    };
    const Case cases[] = {
        { "refresh", [] (const juce::File& folder) { refreshList (folder); },
          [] (const juce::File& file, const juce::String& name) { return entryValues (*xmlOfFile (file), ids::presetName) == juce::StringArray (name); } },
        { "new instance", [] (const juce::File&) { PluginProcessor processor; },
          [] (const juce::File& file, const juce::String& name) { return entryValues (*xmlOfFile (file), ids::presetName) == juce::StringArray (name); } },
        { "global setting", [] (const juce::File& folder) { globalsettings::set (listPresetFiles (folder), extraChildType, ids::fxSwitch, true, 1); },
          [] (const juce::File& file, const juce::String&) { return entryValues (*xmlOfFile (file), ids::fxSwitch) == juce::StringArray ("1"); } },
    };

    for (const auto refused : { false, true })
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.what) + (refused ? ", no exchange" : ""));
        const ScopedRefusedExchanges refusal (refused);
        ScopedDocumentsFolder documents;
        const auto folder = documents.presetFolder();
        const auto stale = presetText (extraText (ids::presetIndex, "9.0") + extraText (ids::presetName, "stale"));
        writePreset (folder, "Default", presetText (""));
        const auto locked = writePreset (folder, "Locked", stale);
        const auto owned = writePreset (folder, "Owned", stale);
        const auto real = writeFile (documents.root.getChildFile ("Shared"), "Real" + presetExtension, blockFromText (stale));
        const auto link = folder.getChildFile ("Linked" + presetExtension);
        const juce::String linkText ("../../../Shared/Real" + presetExtension);
        ASSERT_EQ (::symlink (linkText.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0444), 0);
        ASSERT_EQ (::chmod (owned.getFullPathName().toRawUTF8(), 0600), 0);
        ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0640), 0);
        const auto lockedBytes = bytesOf (locked);

        c.run (folder);

        EXPECT_EQ (modeOf (locked), 0444);
        EXPECT_EQ (bytesOf (locked), lockedBytes) << "a read-only preset is not written";
        EXPECT_EQ (modeOf (owned), 0600);
        EXPECT_TRUE (c.written (owned, "Owned"));
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (link.getNativeLinkedTarget(), linkText);
        EXPECT_EQ (modeOf (real), 0640);
        EXPECT_TRUE (c.written (real, "Linked")) << "written through the link";
        EXPECT_EQ (documents.root.getChildFile ("Shared").getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 4) << "no temporary file left";

        ::chmod (locked.getFullPathName().toRawUTF8(), 0644);
    }
}

// Another program saves presets (a temporary file, then a rename) while
// instances start, the list refreshes and a global setting is written. Every
// save must survive until the next one: before each save the writer checks
// that the file still holds its previous save, and at the end each file holds
// the last one.
TEST (PresetFiles, PassesNeverUndoASaveMadeMeanwhile)
{
    ScopedDocumentsFolder documents;
    const auto folder = documents.presetFolder();
    constexpr int numFiles = 16;

    writePreset (folder, "Default", presetText (""));
    std::array<int, numFiles> lastSave {};
    juce::Array<juce::File> files;

    for (int i = 0; i < numFiles; ++i)
        files.add (writeFile (folder, "Preset " + juce::String (i) + presetExtension, numberedSave (0)));

    std::atomic<bool> passesRunning { false }, stop { false };
    std::atomic<int> saves { 0 }, stalled { 0 };
    juce::StringArray undone;

    std::thread writer ([&]
    {
        juce::Random random (7);
        const auto scratch = folder.getChildFile (".writer-scratch");

        while (! passesRunning)
            std::this_thread::yield();

        for (int serial = 1; ! stop; ++serial)
        {
            const auto index = random.nextInt (numFiles);
            const auto& file = files.getReference (index);
            auto found = serialOf (file);

            // A pass that finds a save landed just as it replaced the file
            // puts that save straight back; only a save that stays lost is
            // undone.
            for (int wait = 0; wait < 100 && found != lastSave[(size_t) index]; ++wait)
            {
                ++stalled;
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
                found = serialOf (file);
            }

            if (found != lastSave[(size_t) index])
                undone.add (file.getFileName() + ": holds save " + juce::String (found) + " after save " + juce::String (lastSave[(size_t) index]));

            const auto block = numberedSave (serial);
            scratch.replaceWithData (block.getData(), block.getSize());

            if (::rename (scratch.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0)
                lastSave[(size_t) index] = serial;

            ++saves;
        }
    });

    passesRunning = true;

    // Enough rounds for the passes to meet thousands of saves; at least as
    // many saves as rounds however slow the writer runs.
    for (int round = 0; round < 30 || saves < 2000; ++round)
    {
        refreshList (folder);
        globalsettings::set (listPresetFiles (folder), extraChildType, ids::fxSwitch, round % 2 == 0, 1);

        if (round % 10 == 0)
            PluginProcessor processor;
    }

    stop = true;
    writer.join();

    EXPECT_TRUE (undone.isEmpty()) << undone.size() << " of " << saves.load() << " saves undone, first: " << undone[0];
    RecordProperty ("saves", saves.load());
    RecordProperty ("stale_reads_put_right", stalled.load());

    for (int i = 0; i < numFiles; ++i)
        EXPECT_EQ (serialOf (files.getReference (i)), lastSave[(size_t) i]) << files.getReference (i).getFileName();

    // The passes do write these files once nobody else does.
    refreshList (folder);
    for (const auto& file : files)
        EXPECT_EQ (entryValues (*xmlOfFile (file), ids::presetName), juce::StringArray (file.getFileNameWithoutExtension()));
}

// A folder of 5,000 presets, already up to date: the first instance in a
// process (which reads every file once), a later one and a refresh of the
// list each cost a few hundred milliseconds of this thread's time, where a
// quadratic pass costs tens of seconds. The bounds are on the thread's CPU
// time, which other work on a busy machine does not stretch, with room for
// the sanitizer builds; the wall clock only catches a hang. The benchmark
// measures the real figures.
TEST (PresetFiles, FiveThousandPresetsOpenAndRefreshQuickly)
{
    ScopedDocumentsFolder documents;
    const auto folder = documents.presetFolder();
    folder.createDirectory();
    auto state = []
    {
        PluginProcessor processor;
        return xmlOf (stateOf (processor));
    }();
    ASSERT_NE (state, nullptr);
    state->deleteAllChildElementsWithTagName (extraChildType);
    auto* nameEntry = state->createNewChildElement (extraChildType);
    nameEntry->setAttribute ("id", ids::presetName);

    juce::Random random (5000);
    for (int i = 0; i < 5000; ++i)
    {
        const auto name = juce::String (random.nextBool() ? "Preset " : "preset ") + juce::String (random.nextInt (1000000)).paddedLeft ('0', 6) + " " + juce::String (i);
        nameEntry->setAttribute ("value", name);
        const auto block = blockFromXml (*state);
        ASSERT_TRUE (folder.getChildFile (name + presetExtension).appendData (block.getData(), block.getSize()));
    }

    using Clock = std::chrono::steady_clock;
    const auto wallStart = Clock::now();
    const auto threadSeconds = []
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
    };

    auto start = threadSeconds();
    { PluginProcessor first; }
    const auto firstConstruction = threadSeconds() - start;

    start = threadSeconds();
    PluginProcessor processor;
    const auto construction = threadSeconds() - start;

    start = threadSeconds();
    const auto list = refreshList (folder);
    const auto refresh = threadSeconds() - start;
    const auto wall = std::chrono::duration<double> (Clock::now() - wallStart).count();

    EXPECT_EQ (list, testView (processor).getPresetFiles());
    ASSERT_EQ (list.size(), 5001);
    for (int i = 2; i < list.size(); ++i)
        ASSERT_LT (juce::File (list[i - 1]).getFileName().compareIgnoreCase (juce::File (list[i]).getFileName()), 0) << i;
    EXPECT_EQ (entryValues (*xmlOfFile (juce::File (list[4000])), ids::presetName), juce::StringArray (juce::File (list[4000]).getFileNameWithoutExtension()));

    // The sanitizers' checks make every file access several times dearer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr double slowdown = 6.0;
#elif defined(__has_feature)
  #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    constexpr double slowdown = 6.0;
  #else
    constexpr double slowdown = 1.0;
  #endif
#else
    constexpr double slowdown = 1.0;
#endif
    EXPECT_LT (firstConstruction, 4.0 * slowdown);
    EXPECT_LT (construction, 3.0 * slowdown);
    EXPECT_LT (refresh, 3.0 * slowdown);
    EXPECT_LT (wall, 120.0);
    RecordProperty ("first_instance_ms", juce::roundToInt (firstConstruction * 1000));
    RecordProperty ("instance_ms", juce::roundToInt (construction * 1000));
    RecordProperty ("refresh_ms", juce::roundToInt (refresh * 1000));
}

// The passes compare an index entry's value, not its text: "1", as saves
// of earlier versions wrote it, is the same position as "1.0". Only a value
// that reads as another number, or as none, is rewritten, in the passes' form.
TEST (PresetFiles, IndexEntriesAreComparedByValue)
{
    const struct
    {
        const char* stored;
        const char* after; // nullptr: the file is not written
    } cases[] = {
        { "1", nullptr },    { "1.0", nullptr },  { "1.000", nullptr },
        { "1.5", "1.0" },    { "2", "1.0" },      { "01x", "1.0" },
        { "", "1.0" },       { "one", "1.0" },    { "+1", "1.0" },
        { " 1", "1.0" },     { "1e0", "1.0" },    { "-1", "1.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        ScopedDocumentsFolder documents;
        const auto folder = documents.presetFolder();
        writePreset (folder, "Default", presetText (extraText (ids::presetName, "Default")));
        const auto file = writePreset (folder, "A", presetText (extraText (ids::presetIndex, c.stored) + extraText (ids::presetName, "A")));
        const auto before = statusOf (file);

        refreshList (folder);

        EXPECT_EQ (entryValues (*xmlOfFile (file), ids::presetIndex), juce::StringArray (c.after != nullptr ? c.after : c.stored));
        EXPECT_EQ (statusOf (file) == before, c.after == nullptr);
    }
}

// A preset another program wrote (its own layout of the text, whole numbers
// where the plug-in writes "1000.0") whose entries already hold the right
// values is never written: not by the passes of a refresh or a new instance,
// not by writing a global setting or the default size it already holds. A
// setting that does change is written.
TEST (PresetFiles, FilesWhoseValuesAreRightAreNeverRewritten)
{
    ScopedDocumentsFolder documents;
    const auto folder = documents.presetFolder();
    const auto entries = [] (const juce::String& name, const juce::String& index, const juce::String& dimming)
    {
        return "<Q718>\n  <PARAM id=\"" + ids::input + "\" value=\"6.5\"/>\n  " + extraText (ids::presetIndex, index) + "\n  "
               + extraText (ids::fxSwitch, dimming) + "\n  " + extraText (ids::globalTheme, "oldtheme") + "\n  "
               + extraText (ids::width, "1000") + "\n  " + extraText (ids::height, "750") + "\n  "
               + extraText (ids::presetName, name) + "\n</Q718>\n";
    };
    const auto file = writeFile (folder, "Default" + presetExtension, rawBlock (entries ("Default", "0", "1")));
    const auto other = writeFile (folder, "Other" + presetExtension, rawBlock (entries ("Other", "1", "1.0")));
    ASSERT_NE (xmlOfFile (file), nullptr);
    const auto before = statusOf (file), otherBefore = statusOf (other);

    const struct
    {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        { "refresh", [&] { refreshList (folder); } },
        { "new instance", [] { PluginProcessor processor; } },
        { "dimming setting", [&] { globalsettings::set (listPresetFiles (folder), extraChildType, ids::fxSwitch, true, 1); } },
        { "theme setting", [&] { globalsettings::set (listPresetFiles (folder), extraChildType, ids::globalTheme, "oldtheme", "preset"); } },
        { "default size", [&] { globalsettings::saveDefaultSize (listPresetFiles (folder), 1000.0f, 750.0f); } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.run();
        EXPECT_TRUE (statusOf (file) == before);
        EXPECT_TRUE (statusOf (other) == otherBefore);
    }

    globalsettings::set (listPresetFiles (folder), extraChildType, ids::fxSwitch, false, 1);
    EXPECT_EQ (entryValues (*xmlOfFile (file), ids::fxSwitch), juce::StringArray ("0"));
    EXPECT_EQ (entryValues (*xmlOfFile (other), ids::fxSwitch), juce::StringArray ("0"));
    EXPECT_EQ (entryValues (*xmlOfFile (file), ids::width), juce::StringArray ("1000")) << "the rest is kept as it was";
}

// Read-only is what the permission bits say, also to root (whose access()
// always says yes): the owner's bit, and the bits of the class the process
// falls in. A read-only file is refused by a save and skipped by the passes;
// a writable one is saved with its mode kept, through a link.
TEST (PresetFiles, ReadOnlyIsWhatTheModeBitsSayWhoeverAsks)
{
    struct Case
    {
        int mode;
        bool foreignOwner; // owned by another user (only root can arrange that)
        bool readOnly;
    };
    std::vector<Case> cases = {
        { 0644, false, false }, { 0600, false, false }, { 0666, false, false }, { 0640, false, false },
        { 0444, false, true },  { 0400, false, true },  { 0466, false, true },  { 0555, false, true },
    };

    if (::geteuid() == 0)
    {
        // Root passes every access() check; the bits of "others" decide.
        cases.push_back ({ 0644, true, true });
        cases.push_back ({ 0664, true, true });
        cases.push_back ({ 0646, true, false });
        cases.push_back ({ 0466, true, true });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::formatted ("%o", c.mode) + (c.foreignOwner ? " foreign" : ""));
        ScopedDocumentsFolder documents;
        const auto folder = documents.presetFolder();
        const auto stale = presetText (extraText (ids::presetIndex, "9.0") + extraText (ids::presetName, "stale"));
        writePreset (folder, "Default", presetText (""));
        const auto file = writePreset (folder, "File", stale);
        const auto link = folder.getChildFile ("Link" + presetExtension);
        ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), (mode_t) c.mode), 0);

        // Another user who shares none of this process's groups.
        if (c.foreignOwner)
        {
            ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), 54321, 54321), 0);
        }

        EXPECT_EQ (isReadOnlyPresetFile (file), c.readOnly);
        EXPECT_EQ (isReadOnlyPresetFile (link), c.readOnly);

        const auto before = statusOf (file);
        refreshList (folder);
        EXPECT_EQ (statusOf (file) == before, c.readOnly) << "the passes skip exactly the read-only files";

        const auto saved = blockFromText (presetText (""));
        const auto linkedBefore = statusOf (file);
        EXPECT_EQ (writePresetFile (link, saved), ! c.readOnly);
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (statusOf (file).mode, (mode_t) c.mode);

        if (c.foreignOwner)
        {
            struct stat info {};
            ::stat (file.getFullPathName().toRawUTF8(), &info);
            EXPECT_EQ (info.st_uid, (uid_t) 54321) << "a save keeps the file's owner";
        }

        if (c.readOnly)
            EXPECT_TRUE (statusOf (file) == linkedBefore);
        else
            EXPECT_EQ (bytesOf (file), saved);

        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 3) << "no temporary file left";
        ::chmod (file.getFullPathName().toRawUTF8(), 0644);
    }
}

// A folder is read-only by the same rule as a file: what its permission bits
// say, also to root. In a folder the user made read-only nothing is written:
// no save (over a preset, which replaces it through the folder, or as a new
// file), no pass, no global setting, no default preset, no removal of a
// leftover; nothing fails loudly either. A linked preset is replaced in the
// folder of the file it points to, so that folder decides.
TEST (PresetFiles, ReadOnlyFolderIsWhatItsModeBitsSayWhoeverAsks)
{
    struct Case
    {
        int folderMode, fileMode;
        bool foreignFolder; // the folder owned by another user (only root can arrange that)
        bool folderWritable, saved;
    };
    std::vector<Case> cases = {
        { 0755, 0644, false, true, true },   { 0700, 0600, false, true, true },
        { 0555, 0644, false, false, false }, { 0575, 0644, false, false, false }, { 0500, 0644, false, false, false },
        { 0755, 0444, false, true, false },  { 0555, 0444, false, false, false },
    };

    if (::geteuid() == 0)
    {
        // Root passes every access() check; the bits of "others" decide.
        cases.push_back ({ 0775, 0666, true, false, false });
        cases.push_back ({ 0757, 0666, true, true, true });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::formatted ("folder %o, file %o", c.folderMode, c.fileMode) + (c.foreignFolder ? ", foreign folder" : ""));
        ScopedDocumentsFolder documents;
        const auto folder = documents.presetFolder();
        const auto stale = presetText (extraText (ids::presetIndex, "9.0") + extraText (ids::presetName, "stale") + extraText (ids::fxSwitch, "0"));
        const auto file = writePreset (folder, "File", stale);
        const auto leftover = writeFile (folder, ".File_temp1a2b3c4d.Q718Preset", blockFromText (stale));
        leftover.setLastModificationTime (longAgo);
        const auto fresh = folder.getChildFile ("New" + presetExtension);
        const auto defaultPreset = folder.getChildFile ("Default" + presetExtension);

        // Links both ways between the preset folder and a writable one.
        const auto elsewhere = writePreset (documents.root.getChildFile ("Elsewhere"), "Real", stale);
        const auto linkOut = folder.getChildFile ("Out" + presetExtension);
        const auto linkIn = documents.root.getChildFile ("Elsewhere").getChildFile ("In" + presetExtension);
        ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), linkOut.getFullPathName().toRawUTF8()), 0);
        ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), linkIn.getFullPathName().toRawUTF8()), 0);

        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), (mode_t) c.fileMode), 0);
        if (c.foreignFolder)
        {
            ASSERT_EQ (::chown (folder.getFullPathName().toRawUTF8(), 54321, 54321), 0);
        }
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), (mode_t) c.folderMode), 0);

        const auto before = statusOf (file);
        EXPECT_EQ (isReadOnlyPresetFile (file), ! c.saved);
        EXPECT_EQ (isReadOnlyPresetFile (linkIn), ! c.saved);

        // The passes and a global setting leave the file alone (or bring it
        // up to date where they may), and say nothing.
        refreshList (folder);
        globalsettings::set (listPresetFiles (folder), extraChildType, ids::fxSwitch, true, 1);
        EXPECT_EQ (statusOf (file) == before, ! c.saved) << "the passes write where a save may";
        if (c.saved)
        {
            EXPECT_EQ (entryValues (*xmlOfFile (file), ids::fxSwitch), juce::StringArray ("1"));
        }
        EXPECT_EQ (leftover.exists(), ! c.folderWritable) << "a leftover is removed only where files may be removed";
        EXPECT_EQ (entryValues (*xmlOfFile (elsewhere), ids::presetName), juce::StringArray ("Out"))
            << "a link out of the folder is written through in the writable folder it points to";

        { PluginProcessor processor; }
        EXPECT_EQ (defaultPreset.existsAsFile(), c.folderWritable)
            << "the default preset is created only where the folder may be written";

        const auto saved = blockFromText (presetText (""));
        const auto beforeSave = statusOf (file);
        EXPECT_EQ (writePresetFile (file, saved), c.saved);
        EXPECT_EQ (writePresetFile (linkIn, saved), c.saved);
        EXPECT_EQ (statusOf (file) == beforeSave, ! c.saved);
        if (c.saved)
        {
            EXPECT_EQ (bytesOf (file), saved);
        }
        EXPECT_EQ (statusOf (file).mode, (mode_t) c.fileMode);

        EXPECT_EQ (writePresetFile (fresh, saved), c.folderWritable) << "a new preset is created only where the folder may be written";
        EXPECT_EQ (fresh.existsAsFile(), c.folderWritable);

        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
        ::chmod (file.getFullPathName().toRawUTF8(), 0644);
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*_temp*"), c.folderWritable ? 0 : 1) << "no temporary file left";
    }
}
