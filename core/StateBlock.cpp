#include "core/StateBlock.h"

#include <algorithm>
#include <vector>

namespace stateblock
{
namespace
{
    constexpr juce::uint32 magicNumber = 0x21324356;

    // The framework's own check lets overlong forms through (C0 AD, C1 AD,
    // E0 80 AD ...), and its string and XML code then drops a byte of such a
    // sequence at every load and save, until a saved block is no longer UTF-8
    // and the state is lost. Only the shortest forms of the code points up to
    // U+10FFFF, surrogates excluded, pass here.
    bool isStrictUtf8 (const unsigned char* text, size_t numBytes) noexcept
    {
        size_t i = 0;

        while (i < numBytes)
        {
            const auto lead = text[i];

            if (lead == 0)
                return true; // the parser never looks past a zero byte

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            // Lead byte: the number of continuation bytes and the range the
            // first of them must lie in (which rules out overlong forms,
            // surrogates and code points above U+10FFFF).
            size_t continuations = 0;
            unsigned char low = 0x80, high = 0xbf;

            if (lead >= 0xc2 && lead <= 0xdf)      continuations = 1;
            else if (lead == 0xe0)                 { continuations = 2; low = 0xa0; }
            else if (lead == 0xed)                 { continuations = 2; high = 0x9f; }
            else if (lead >= 0xe1 && lead <= 0xef) continuations = 2;
            else if (lead == 0xf0)                 { continuations = 3; low = 0x90; }
            else if (lead >= 0xf1 && lead <= 0xf3) continuations = 3;
            else if (lead == 0xf4)                 { continuations = 3; high = 0x8f; }
            else                                   return false; // 80-C1, F5-FF

            if (numBytes - i <= continuations)
                return false;

            if (text[i + 1] < low || text[i + 1] > high)
                return false;

            for (size_t n = 2; n <= continuations; ++n)
                if (text[i + n] < 0x80 || text[i + n] > 0xbf)
                    return false;

            i += continuations + 1;
        }

        return true;
    }

    // Each level of the parser's recursion consumes one '<' and one '>' of the
    // text, so the smaller of the two counts bounds the depth whatever the
    // text holds (without a document type, nothing is parsed twice). Inside
    // the document element, a processing instruction followed by text sends
    // the parser round the same place for ever ("<a><?x?>t</a>"): the only
    // one a saved state has is the XML declaration before it.
    bool isSafeToParse (const char* text, size_t numBytes)
    {
        static constexpr char doctype[] = "<!doctype";
        constexpr size_t doctypeLength = sizeof (doctype) - 1;
        size_t opening = 0, closing = 0;
        bool insideDocument = false;

        for (size_t i = 0; i < numBytes; ++i)
        {
            const auto c = text[i];

            if (c == 0)
                break; // the parser never looks past a zero byte

            if (c == '>')
            {
                ++closing;
            }
            else if (c == '<')
            {
                ++opening;
                const auto next = i + 1 < numBytes ? text[i + 1] : 0;

                if (next == '?')
                {
                    if (insideDocument)
                        return false;
                }
                else if (next == '!')
                {
                    if (numBytes - i >= doctypeLength)
                    {
                        size_t n = 2;
                        while (n < doctypeLength && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) text[i + n]) == (juce::juce_wchar) doctype[n])
                            ++n;

                        if (n == doctypeLength)
                            return false;
                    }
                }
                else
                {
                    insideDocument = true;
                }
            }

            if (juce::jmin (opening, closing) > (size_t) maxTags)
                return false;
        }

        return true;
    }

    // The parser keeps every attribute, also a repeated one, and the value
    // tree then holds the property twice: readers see the first, a save
    // writes the last. Only the first is kept, as every reader sees it
    // ("base64:" names the same property in the value tree). Elements with
    // more attributes than any saved state uses are refused, which also keeps
    // this linear.
    bool tidyAttributes (juce::XmlElement& element)
    {
        const auto count = element.getNumAttributes();

        if (count > maxAttributesPerElement)
            return false;

        struct Attribute
        {
            juce::String name, property, value;
        };
        std::vector<Attribute> kept;
        bool repeated = false;

        for (int i = 0; i < count; ++i)
        {
            const auto name = element.getAttributeName (i);
            const auto property = name.startsWith ("base64:") ? name.substring (7) : name;

            if (std::any_of (kept.begin(), kept.end(), [&] (const Attribute& a) { return a.property == property; }))
                repeated = true;
            else
                kept.push_back ({ name, property, element.getAttributeValue (i) });
        }

        if (repeated)
        {
            element.removeAllAttributes();

            for (const auto& a : kept)
                element.setAttribute (a.name, a.value);
        }

        for (auto* child : element.getChildIterator())
            if (! tidyAttributes (*child))
                return false;

        return true;
    }
} // namespace

std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magicNumber)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return {};

    const auto* text = bytes + 8;
    const auto numBytes = juce::jmin (sizeInBytes - 8, length);

    // The framework's text iteration trusts UTF-8 lead bytes and, on broken
    // sequences, steps over the end of the text (seen as endless loops in
    // the XML parser). Every block this plug-in writes is valid UTF-8.
    if (! isStrictUtf8 (reinterpret_cast<const unsigned char*> (text), (size_t) numBytes)
        || ! isSafeToParse (text, (size_t) numBytes))
        return {};

    auto xml = juce::parseXML (juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + numBytes)));

    if (xml == nullptr || ! tidyAttributes (*xml))
        return {};

    return xml;
}

std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& block)
{
    if (block.getSize() > (size_t) std::numeric_limits<int>::max())
        return {};

    return parse (block.getData(), (int) block.getSize());
}
} // namespace stateblock
