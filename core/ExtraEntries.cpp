/*
 * Reads and writes the extra entries in both the value-tree and the XML form, with type and key
 * matching routed through the two local helpers. get and set find entries by type and key ignoring
 * case. The XML writers set the key before the value, so that on a new element the positional
 * readers firstAttributeIs and secondAttribute find them in that order. isNumberEqualTo checks the
 * text's shape before it compares the value.
 */
#include "core/ExtraEntries.h"
#include "core/Identifiers.h"

namespace extraentries
{
const juce::Identifier keyAttribute ("id");
const juce::Identifier valueAttribute ("value");
const juce::String missingText ("InvalidTree");

namespace
{
bool keyMatches (const juce::String& stored, const juce::String& key, KeyCase keyCase)
{
    return keyCase == KeyCase::exact ? stored == key : stored.equalsIgnoreCase (key);
}

bool isEntryOfType (const juce::ValueTree& child, const juce::String& childType)
{
    return child.getType().toString().equalsIgnoreCase (childType);
}
} // namespace

//==============================================================================
juce::var get (const juce::ValueTree& state, const juce::String& key, const juce::String& childType)
{
    const juce::var invalid (missingText);

    // getChildWithName compares the type exactly, while the loop below ignores case, so a state
    // whose entries differ from childType only in case still yields missingText.
    if (childType.isEmpty() || ! state.getChildWithName (juce::Identifier (childType)).isValid())
        return invalid;

    // Children are visited in order and the first match wins; later duplicates are never read.
    for (const auto& child : state)
        if (isEntryOfType (child, childType) && hasKey (child, key, KeyCase::ignored))
            return valueOf (child);

    return invalid;
}

void set (juce::ValueTree& state, const juce::var& value, const juce::String& key, const juce::String& childType,
          juce::UndoManager* undo)
{
    if (childType.isEmpty())
        return;

    bool matched = false;

    // Each child is a ValueTree handle to the state's own node, so setProperty on the loop
    // variable changes the state itself.
    for (auto child : state)
    {
        // Every matching child is updated, not only the first, so duplicate entries keep the same
        // value.
        if (isEntryOfType (child, childType) && hasKey (child, key, KeyCase::ignored))
        {
            child.setProperty (valueAttribute, value, undo);
            matched = true;
        }
    }

    if (! matched)
    {
        // The new entry takes childType as given, and it is filled before it is appended.
        juce::ValueTree child { juce::Identifier (childType) };
        write (child, key, value, undo);
        state.appendChild (child, undo);
    }
}

bool isEntry (const juce::ValueTree& child)
{
    return isEntryOfType (child, extraChildType);
}

bool hasKey (const juce::ValueTree& child, const juce::String& key, KeyCase keyCase)
{
    return keyMatches (child.getProperty (keyAttribute).toString(), key, keyCase);
}

juce::var valueOf (const juce::ValueTree& child)
{
    return child.getProperty (valueAttribute);
}

void write (juce::ValueTree& entry, const juce::String& key, const juce::var& value, juce::UndoManager* undo)
{
    entry.setProperty (keyAttribute, key, undo);
    entry.setProperty (valueAttribute, value, undo);
}

juce::ValueTree append (juce::ValueTree& state, const juce::String& key, const juce::var& value, juce::UndoManager* undo)
{
    // Unlike set, append always adds a new entry, even when one with the key is already there.
    juce::ValueTree entry { juce::Identifier (extraChildType) };
    write (entry, key, value, undo);
    state.appendChild (entry, undo);
    return entry;
}

//==============================================================================
bool isEntry (const juce::XmlElement& child)
{
    return child.getTagName().equalsIgnoreCase (extraChildType);
}

bool hasKey (const juce::XmlElement& child, const juce::String& key, KeyCase keyCase)
{
    return keyMatches (child.getStringAttribute (keyAttribute), key, keyCase);
}

bool isEntry (const juce::XmlElement& child, const juce::String& key)
{
    return isEntry (child) && hasKey (child, key, KeyCase::ignored);
}

juce::XmlElement* append (juce::XmlElement& state, const juce::String& type, const juce::String& key,
                          const juce::String& value)
{
    // The new element is owned by `state`; the returned pointer is only for filling it in.
    auto* entry = state.createNewChildElement (type);
    write (*entry, key, value);
    return entry;
}

juce::XmlElement* append (juce::XmlElement& state, const juce::String& key, const juce::String& value)
{
    return append (state, extraChildType, key, value);
}

void write (juce::XmlElement& entry, const juce::String& key, const juce::String& value)
{
    // On a fresh element setAttribute appends, so the key becomes the first attribute and the
    // value the second.
    entry.setAttribute (keyAttribute, key);
    entry.setAttribute (valueAttribute, value);
}

bool isNumberEqualTo (const juce::String& text, double value)
{
    auto p = text.getCharPointer();

    if (*p == '-')
        ++p;

    const auto digits = [&p]
    {
        int count = 0;

        for (; p.isDigit(); ++p)
            ++count;

        return count;
    };

    // "-", ".5" and "" fail here because no digit leads; "7." fails at the next check because no
    // digit follows the point.
    if (digits() == 0)
        return false;

    if (*p == '.')
    {
        ++p;

        if (digits() == 0)
            return false;
    }

    // Reaching the end rejects trailing text such as "7a" or "7 "; the parsed value is then
    // compared exactly, so "7.0" and "7" both equal 7.
    return p.isEmpty() && text.getDoubleValue() == value;
}

bool holdsNumber (const juce::XmlElement& entry, double value)
{
    return entry.hasAttribute (valueAttribute) && isNumberEqualTo (entry.getStringAttribute (valueAttribute), value);
}

bool firstAttributeIs (const juce::XmlElement& child, const juce::String& key)
{
    // The comparison is exact (case-sensitive) and ignores the attribute's name.
    return child.getNumAttributes() > 0 && child.getAttributeValue (0) == key;
}

juce::String secondAttribute (const juce::XmlElement& child)
{
    // An empty string when the element has fewer than two attributes.
    return child.getNumAttributes() > 1 ? child.getAttributeValue (1) : juce::String();
}
} // namespace extraentries
