// The editor window's size rule, its theme selection and the global settings
// it keeps inside the preset files, on a temporary documents folder.
#include <gtest/gtest.h>
#include "support/ProcessingChainTestView.h"

#include "StateTestSupport.h"
#include "core/PresetFiles.h"
#include "editor/EmbeddedImages.h"
#include "core/GlobalSettings.h"
#include "editor/PluginEditor.h"

#include <cmath>
#include <limits>

namespace
{
// The processor's state written as the preset file of that name.
juce::File writePreset (PluginProcessor& processor, const juce::File& folder, const juce::String& name)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    auto file = folder.getChildFile (name + presetExtension);
    file.replaceWithData (state.getData(), state.getSize());
    return file;
}

std::unique_ptr<juce::XmlElement> readPreset (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
}

// Every child of the preset whose "id" is key, as (tag, value) pairs.
juce::StringArray entriesOf (const juce::File& file, const juce::String& key)
{
    juce::StringArray found;
    if (auto xml = readPreset (file))
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") == key)
                found.add (child->getTagName() + "=" + child->getStringAttribute ("value"));
    return found;
}

class EditorSettings : public ::testing::Test
{
protected:
    statetest::ScopedDocumentsFolder documents;
    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();

    juce::File folder() const { return documents.presetFolder(); }
    juce::StringArray list() const { return listPresetFiles (folder()); }
};
} // namespace

// The saved size is kept only when its width-to-height ratio is at least 1.3 and below 1.4 and the
// size is plausible; every other pair falls back to 808 x 603. For example, 1300 x 1000 (exactly
// 1.3) passes, 1000 x 769.3 (1.2999) and 1400 x 1000 (exactly 1.4) do not, and 40000 x 30000 fails
// despite its 1.333 ratio.
TEST (EditorSizeRule, AcceptsOnlyPlausibleSizesOfTheDesignRatio)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    // Accepted sizes keep their integer part (808.9 x 603.7 gives 808 x 603). Zero, negative, NaN,
    // infinite and beyond-int inputs all expect the fallback.
    const struct { double w, h; int expectedW, expectedH; } cases[] = {
        { 1000.0, 750.0, 1000, 750 },      // ratio 1.333
        { 1617.0, 1206.0, 1617, 1206 },    // twice the design size
        { 808.9, 603.7, 808, 603 },        // truncated
        { 1300.0, 1000.0, 1300, 1000 },    // exactly 1.3
        { 1000.0, 700.0, 808, 603 },       // ratio 1.43
        { 1000.0, 769.3, 808, 603 },       // ratio 1.2999
        { 1400.0, 1000.0, 808, 603 },      // exactly 1.4
        { 0.0, 603.0, 808, 603 },
        { -1000.0, -750.0, 808, 603 },
        { 4.0e9, 3.0e9, 808, 603 },        // beyond int
        { 1.0e30, 7.5e29, 808, 603 },
        { 40000.0, 30000.0, 808, 603 },
        { nan, 603.0, 808, 603 },
        { inf, inf, 808, 603 },
    };

    for (const auto& c : cases)
    {
        // sizeFromSaved is static, so no editor or processor is needed to check the rule.
        const auto size = PluginEditor::sizeFromSaved (c.w, c.h);
        EXPECT_EQ (size, juce::Point<int> (c.expectedW, c.expectedH)) << c.w << " x " << c.h;
    }
}

// A global option of "oldtheme" or "newtheme" (matched regardless of case) forces the theme and
// hides and disables the theme button. "preset" or no option follows the preset's own theme, also
// matched regardless of case, and defaults to the new theme when the preset has none.
TEST_F (EditorSettings, ThemeOptionPicksBackgroundAndThemeButton)
{
    // The chosen background is identified by pixel data, so both images must load and must not
    // share pixel storage.
    const auto newBackground = Q718_IMAGE (_Q718_background_NEW_png);
    const auto oldBackground = Q718_IMAGE (_Q718_background_OLD_png);
    ASSERT_TRUE (newBackground.isValid() && oldBackground.isValid());
    ASSERT_NE (newBackground.getPixelData(), oldBackground.getPixelData());

    const struct { const char* option; const char* presetTheme; bool isNew; bool buttonUsable; } cases[] = {
        { "oldtheme", "newtheme", false, false },
        { "OldTheme", nullptr, false, false },
        { "newtheme", "oldtheme", true, false },
        { "preset", nullptr, true, true },
        { "preset", "oldtheme", false, true },
        { "preset", "newtheme", true, true },
        { nullptr, nullptr, true, true },
        { nullptr, "OLDTHEME", false, true },
    };

    for (const auto& c : cases)
    {
        // A fresh processor per case keeps one case's extra properties out of the next.
        auto p = std::make_unique<PluginProcessor>();
        // ids::globalTheme carries the global option, while ids::theme is the theme stored in the
        // preset itself.
        if (c.option != nullptr)
            p->setExtraProperty (juce::String (c.option), ids::globalTheme, extraChildType);
        if (c.presetTheme != nullptr)
            p->setExtraProperty (juce::String (c.presetTheme), ids::theme, extraChildType);

        PluginEditor editor (*p);
        const auto& button = editor.mainPanel.themeButton;
        const auto label = juce::String (c.option == nullptr ? "(none)" : c.option) + " / "
                           + (c.presetTheme == nullptr ? "(none)" : c.presetTheme);

        // themeIsNew is compared with 1 or 0 rather than a bool.
        EXPECT_EQ (editor.mainPanel.themeIsNew, c.isNew ? 1 : 0) << label;
        EXPECT_EQ (editor.mainPanel.backgroundImage.getPixelData(),
                   (c.isNew ? newBackground : oldBackground).getPixelData()) << label;
        EXPECT_EQ (button.isEnabled(), c.buttonUsable) << label;
        EXPECT_EQ (button.isVisible(), c.buttonUsable) << label;
        // The toggle state is meaningful only while the button is usable, so it is checked only
        // then.
        if (c.buttonUsable)
        {
            EXPECT_EQ (button.getToggleState(), c.isNew) << label;
        }
    }
}

// The version property is set to "1.1.0" and the fxSwitch mirror to off before any editor exists.
// The first editor then stamps the property to "1.2.0" while the state version text still reads
// "1.1.0". With no Default preset holding the setting, the mirror reads as on.
TEST_F (EditorSettings, ConstructionStampsVersionAndReadsDimmingFromDefault)
{
    processor->setExtraProperty ("1.1.0", ids::version, extraChildType);
    testView (*processor).parameterMirror()[mirror::fxSwitch].store (0.0f);

    {
        PluginEditor editor (*processor);
        EXPECT_EQ (testView (*processor).getStateVersionText(), "1.1.0");
        EXPECT_EQ (processor->getExtraProperty (ids::version, extraChildType).toString(), "1.2.0");
        EXPECT_TRUE (editor.aboutWindow.aboutText().startsWith ("Q718 HVX Tandrel v1.2.0\n")) << editor.aboutWindow.aboutText();
        EXPECT_EQ (testView (*processor).parameterMirror()[mirror::fxSwitch].load(), 1.0f) << "no setting reads as on";
        // A setting that no Default preset holds comes back as the text "InvalidTree".
        EXPECT_EQ (editor.getSetting (extraChildType, ids::fxSwitch).toString(), "InvalidTree");
    }

    // Once false is stored in the preset files, the next editor's construction turns the mirror
    // off, and by then the state version text also reads "1.2.0".
    globalsettings::set (list(), extraChildType, ids::fxSwitch, false, 1);
    PluginEditor editor (*processor);
    EXPECT_EQ (testView (*processor).parameterMirror()[mirror::fxSwitch].load(), 0.0f);
    EXPECT_EQ (testView (*processor).getStateVersionText(), "1.2.0");
}

// A component whose name equals a parameter's ID maps to that parameter's index. The empty name
// and names that are not parameter IDs, including an upper-case variant, map to -1.
TEST_F (EditorSettings, ControlParameterIndexFollowsComponentName)
{
    PluginEditor editor (*processor);
    juce::Component named;

    // The loop asserts that every parameter carries an ID, since the name lookup depends on it.
    const auto& parameters = processor->getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        named.setName (withId->paramID);
        EXPECT_EQ (editor.getControlParameterIndex (named), i) << withId->paramID;
    }

    for (const auto* name : { "", "vk_q718_theme_btn", "VK_Q718_BYPASS_BTN" })
    {
        named.setName (name);
        EXPECT_EQ (editor.getControlParameterIndex (named), -1) << name;
    }
}

// Default is never written by writePreset here, yet it ends up with exactly one EXTRA entry, so
// the set call creates it.
TEST_F (EditorSettings, SetSettingWritesEveryStateFileOnceAndLeavesOthersAlone)
{
    writePreset (*processor, folder(), "Alpha");
    const auto beta = writePreset (*processor, folder(), "Beta");
    const auto defaultFile = folder().getChildFile ("Default" + presetExtension);

    // Beta already holds the key under a parameter-like element: nothing is
    // appended there and only EXTRA elements change.
    {
        // Beta is rewritten through copyXmlToBinary so that it still parses as a state block, now
        // with a PARAM child that uses the setting's key.
        auto xml = readPreset (beta);
        auto* param = xml->createNewChildElement ("PARAM");
        param->setAttribute ("id", ids::fxSwitch);
        param->setAttribute ("value", "7");
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        beta.replaceWithData (block.getData(), block.getSize());
    }

    // Files of another kind: garbage, a state block of another plug-in, and
    // an empty file. None may change, and none may vanish.
    const auto garbage = folder().getChildFile ("Garbage" + presetExtension);
    garbage.replaceWithText ("not a state block");
    const auto foreign = folder().getChildFile ("Foreign" + presetExtension);
    {
        // The root tag differs from the processor's, so this file must be left alone even though
        // it holds an EXTRA element with the same key.
        juce::XmlElement other ("OTHERPLUGIN");
        other.createNewChildElement ("EXTRA")->setAttribute ("id", ids::fxSwitch);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (other, block);
        foreign.replaceWithData (block.getData(), block.getSize());
    }
    const auto empty = folder().getChildFile ("Empty" + presetExtension);
    empty.create();

    // These snapshots allow a byte-for-byte comparison after the writes.
    juce::MemoryBlock garbageBefore, foreignBefore;
    garbage.loadFileAsData (garbageBefore);
    foreign.loadFileAsData (foreignBefore);

    // Storing false is expected to appear as the value "0".
    globalsettings::set (list(), extraChildType, ids::fxSwitch, false, 1);

    for (const auto& f : { defaultFile, folder().getChildFile ("Alpha" + presetExtension) })
        EXPECT_EQ (entriesOf (f, ids::fxSwitch), juce::StringArray ("EXTRA=0")) << f.getFileName();
    EXPECT_EQ (entriesOf (beta, ids::fxSwitch).joinIntoString ("|"), juce::String ("PARAM=7"));

    // A second write changes the existing element's value instead of adding another one.
    globalsettings::set (list(), extraChildType, ids::fxSwitch, true, 1);
    EXPECT_EQ (entriesOf (defaultFile, ids::fxSwitch), juce::StringArray ("EXTRA=1")) << "updated, not appended";

    juce::MemoryBlock garbageAfter, foreignAfter;
    garbage.loadFileAsData (garbageAfter);
    foreign.loadFileAsData (foreignAfter);
    EXPECT_EQ (garbageAfter, garbageBefore);
    EXPECT_EQ (foreignAfter, foreignBefore);
    EXPECT_TRUE (empty.existsAsFile());
    EXPECT_EQ (empty.getSize(), 0);
}

// A value written into Alpha alone is not found, because only the file named Default is read. A
// missing key, a section tag that differs, or an empty list all give "InvalidTree".
TEST_F (EditorSettings, GetSettingReadsTheDefaultPresetOnly)
{
    const auto alpha = writePreset (*processor, folder(), "Alpha");
    // The list given here holds only Alpha's path.
    globalsettings::set (juce::StringArray (alpha.getFullPathName()), extraChildType, ids::globalTheme, "oldtheme", "preset");

    EXPECT_EQ (globalsettings::get (list(), extraChildType, ids::globalTheme).toString(), "InvalidTree");

    globalsettings::set (list(), extraChildType, ids::globalTheme, "newtheme", "preset");
    EXPECT_EQ (globalsettings::get (list(), extraChildType, ids::globalTheme).toString(), "newtheme");
    EXPECT_EQ (globalsettings::get (list(), "PARAM", ids::globalTheme).toString(), "InvalidTree") << "section must match";
    EXPECT_EQ (globalsettings::get (list(), extraChildType, "vk_q718_missing").toString(), "InvalidTree");
    // With an empty list there is no file to read, so the result is "InvalidTree".
    EXPECT_EQ (globalsettings::get ({}, extraChildType, ids::globalTheme).toString(), "InvalidTree");

    // An unreadable "Default" holds no settings.
    folder().getChildFile ("Default" + presetExtension).replaceWithText ("garbage");
    // A Default file that no longer parses is treated as holding no settings.
    EXPECT_EQ (globalsettings::get (list(), extraChildType, ids::globalTheme).toString(), "InvalidTree");
}

// saveDefaultSize stores width and height as EXTRA entries in Default only, with floats written as
// "1000.0". Each call overwrites the previous values, and a Default file that does not parse is
// left byte-for-byte unchanged.
TEST_F (EditorSettings, SaveDefaultSizeWritesOnlyTheDefaultPreset)
{
    const auto alpha = writePreset (*processor, folder(), "Alpha");
    const auto defaultFile = folder().getChildFile ("Default" + presetExtension);
    // The precondition confirms that the width entries seen afterwards come from saveDefaultSize.
    ASSERT_TRUE (entriesOf (defaultFile, ids::width).isEmpty());

    PluginEditor editor (*processor);
    editor.saveDefaultSize (1000.0f, 750.0f);

    EXPECT_EQ (entriesOf (defaultFile, ids::width).joinIntoString ("|"), juce::String ("EXTRA=1000.0"));
    EXPECT_EQ (entriesOf (defaultFile, ids::height).joinIntoString ("|"), juce::String ("EXTRA=750.0"));
    EXPECT_TRUE (entriesOf (alpha, ids::width).isEmpty());

    editor.saveDefaultSize (1200.0f, 895.0f);
    EXPECT_EQ (entriesOf (defaultFile, ids::width).joinIntoString ("|"), juce::String ("EXTRA=1200.0"));
    EXPECT_EQ (entriesOf (defaultFile, ids::height).joinIntoString ("|"), juce::String ("EXTRA=895.0"));

    // A "Default" that does not parse stays as it is.
    defaultFile.replaceWithText ("garbage");
    editor.saveDefaultSize (1000.0f, 750.0f);
    EXPECT_EQ (defaultFile.loadFileAsString(), "garbage");
}
