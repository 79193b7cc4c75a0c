#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The state's extra entries: the children written beside the parameters' that
// keep the plug-in's own settings (preset index and name, themes, window size,
// the modified mark, ...). Each entry is one element, its key in the attribute
// "id" written first and its value in the attribute "value" written second:
//
//     <EXTRA id="vk_q718_presetindex" value="3"/>
//
// The live state holds them as value-tree children, preset files as XML
// elements; both forms are read and written through these functions only.
// Where readers differ (a key compared exactly or ignoring case, a key read by
// name or by position), the difference is the caller's choice, spelled here.
namespace extraentries
{
extern const juce::Identifier keyAttribute;   // "id"
extern const juce::Identifier valueAttribute; // "value"

// What a reader gets for an entry that is not there, from the live state and
// from the preset files alike; the text older states and hosts already hold.
extern const juce::String missingText; // "InvalidTree"

enum class KeyCase
{
    exact,
    ignored
};

//==============================================================================
// The live state (a value tree).

// The value of the first entry of the type whose key matches ignoring case, or
// missingText when there is none (also when no child has exactly the type).
juce::var get (const juce::ValueTree& state, const juce::String& key, const juce::String& childType);

// Sets every entry of the type whose key matches ignoring case; appends one
// when none does.
void set (juce::ValueTree& state, const juce::var& value, const juce::String& key, const juce::String& childType,
          juce::UndoManager* undo);

// True for a child of the extra entries' type, in any case.
bool isEntry (const juce::ValueTree& child);
bool hasKey (const juce::ValueTree& child, const juce::String& key, KeyCase keyCase);
juce::var valueOf (const juce::ValueTree& child);

// Writes the key, then the value, into an entry.
void write (juce::ValueTree& entry, const juce::String& key, const juce::var& value, juce::UndoManager* undo);
juce::ValueTree append (juce::ValueTree& state, const juce::String& key, const juce::var& value, juce::UndoManager* undo);

//==============================================================================
// A state read from or about to be written to a file (XML).

bool isEntry (const juce::XmlElement& child);
bool hasKey (const juce::XmlElement& child, const juce::String& key, KeyCase keyCase);

// An entry of the type with the key, ignoring case in both.
bool isEntry (const juce::XmlElement& child, const juce::String& key);

juce::XmlElement* append (juce::XmlElement& state, const juce::String& type, const juce::String& key,
                          const juce::String& value);
juce::XmlElement* append (juce::XmlElement& state, const juce::String& key, const juce::String& value);

void write (juce::XmlElement& entry, const juce::String& key, const juce::String& value);

template <typename ValueType>
void setValue (juce::XmlElement& entry, ValueType value)
{
    entry.setAttribute (valueAttribute, value);
}

// Sets the value and tells whether its text changed (or was not there).
template <typename ValueType>
bool setValueIfDifferent (juce::XmlElement& entry, ValueType value)
{
    const auto existed = entry.hasAttribute (valueAttribute);
    const auto before = entry.getStringAttribute (valueAttribute);
    entry.setAttribute (valueAttribute, value);
    return ! existed || entry.getStringAttribute (valueAttribute) != before;
}

// True when the text is a plain decimal number ("7", "-2", "7.0", "7.25"; no
// sign "+", no exponent, no spaces) whose value equals the given one.
bool isNumberEqualTo (const juce::String& text, double value);

// True when the entry's value is the number, however it is written: "7" and
// "7.0" hold the same value.
bool holdsNumber (const juce::XmlElement& entry, double value);

// The global settings read an entry by position: the first attribute is the
// key and the second the value, whatever they are called.
bool firstAttributeIs (const juce::XmlElement& child, const juce::String& key);
juce::String secondAttribute (const juce::XmlElement& child);
} // namespace extraentries
