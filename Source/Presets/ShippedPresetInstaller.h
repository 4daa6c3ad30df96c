#pragma once

#include "Presets/EmbeddedPresets.h"
#include "Presets/PresetFileSystem.h"

#include <atomic>

/** Keeps the preset folder in step with the presets this build ships: stray copies are moved into
    their bank, shipped files are rewritten from the embedded bytes whenever they differ, and presets
    an earlier build shipped are deleted, guided by the manifest of what was installed last time.
    The "User" bank is never written, moved or deleted.

    Thread contract: message thread only (the processor's first timer tick). Several instances, in one
    process or several, may install into one root at once: every file is written to a temporary file
    beside it and swapped in whole, so readers see old or new contents and the last writer wins. */
namespace zelvox::presets
{
inline constexpr auto shippedManifestFileName = ".zelvox-shipped-presets-v1.txt";

/** One item of the install list: the resource with the bytes and the target below the root. */
struct ShippedPresetFile
{
    juce::String resourceName;
    juce::String relativePath; // bank "/" file name, e.g. "Factory/Default.zel"
};

/** The outcome of one installation. */
struct ShippedPresetInstallResult
{
    juce::int32 missingResources = 0;
    juce::int32 writeFailures = 0;
    juce::int32 staleDeleteFailures = 0;
    bool manifestWritten = false;

    bool failed() const noexcept
    {
        return missingResources != 0 || writeFailures != 0 || staleDeleteFailures != 0 || ! manifestWritten;
    }
};

/** Set by every installation to whether it failed; the last one wins. Shared by every processor
    instance of one loaded deliverable; the preset browser shows a notice while it is set. */
extern std::atomic<bool> shippedPresetInstallFailed;

/** Whether the folder exists as a folder afterwards (an existing plain file gives false). */
bool ensureDirectory (const juce::File& folder, const FileSystem& fileSystem = realFileSystem());

/** Trims, turns "\" into "/", drops leading slashes and folds repeated ones. */
juce::String normaliseShippedPath (const juce::String& path);

/** A normalised path names a shipped preset: bank "/" name, no "..", no ":", not in "User". */
bool isValidShippedPath (const juce::String& normalisedPath);

/** Writes bytes through a temporary file beside the file, into a parent folder that exists (or is
    created) and is writable; true when swapped in with the right size. */
bool writeFileThroughTemporary (const juce::File& file, const void* data, size_t size,
                                const FileSystem& fileSystem = realFileSystem());

/** Moves a stray copy to its target, or deletes it when the target is already there. */
bool relocatePresetFile (const juce::File& source, const juce::File& target,
                         const FileSystem& fileSystem = realFileSystem());

/** Moves shipped presets found directly in the root or in another shipped bank's folder into their
    own bank. Folders the user made, and "User", are never searched. */
void relocateFactoryPresetFiles (const juce::File& root, const std::vector<ShippedPresetEntry>& entries,
                                 const FileSystem& fileSystem = realFileSystem());

/** Installs the list and rewrites the manifest. entriesLeftOut counts shipped presets that could not
    be put on the list; like an empty list, any of them makes the run a failure before stale files
    are deleted, so a broken build never deletes presets it failed to ship. */
ShippedPresetInstallResult installShippedPresets (const juce::File& root, const juce::Array<ShippedPresetFile>& items,
                                                  int entriesLeftOut = 0,
                                                  const FileSystem& fileSystem = realFileSystem(),
                                                  const ResourceTable& resources = embeddedResourceTable());

/** The whole run: relocate, write the shipped banks, install. No root at all counts as a failed
    installation; a root that cannot be made a folder skips the run. */
void syncEmbeddedPresets (const juce::File& root, const juce::String& stateType,
                          const std::vector<ShippedPresetEntry>& entries,
                          const FileSystem& fileSystem = realFileSystem(),
                          const ResourceTable& resources = embeddedResourceTable());
} // namespace zelvox::presets
