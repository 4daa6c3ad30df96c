/*
 * Turns preset bytes into a canonical tree and a tree into the text of a saved file. Reading
 * starts with readPresetFile, whose bytes go to parsePresetDocument; that gets XML from
 * readPresetXml, checks it and only then builds the tree. Writing goes through
 * buildPresetDocument. Both directions pass through attachUserIRState, which gives loaded and
 * saved documents the same shape. Nothing is remembered between calls, and a refusal shows as
 * null, false, an empty text or, from readPresetFile, a message.
 */
#include "Presets/PresetDocument.h"

#include "StateDocument.h"

#include <algorithm>
#include <iomanip>
#include <locale>
#include <sstream>
#include <vector>

namespace zelvox::presets
{
namespace
{
const juce::Identifier paramType ("PARAM");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
const juce::Identifier schemaVersionProperty ("schemaVersion");

// Root, user impulse-response element, ir: three levels. The XML reader recurses once per level,
// so a hostile file nested a million deep would exhaust the stack.
constexpr int maxPresetNesting = 8;

constexpr juce::uint32 binaryStateMagic = 0x21324356; // "VC2!", the processor's binary state form

// A step of 0.5 gives one decimal and 0.01 gives two. Interval 0, which JUCE uses for a continuous
// range, fails every test and gets four.
int decimalsForInterval (float interval)
{
    if (interval >= 1.0f)
        return 0;

    if (interval >= 0.1f)
        return 1;

    if (interval >= 0.01f)
        return 2;

    if (interval >= 0.001f)
        return 3;

    return 4;
}

// Accepts a flat list, including an empty one. Text nodes count as children in JUCE and have an
// empty tag name, so loose text beside or inside an ir element is refused as well.
bool hasOnlyIrChildren (const juce::XmlElement& userIrState)
{
    for (auto* child : userIrState.getChildIterator())
        if (child->getTagName() != "ir" || child->getFirstChildElement() != nullptr)
            return false;

    return true;
}
} // namespace

juce::ValueTree makeDefaultUserIRState()
{
    juce::ValueTree state (StateDocument::userIrStateTag);
    state.setProperty (schemaVersionProperty, 1, nullptr);
    state.setProperty ("cab1UseUser", false, nullptr);
    state.setProperty ("cab2UseUser", false, nullptr);
    state.setProperty ("cab1UserIndex", 0, nullptr);
    state.setProperty ("cab2UserIndex", 0, nullptr);
    state.setProperty ("cab1UserPath", juce::String(), nullptr);
    state.setProperty ("cab2UserPath", juce::String(), nullptr);
    return state;
}

void sortPresetParams (juce::ValueTree& document)
{
    std::vector<juce::ValueTree> entries, others;

    for (auto child : document)
        (child.hasProperty (idProperty) ? entries : others).push_back (child);

    // Stability matters for ids that differ only in letter case: they compare as equal here and
    // keep their document order.
    std::stable_sort (entries.begin(), entries.end(), [] (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        return a[idProperty].toString().compareNatural (b[idProperty].toString(), false) < 0;
    });

    // The handles in the two vectors keep the children alive while they have no parent. Removal
    // has to come first, because appending a child that is still in the tree would not move it.
    document.removeAllChildren (nullptr);

    for (auto& child : entries)
        document.appendChild (child, nullptr);

    for (auto& child : others)
        document.appendChild (child, nullptr);
}

void attachUserIRState (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& document)
{
    if (! document.isValid())
        return;

    juce::ValueTree candidate;

    // No early exit: each match replaces the candidate, so the last element wins, whichever of the
    // two tags it has.
    for (const auto& child : document)
    {
        if (child.hasType (StateDocument::userIrStateTag) || child.hasType (StateDocument::legacyUserIrStateTag))
        {
            candidate = juce::ValueTree (StateDocument::userIrStateTag);
            // A deep copy without a parent, so nothing that applyPresetParameters does to the
            // document's own children can reach it.
            candidate.copyPropertiesAndChildrenFrom (child, nullptr);
        }
    }

    StateDocument::applyPresetParameters (parameters, document);

    if (! candidate.isValid())
        candidate = makeDefaultUserIRState();

    candidate.setProperty (schemaVersionProperty, 1, nullptr);
    document.appendChild (candidate, nullptr);
    // The sort moves parameter entries ahead, while an element without an id that was appended
    // last stays last.
    sortPresetParams (document);
}

juce::String formatPresetValue (const juce::RangedAudioParameter& parameter, double value)
{
    const auto& range = parameter.getNormalisableRange();

    // NaN and infinity become the parameter's default. JUCE keeps that default normalised, hence
    // the conversion into the range's own units.
    if (! std::isfinite (value))
        value = range.convertFrom0to1 (parameter.getDefaultValue());

    auto normalised = range.convertTo0to1 (range.snapToLegalValue ((float) value));

    // The range's mapping can itself give a non-finite result, for instance by dividing by a zero
    // width, so the check is repeated on the normalised value.
    if (! std::isfinite (normalised))
        normalised = parameter.getDefaultValue();

    const auto legal = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
    const auto decimals = decimalsForInterval (range.interval);

    std::ostringstream stream;
    // The classic locale guarantees a decimal point. Under a global locale with a decimal comma,
    // the trimming below would find no point and the stored text would not read back as the same
    // number.
    stream.imbue (std::locale::classic());

    // Without std::fixed the stream prints up to six significant digits and no padding, so a range
    // that starts at 0.5 with step 1 still yields "1.5".
    if (decimals == 0)
        stream << (double) legal;
    else
        stream << std::fixed << std::setprecision (decimals) << (double) legal;

    auto text = stream.str();

    // Zeros are stripped only behind a point, or "20000" would shrink to "2". "1.50" becomes
    // "1.5", and "2.00" becomes "2." and then "2".
    if (text.find ('.') != std::string::npos)
    {
        while (! text.empty() && text.back() == '0')
            text.pop_back();

        if (! text.empty() && text.back() == '.')
            text.pop_back();
    }

    // A rounding leftover such as -0.0000001 prints as "-0.00" at two decimals and is trimmed to
    // "-0".
    if (text.empty() || text == "-0")
        return "0";

    return text;
}

juce::String buildPresetDocument (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& document)
{
    if (! document.isValid() || document.getType() != parameters.state.getType())
        return {};

    attachUserIRState (parameters, document);
    document.setProperty ("presetSchemaVersion", presetSchemaVersion, nullptr);
    document.setProperty ("productVersion", productVersion, nullptr);
    sortPresetParams (document);

    const auto xml = document.createXml();

    if (xml == nullptr)
        return {};

    // Only the XML copy gets the formatted text; the caller's tree keeps the values that
    // attachUserIRState left in it. An entry whose id matches no parameter passes through
    // unchanged.
    for (auto* entry : xml->getChildWithTagNameIterator (paramType.toString()))
    {
        if (auto* parameter = parameters.getParameter (entry->getStringAttribute (idProperty)))
        {
            const auto text = entry->getStringAttribute (valueProperty).trim();
            // A missing or blank value counts as 0 and is then snapped: in a range from 20 to
            // 20000 it is stored as 20.
            const auto value = text.isEmpty() ? 0.0f : text.getFloatValue();
            entry->setAttribute (valueProperty, formatPresetValue (*parameter, value));
        }
    }

    return xml->toString();
}

/** JUCE's XML reader can run past malformed UTF-8, so only clean text reaches it. */
std::unique_ptr<juce::XmlElement> parseCleanText (const char* bytes, size_t size)
{
    // Zero bytes at the end, such as a string terminator, are not part of the text. Input of
    // nothing but zeros ends at size 0 and gives null.
    while (size > 0 && bytes[size - 1] == 0)
        --size;

    if (size == 0 || ! StateDocument::isCleanUtf8Text (bytes, size))
        return {};

    return StateDocument::parseOutsideText (juce::String::fromUTF8 (bytes, (int) size), maxPresetNesting);
}

std::unique_ptr<juce::XmlElement> readPresetXml (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > maxPresetFileBytes)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    // The binary form is four bytes of magic, four bytes of little-endian length, then the text.
    // More than eight bytes means that at least one byte of text follows the header.
    if (size > 8 && juce::ByteOrder::littleEndianInt (bytes) == binaryStateMagic)
    {
        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

        // A stored length with its top bit set turns negative in the cast and is skipped. One that
        // is too large is cut to the bytes at hand: 500 in a file of 100 bytes reads 92.
        if (length > 0)
            if (auto xml = parseCleanText (bytes + 8, (size_t) juce::jmin ((int) size - 8, length)))
                return xml;
    }

    return parseCleanText (bytes, size);
}

bool parsePresetDocument (juce::AudioProcessorValueTreeState& parameters, const void* data, size_t size,
                          juce::ValueTree& out)
{
    // Cleared first and assigned only at the very end, so every early return leaves the caller an
    // invalid tree.
    out = {};

    const auto xml = readPresetXml (data, size);

    if (xml == nullptr || xml->getTagName() != parameters.state.getType().toString())
        return false;

    if (! StateDocument::collectParamValues (*xml, parameters, { StateDocument::userIrStateTag }))
        return false;

    int userIrStates = 0;

    // Having no such element is fine, since attachUserIRState then adds the default one; a second
    // one is refused rather than merged.
    for (auto* child : xml->getChildIterator())
        if (child->getTagName() == StateDocument::userIrStateTag)
            if (++userIrStates > 1 || ! hasOnlyIrChildren (*child))
                return false;

    auto document = juce::ValueTree::fromXml (*xml);

    if (! StateDocument::applyParamValues (document, parameters))
        return false;

    attachUserIRState (parameters, document);
    document.setProperty ("presetSchemaVersion", presetSchemaVersion, nullptr);
    document.setProperty ("productVersion", productVersion, nullptr);

    out = document;
    return true;
}
juce::String readPresetFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    bytes.reset();
    const auto name = file.getFullPathName().quoted();

    if (! file.existsAsFile())
        return "The preset file " + name + " does not exist.";

    if (file.getSize() > (juce::int64) maxPresetFileBytes)
        return "The file " + name + " is far too large to be a preset.";

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return "The preset file " + name + " could not be opened.";

    // Asks for one byte more than the limit, so a file that grew after the size check is caught
    // below instead of being silently cut off.
    stream.readIntoMemoryBlock (bytes, (juce::int64) maxPresetFileBytes + 1);

    if (bytes.getSize() == 0)
        return "The preset file " + name + " is empty.";

    // The bytes stay filled on this path, so callers must go by the returned text, not by the
    // block.
    if (bytes.getSize() > maxPresetFileBytes)
        return "The file " + name + " is far too large to be a preset.";

    return {};
}
} // namespace zelvox::presets
