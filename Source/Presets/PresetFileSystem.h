#pragma once

#include <juce_core/juce_core.h>

namespace zelvox::presets
{
/** Every change that the preset library makes on disk, and the write-permission probe that guards
    it. Reads go straight to juce::File; only the operations that can be refused by the operating
    system pass through here, so that a test can refuse them even when it runs as root, where
    permission bits refuse nothing.

    Thread contract: message thread only. The real file system is stateless; a test double may keep
    its own lists of refused paths. */
class FileSystem
{
public:
    virtual ~FileSystem() = default;

    virtual bool hasWriteAccess (const juce::File& fileOrFolder) const;

    /** Creates the folder and its missing parents; true when it exists as a folder afterwards. */
    virtual bool createDirectory (const juce::File& folder) const;

    /** Writes the bytes to a temporary file beside the target and swaps it in whole; true only when
        the swap succeeded and the target then holds exactly size bytes. The temporary file is gone
        afterwards in every case. A hidden temporary file keeps a half-written file out of listings. */
    virtual bool writeThroughTemporary (const juce::File& target, const void* data, size_t size,
                                        bool hiddenTemporary) const;

    virtual bool deleteFile (const juce::File& file) const;
    virtual bool moveFile (const juce::File& source, const juce::File& target) const;
    virtual bool copyFile (const juce::File& source, const juce::File& target) const;
};

/** Where writeThroughTemporary puts a target's bytes before the swap: a new file beside the target
    whose name ends in ".partial", never in the target's own extension, so that what an interrupted
    write leaves behind is never listed as a preset. */
juce::File temporaryFileBeside (const juce::File& target, bool hidden);

/** The operating system's file system. */
const FileSystem& realFileSystem();
} // namespace zelvox::presets
