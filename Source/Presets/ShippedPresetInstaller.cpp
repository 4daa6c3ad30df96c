/*
 * Brings the preset folder into line with the embedded presets and records in a shared flag
 * whether that worked. syncEmbeddedPresets moves strays into their banks, matches entries with
 * embedded files, writes the banks and passes the resulting list to installShippedPresets. That
 * step compares each target byte for byte, rewrites what differs, then deletes stale files and
 * finally replaces the manifest. The order matters: each later stage runs only when the earlier
 * counts are zero, so the old manifest survives a failed run and guides the next one.
 */
#include "Presets/ShippedPresetInstaller.h"

#include "Presets/PresetFolders.h"
#include "Presets/PresetOrder.h"

#include <cstring>

namespace zelvox::presets
{
std::atomic<bool> shippedPresetInstallFailed { false };

namespace
{
/** Publishes the outcome however the installation ends, an exception included. */
struct PublishOutcome
{
    // Held by reference so that the destructor reads the final counts. The result must be declared
    // before this object, because locals are destroyed in reverse order.
    const ShippedPresetInstallResult& result;
    ~PublishOutcome() { shippedPresetInstallFailed.store (result.failed()); }
};

bool isWritableFolder (const juce::File& folder, const FileSystem& fileSystem)
{
    return ensureDirectory (folder, fileSystem) && fileSystem.hasWriteAccess (folder);
}

bool holdsExactly (const juce::File& file, const void* data, size_t size)
{
    // The size test settles most mismatches without reading the file.
    if (! file.existsAsFile() || file.getSize() != (juce::int64) size)
        return false;

    juce::MemoryBlock contents;

    return file.loadFileAsData (contents) && contents.getSize() == size
        && std::memcmp (contents.getData(), data, size) == 0;
}

bool isShippedBank (const juce::String& bank)
{
    return bank.equalsIgnoreCase (factoryBankName) || bank.equalsIgnoreCase (vorBankName);
}

const void* findResourceBytes (const juce::String& resourceName, const ResourceTable& resources, size_t& size)
{
    // Cleared first so that a lookup which leaves the size alone cannot pass on the caller's old
    // value.
    size = 0;

    if (const auto* data = resources.getData (resourceName.toRawUTF8(), size); data != nullptr && size > 0)
        return data;

    // A list made by an older build may name a resource by its file name.
    for (int i = 0; i < resources.getNumResources(); ++i)
    {
        const auto* name = resources.getResourceName (i);
        const auto* source = name != nullptr ? resources.getSourceFileName (name) : nullptr;

        // The first source name that matches decides: if its data is empty the search ends with
        // null and does not try later resources.
        if (source != nullptr && resourceName.equalsIgnoreCase (juce::String::fromUTF8 (source)))
        {
            const auto* data = resources.getData (name, size);
            return data != nullptr && size > 0 ? data : nullptr;
        }
    }

    size = 0;
    return nullptr;
}

const EmbeddedFile* findEmbeddedFile (const std::vector<EmbeddedFile>& files, const ShippedPresetEntry& entry)
{
    // The whole relative path is tried over the full list before the bare file name, so a file of
    // the same name from another bank cannot win over an exact path.
    for (const auto& file : files)
        if (file.sourceFileName.equalsIgnoreCase (entry.relativePath))
            return &file;

    for (const auto& file : files)
        if (file.sourceFileName.equalsIgnoreCase (entry.fileName))
            return &file;

    return nullptr;
}

void deleteStalePresets (const juce::File& root, const juce::StringArray& previousManifest,
                         const juce::StringArray& installed, ShippedPresetInstallResult& result,
                         const FileSystem& fileSystem)
{
    for (const auto& line : previousManifest)
    {
        // Manifest lines come from a file on disk, so they are normalised and checked like new
        // paths. A blank line fails the check and is skipped.
        const auto path = normaliseShippedPath (line);

        // A line that differs from a shipped path only in letter case names the file just installed
        // on a case-blind file system, so it is never treated as stale.
        if (! isValidShippedPath (path) || installed.contains (path, true))
            continue;

        const auto stale = root.getChildFile (path);

        // The path must still lie below the root before anything is deleted. A stale file that is
        // already gone is no failure; only a refused delete is counted.
        if (stale.isAChildOf (root) && stale.existsAsFile() && ! fileSystem.deleteFile (stale))
            ++result.staleDeleteFailures;
    }
}

void writeManifest (const juce::File& root, juce::StringArray installed, ShippedPresetInstallResult& result,
                    const FileSystem& fileSystem)
{
    // The list was taken by value, so sorting it leaves the caller's order alone.
    sortManifestLines (installed);
    auto text = installed.joinIntoString ("\n");

    if (! installed.isEmpty())
        text << "\n";

    const auto manifest = root.getChildFile (shippedManifestFileName);
    const auto* bytes = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();

    // An empty list gives a size of 0 and so counts as a write failure instead of replacing the
    // manifest with an empty one. After the swap the file is read back and compared.
    if (size > 0 && writeFileThroughTemporary (manifest, bytes, size, fileSystem) && holdsExactly (manifest, bytes, size))
        result.manifestWritten = true;
    else
        ++result.writeFailures;
}
} // namespace

bool ensureDirectory (const juce::File& folder, const FileSystem& fileSystem)
{
    if (folder.getFullPathName().isEmpty())
        return false;

    if (folder.exists())
        return folder.isDirectory();

    return fileSystem.createDirectory (folder);
}

juce::String normaliseShippedPath (const juce::String& path)
{
    // For example " \Factory//Lead.zel " is trimmed and turned to "/Factory//Lead.zel", loses its
    // leading slash, and ends as "Factory/Lead.zel".
    auto text = path.trim().replace ("\\", "/");

    while (text.startsWith ("/"))
        text = text.substring (1);

    // Repeats because one pass turns three slashes into two, not one.
    while (text.contains ("//"))
        text = text.replace ("//", "/");

    return text;
}

bool isValidShippedPath (const juce::String& path)
{
    // The ".." test looks at the whole text, so a name such as "Factory/A..B.zel" is refused too.
    // A bare file name fails for want of a slash.
    return path.isNotEmpty() && path.contains ("/") && ! path.endsWith ("/") && ! path.contains ("..")
        && ! path.contains (":") && ! path.startsWithIgnoreCase (juce::String (userBankName) + "/");
}

bool writeFileThroughTemporary (const juce::File& file, const void* data, size_t size, const FileSystem& fileSystem)
{
    if (data == nullptr || size == 0)
        return false;

    if (! isWritableFolder (file.getParentDirectory(), fileSystem))
        return false;

    return fileSystem.writeThroughTemporary (file, data, size, false);
}

bool relocatePresetFile (const juce::File& source, const juce::File& target, const FileSystem& fileSystem)
{
    // Nothing to move counts as success, so a caller does not stop at a source that has vanished.
    if (! source.existsAsFile())
        return true;

    // The file already in the bank wins whatever the two contain; the stray is not compared with
    // it.
    if (target.existsAsFile())
        return fileSystem.deleteFile (source);

    if (! ensureDirectory (target.getParentDirectory(), fileSystem))
        return false;

    if (fileSystem.moveFile (source, target))
        return true;

    // Copying is the fallback when the move is refused. Once the copy is in place the result is
    // true, even if the source cannot be deleted and stays behind.
    if (! fileSystem.copyFile (source, target))
        return false;

    fileSystem.deleteFile (source);
    return true;
}

void relocateFactoryPresetFiles (const juce::File& root, const std::vector<ShippedPresetEntry>& entries,
                                 const FileSystem& fileSystem)
{
    if (! ensureDirectory (root, fileSystem))
        return;

    // Listed once and one level deep, before the loop below creates bank folders.
    const auto subfolders = root.findChildFiles (juce::File::findDirectories, false, "*");

    juce::StringArray shippedBanks;

    for (const auto& entry : entries)
        if (entry.bank.isNotEmpty() && ! shippedBanks.contains (entry.bank, true))
            shippedBanks.add (entry.bank);

    for (const auto& entry : entries)
    {
        if (entry.fileName.isEmpty() || entry.bank.isEmpty())
            continue;

        const auto bankFolder = root.getChildFile (entry.bank);

        if (! ensureDirectory (bankFolder, fileSystem))
            continue;

        juce::Array<juce::File> candidates;

        // The loose copy is the first candidate. With no target yet, it is moved there, and strays
        // from other banks then find the target present and are deleted.
        if (const auto loose = root.getChildFile (entry.fileName); loose.existsAsFile())
            candidates.add (loose);

        // Only the banks this build ships are searched: a folder the user made is the user's.
        for (const auto& folder : subfolders)
        {
            const auto name = folder.getFileName().trim();

            if (name.equalsIgnoreCase (entry.bank) || name.equalsIgnoreCase (userBankName)
                || ! shippedBanks.contains (name, true))
                continue;

            if (const auto stray = folder.getChildFile (entry.fileName); stray.existsAsFile())
                candidates.add (stray);
        }

        const auto target = bankFolder.getChildFile (entry.fileName);

        // A failed candidate ends the search for this entry only; the next entry is still handled.
        for (const auto& candidate : candidates)
            if (! relocatePresetFile (candidate, target, fileSystem))
                break;
    }
}

ShippedPresetInstallResult installShippedPresets (const juce::File& root, const juce::Array<ShippedPresetFile>& items,
                                                  int entriesLeftOut, const FileSystem& fileSystem,
                                                  const ResourceTable& resources)
{
    ShippedPresetInstallResult result;
    const PublishOutcome publish { result };

    result.missingResources = juce::jmax (0, entriesLeftOut);

    // An existing root has to be writable; an absent one has to be created first and then pass the
    // same test.
    const auto rootUsable = root.getFullPathName().isNotEmpty()
                         && (root.isDirectory() ? fileSystem.hasWriteAccess (root)
                                                : fileSystem.createDirectory (root) && fileSystem.hasWriteAccess (root));

    if (! rootUsable)
    {
        ++result.writeFailures;
        return result;
    }

    juce::StringArray previousManifest;

    // Read before any file changes, since it is the sole record here of what the last complete run
    // installed.
    if (const auto manifest = root.getChildFile (shippedManifestFileName); manifest.existsAsFile())
        previousManifest.addLines (manifest.loadFileAsString());

    // A build that ships nothing is broken; treating its empty list as "nothing is shipped any more"
    // would delete every shipped preset on disk.
    if (items.isEmpty())
        ++result.missingResources;

    juce::StringArray installed;

    for (const auto& item : items)
    {
        const auto path = normaliseShippedPath (item.relativePath);

        if (! isValidShippedPath (path))
        {
            ++result.writeFailures;
            continue;
        }

        // Noted before the bytes are looked up, so the list holds the paths meant to be there, not
        // just those written. Paths that differ in case are kept as separate lines.
        installed.addIfNotAlreadyThere (path, false);

        size_t size = 0;
        const auto* data = findResourceBytes (item.resourceName, resources, size);

        if (data == nullptr)
        {
            ++result.missingResources;
            continue;
        }

        const auto target = root.getChildFile (path);

        if (! target.isAChildOf (root))
        {
            ++result.writeFailures;
            continue;
        }

        // A file that already matches is left untouched, so a repeated run over a complete folder
        // rewrites no preset at this step.
        if (holdsExactly (target, data, size))
            continue;

        if (! writeFileThroughTemporary (target, data, size, fileSystem) || ! holdsExactly (target, data, size))
            ++result.writeFailures;
    }

    // Any missing resource or failed write leaves old presets in place, since the installed list
    // may then be incomplete.
    if (result.missingResources == 0 && result.writeFailures == 0)
        deleteStalePresets (root, previousManifest, installed, result, fileSystem);

    // A failed delete also holds back the new manifest. If the old one lists A and B, the build
    // ships A, and B cannot be deleted, the old manifest stays and B is tried again next time.
    if (result.missingResources == 0 && result.writeFailures == 0 && result.staleDeleteFailures == 0)
        writeManifest (root, installed, result, fileSystem);

    return result;
}

void syncEmbeddedPresets (const juce::File& root, const juce::String& stateType,
                          const std::vector<ShippedPresetEntry>& entries, const FileSystem& fileSystem,
                          const ResourceTable& resources)
{
    // Without an application-data folder nothing can be installed; say so rather than keep an
    // earlier instance's success.
    if (root.getFullPathName().isEmpty())
    {
        shippedPresetInstallFailed.store (true);
        return;
    }

    if (! ensureDirectory (root, fileSystem))
        return;

    const auto files = listEmbeddedFiles (presetFileExtension, resources);
    // Must precede the writes below. Otherwise a target would already exist and a stray would be
    // deleted instead of moved.
    relocateFactoryPresetFiles (root, entries, fileSystem);

    // Counts embedded files with the wrong root tag and entries without a usable file, so one bad
    // file can count twice. The outcome depends only on whether the sum is zero.
    int entriesLeftOut = 0;

    for (const auto& file : files)
        if (! isPresetDataWithRootTag (file.data, file.size, stateType))
            ++entriesLeftOut;

    juce::Array<ShippedPresetFile> items;

    for (const auto& entry : entries)
    {
        if (entry.fileName.isEmpty() || entry.bank.isEmpty())
            continue;

        const auto* file = findEmbeddedFile (files, entry);

        if (file == nullptr || ! isPresetDataWithRootTag (file->data, file->size, stateType))
        {
            ++entriesLeftOut;
            continue;
        }

        // Listed before the bank folder is created, so that a folder failure still reaches the
        // install step and is counted there.
        items.add ({ file->resourceName, entry.bank + "/" + entry.fileName });

        const auto bankFolder = root.getChildFile (entry.bank);

        if (! ensureDirectory (bankFolder, fileSystem))
            continue;

        // Shipped banks are restored on every run; the install step below verifies every file.
        if (const auto target = bankFolder.getChildFile (entry.fileName); isShippedBank (entry.bank) || ! target.existsAsFile())
            fileSystem.writeThroughTemporary (target, file->data, (size_t) file->size, true);
    }

    installShippedPresets (root, items, entriesLeftOut, fileSystem, resources);
}
} // namespace zelvox::presets
