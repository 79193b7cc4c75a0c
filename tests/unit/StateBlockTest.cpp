// The saved state block, its acceptance rules, extra properties and the A/B
// slots.

#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "support/ProcessingChainTestView.h"
#include "unit/StateTestSupport.h"

#include <climits>
#include <string>

using namespace statetest;

namespace
{
int childCount (const juce::XmlElement& xml, const juce::String& tag)
{
    int n = 0;
    for (auto* child : xml.getChildIterator())
        n += child->hasTagName (tag) ? 1 : 0;
    return n;
}

// Records every value the processor's parameter listeners receive.
struct RecordingListener : juce::AudioProcessorValueTreeState::Listener
{
    void parameterChanged (const juce::String& id, float value) override { reported.add ({ id, value }); }
    juce::Array<std::pair<juce::String, float>> reported;
};
} // namespace

TEST (StateBlock, ByteLayoutIsMagicLengthUtf8XmlAndOneZeroByte)
{
    // Checks the block's byte layout: four magic bytes, a 32-bit length stored least significant
    // byte first at offsets 4 to 7, the XML text, and one trailing zero. So size = 8 + length + 1;
    // a 1000-byte text gives a 1009-byte block.
    auto processor = makeFreshProcessor();
    const auto block = stateOf (*processor);
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    const auto size = block.getSize();

    // More than nine bytes means at least one text byte lies between the header and the
    // terminator.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);

    // Builds the length from the bytes in little-endian order, so the test fixes the byte order
    // whatever the host's endianness.
    const auto length = (juce::uint32) bytes[4] | ((juce::uint32) bytes[5] << 8) | ((juce::uint32) bytes[6] << 16) | ((juce::uint32) bytes[7] << 24);
    // The length counts neither the eight header bytes nor the final zero, hence size - 9.
    EXPECT_EQ (length, size - 9);
    EXPECT_EQ (bytes[size - 1], 0);

    // Only the text range is scanned. A zero inside it would cut the text short for any reader
    // that stops at the first zero.
    for (size_t i = 8; i < size - 1; ++i)
        ASSERT_NE (bytes[i], 0) << "zero byte inside the text at " << i;

    // Decodes exactly length bytes, so the terminating zero does not become part of the string.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) length);
    EXPECT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << "the text is written on one line";

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Q718");
    EXPECT_EQ (childCount (*xml, "EXTRA"), 0) << "a fresh state has no extra properties";
    // Exactly one PARAM child per parameter id.
    EXPECT_EQ (childCount (*xml, "PARAM"), testView (*processor).getParameterIds().size());

    for (const auto& id : testView (*processor).getParameterIds())
    {
        SCOPED_TRACE (id);
        // getChildByAttribute returns the first child carrying this id, so the check applies to
        // the element a lookup finds.
        auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr);
        EXPECT_TRUE (param->hasTagName ("PARAM"));
        EXPECT_FLOAT_EQ ((float) param->getDoubleAttribute ("value"), defaultOf (*processor, id));
    }
}

// Moves every parameter off its default and sets every extra key, then loads the block into a
// second processor. Each value must arrive, and the restored processor must write the identical
// block.
TEST (StateBlock, EveryParameterAndExtraPropertyRoundTrips)
{
    auto source = makeFreshProcessor();
    // With every parameter off its default, a restore that silently kept defaults fails the
    // EXPECT_EQ below.
    moveEveryParameterAwayFromDefault (*source);

    for (const auto& key : extraKeys())
        source->setExtraProperty ("text of " + key, key, extraChildType);
    // This overwrites the width key set in the loop above with a number, so only that key is
    // expected back as "808".
    source->setExtraProperty (808, ids::width, extraChildType); // numbers come back as their text

    const auto block = stateOf (*source);
    auto target = makeFreshProcessor();
    setState (*target, block);

    for (const auto& id : testView (*source).getParameterIds())
    {
        SCOPED_TRACE (id);
        // Guards the test itself: a parameter left at its default could not show a failed restore.
        EXPECT_NE (valueOf (*source, id), defaultOf (*source, id));
        EXPECT_EQ (valueOf (*target, id), valueOf (*source, id));
    }

    for (const auto& key : extraKeys())
    {
        SCOPED_TRACE (key);
        EXPECT_EQ (target->getExtraProperty (key, extraChildType).toString(),
                   key == ids::width ? juce::String ("808") : "text of " + key);
    }

    // Byte equality shows that load-then-save is idempotent, not just that the values match.
    EXPECT_EQ (stateOf (*target), block) << "the restored state writes the same block";
}

TEST (StateBlock, RootTagIsAcceptedInAnyLetterCase)
{
    for (auto* tag : { "Q718", "q718" })
    {
        SCOPED_TRACE (tag);
        auto processor = makeFreshProcessor();
        // Only the root tag and one value change from a valid save. If the block were refused,
        // input would keep its fresh value and the 6.5 check would fail.
        auto xml = xmlOf (stateOf (*processor));
        xml->setTagName (tag);
        xml->getChildByAttribute ("id", ids::input)->setAttribute ("value", 6.5);
        setState (*processor, blockFromXml (*xml));
        EXPECT_FLOAT_EQ (valueOf (*processor, ids::input), 6.5f);
    }
}

TEST (StateBlock, UnacceptableBlocksLeaveTheStateUntouched)
{
    auto reference = makeFreshProcessor();
    // Every faulty block below is derived from this one valid save or built from raw text.
    const auto valid = stateOf (*reference);

    const auto withTag = [&] (const char* tag)
    {
        auto xml = xmlOf (valid);
        xml->setTagName (tag);
        return blockFromXml (*xml);
    };
    // Keeps the first fraction of the bytes while the header still claims the full text length.
    // The size is truncated toward zero, so a 1009-byte block at 0.5 keeps 504 bytes, and 0.0
    // gives an empty block.
    const auto truncated = [&] (double fraction)
    {
        return juce::MemoryBlock (valid.getData(), (size_t) ((double) valid.getSize() * fraction));
    };
    // Writes word into four bytes at offset, least significant byte first, matching the header's
    // order. Offset 0 replaces the magic and offset 4 replaces the length.
    const auto patched = [&] (size_t offset, juce::uint32 word)
    {
        auto block = valid;
        for (int i = 0; i < 4; ++i)
            static_cast<unsigned char*> (block.getData())[offset + (size_t) i] = (unsigned char) (word >> (8 * i));
        return block;
    };
    const auto withBrokenUtf8 = [&]
    {
        // A lead byte of a four-byte sequence inside the last element's
        // name, followed by plain characters; the length stays consistent.
        juce::MemoryOutputStream out;
        // Takes the text without the eight header bytes and the final zero.
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (valid.getData()) + 8, (int) valid.getSize() - 9);
        // Splitting just after the last "</" puts the inserted byte inside the closing tag's name.
        const auto split = text.lastIndexOf ("</");
        out.writeInt (0x21324356);
        // The length grows by one for the inserted byte, so the header stays consistent and only
        // the UTF-8 is wrong.
        out.writeInt ((int) valid.getSize() - 9 + 1);
        out << text.substring (0, split + 2);
        out.writeByte ((char) 0xf0);
        out << text.substring (split + 2);
        out.writeByte (0);
        return out.getMemoryBlock();
    };
    // A fixed seed makes the noise block identical on every run.
    juce::Random random (718);
    juce::MemoryBlock noise (600);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    // Neither string is an acceptable state. Both must be refused with the state untouched,
    // however deep the nesting or however large the entity expansion would grow.
    const auto nested = juce::String::repeatedString ("<Q718>", 200000);
    const auto entityBomb = juce::String ("<!DOCTYPE Q718 [<!ENTITY a \"&a;&a;\">]><Q718><PARAM id=\"")
                            + ids::input + "\" value=\"&a;\"/></Q718>";

    // A non-zero sizeOverride is passed to setStateInformation instead of the block's real size.
    // This lets negative or too small sizes be tried against an otherwise valid block.
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        int sizeOverride;
    };
    const Case cases[] = {
        { "another root tag", withTag ("Q719"), 0 },
        { "a parameter tag as root", withTag ("PARAM"), 0 },
        { "the tag with a suffix", withTag ("Q718x"), 0 },
        { "header only", truncated (0.0), 0 },
        { "nine bytes", juce::MemoryBlock (valid.getData(), 9), 0 },
        { "cut after a fifth", truncated (0.2), 0 },
        { "cut in the middle", truncated (0.5), 0 },
        { "cut before the last element closes", truncated (0.9), 0 },
        { "another magic number", patched (0, 0x21324357), 0 },
        { "zero length", patched (4, 0), 0 },
        { "length beyond 2^31", patched (4, 0x80000001), 0 },
        { "negative size", valid, -1 },
        { "most negative size", valid, INT_MIN },
        { "size of the header only", valid, 8 },
        { "random bytes", noise, 0 },
        { "a broken UTF-8 sequence", withBrokenUtf8(), 0 },
        { "text that is not XML", rawBlock ("Q718 but no markup"), 0 },
        { "200000 nested elements", rawBlock (nested), 0 },
        { "a recursive entity", rawBlock (entityBomb), 0 },
        { "a processing instruction inside the root", rawBlock ("<Q718><?x?>text</Q718>"), 0 },
        { "the text after a zero byte", rawBlock (juce::String ("x") + juce::String::charToString (0)), 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto processor = makeFreshProcessor();
        // A non-default parameter and a set extra property make any partial load visible in the
        // comparisons below.
        setNormalised (*processor, ids::input, 0.75f);
        processor->setExtraProperty ("kept", ids::presetName, extraChildType);
        const auto before = stateOf (*processor);

        processor->setStateInformation (c.block.getData(), c.sizeOverride != 0 ? c.sizeOverride : (int) c.block.getSize());

        // Whole-block equality covers every parameter and extra property at once. The next line
        // also reads the extra property through the public getter.
        EXPECT_EQ (stateOf (*processor), before);
        EXPECT_EQ (processor->getExtraProperty (ids::presetName, extraChildType).toString(), "kept");
    }
}

TEST (StateBlock, RepeatedAttributesCountOnceAsReadersSeeThem)
{
    // The first "value" is what the parameter takes, and what the next save
    // writes, so another instance loads the same.
    const auto text = "<Q718><PARAM id=\"" + ids::input + "\" value=\"3.0\" value=\"-7.0\"/>"
                      "<EXTRA id=\"" + ids::width + "\" value=\"900\" base64:value=\"AAAA\"/></Q718>";
    auto processor = makeFreshProcessor();
    // The text carries two value attributes on one PARAM, and both value and base64:value on one
    // EXTRA.
    setState (*processor, rawBlock (text));

    EXPECT_FLOAT_EQ (valueOf (*processor, ids::input), 3.0f);
    // The plain value attribute is the one read back, not base64:value.
    EXPECT_EQ (processor->getExtraProperty (ids::width, extraChildType).toString(), "900");

    const auto saved = stateOf (*processor);
    EXPECT_FLOAT_EQ ((float) xmlOf (saved)->getChildByAttribute ("id", ids::input)->getDoubleAttribute ("value"), 3.0f);
    auto other = makeFreshProcessor();
    setState (*other, saved);
    // Another instance loading the save must write the same bytes again, so the duplicate
    // attribute does not survive as a divergence.
    EXPECT_EQ (stateOf (*other), saved);

    // An element with more attributes than any state uses is refused whole.
    juce::String crowded = "<Q718><PARAM id=\"" + ids::input + "\" value=\"5.0\"";
    // Forty added attributes plus id and value give 42 attributes on one element.
    for (int i = 0; i < 40; ++i)
        crowded << " a" << i << "=\"\"";
    setState (*processor, rawBlock (crowded + "/></Q718>"));
    // Input still holds 3.0 from the earlier load, so neither the 5.0 nor anything else in the
    // crowded block was applied.
    EXPECT_FLOAT_EQ (valueOf (*processor, ids::input), 3.0f);
}

TEST (StateBlock, OnlyStrictUtf8LoadsAndWhatLoadsStaysTheSameThroughEverySave)
{
    // The framework's own check passes overlong forms, and a name holding one
    // lost a byte at every save until the block no longer loaded. Each text
    // is put into attribute values and, for the refused forms, into an
    // element name as found, next to a parameter value that shows whether
    // the block loaded.
    struct Case
    {
        // loads tells whether the block should be applied. inName is set only for refused forms
        // and also puts the bytes into an element name.
        const char* what;
        std::string bytes;
        bool loads, inName;
    };
    const Case cases[] = {
        { "overlong soft hyphen C1 AD", "\xc1\xad", false, true },
        { "overlong soft hyphen C0 AD", "\xc0\xad", false, true },
        { "overlong three-byte form E0 80 AD", "\xe0\x80\xad", false, true },
        { "overlong four-byte form F0 80 80 AD", "\xf0\x80\x80\xad", false, true },
        { "first surrogate ED A0 80", "\xed\xa0\x80", false, true },
        { "last surrogate ED BF BF", "\xed\xbf\xbf", false, true },
        { "U+110000", "\xf4\x90\x80\x80", false, true },
        { "lead byte F5", "\xf5\x80\x80\x80", false, true },
        { "lone continuation byte", "\x80", false, true },
        { "two-byte lead without its continuation", "\xc2 ", false, true },
        { "soft hyphen C2 AD", "\xc2\xad", true, false },
        { "e acute", "\xc3\xa9", true, false },
        { "U+D7FF below the surrogates", "\xed\x9f\xbf", true, false },
        { "U+E000 above the surrogates", "\xee\x80\x80", true, false },
        { "euro sign", "\xe2\x82\xac", true, false },
        { "U+1D11E", "\xf0\x9d\x84\x9e", true, false },
        { "U+10FFFF", "\xf4\x8f\xbf\xbf", true, false },
    };

    // Writes the header by hand with the raw byte count, so the sequences reach the loader
    // unchanged instead of being re-encoded through a juce::String.
    const auto block = [] (const std::string& text)
    {
        juce::MemoryBlock b;
        juce::MemoryOutputStream out (b, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
        return b;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The bytes appear in a second EXTRA's id and value, optionally in its element name, and
        // inside the preset name between "a" and "b". The read-back therefore checks they survive
        // unchanged between neighbours.
        const auto text = "<Q718><PARAM id=\"" + ids::input.toStdString() + "\" value=\"3.0\"/>"
                          "<EXTRA" + (c.inName ? c.bytes : std::string()) + " id=\"name" + c.bytes + "\" value=\"" + c.bytes + "\"/>"
                          "<EXTRA id=\"" + ids::presetName.toStdString() + "\" value=\"a" + c.bytes + "b\"/></Q718>";

        auto processor = makeFreshProcessor();
        const auto before = stateOf (*processor);
        setState (*processor, block (text));

        // A refused block must leave the fresh state byte for byte, including input at its
        // default.
        if (! c.loads)
        {
            EXPECT_EQ (stateOf (*processor), before);
            continue;
        }

        EXPECT_FLOAT_EQ (valueOf (*processor, ids::input), 3.0f);
        EXPECT_EQ (processor->getExtraProperty (ids::presetName, extraChildType).toString(),
                   juce::String::fromUTF8 (("a" + c.bytes + "b").c_str()));

        // Each save loads into a new instance that saves the same block again.
        const auto saved = stateOf (*processor);

        // Generation 0 loads the first save; each later instance loads the previous instance's
        // save. All must write exactly the first save, so a byte lost per save fails at the
        // generation where it first drops.
        for (int generation = 0; generation < 4; ++generation)
        {
            auto next = makeFreshProcessor();
            setState (*next, generation == 0 ? saved : stateOf (*processor));
            ASSERT_EQ (stateOf (*next), saved) << "after " << generation + 1 << " saves";
            // Moving next into processor makes the following generation load from this one.
            processor = std::move (next);
        }
    }
}

TEST (StateBlock, SizeBeyondTheDataIsBoundedByTheLengthField)
{
    auto source = makeFreshProcessor();
    setNormalised (*source, ids::input, 0.75f);
    const auto block = stateOf (*source);

    auto target = makeFreshProcessor();
    target->setStateInformation (block.getData(), INT_MAX);
    EXPECT_EQ (valueOf (*target, ids::input), valueOf (*source, ids::input));
}

TEST (StateBlock, ValuesThatAreNotFiniteNumbersFallBackToDefaults)
{
    struct Case
    {
        juce::String id;
        const char* text; // nullptr: no "value" attribute; "-": no child at all
        float expected;   // NAN: the parameter's default
    };
    const Case cases[] = {
        { ids::input, "nan", NAN },
        { ids::compThreshold, "inf", NAN },
        { ids::faderL, "-inf", NAN },
        { ids::bias, "1e999", NAN },
        { ids::eqTrim, "-1e999", NAN },
        { ids::lpf, nullptr, NAN },
        { ids::hpf, "-", NAN },
        { ids::eqLowGain, "1000", 5.0f },  // finite values are clamped to the range
        { ids::eqMultiplier, "-7", 0.0f },
        { ids::punch, "2", 2.0f },
        { ids::compAttack, "-", 10.0f }, // see the child of another type below
    };

    // Starting from non-default values shows that refused values fall back to the default instead
    // of keeping the previous value.
    auto processor = makeFreshProcessor();
    moveEveryParameterAwayFromDefault (*processor);
    auto xml = xmlOf (stateOf (*processor));

    for (const auto& c : cases)
    {
        auto* child = xml->getChildByAttribute ("id", c.id);
        ASSERT_NE (child, nullptr);

        // Each case edits the saved XML one of three ways: it drops the value attribute, removes
        // the whole child, or puts the case's text in place.
        if (c.text == nullptr)
            child->removeAttribute ("value");
        else if (juce::String (c.text) == "-")
            xml->removeChildElement (child, true);
        else
            child->setAttribute ("value", c.text);
    }

    // A later child of another type with a parameter's id is the one the
    // framework ties the parameter to. The parameter already stands where the
    // value is clamped to, so the framework alone would not rewrite the child.
    setNormalised (*processor, ids::compAttack, 1.0f);
    // The PARAM for compAttack was removed by its "-" case. This PARAMETER child comes after all
    // the others, so the framework ties compAttack to it, and its 99 is clamped to the expected
    // 10.0.
    auto* stray = xml->createNewChildElement ("PARAMETER");
    stray->setAttribute ("id", ids::compAttack);
    stray->setAttribute ("value", "99");

    // Listeners are attached after the edits and before loading, so they record only values
    // reported during the load.
    RecordingListener listener;
    for (const auto& id : testView (*processor).getParameterIds())
        processor->getValueTreeState().addParameterListener (id, &listener);

    setState (*processor, blockFromXml (*xml));

    for (const auto& id : testView (*processor).getParameterIds())
        processor->getValueTreeState().removeParameterListener (id, &listener);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id + " = " + (c.text != nullptr ? c.text : "(none)"));
        // NAN marks a case that expects the parameter's default.
        const auto expected = std::isnan (c.expected) ? defaultOf (*processor, c.id) : c.expected;
        EXPECT_EQ (valueOf (*processor, c.id), expected);
    }

    // A non-empty record shows the load did report changes, so the finiteness loop below checks
    // real values.
    EXPECT_FALSE (listener.reported.isEmpty());
    for (const auto& [id, value] : listener.reported)
        EXPECT_TRUE (std::isfinite (value)) << id;

    // The saved state holds exactly the values the parameters took (in the
    // child each parameter is tied to, the last with its id), whatever they
    // were before loading.
    auto saved = xmlOf (stateOf (*processor));
    for (const auto& id : testView (*processor).getParameterIds())
    {
        juce::XmlElement* tied = nullptr;
        // Keeps the last child with the id, of any tag, the same child the framework ties the
        // parameter to.
        for (auto* child : saved->getChildIterator())
            if (child->getStringAttribute ("id") == id)
                tied = child;
        ASSERT_NE (tied, nullptr) << id;
        // Reading with a NAN default makes a missing value attribute fail the comparison.
        EXPECT_EQ ((float) tied->getDoubleAttribute ("value", NAN), valueOf (*processor, id)) << id;
    }

    auto other = makeFreshProcessor();
    // A second instance loading the same edited XML must save the identical block, so the fallback
    // does not depend on what a processor held before.
    setState (*other, blockFromXml (*xml));
    EXPECT_EQ (stateOf (*other), stateOf (*processor));

    EXPECT_TRUE (processesFiniteAudio (*processor));
}

//==============================================================================
TEST (ExtraProperties, FreshStateReadsInvalidTreeForEveryKey)
{
    // Before any write, every extra key reads back as the string "InvalidTree".
    auto processor = makeFreshProcessor();

    for (const auto& key : extraKeys())
    {
        const auto value = processor->getExtraProperty (key, extraChildType);
        EXPECT_TRUE (value.isString()) << key;
        EXPECT_EQ (value.toString(), "InvalidTree") << key;
    }
}

TEST (ExtraProperties, KeysMatchIgnoringCaseAndAreAppendedOnce)
{
    auto processor = makeFreshProcessor();

    processor->setExtraProperty ("oldtheme", ids::theme, extraChildType);
    // The same key in upper case updates the existing entry instead of adding one. Only theme and
    // presetIndex give EXTRA children, so the count is 2.
    processor->setExtraProperty ("newtheme", ids::theme.toUpperCase(), extraChildType);
    processor->setExtraProperty (2.0, ids::presetIndex, extraChildType);

    auto xml = xmlOf (stateOf (*processor));
    EXPECT_EQ (childCount (*xml, "EXTRA"), 2);
    // presetIndex was appended after theme, so theme is second to last. Its id keeps the
    // lower-case spelling of the first write.
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 2)->getStringAttribute ("id"), ids::theme)
        << "new entries are appended in the order of their first writing, keeping the first key's spelling";

    struct Case
    {
        juce::String key, childType, expected;
    };
    // Keys match ignoring case, while the child type must match exactly when reading.
    const Case cases[] = {
        { ids::theme, "EXTRA", "newtheme" },
        { "VK_Q718_Theme_BTN", "EXTRA", "newtheme" },
        { ids::presetIndex, "EXTRA", "2.0" },
        { ids::presetName, "EXTRA", "InvalidTree" },
        { ids::theme, "extra", "InvalidTree" }, // no child has exactly this type
        { ids::theme, "PARAM", "InvalidTree" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key + " / " + c.childType);
        EXPECT_EQ (processor->getExtraProperty (c.key, c.childType).toString(), c.expected);
    }

    // A child type in other letter case still finds the existing child when writing.
    processor->setExtraProperty ("preset", ids::theme, "extra");
    EXPECT_EQ (processor->getExtraProperty (ids::theme, extraChildType).toString(), "preset");
    // Still two EXTRA children: the "extra" write found the existing entry instead of appending a
    // third.
    EXPECT_EQ (childCount (*xmlOf (stateOf (*processor)), "EXTRA"), 2);
}

TEST (ExtraProperties, DuplicateKeysReadTheFirstAndWriteAll)
{
    auto processor = makeFreshProcessor();
    auto xml = xmlOf (stateOf (*processor));
    // Two width entries differ in tag case and id case, followed by one height entry.
    const juce::String entries[][3] = { { "EXTRA", ids::width, "1000" },
                                        { "Extra", ids::width.toUpperCase(), "1200" },
                                        { "EXTRA", ids::height, "700" } };
    for (const auto& e : entries)
    {
        auto* child = xml->createNewChildElement (e[0]);
        child->setAttribute ("id", e[1]);
        child->setAttribute ("value", e[2]);
    }
    setState (*processor, blockFromXml (*xml));

    // The first of the duplicate entries, in document order, supplies the read value.
    EXPECT_EQ (processor->getExtraProperty (ids::width, extraChildType).toString(), "1000");

    processor->setExtraProperty (900, ids::width, extraChildType);

    auto saved = xmlOf (stateOf (*processor));
    int widths = 0;
    for (auto* child : saved->getChildIterator())
    {
        if (child->getStringAttribute ("id").equalsIgnoreCase (ids::width))
        {
            ++widths;
            EXPECT_EQ (child->getStringAttribute ("value"), "900");
        }
    }
    // The write updated both width entries and merged neither away.
    EXPECT_EQ (widths, 2);
    EXPECT_EQ (processor->getExtraProperty (ids::height, extraChildType).toString(), "700");
}

TEST (ExtraProperties, WritesGoThroughTheUndoManagerAndLoadingClearsIt)
{
    auto processor = makeFreshProcessor();
    const auto fresh = stateOf (*processor);

    processor->setExtraProperty ("first", ids::presetName, extraChildType);
    // Starts a separate transaction, so the first undo reverts only "second".
    processor->getUndoManager().beginNewTransaction();
    processor->setExtraProperty ("second", ids::presetName, extraChildType);

    ASSERT_TRUE (processor->getUndoManager().undo());
    EXPECT_EQ (processor->getExtraProperty (ids::presetName, extraChildType).toString(), "first");
    ASSERT_TRUE (processor->getUndoManager().undo());
    // The second undo reverts the first write, giving the unset reading.
    EXPECT_EQ (processor->getExtraProperty (ids::presetName, extraChildType).toString(), "InvalidTree");

    processor->setExtraProperty ("third", ids::presetName, extraChildType);
    setState (*processor, fresh);
    // Loading clears the undo history, so no undo can reach a state from before the load.
    EXPECT_FALSE (processor->getUndoManager().canUndo());
    EXPECT_EQ (processor->getExtraProperty (ids::presetName, extraChildType).toString(), "InvalidTree")
        << "loading replaces the extra properties with the block's";
}

//==============================================================================
TEST (StateSlots, SwitchingKeepsTheStateLeftInItsSlotAndCopyFillsTheOtherSide)
{
    ScopedDocumentsFolder documents;
    // Constructed directly here. Both slots start out holding the same state as the live one.
    PluginProcessor processor;
    const auto loaded = stateOf (processor);

    ASSERT_EQ (testView (processor).stateSlots().activeStateSlot, 0);
    ASSERT_EQ (testView (processor).stateSlots().stateSlotA, loaded);
    ASSERT_EQ (testView (processor).stateSlots().stateSlotB, loaded);

    setNormalised (processor, ids::input, 0.75f); // A is edited
    const auto editedA = stateOf (processor);

    // Switching stores the live state into slot A before slot B's state is loaded.
    processor.selectStateSlot (1);
    EXPECT_EQ (testView (processor).stateSlots().activeStateSlot, 1);
    EXPECT_EQ (testView (processor).stateSlots().stateSlotA, editedA);
    EXPECT_EQ (stateOf (processor), loaded) << "B is live";

    // Selecting the already active slot leaves slot A as it was.
    processor.selectStateSlot (1); // already live: nothing is overwritten
    EXPECT_EQ (testView (processor).stateSlots().stateSlotA, editedA);

    setNormalised (processor, ids::bias, 0.9f); // B is edited
    const auto editedB = stateOf (processor);

    processor.selectStateSlot (0);
    EXPECT_EQ (testView (processor).stateSlots().activeStateSlot, 0);
    EXPECT_EQ (testView (processor).stateSlots().stateSlotB, editedB);
    EXPECT_EQ (stateOf (processor), editedA);

    // Copying writes the live state into the slot that is not active.
    processor.copyLiveStateToOtherSlot(); // A is live: copied into B
    EXPECT_EQ (testView (processor).stateSlots().stateSlotB, editedA);

    processor.selectStateSlot (1);
    EXPECT_EQ (stateOf (processor), editedA);
    processor.setExtraProperty ("b", ids::presetName, extraChildType);
    processor.copyLiveStateToOtherSlot(); // B is live: copied into A
    // With B active, the copy goes into A, including the extra property just set.
    EXPECT_EQ (testView (processor).stateSlots().stateSlotA, stateOf (processor));
}
