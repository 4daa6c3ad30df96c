#include "Presets/PresetOrder.h"

#include <gtest/gtest.h>

namespace
{
using namespace zelvox::presets;

TEST (PresetOrderTest, NaturalComparisonRules)
{
    // Each pair: the first sorts before the second.
    const std::pair<const char*, const char*> ascending[] = {
        { "FAST N THRASH.zel", "FAST.zel" },        // white space before anything else
        { "HC RIFF 2.zel", "HC RIFF.zel" },
        { "Mid N Roll.zel", "Midrange Goodness.zel" },
        { "SOLO MACHINE.zel", "Solo.zel" },
        { "HEAVY 2", "HEAVY 10" },                  // digit runs by value
        { "HEAVY 02", "HEAVY 1" },                  // a leading zero compares digit by digit
        { "eq8k", "eq60" },
        { "eq60", "eq125" },
        { "Factory/Washy Reverb.zel", "Vor/BEEF 1.zel" },
        { "  Apple", "Banana" },                    // leading white space is skipped
        { "a-b", "aa" },                            // a letter sorts after punctuation
    };

    for (const auto& [first, second] : ascending)
    {
        EXPECT_LT (compareNatural (first, second), 0) << first << " < " << second;
        EXPECT_GT (compareNatural (second, first), 0) << second << " > " << first;
    }

    EXPECT_EQ (compareNatural ("solo.zel", "Solo.zel"), 0);
    EXPECT_EQ (compareNatural ("vorAmount", "VORAMOUNT"), 0);
}

TEST (PresetOrderTest, ShippedEntriesByBankThenNameWithoutCaseDuplicates)
{
    std::vector<ShippedPresetEntry> entries = {
        { "Solo.zel", "Solo.zel", "Factory" },       { "HEAVY 10.zel", "HEAVY 10.zel", "Vor" },
        { "x/solo.zel", "solo.zel", "factory" },     { "HEAVY 2.zel", "HEAVY 2.zel", "Vor" },
        { "Default.zel", "Default.zel", "Factory" }, { "Extra/A.zel", "A.zel", "Extra" },
    };

    sortShippedEntries (entries);

    // The two Solo entries differ only in letter case: one of them stays, which one is not defined.
    const std::pair<const char*, const char*> expected[] = {
        { "Extra", "A.zel" }, { "Factory", "Default.zel" }, { "Factory", "Solo.zel" },
        { "Vor", "HEAVY 2.zel" }, { "Vor", "HEAVY 10.zel" },
    };
    ASSERT_EQ (entries.size(), std::size (expected));

    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_TRUE (entries[i].bank.equalsIgnoreCase (expected[i].first)) << i << " " << entries[i].bank;
        EXPECT_TRUE (entries[i].fileName.equalsIgnoreCase (expected[i].second)) << i << " " << entries[i].fileName;
    }
}

TEST (PresetOrderTest, ManifestLinesSortByWholeLine)
{
    juce::StringArray lines { "Vor/HEAVY 10.zel", "Vor/HEAVY 2.zel", "Factory/Solo.zel", "Factory/SOLO MACHINE.zel" };
    sortManifestLines (lines);
    EXPECT_EQ (lines, juce::StringArray ({ "Factory/SOLO MACHINE.zel", "Factory/Solo.zel", "Vor/HEAVY 2.zel", "Vor/HEAVY 10.zel" }));
}
} // namespace
