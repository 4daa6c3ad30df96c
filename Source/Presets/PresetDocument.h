#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The preset document: its canonical tree, the exact text of a saved file, and what a reader
    accepts. A canonical document has one legal PARAM per ranged parameter sorted by id, then the
    elements without an id, then exactly one user impulse-response element, and the root attributes
    presetSchemaVersion 2 and productVersion "1.5.0". Pure document work on the message thread. */
namespace zelvox::presets
{
inline constexpr int presetSchemaVersion = 2;
inline constexpr auto productVersion = "1.5.0";

/** A preset is about 4.4 KB; even thousands of user impulse-response paths stay far below this, and
    a preset is read whole into memory. */
inline constexpr size_t maxPresetFileBytes = 1 << 20;

/** Conforms the parameter entries (as the state restore does) and puts exactly one user
    impulse-response element last: the last one the document had, a legacy one renamed, or the
    default one. */
void attachUserIRState (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& document);

/** A user impulse-response element that selects nothing and lists no files. */
juce::ValueTree makeDefaultUserIRState();

/** Children with an id first, stably in natural case-blind order of the id ("eq8k" before "eq60"),
    then the others in their earlier order. */
void sortPresetParams (juce::ValueTree& document);

/** The stored text of one value: snapped to the range, with the decimals its interval allows and
    no trailing zeros, trailing point or "-0". */
juce::String formatPresetValue (const juce::RangedAudioParameter& parameter, double value);

/** Brings the document to canonical form in place and returns the file text, or an empty text for
    an invalid tree. */
juce::String buildPresetDocument (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& document);

/** Reads a preset file (text or the processor's binary state form) into a canonical document.
    False, with out invalid, for anything that is not a complete, well-formed preset of this
    processor; nothing is repaired except values out of range and missing parameters. */
bool parsePresetDocument (juce::AudioProcessorValueTreeState& parameters, const void* data, size_t size,
                          juce::ValueTree& out);

/** The XML element of preset bytes in either form, or null. Documents with a DOCTYPE (whose
    entities the XML reader would expand), nesting deeper than any preset has, or more bytes than
    any preset needs are refused before they are parsed: preset files are outside input. */
std::unique_ptr<juce::XmlElement> readPresetXml (const void* data, size_t size);

/** Reads a whole preset file; an empty text on success, else what went wrong. */
juce::String readPresetFile (const juce::File& file, juce::MemoryBlock& bytes);
} // namespace zelvox::presets
