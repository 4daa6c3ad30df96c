/*
 * Puts embedded files, shipped entries and manifest lines into order in place. Files and entries
 * are compared through compareNatural, manifest lines through the string array's own natural sort.
 */
#include "Presets/PresetOrder.h"

#include <algorithm>

namespace zelvox::presets
{
int compareNatural (const juce::String& a, const juce::String& b)
{
    return a.compareNatural (b, false);
}

void sortEmbeddedFiles (std::vector<EmbeddedFile>& files)
{
    std::sort (files.begin(), files.end(), [] (const EmbeddedFile& a, const EmbeddedFile& b)
    {
        return compareNatural (a.sourceFileName, b.sourceFileName) < 0;
    });
}

void sortShippedEntries (std::vector<ShippedPresetEntry>& entries)
{
    std::sort (entries.begin(), entries.end(), [] (const ShippedPresetEntry& a, const ShippedPresetEntry& b)
    {
        if (const auto byBank = compareNatural (a.bank.toLowerCase(), b.bank.toLowerCase()); byBank != 0)
            return byBank < 0;

        return compareNatural (a.fileName.toLowerCase(), b.fileName.toLowerCase()) < 0;
    });

    const auto sameAsKept = [] (const ShippedPresetEntry& kept, const ShippedPresetEntry& next)
    {
        return kept.bank.equalsIgnoreCase (next.bank) && kept.fileName.equalsIgnoreCase (next.fileName);
    };

    // std::unique compares neighbours only, so the sort has to come first. Its keys are
    // lower-cased because entries that differ in case must end up side by side to be recognised as
    // one.
    entries.erase (std::unique (entries.begin(), entries.end(), sameAsKept), entries.end());
}

void sortManifestLines (juce::StringArray& lines)
{
    lines.sortNatural();
}
} // namespace zelvox::presets
