/*
 * Cleans a typed preset name in steps whose order matters. Unusable characters and trailing dots
 * go before the reserved-name test, so "con." is caught as "CON", and the length cuts come last.
 */
#include "UI/PresetBrowser/PresetNames.h"

#include "Presets/PresetFolders.h"

namespace zelvox::presets
{
namespace
{
bool isNameSeparator (juce::juce_wchar c)
{
    return c < 0x20 || juce::CharacterFunctions::isWhitespace (c) || juce::String (R"(/\:*?"<>|)").containsChar (c);
}

const juce::StringArray& reservedDeviceNames()
{
    static const auto names = []
    {
        juce::StringArray list{"CON", "PRN", "AUX", "NUL"};

        for (int i = 1; i <= 9; ++i)
        {
            list.add ("COM" + juce::String (i));
            list.add ("LPT" + juce::String (i));
        }

        return list;
    }();

    return names;
}

bool isDotName (const juce::String& t)
{
    return t.isEmpty() || t == "." || t == "..";
}
} // namespace

juce::String sanitisePresetName (const juce::String& typed)
{
    auto t = typed.trim();

    if (t.endsWithIgnoreCase (presetFileExtension))
        t = t.dropLastCharacters (juce::String (presetFileExtension).length()).trim();

    juce::String rebuilt;
    bool inSeparatorRun = false;

    for (auto p = t.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (isNameSeparator (c))
        {
            if (!inSeparatorRun)
                rebuilt += ' ';

            inSeparatorRun = true;
            continue;
        }

        rebuilt += juce::String::charToString (c);
        inSeparatorRun = false;
    }

    t = rebuilt.trim();

    // One pass is not always enough: "Lead. ." becomes "Lead." and then "Lead".
    while (t.isNotEmpty() && (t.endsWithChar ('.') || t.endsWithChar (' ')))
        t = t.dropLastCharacters (1).trimEnd();

    t = t.trim();

    if (isDotName (t))
        return {};

    // Only the part before the first dot counts, so "con.backup" is refused too.
    if (reservedDeviceNames().contains (t.upToFirstOccurrenceOf (".", false, false).trim().toUpperCase()))
        return {};

    // Characters are cut first, then bytes. 64 characters of three bytes take 192 bytes and pass;
    // 64 of four bytes take 256, so 14 more are dropped to reach 200.
    if (t.length() > maxPresetNameCharacters)
        t = t.substring (0, maxPresetNameCharacters).trim();

    // Whole code points only: a cut never splits a character's bytes.
    while (t.getNumBytesAsUTF8() > (size_t) maxPresetNameBytes)
        t = t.dropLastCharacters (1);

    t = t.trim();
    return isDotName (t) ? juce::String() : t;
}
} // namespace zelvox::presets
