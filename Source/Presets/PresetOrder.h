#pragma once

#include "Presets/EmbeddedPresets.h"

/** The fixed orders of the preset library, all ascending by JUCE's natural comparison without regard
    to case: digit runs compare as numbers ("HEAVY 2" before "HEAVY 10") and white space sorts before
    anything else ("Mid N Roll" before "Midrange Goodness"). */
namespace zelvox::presets
{
/** Negative, zero or positive; texts that differ only in letter case compare equal. */
int compareNatural (const juce::String& a, const juce::String& b);

/** By source file name; equal names fall in no defined order. */
void sortEmbeddedFiles (std::vector<EmbeddedFile>& files);

/** By bank, then file name; then every entry equal to the one kept before it in both (any case) is
    dropped, so the first of each run stays. */
void sortShippedEntries (std::vector<ShippedPresetEntry>& entries);

/** The order of the manifest: natural order of whole lines ("Factory/..." before "Vor/..."). */
void sortManifestLines (juce::StringArray& lines);
} // namespace zelvox::presets
