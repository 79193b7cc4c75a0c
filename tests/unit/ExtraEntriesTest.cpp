// The text every writer of the state's extra entries puts into a state block
// or a preset file: one element per entry, the key first, the value second,
// values written as each writer has always written them. A saved state or
// preset that changed a byte here would read back differently in an older
// build and show as modified in every preset file.
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "core/PresetFiles.h"
#include "core/GlobalSettings.h"
#include "editor/PresetManagerGui.h"

#include <functional>

using namespace statetest;

namespace
{
// The XML text of a state block exactly as stored: the bytes after the
// magic number and the length, without the closing zero byte.
juce::String storedText (const juce::MemoryBlock& block)
{
    if (block.getSize() < 9)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

juce::String entryText (const juce::String& key, const juce::String& value)
{
    return "<EXTRA id=\"" + key + "\" value=\"" + value + "\"/>";
}
} // namespace

TEST (ExtraEntries, EveryWriterStoresTheSameElementText)
{
    ScopedDocumentsFolder documents;
    const auto folder = documents.presetFolder();

    const auto presetFile = [&folder] (const juce::String& name) { return folder.getChildFile (name + presetExtension); };
    const auto writePreset = [&] (const juce::String& name, const juce::String& entries)
    {
        folder.createDirectory();
        const auto block = blockFromText ("<Q718><PARAM id=\"" + ids::input + "\" value=\"1.5\"/>" + entries + "</Q718>");
        EXPECT_TRUE (presetFile (name).replaceWithData (block.getData(), block.getSize()));
    };

    struct Case
    {
        const char* writer;
        std::function<juce::MemoryBlock()> write;
        juce::StringArray expected;
    };

    const Case cases[] = {
        { "the processor's live state",
          []
          {
              auto processor = makeFreshProcessor();
              processor->setExtraProperty (808, ids::width, extraChildType);
              processor->setExtraProperty ("newtheme", ids::theme, extraChildType);
              processor->setExtraProperty (2.0, ids::presetIndex, extraChildType);
              return stateOf (*processor);
          },
          { entryText (ids::width, "808"), entryText (ids::theme, "newtheme"), entryText (ids::presetIndex, "2.0") } },
        { "the preset bar's name on the live state",
          []
          {
              auto processor = makeFreshProcessor();
              processor->setExtraProperty (1, ids::redDotState, extraChildType);
              PresetManagerGui bar (*processor);
              bar.setPresetName ("Mine");
              bar.clearRedDot();
              return stateOf (*processor);
          },
          { entryText (ids::redDotState, "0"), entryText (ids::presetName, "Mine") } },
        { "the preset folder's index and name passes",
          [&]
          {
              writePreset ("Default", {});
              writePreset ("b", entryText (ids::presetIndex, "7.0"));
              syncPresetNames (renumberPresetIndices (sortPresetFiles (moveDefaultPresetFirst (listPresetFiles (folder)))));
              return bytesOf (presetFile ("b"));
          },
          { entryText (ids::presetIndex, "1.0"), entryText (ids::presetName, "b") } },
        { "the editor's global settings",
          [&]
          {
              writePreset ("Default", {});
              const auto list = listPresetFiles (folder);
              globalsettings::set (list, extraChildType, ids::fxSwitch, true, 0);
              globalsettings::set (list, extraChildType, ids::globalTheme, "oldtheme", themes::preset);
              globalsettings::saveDefaultSize (list, 1000.0f, 750.5f);
              return bytesOf (presetFile ("Default"));
          },
          { entryText (ids::fxSwitch, "1"), entryText (ids::globalTheme, "oldtheme"),
            entryText (ids::width, "1000.0"), entryText (ids::height, "750.5") } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.writer);
        folder.deleteRecursively();
        const auto text = storedText (c.write());
        ASSERT_TRUE (text.startsWith ("<?xml")) << text;

        for (const auto& entry : c.expected)
        {
            EXPECT_TRUE (text.contains (entry)) << "missing " << entry << " in " << text;
            EXPECT_EQ (text.indexOf (entry), text.lastIndexOf (entry)) << entry << " is stored once";
        }
    }
}
