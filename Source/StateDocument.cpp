/*
 * Reads, checks, cleans and writes the XML and value trees that carry parameter values, snapshots
 * and user IR choices. Outside data passes through layers: a binary header or raw bytes are cut to
 * the text, the text is checked as UTF-8, then for document types and nesting depth, and JUCE
 * parses it last. Parameter values take one of two routes: applyParamValues refuses a state with a
 * malformed number and leaves the caller's tree alone, while applyPresetParameters repairs the
 * tree in place. User IR indices count from 1 throughout, with 0 meaning none.
 */
#include "StateDocument.h"

#include <cstring>
#include <map>
#include <set>

namespace StateDocument
{
namespace
{
const juce::Identifier paramType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
// stripSessionState and normaliseSnapshotText remove these from the root element alone; the same
// name on a nested element stays.
const char* const sessionKeys[] = { "tunerFastModeSession", "uiLastTab", "uiShortcutsEnabled" };

/** Skips from a markup start to the end of the construct; returns the index after it, or length. */
size_t skipPast (const char* text, size_t length, size_t from, const char* terminator)
{
    const auto terminatorLength = std::strlen (terminator);

    for (auto i = from; i + terminatorLength <= length; ++i)
        if (std::memcmp (text + i, terminator, terminatorLength) == 0)
            return i + terminatorLength;

    return length;
}

/** Counts element nesting without parsing: start tags open a level unless they close themselves,
    end tags close one. Quoted attribute values, comments, CDATA and processing instructions are
    skipped, so a '>' inside them does not end a tag. */
bool nestsWithin (const juce::String& document, int maxDepth)
{
    const auto* text = document.toRawUTF8();
    const auto length = document.getNumBytesAsUTF8();
    int depth = 0;

    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] != '<')
            continue;

        const auto rest = length - i;

        // skipPast returns the index after the terminator and the loop adds one itself, hence the
        // - 1. A comment filling indices 0 to 7 gives 8, i becomes 7, and the scan resumes at 8.
        // An unterminated construct gives length and ends the loop.
        if (rest >= 4 && std::memcmp (text + i, "<!--", 4) == 0)
            i = skipPast (text, length, i + 4, "-->") - 1;
        else if (rest >= 9 && std::memcmp (text + i, "<![CDATA[", 9) == 0)
            i = skipPast (text, length, i + 9, "]]>") - 1;
        else if (rest >= 2 && text[i + 1] == '?')
            i = skipPast (text, length, i + 2, "?>") - 1;
        else if (rest >= 2 && text[i + 1] == '/')
        {
            --depth;
            i = skipPast (text, length, i + 2, ">") - 1;
        }
        else
        {
            char quote = 0;
            auto j = i + 1;

            for (; j < length; ++j)
            {
                if (quote != 0)
                    quote = text[j] == quote ? 0 : quote;
                else if (text[j] == '"' || text[j] == '\'')
                    quote = text[j];
                else if (text[j] == '>')
                    break;
            }

            // A tag cut off by the end of the text counts as opened. With maxDepth 2, a third
            // start tag inside two open ones raises depth to 3 and fails, while a self-closing one
            // there leaves it at 2.
            if (j >= length || text[j - 1] != '/')
                if (++depth > maxDepth)
                    return false;

            i = j;
        }
    }

    return true;
}

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

bool isDocumentElement (const juce::String& type)
{
    return documentElementNames().contains (type, true);
}

void removeAtEveryDepth (juce::XmlElement& parent, const juce::String& name)
{
    for (auto* child = parent.getFirstChildElement(); child != nullptr;)
    {
        // The next sibling is fetched first because removal deletes the child. A removed element
        // takes its whole subtree with it, so the recursion enters just the ones that stay.
        auto* next = child->getNextElement();

        if (child->hasTagName (name))
            parent.removeChildElement (child, true);
        else
            removeAtEveryDepth (*child, name);

        child = next;
    }
}

float snappedDefault (const juce::RangedAudioParameter& p)
{
    // getDefaultValue is normalised, so it is mapped to the parameter's own units before snapping.
    // On a linear range of 0 to 10 in steps of 0.5, a default of 0.52 becomes 5.2 and then 5.0.
    const auto& range = p.getNormalisableRange();
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p.getDefaultValue())));
}
} // namespace

bool isCleanUtf8Text (const char* data, size_t numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const uint8_t*> (data);
    size_t i = 0;

    while (i < numBytes)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r')
                return false;

            ++i;
            continue;
        }

        int extra = 0;
        uint32_t codePoint = 0;

        // Leads from 0x80 to 0xc1 are stray continuation bytes or overlong two-byte forms, and
        // those above 0xf4 lie beyond Unicode, so they fall through to the refusal.
        if (lead >= 0xc2 && lead <= 0xdf)      { extra = 1; codePoint = lead & 0x1fu; }
        else if (lead >= 0xe0 && lead <= 0xef) { extra = 2; codePoint = lead & 0x0fu; }
        else if (lead >= 0xf0 && lead <= 0xf4) { extra = 3; codePoint = lead & 0x07u; }
        else                                   return false;

        // The last continuation byte must lie inside the buffer: with 10 bytes, a three-byte
        // character starting at 8 would need index 10 and is refused.
        if (i + (size_t) extra >= numBytes)
            return false;

        for (int k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + (size_t) k];

            if ((next & 0xc0) != 0x80)
                return false;

            // Each continuation byte adds six bits: e2 82 ac goes from 0x2 to 0x82 to 0x20ac, the
            // euro sign.
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        // Indexed by the number of continuation bytes. The bytes e0 80 80 decode to 0, below the
        // 0x800 that a three-byte form must reach, so this overlong spelling is refused, as are
        // surrogates.
        const uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };

        if (codePoint < smallest[extra] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += (size_t) extra + 1;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> parseOutsideText (const juce::String& text, int maxDepth)
{
    // JUCE expands a document type's entities itself and parses those that hold markup, at a depth
    // the count above cannot see. Nothing this program writes declares a document type.
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY"))
        return nullptr;

    // JUCE's parser descends by recursion, so the depth has to be checked before it runs, not on
    // the finished tree.
    if (! nestsWithin (text, maxDepth))
        return nullptr;

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> parseOutsideXml (const char* data, size_t numBytes)
{
    // A trailing terminator, as JUCE's binary wrapping writes one, is not part of the text.
    while (numBytes > 0 && data[numBytes - 1] == 0)
        --numBytes;

    // fromUTF8 takes an int length, so a larger buffer is refused before the cast below could
    // wrap.
    if (data == nullptr || numBytes == 0 || numBytes > (size_t) std::numeric_limits<int>::max()
        || ! isCleanUtf8Text (data, numBytes))
        return nullptr;

    return parseOutsideText (juce::String::fromUTF8 (data, (int) numBytes));
}

std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    constexpr uint32_t magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magicXmlNumber)
        return nullptr;

    // The header is four bytes of marker and four of length. A stored length of 0x80000000 or more
    // turns negative in the cast and is refused with zero.
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
        return nullptr;

    // The smaller length wins: a 108-byte blob that claims 500 bytes of text yields the 100 it
    // has, and bytes after a shorter claimed length are ignored.
    return parseOutsideXml (bytes + 8, (size_t) juce::jmin (sizeInBytes - 8, length));
}

juce::StringArray documentElementNames()
{
    return { presetDocumentTag, userIrStateTag, legacyUserIrStateTag };
}

// Checks the whole text first because getDoubleValue would read "12abc" as 12. Accepts "-1.5e3",
// ".5" and "5."; refuses "", ".", "1e" and, through the isfinite test, "1e999". On false, value is
// left untouched.
bool isNumericText (const juce::String& text, double& value)
{
    const auto t = text.trim();
    int i = 0;
    const auto length = t.length();

    if (i < length && (t[i] == '+' || t[i] == '-'))
        ++i;

    int digits = 0;

    while (i < length && isDigit (t[i]))
        ++i, ++digits;

    if (i < length && t[i] == '.')
    {
        ++i;

        while (i < length && isDigit (t[i]))
            ++i, ++digits;
    }

    if (digits == 0)
        return false;

    if (i < length && (t[i] == 'e' || t[i] == 'E'))
    {
        ++i;

        if (i < length && (t[i] == '+' || t[i] == '-'))
            ++i;

        int exponentDigits = 0;

        while (i < length && isDigit (t[i]))
            ++i, ++exponentDigits;

        if (exponentDigits == 0)
            return false;
    }

    if (i != length)
        return false;

    const auto parsed = t.getDoubleValue();

    if (! std::isfinite (parsed))
        return false;

    value = parsed;
    return true;
}

// Validates and hands back no values. One unknown id, malformed number or child that is neither a
// plain PARAM nor in skippedChildren fails the whole document, but parameters that are absent do
// not.
bool collectParamValues (const juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree,
                         const juce::StringArray& skippedChildren)
{
    if (! root.getTagName().equalsIgnoreCase (tree.state.getType().toString()))
        return false;

    std::map<juce::String, double> seen;

    for (auto* child = root.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (skippedChildren.contains (child->getTagName()))
            continue;

        // Text inside a PARAM is a child element too, so this also rejects <PARAM ...>text</PARAM>.
        if (! child->hasTagName ("PARAM") || child->getFirstChildElement() != nullptr
            || ! child->hasAttribute ("id") || ! child->hasAttribute ("value"))
            return false;

        const auto id = child->getStringAttribute ("id");
        double number = 0.0;

        if (id.isEmpty() || tree.getParameter (id) == nullptr
            || ! isNumericText (child->getStringAttribute ("value"), number))
            return false;

        // A repeated id passes if its number agrees: "1" and "1.0" are equal, "1" and "2"
        // contradict each other and fail.
        const auto [it, inserted] = seen.emplace (id, number);

        if (! inserted && it->second != number)
            return false;
    }

    return true;
}

bool applyParamValues (juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree)
{
    if (! state.isValid() || state.getType() != tree.state.getType())
        return false;

    // Work happens on a deep copy, so a bad number found halfway returns false with the caller's
    // state unchanged.
    auto copy = state.createCopy();
    std::set<juce::String> remembered;

    for (int i = 0; i < copy.getNumChildren();)
    {
        auto child = copy.getChild (i);

        if (child.getType() != paramType)
        {
            ++i;
            continue;
        }

        const auto id = child.getProperty (idProperty).toString();
        auto* param = tree.getParameter (id);

        // The first PARAM for an id wins. The index stays put after a removal because the next
        // child slides into its place.
        if (param == nullptr || remembered.count (id) > 0)
        {
            copy.removeChild (i, nullptr);
            continue;
        }

        double number = 0.0;

        if (! isNumericText (child.getProperty (valueProperty).toString(), number))
            return false;

        const auto& range = param->getNormalisableRange();
        // Clamping happens in double, before the narrowing to float: 1e300 on a range of 0 to 10
        // becomes 10 instead of overflowing.
        const auto clamped = juce::jlimit ((double) range.start, (double) range.end, number);
        child.setProperty (valueProperty, (double) range.snapToLegalValue ((float) clamped), nullptr);
        remembered.insert (id);
        ++i;
    }

    for (auto* p : tree.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr || remembered.count (ranged->getParameterID()) > 0)
            continue;

        // The loop above has removed or remembered each PARAM child, so a hit here is a child of
        // another type that carries this id. It receives the default instead of a second entry
        // being added.
        auto existing = copy.getChildWithProperty (idProperty, ranged->getParameterID());

        if (! existing.isValid())
        {
            existing = juce::ValueTree (paramType);
            existing.setProperty (idProperty, ranged->getParameterID(), nullptr);
            copy.appendChild (existing, nullptr);
        }

        existing.setProperty (valueProperty, (double) snappedDefault (*ranged), nullptr);
    }

    state = copy;
    return true;
}

void stripSessionState (juce::ValueTree& state)
{
    for (auto* key : sessionKeys)
        state.removeProperty (key, nullptr);

    // A std::function gives the lambda a name it can call itself by. ValueTree is a shared handle,
    // so stripping a child obtained by value changes the real node.
    std::function<void (juce::ValueTree&)> strip = [&strip] (juce::ValueTree& node)
    {
        for (int i = node.getNumChildren(); --i >= 0;)
        {
            auto child = node.getChild (i);

            if (isDocumentElement (child.getType().toString()))
                node.removeChild (i, nullptr);
            else
                strip (child);
        }
    };

    strip (state);
}

// Repairs instead of refusing, and edits state in place: unusable entries are dropped, odd numbers
// are brought into range, and absent parameters get their defaults so that a preset sets the full
// list.
void applyPresetParameters (juce::AudioProcessorValueTreeState& tree, juce::ValueTree& state)
{
    stripSessionState (state);
    std::set<juce::String> seen;

    // Running backwards lets children be removed without shifting those still to come. It also
    // means the last entry for an id wins, unlike in applyParamValues.
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        auto child = state.getChild (i);

        if (! child.hasProperty (idProperty))
            continue;

        const auto id = child.getProperty (idProperty).toString();
        auto* param = tree.getParameter (id);

        if (! child.hasProperty (valueProperty) || param == nullptr || seen.count (id) > 0)
        {
            state.removeChild (i, nullptr);
            continue;
        }

        seen.insert (id);

        const auto& range = param->getNormalisableRange();
        const auto fallback = snappedDefault (*param);
        const auto text = child.getProperty (valueProperty).toString().trim();
        // Empty text takes the default; other text is read leniently, so "12abc" counts as 12.
        auto number = text.isEmpty() ? (double) fallback : text.getDoubleValue();

        if (! std::isfinite (number))
            number = fallback;

        auto normalised = range.convertTo0to1 ((float) juce::jlimit ((double) range.start, (double) range.end, number));

        // A range with its own mapping can yield a non-finite result even for a clamped number;
        // the default then stands in.
        if (! std::isfinite (normalised))
            normalised = range.convertTo0to1 (fallback);

        child.setProperty (valueProperty, (double) range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)), nullptr);
    }

    for (auto* p : tree.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr || seen.count (ranged->getParameterID()) > 0)
            continue;

        juce::ValueTree child (paramType);
        child.setProperty (idProperty, ranged->getParameterID(), nullptr);
        child.setProperty (valueProperty, (double) snappedDefault (*ranged), nullptr);
        state.appendChild (child, nullptr);
    }

    struct ById
    {
        // Two PARAM children compare by id text. A pair involving another type counts as equal,
        // and the final true passed to sort keeps equal children in their given order.
        int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
        {
            const bool aParam = a.getType() == paramType, bParam = b.getType() == paramType;

            if (! aParam || ! bParam)
                return 0;

            return a.getProperty (idProperty).toString().compare (b.getProperty (idProperty).toString());
        }
    } byId;

    state.sort (byId, nullptr, true);
}

juce::String normaliseSnapshotText (const juce::String& text, const juce::Identifier& stateType)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return {};

    auto root = parseOutsideText (trimmed);

    if (root == nullptr || ! root->hasTagName (stateType.toString()))
        return {};

    for (auto* key : sessionKeys)
        root->removeAttribute (key);

    std::unique_ptr<juce::XmlElement> userIr;

    // The last child under the current tag is kept, and the legacy tag is consulted when there is
    // none. With current A, current B and legacy C, B survives. It is copied first because the
    // deletion below destroys the original.
    for (auto* name : { userIrStateTag, legacyUserIrStateTag })
    {
        juce::XmlElement* last = nullptr;

        for (auto* child : root->getChildWithTagNameIterator (name))
            last = child;

        if (last != nullptr)
        {
            userIr = std::make_unique<juce::XmlElement> (*last);
            root->deleteAllChildElementsWithTagName (name);
            break;
        }
    }

    for (auto* name : { presetDocumentTag, cleanSnapshotTag, userIrStateTag, legacyUserIrStateTag })
        removeAtEveryDepth (*root, name);

    if (userIr != nullptr)
    {
        // The kept element takes the current tag and goes to the end, so snapshots that differ in
        // the old tag or in its position come out alike.
        userIr->setTagName (userIrStateTag);
        root->addChildElement (userIr.release());
    }

    return root->toString();
}

void writeUserIRState (juce::XmlElement& parent, const juce::String& name, const juce::StringArray& paths,
                       bool cab1UsesUser, int cab1Index, bool cab2UsesUser, int cab2Index)
{
    for (auto* child = parent.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();

        if (child->hasTagName (name))
            parent.removeChildElement (child, true);

        child = next;
    }

    auto* element = parent.createNewChildElement (name);
    element->setAttribute ("schemaVersion", "1");
    element->setAttribute ("cab1UseUser", cab1UsesUser ? "1" : "0");
    element->setAttribute ("cab2UseUser", cab2UsesUser ? "1" : "0");
    // Index 0 is reserved for a cab without a user IR, so a cab that uses one is written as at
    // least 1.
    element->setAttribute ("cab1UserIndex", cab1UsesUser ? juce::jmax (1, cab1Index) : 0);
    element->setAttribute ("cab2UserIndex", cab2UsesUser ? juce::jmax (1, cab2Index) : 0);

    const auto pathFor = [&paths] (bool uses, int index)
    {
        // The index counts from 1: with three paths, 3 picks paths[2], while 4 gives an empty
        // path.
        return uses && index >= 1 && index <= paths.size() ? paths[index - 1] : juce::String();
    };

    element->setAttribute ("cab1UserPath", pathFor (cab1UsesUser, cab1Index));
    element->setAttribute ("cab2UserPath", pathFor (cab2UsesUser, cab2Index));

    for (const auto& path : paths)
        element->createNewChildElement ("ir")->setAttribute ("path", path);
}

// Takes the first direct child with an accepted name and stops there, whereas
// normaliseSnapshotText keeps the last. Without a match, found and the other fields keep their
// defaults. Indices are returned as stored, not checked against the paths.
UserIRStateFields readUserIRState (const juce::XmlElement& root, const juce::StringArray& acceptedNames)
{
    UserIRStateFields fields;

    for (auto* child = root.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        bool accepted = false;

        for (const auto& name : acceptedNames)
            accepted = accepted || child->hasTagName (name);

        if (! accepted)
            continue;

        fields.found = true;
        fields.cab1UseUser = child->getBoolAttribute ("cab1UseUser");
        fields.cab2UseUser = child->getBoolAttribute ("cab2UseUser");
        fields.cab1UserIndex = child->getIntAttribute ("cab1UserIndex");
        fields.cab2UserIndex = child->getIntAttribute ("cab2UserIndex");
        fields.cab1UserPath = child->getStringAttribute ("cab1UserPath");
        fields.cab2UserPath = child->getStringAttribute ("cab2UserPath");

        for (auto* ir : child->getChildWithTagNameIterator ("ir"))
        {
            const auto path = ir->getStringAttribute ("path").trim();

            if (path.isNotEmpty())
                fields.paths.add (path);
        }

        break;
    }

    return fields;
}

juce::String userIRStateText (int cab1Index, int cab2Index, const juce::StringArray& paths)
{
    juce::String text;
    text << "cab1=" << cab1Index << "\n" << "cab2=" << cab2Index << "\n";

    for (const auto& path : paths)
        text << "ir=" << path << "\n";

    return text;
}

juce::String readUserIRStateText (const juce::XmlElement& root)
{
    const auto fields = readUserIRState (root, { userIrStateTag, legacyUserIrStateTag });
    // Applies the same rule as writeUserIRState: a cab that is off reads as 0 whatever index was
    // stored, and one that is on with index 0 reads as 1.
    return userIRStateText (fields.cab1UseUser ? juce::jmax (1, fields.cab1UserIndex) : 0,
                            fields.cab2UseUser ? juce::jmax (1, fields.cab2UserIndex) : 0, fields.paths);
}

// Returns a position counted from 1, matching the cab indices, and 0 for a blank or unknown path.
// The search text is expanded to a full path and compared without regard to case, so entries in
// paths must be full paths to match.
int indexOfUserIrPath (const juce::StringArray& paths, const juce::String& path)
{
    const auto trimmed = path.trim();

    if (trimmed.isEmpty())
        return 0;

    const auto full = juce::File (trimmed).getFullPathName();

    for (int i = 0; i < paths.size(); ++i)
        if (paths[i].equalsIgnoreCase (full))
            return i + 1;

    return 0;
}
} // namespace StateDocument
