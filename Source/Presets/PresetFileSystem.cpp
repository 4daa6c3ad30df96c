/*
 * Forwards each disk change to juce::File, except the whole-file write, which is built from steps:
 * fill a temporary file beside the target, close it, swap it in and check the result. Callers work
 * through the virtual methods, so a subclass can refuse any of them, and realFileSystem hands out
 * one shared instance.
 */
#include "Presets/PresetFileSystem.h"

namespace zelvox::presets
{
namespace
{
constexpr int writeBufferBytes = 0x8000;
constexpr auto temporarySuffix = ".partial";
} // namespace

bool FileSystem::hasWriteAccess (const juce::File& fileOrFolder) const
{
    return fileOrFolder.hasWriteAccess();
}

bool FileSystem::createDirectory (const juce::File& folder) const
{
    return folder.createDirectory().wasOk() && folder.isDirectory();
}

bool FileSystem::writeThroughTemporary (const juce::File& target, const void* data, size_t size,
                                        bool hiddenTemporary) const
{
    // Refusing empty data here means a target is never replaced by an empty file.
    if (data == nullptr || size == 0 || target.getFullPathName().isEmpty())
        return false;

    juce::TemporaryFile temporary (target, temporaryFileBeside (target, hiddenTemporary));

    {
        // The inner block closes the stream before the swap; Windows can refuse to rename a file
        // that is still open.
        juce::FileOutputStream stream (temporary.getFile(), writeBufferBytes);

        if (! stream.openedOk() || ! stream.write (data, size))
            return false;

        stream.flush();

        // Buffered bytes may reach the disk only at the flush, so a full disk can first show here.
        if (stream.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary() && target.existsAsFile()
        && target.getSize() == (juce::int64) size;
}

bool FileSystem::deleteFile (const juce::File& file) const
{
    return file.deleteFile();
}

bool FileSystem::moveFile (const juce::File& source, const juce::File& target) const
{
    return source.moveFileTo (target);
}

bool FileSystem::copyFile (const juce::File& source, const juce::File& target) const
{
    return source.copyFileTo (target);
}

juce::File temporaryFileBeside (const juce::File& target, bool hidden)
{
    const auto stem = juce::String (hidden ? "." : "") + target.getFileName() + "_temp"
                    + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    return target.getParentDirectory().getNonexistentChildFile (stem, temporarySuffix, false);
}

const FileSystem& realFileSystem()
{
    static const FileSystem fileSystem;
    return fileSystem;
}
} // namespace zelvox::presets
