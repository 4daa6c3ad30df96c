/*
 * Maps preset ids to files below one preset root and tells which files belong to the user bank.
 * presetFileForId builds and vets the literal path; findPresetFile starts from that and swaps in
 * the spellings found on disk. A refusal is the empty juce::File throughout, so callers test for
 * it before using a result. The only state is the application-data override, which
 * ScopedApplicationDataFolder sets and puts back.
 */
#include "Presets/PresetFolders.h"

#include <algorithm>

namespace zelvox::presets
{
namespace
{
// Empty means the user's own folder is in force. The static lives inside the function, so it is
// constructed on first use, even when that comes from another static's constructor.
std::optional<juce::File>& applicationDataOverride()
{
    static std::optional<juce::File> folder;
    return folder;
}

// JUCE returns the root itself as the root's parent.
bool isFileSystemRoot (const juce::File& folder)
{
    return folder.getParentDirectory() == folder;
}

bool isUsableApplicationDataFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    const auto parent = folder.getParentDirectory();

    // "/data" is refused because its parent is the root; "/srv/data" passes this test.
    if (isFileSystemRoot (folder) || isFileSystemRoot (parent))
        return false;

    return folder.isDirectory() || parent.isDirectory();
}

/** The children of a folder named like name in any letter case: the exact spelling first, then the
    others in code-point order. */
juce::Array<juce::File> spellingsOf (const juce::File& folder, const juce::String& name)
{
    juce::Array<juce::File> others;

    // The exact spelling is skipped in the scan and put in front afterwards. Sorting the rest
    // makes the choice independent of the order in which the system lists files.
    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (child.getFileName() != name && child.getFileName().equalsIgnoreCase (name))
            others.add (child);

    std::sort (others.begin(), others.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compare (b.getFileName()) < 0; });

    if (const auto exact = folder.getChildFile (name); exact.exists())
        others.insert (0, exact);

    return others;
}

/** Depth first through every spelling on disk of the path parts from index on. */
juce::File findSpelling (const juce::File& folder, const juce::StringArray& parts, int index)
{
    if (index == parts.size())
        return folder;

    // A dead end backs out to the next spelling: with an empty "User" beside a "user" that holds
    // Lead.zel, "User/Lead" resolves to user/Lead.zel.
    for (const auto& candidate : spellingsOf (folder, parts[index]))
        if (const auto found = findSpelling (candidate, parts, index + 1); found != juce::File())
            return found;

    return {};
}
} // namespace

juce::File getApplicationDataFolder()
{
    if (const auto& folder = applicationDataOverride())
        return *folder;

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

ScopedApplicationDataFolder::ScopedApplicationDataFolder (const juce::File& folder) :
    previous (applicationDataOverride())
{
    // The member initialiser has already saved the old value, so destroying nested scopes in
    // reverse order restores each outer folder in turn.
    applicationDataOverride() = folder;
}

ScopedApplicationDataFolder::~ScopedApplicationDataFolder()
{
    applicationDataOverride() = previous;
}

juce::File presetRootFor (const juce::File& applicationData)
{
    if (! isUsableApplicationDataFolder (applicationData))
        return {};

    const auto maker = applicationData.getChildFile ("zelvox");
    const auto mixedCase = maker.getChildFile ("Vortane");

    // Only the letter case of the path is decided here; a case-blind file system sees one folder.
    return (mixedCase.isDirectory() ? mixedCase : maker.getChildFile ("VORTANE")).getChildFile ("Presets");
}

juce::File getUserPresetFolder()
{
    return presetRootFor (getApplicationDataFolder());
}

juce::String normalisePresetId (const juce::String& id)
{
    auto text = id.trim().replace ("\\", "/");

    if (text.endsWithIgnoreCase (presetFileExtension))
        text = text.dropLastCharacters (juce::String (presetFileExtension).length()).trim();

    // One pass only halves a run of slashes: "a////b" becomes "a//b" and needs a second pass to
    // reach "a/b".
    while (text.contains ("//"))
        text = text.replace ("//", "/");

    return text;
}

juce::File presetFileForId (const juce::File& root, const juce::String& id)
{
    if (root.getFullPathName().isEmpty())
        return {};

    const auto name = normalisePresetId (id);

    if (name.isEmpty() || name.startsWith ("/") || name.endsWith ("/") || name.contains ("..")
        || name.contains (":"))
        return {};

    // "Lead" gives User/Lead.zel and "Factory/Default" gives Factory/Default.zel, both below root.
    const auto base = name.contains ("/") ? root : root.getChildFile (userBankName);
    const auto candidate = base.getChildFile (name + presetFileExtension);

    return candidate.isAChildOf (base) ? candidate : juce::File();
}

juce::File findPresetFile (const juce::File& root, const juce::String& id)
{
    const auto exact = presetFileForId (root, id);

    // Covers both a refused id, which stays the empty file, and the usual case, which needs no
    // folder scan.
    if (exact == juce::File() || exact.exists())
        return exact;

    const auto parts = juce::StringArray::fromTokens (exact.getRelativePathFrom (root), "/", "");

    if (const auto onDisk = findSpelling (root, parts, 0); onDisk != juce::File())
        return onDisk;

    // Nothing of that name exists: a new file goes into the folders that do exist in some spelling,
    // so that saving never makes a second "user" beside "User".
    auto resolved = root;

    for (const auto& part : parts)
    {
        // Each part takes its first spelling without backing out. With only "user" on disk,
        // "User/New" becomes user/New.zel; below a missing folder nothing matches, so the id's
        // spelling is kept.
        const auto spellings = spellingsOf (resolved, part);
        resolved = spellings.isEmpty() ? resolved.getChildFile (part) : spellings.getFirst();
    }

    return resolved;
}

bool isFactoryPresetId (const juce::String& id)
{
    const auto text = id.trim().replace ("\\", "/");
    // The slash belongs to the compared prefix, so "user/Lead" is a user preset while "Users/Lead"
    // is not.
    return text.isNotEmpty() && text.contains ("/") && ! text.startsWithIgnoreCase (juce::String (userBankName) + "/");
}

bool isInUserFolder (const juce::File& root, const juce::File& file)
{
    if (root.getFullPathName().isEmpty() || file.getFullPathName().isEmpty())
        return false;

    if (! file.isAChildOf (root))
        return false;

    auto bankFolder = file;

    // Climbs to the ancestor directly below root. The isAChildOf check above guarantees that the
    // climb meets root and ends.
    while (bankFolder.getParentDirectory() != root)
        bankFolder = bankFolder.getParentDirectory();

    // A file lying directly in root is its own bankFolder, so one that is merely named "User" does
    // not count.
    return bankFolder != file && bankFolder.getFileName().equalsIgnoreCase (userBankName);
}
} // namespace zelvox::presets
