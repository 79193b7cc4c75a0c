// A bounded smoke run of random and mutated state blocks: whatever a block
// holds, loading it never crashes, never leaves a parameter outside its range
// or non-finite, and never makes the audio non-finite. The libFuzzer target
// in tests/fuzz runs the same property without bounds.

#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "support/ProcessingChainTestView.h"
#include "unit/StateTestSupport.h"

#include <vector>

using namespace statetest;

namespace
{
// Asserts every parameter is finite and within its range's start and end. A failed ASSERT returns
// from this helper only, so the calling loop goes on.
void expectSaneParameters (PluginProcessor& processor, int iteration)
{
    for (const auto& id : testView (processor).getParameterIds())
    {
        // The dynamic_cast expects every id to name a ranged parameter.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getValueTreeState().getParameter (id));
        const auto value = valueOf (processor, id);
        const auto& range = parameter->getNormalisableRange();
        ASSERT_TRUE (std::isfinite (value) && value >= range.start && value <= range.end)
            << id << " = " << value << " after block " << iteration;
    }
}

// Fragments that mutate inserts: non-finite and extreme numbers, markup pieces, entity and
// declaration forms, tag and attribute names, and bytes that start or break UTF-8 sequences.
const char* const tokens[] = {
    "nan", "NaN", "inf", "-inf", "1e999", "-1e999", "3.4e39", "1e-45", "99999999999", "0x7f", "-0",
    "<", ">", "/>", "</", "\"", "'", "=", "&", "&amp;", "&#0;", "&#x110000;", "&undefined;",
    "<!DOCTYPE Q718 [<!ENTITY e \"&e;&e;\">]>", "<!--", "-->", "<![CDATA[", "]]>", "<?xml version=\"1.0\"?>", "<?pi?>text",
    "<PARAM id=\"vk_q718_eq_lpf_sldr\" value=\"nan\"/>", "<EXTRA id=\"vk_q718_presetindex\" value=\"-5\"/>",
    "PARAM", "EXTRA", "q718", "Q718", "id", "value", "\xff", "\xc3", "\xf0\x9f", "\x80",
};

// Replacement texts for a value attribute, including empty and non-numeric ones.
const char* const numbers[] = { "nan", "inf", "-inf", "1e38", "-1e38", "1e999", "", "x", "4.5", "-12.0", "1e-320" };

// Copies the seed and applies one to six random edits, chosen among eight kinds.
std::vector<char> mutate (const juce::MemoryBlock& seed, juce::Random& random)
{
    std::vector<char> bytes (static_cast<const char*> (seed.getData()), static_cast<const char*> (seed.getData()) + seed.getSize());
    // Returns 0 to size inclusive, valid as an insertion point. Edits to a single element reduce
    // it modulo the size.
    const auto position = [&] { return (size_t) random.nextInt ((int) bytes.size() + 1); };

    for (int n = 1 + random.nextInt (6); --n >= 0;)
    {
        switch (random.nextInt (8))
        {
            case 0: if (! bytes.empty()) bytes[position() % bytes.size()] ^= (char) (1 << random.nextInt (8)); break;
            case 1: if (! bytes.empty()) bytes[position() % bytes.size()] = (char) random.nextInt (256); break;
            case 2: bytes.insert (bytes.begin() + (long) position(), (char) random.nextInt (256)); break;
            case 3: if (! bytes.empty()) bytes.erase (bytes.begin() + (long) (position() % bytes.size())); break;
            case 4:
            {
                const auto* raw = tokens[random.nextInt ((int) std::size (tokens))];
                                bytes.insert (bytes.begin() + (long) position(), raw, raw + std::strlen (raw));
                break;
            }
            // Truncates at a random point, possibly to empty; it never grows the block because
            // position() never exceeds the size.
            case 5: bytes.resize (position()); break;
            case 6:
            {
                // Replace the number of one value attribute.
                static const std::string marker ("value=\"");
                // Searches only from a random position onward. When no value attribute follows,
                // the edit does nothing.
                const auto start = std::search (bytes.begin() + (long) position(), bytes.end(), marker.begin(), marker.end());
                if (start == bytes.end())
                    break;
                const auto first = start + (long) marker.size();
                const auto last = std::find (first, bytes.end(), '"');
                const auto* number = numbers[random.nextInt ((int) std::size (numbers))];
                // erase returns an iterator at the removed range's start, so the new number lands
                // where the old one was.
                bytes.insert (bytes.erase (first, last), number, number + std::strlen (number));
                break;
            }
            default:
                // Case 7 scrambles the length field, only when the header bytes exist.
                if (bytes.size() >= 8)
                    for (int i = 0; i < 4; ++i)
                        bytes[4 + (size_t) i] = (char) random.nextInt (256);
                break;
        }
    }

    // Most blocks keep a consistent length field, so the text reaches the parser.
    if (bytes.size() >= 9 && random.nextInt (4) != 0)
    {
        const auto length = (juce::uint32) (bytes.size() - 9);
        for (int i = 0; i < 4; ++i)
            bytes[4 + (size_t) i] = (char) (length >> (8 * i));
    }

    return bytes;
}
} // namespace

TEST (StateFuzz, RandomBlocksNeverBreakTheState)
{
    auto processor = makeFreshProcessor();
    juce::Random random (0x718);

    for (int i = 0; i < 3000; ++i)
    {
        // Zero to 1023 random bytes, all of them random on even iterations.
        std::vector<char> bytes ((size_t) random.nextInt (1024));
        for (auto& b : bytes)
            b = (char) random.nextInt (256);

        // Half of them pass the header check.
        if (bytes.size() >= 8 && (i & 1) != 0)
        {
            const auto length = (juce::uint32) random.nextInt ((int) bytes.size() + 64);
            const juce::uint32 words[] = { 0x21324356, length };
            for (int w = 0; w < 2; ++w)
                for (int k = 0; k < 4; ++k)
                    bytes[(size_t) (4 * w + k)] = (char) (words[w] >> (8 * k));
        }

        // Every 97th iteration, starting with 0, passes a size from 0 down to -(2^30 - 1).
        const auto size = (i % 97) == 0 ? -random.nextInt (1 << 30) : (int) bytes.size();
        processor->setStateInformation (bytes.data(), size);
        expectSaneParameters (*processor, i);
    }

    // Audio is checked once after all 3000 blocks, on whatever state the last accepted block left.
    EXPECT_TRUE (processesFiniteAudio (*processor, 256, 0.2));
}

TEST (StateFuzz, MutatedBlocksLoadOrAreRefusedAndWhatLoadsSavesFaithfully)
{
    auto processor = makeFreshProcessor();
    // A single processor is reused to restore every accepted state.
    auto restored = makeFreshProcessor();
    moveEveryParameterAwayFromDefault (*processor);
    for (const auto& key : extraKeys())
        processor->setExtraProperty ("v", key, extraChildType);
    const auto seed = stateOf (*processor);

    juce::Random random (0x21324356);
    int changed = 0, refused = 0;

    for (int i = 0; i < 3000; ++i)
    {
        const auto before = stateOf (*processor);
        // One time in three the mutation starts from the current state, so edits can pile up on
        // what was loaded; otherwise it starts from the seed.
        const auto bytes = mutate (random.nextInt (3) == 0 ? before : seed, random);
        processor->setStateInformation (bytes.data(), (int) bytes.size());
        expectSaneParameters (*processor, i);

        // Whatever was accepted is saved so that another instance gets the same state.
        const auto after = stateOf (*processor);
        (after == before ? refused : changed)++;
        setState (*restored, after);
        ASSERT_EQ (stateOf (*restored), after) << "block " << i;

        // Audio is rendered only every 500 blocks to keep the run short.
        if (i % 500 == 0)
        {
            ASSERT_TRUE (processesFiniteAudio (*processor, 128, 0.05)) << "block " << i;
        }
    }

    // The run reached both the loading and the refusing paths often.
    EXPECT_GT (changed, 300);
    EXPECT_GT (refused, 300);
}
