/*
 * Checks how preset ids become files below a preset root, and how that root is chosen. An id is
 * tidied and then either refused, which shows as an empty juce::File, or turned into
 * bank/name.zel; findPresetFile also matches that path against the letter case found on disk. The
 * bank decides whether a preset is factory or user. Disk tests work in a TempFolder, and the last
 * test swaps the shared application data folder for one scope.
 */
#include "Presets/PresetTestSupport.h"

namespace
{
using namespace zelvox::presets;
using presettest::TempFolder;

struct IdCase
{
    const char* id;
    const char* file; // below the root; nullptr: refused
};

// The rows up to .zel are refused; two dots are refused even inside a name, as in My..Preset.
// Accepted ids lose outer spaces, doubled slashes and one .zel in any letter case before .zel is
// put back, so Default.zel.zel comes out unchanged. An id with no bank lands in User.
const IdCase idCases[] = {
    { "", nullptr },
    { "   ", nullptr },
    { "/Factory/Default", nullptr },
    { "Factory/Default/", nullptr },
    { "Factory/../User/x", nullptr },
    { "User/My..Preset", nullptr },
    { "C:/x", nullptr },
    { ".zel", nullptr },
    { "Factory/Default", "Factory/Default.zel" },
    { "Factory\\Default", "Factory/Default.zel" },
    { " Factory/Default ", "Factory/Default.zel" },
    { "Factory//Default", "Factory/Default.zel" },
    { "Factory///Default", "Factory/Default.zel" },
    { "Factory/Default.ZEL", "Factory/Default.zel" },
    { "Factory/Default .zel", "Factory/Default.zel" },
    { "Factory/Default.zel.zel", "Factory/Default.zel.zel" },
    { "My Preset", "User/My Preset.zel" },
    { "User/My Preset", "User/My Preset.zel" },
    { "Factory/Sub/Name", "Factory/Sub/Name.zel" },
    { "Vor/HEAVY 1", "Vor/HEAVY 1.zel" },
};

TEST (PresetFoldersTest, IdToFileTable)
{
    TempFolder root;

    for (const auto& c : idCases)
    {
        SCOPED_TRACE (juce::String ("id \"") + c.id + "\"");
        const auto file = presetFileForId (root.get(), c.id);

        if (c.file == nullptr)
            EXPECT_EQ (file, juce::File());
        else
            EXPECT_EQ (file, root / c.file);
    }
}

TEST (PresetFoldersTest, WithoutRootEveryIdIsRefused)
{
    EXPECT_EQ (presetFileForId ({}, "Factory/Default"), juce::File());
    EXPECT_EQ (presetFileForId ({}, "My Preset"), juce::File());
}

// Whatever names a bank other than User is factory: Users/x is a different bank, and the leading
// slash keeps \User\x from matching. A bare name belongs to User and an empty id is no preset, so
// both are false.
TEST (PresetFoldersTest, FactoryIdTable)
{
    const std::pair<const char*, bool> cases[] = {
        { "Factory/Default", true }, { "Vor/HEAVY 1", true }, { "Users/x", true },
        { "\\User\\x", true },       { "User/x", false },     { "user/X", false },
        { " User\\x ", false },      { "x", false },          { "", false },
    };

    for (const auto& [id, factory] : cases)
        EXPECT_EQ (isFactoryPresetId (id), factory) << "id \"" << id << "\"";
}

// The answer comes from the paths, as none of these files is created. A file must lie below the
// root's own User folder, at any depth: the folder itself, the look-alike Users and a User folder
// nested in Factory do not count.
TEST (PresetFoldersTest, UserFolderTable)
{
    TempFolder root;
    EXPECT_TRUE (isInUserFolder (root.get(), root / "User/x.zel"));
    EXPECT_TRUE (isInUserFolder (root.get(), root / "User/a/b.zel"));
    EXPECT_FALSE (isInUserFolder (root.get(), root / "Factory/x.zel"));
    EXPECT_FALSE (isInUserFolder (root.get(), root / "x.zel"));
    EXPECT_FALSE (isInUserFolder (root.get(), root / "User"));
    EXPECT_FALSE (isInUserFolder (root.get(), juce::File()));
    EXPECT_FALSE (isInUserFolder ({}, root / "User/x.zel"));
    EXPECT_TRUE (isInUserFolder (root.get(), root / "user/x.zel")) << "a bank folder's name is taken in any case";
    EXPECT_TRUE (isInUserFolder (root.get(), root / "USER/a/b.zel"));
    EXPECT_FALSE (isInUserFolder (root.get(), root / "user"));
    EXPECT_FALSE (isInUserFolder (root.get(), root / "Users/x.zel"));
    EXPECT_FALSE (isInUserFolder (root.get(), root / "Factory/User/x.zel"));
}

// Linux file names are case-sensitive while ids are not: an id finds the file that is really there.
TEST (PresetFoldersTest, FileOfAnIdIsTheOneOnDiskInAnyLetterCase)
{
    TempFolder root;

    // Makes the folders user and User side by side, which needs a case-sensitive file system.
    // User/Lower must therefore be found in user although a folder spelled User exists too.
    for (const auto* path : { "user/lower.zel", "User/Both.zel", "User/both.zel", "Factory/Solo.ZEL", "Vor/Sub/Deep.zel", "amber/x.zel" })
        ASSERT_TRUE ((root / path).create());

    const std::pair<const char*, const char*> cases[] = {
        { "User/Lower", "user/lower.zel" },       // bank folder and file in another case
        { "USER/LOWER", "user/lower.zel" },
        { "User/Both", "User/Both.zel" },         // the exact spelling wins over its twin
        { "User/both", "User/both.zel" },
        { "User/BOTH", "User/Both.zel" },         // else the first twin in code-point order
        { "factory/solo", "Factory/Solo.ZEL" },   // the extension's case too
        { "vor/sub/deep", "Vor/Sub/Deep.zel" },
        { "User/New", "User/New.zel" },           // a new file keeps the id's spelling ...
        { "Amber/New", "amber/New.zel" },         // ... inside a folder that exists in some case
        { "Zed/New", "Zed/New.zel" },
    };

    for (const auto& [id, path] : cases)
    {
        SCOPED_TRACE (id);
        // Path strings are compared because juce::File equality ignores letter case on platforms
        // whose file names do.
        EXPECT_EQ (findPresetFile (root.get(), id).getFullPathName(), (root / path).getFullPathName());
    }

    EXPECT_EQ (findPresetFile (root.get(), "User/../x"), juce::File());
    EXPECT_EQ (findPresetFile ({}, "User/x"), juce::File());
}

TEST (PresetFoldersTest, RootTakesTheLetterCaseOfAnExistingProductFolder)
{
    TempFolder appData;
    EXPECT_EQ (presetRootFor (appData.get()), appData / "zelvox/VORTANE/Presets");
    EXPECT_FALSE ((appData / "zelvox").exists()) << "finding the root creates nothing";

    (appData / "zelvox/Vortane").createDirectory();
    EXPECT_EQ (presetRootFor (appData.get()), appData / "zelvox/Vortane/Presets");
}

TEST (PresetFoldersTest, UnusableApplicationDataGivesNoRoot)
{
    TempFolder home;
    // Each entry is empty, is the top of the file system, or has a parent that is the top or does
    // not exist.
    const juce::File cases[] = { juce::File(), juce::File ("/"), juce::File ("/.config"),
                                 home / "missing/.config" };

    for (const auto& appData : cases)
        EXPECT_EQ (presetRootFor (appData), juce::File()) << appData.getFullPathName();

    // A fresh home without ~/.config yet is fine: the folder can be made inside it.
    EXPECT_EQ (presetRootFor (home / ".config"), home / ".config/zelvox/VORTANE/Presets");
}

TEST (PresetFoldersTest, ScopedApplicationDataFolderMovesTheRootAndRestoresIt)
{
    const auto before = getUserPresetFolder();

    {
        TempFolder appData;
        const ScopedApplicationDataFolder scoped (appData.get());
        EXPECT_EQ (getUserPresetFolder(), appData / "zelvox/VORTANE/Presets");

        // The inner override wins until it is destroyed. Scopes unwind in reverse order, so the
        // folder from before the block is back at its end. Braces are needed: with round brackets
        // this line would declare a function.
        const ScopedApplicationDataFolder none { juce::File() };
        EXPECT_EQ (getUserPresetFolder(), juce::File());
    }

    EXPECT_EQ (getUserPresetFolder(), before);
}
} // namespace
