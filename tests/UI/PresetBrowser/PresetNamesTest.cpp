/*
 * Runs a table of typed names through sanitisePresetName and compares the results with the
 * expected ones, an empty result meaning that the name is refused. Whatever a row is about, its
 * result must also stay within 64 characters and 200 UTF-8 bytes, so a new row gets both limit
 * checks without further code. The two string helpers build the long names that reach those
 * limits.
 */
#include "UI/PresetBrowser/PresetNames.h"

#include <gtest/gtest.h>

namespace
{
using zelvox::presets::sanitisePresetName;

// juce::String's plain const char* constructor is for ASCII, so literals with multi-byte
// characters have to come through here.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

juce::String repeated (const juce::String& piece, int times)
{
    juce::String s;

    for (int i = 0; i < times; ++i)
        s += piece;

    return s;
}

struct NameCase
{
    const char* why;
    juce::String typed;
    juce::String cleaned; // empty: refused
};

TEST (PresetNamesTest, CleaningTable)
{
    const auto seventy = repeated ("abcdefghij", 7);
    // This is 65 characters long: the cut to 64 drops only the "b" and leaves the dot last.
    const auto sixtyThreeThenDot = repeated ("a", 63) + ".b";

    // The byte rows in numbers: 64 x 4 = 256 bytes is cut to 50 x 4 = 200. With "ab" in front, 49
    // characters give 2 + 196 = 198, and a fiftieth would give 202, so it goes as a whole. In the
    // last row 196 + "abc " is exactly 200, and trimming the blank leaves 199.
    const NameCase cases[] = {
        {"blanks, doubled blank and .ZEL", "  Two  Words.ZEL ", "Two Words"},
        {"plain", "Crunch", "Crunch"},
        {"only separators, dots and blanks", " /.\\ .. : ", ""},
        {"empty", "", ""},
        {".zel alone", ".zel", ""},
        {"dot", ".", ""},
        {"two dots", "..", ""},
        {"colon", "a:b", "a b"},
        {"slash", "a/b", "a b"},
        {"tab", "a\tb", "a b"},
        {"two separators in a row", "a:/b", "a b"},
        {"every forbidden character", "a*b?c\"d<e>f|g\\h", "a b c d e f g h"},
        {"control character", juce::String ("a") + juce::String::charToString (1) + "b", "a b"},
        {"trailing dots and blanks", "Lead . . ..", "Lead"},
        {"leading dot kept", ".hidden", ".hidden"},
        {"inner dots kept", "v1.2 lead", "v1.2 lead"},
        {"reserved", "con", ""},
        {"reserved, other case", "Con", ""},
        {"reserved, capitals", "NUL", ""},
        {"reserved before a dot", "Con.txt", ""},
        {"reserved before a dot, digit", "lpt9.mine", ""},
        {"reserved COM1", "com1", ""},
        {"reserved with blanks before the dot", "aux .x", ""},
        {"longer word", "CONSOLE", "CONSOLE"},
        {"COM10 is no device", "COM10", "COM10"},
        {"COM0 is no device", "COM0", "COM0"},
        {"70 characters cut to 64", seventy, seventy.substring (0, 64)},
        {"cut, then trimmed", repeated ("a", 63) + "  tail", repeated ("a", 63)},
        {"a dot made last by the cut stays", sixtyThreeThenDot, repeated ("a", 63) + "."},
        {"64 two-byte letters fit in 200 bytes", repeated (utf8 ("\xc3\xa9"), 64), repeated (utf8 ("\xc3\xa9"), 64)},
        {"64 four-byte characters are cut to 200 bytes", repeated (utf8 ("\xf0\x9f\x8e\xb8"), 64),
         repeated (utf8 ("\xf0\x9f\x8e\xb8"), 50)},
        {"the byte cut keeps whole characters", "ab" + repeated (utf8 ("\xf0\x9f\x8e\xb8"), 62),
         "ab" + repeated (utf8 ("\xf0\x9f\x8e\xb8"), 49)},
        {"the byte cut is trimmed", repeated (utf8 ("\xf0\x9f\x8e\xb8"), 49) + "abc de",
         repeated (utf8 ("\xf0\x9f\x8e\xb8"), 49) + "abc"},
    };

    for (const auto& c : cases)
    {
        // Names the row in a failure message, as the expectations below share the same lines for
        // the whole table.
        SCOPED_TRACE (c.why);
        const auto cleaned = sanitisePresetName (c.typed);
        EXPECT_EQ (cleaned, c.cleaned);
        EXPECT_LE (cleaned.length(), 64);
        EXPECT_LE (cleaned.getNumBytesAsUTF8(), (size_t) 200);
    }
}
} // namespace
