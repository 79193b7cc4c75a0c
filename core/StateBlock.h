#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The binary form of a saved state: the magic number "VC2!", the length of the
// XML text, the text in UTF-8 and one zero byte (the framework's
// copyXmlToBinary layout). Host projects, preset files and the A/B slots all
// hold such blocks.
namespace stateblock
{
// Reads a block the way the framework's getXmlFromBinary does (accepted when
// the size exceeds 8, the magic number matches and the length is positive; the
// text is the first min (size - 8, length) bytes after the header), but never
// hands the XML parser a text it cannot handle safely: text that is not
// strictly valid UTF-8 (the framework's text iteration runs past the end of
// broken sequences, and its string code does not keep overlong forms as they
// are, so such a state would change at every save), a document type declaration (its entities expand recursively),
// a processing instruction inside the document element (the parser loops on
// it for ever) or more tags than any saved state holds (every element level
// is one recursion of the parser) gives nothing. Of an attribute given twice in one
// element only the first is kept (the value tree would keep both, and its
// readers and its writer disagree on which counts); an element with more than
// maxAttributesPerElement attributes gives nothing. Any size and any bytes
// are accepted.
std::unique_ptr<juce::XmlElement> parse (const void* data, int sizeInBytes);

// The same for a block held in memory.
std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& block);

// More tags than this in one block are refused. A saved state holds about
// sixty elements.
constexpr int maxTags = 1024;

// The elements of a saved state carry two attributes.
constexpr int maxAttributesPerElement = 32;
} // namespace stateblock
