#pragma once

#include "Presets/PresetApply.h"
#include "Presets/PresetFileSystem.h"
#include "Presets/PresetFolders.h"
#include "Presets/ShippedPresetInstaller.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <set>

namespace presettest
{
/** A fresh folder under the temporary directory, removed with everything in it at the end. */
class TempFolder
{
public:
    TempFolder() :
        folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("vortane-preset-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const juce::String& path) const { return folder.getChildFile (path); }

private:
    juce::File folder;
};

/** An application-data folder of its own, so that nothing reaches the user's real one, and the
    preset root below it. */
struct FreshHome
{
    TempFolder home;
    juce::File applicationData = home / ".config";
    zelvox::presets::ScopedApplicationDataFolder scoped { applicationData };

    juce::File root() const { return zelvox::presets::getUserPresetFolder(); }
};

/** The file system with permissions that work even for root: paths listed as read-only refuse
    what an unprivileged user's read-only file or folder would refuse, and listed targets refuse to
    be written at all. */
class RefusingFileSystem : public zelvox::presets::FileSystem
{
public:
    void makeReadOnly (const juce::File& fileOrFolder) { readOnly.insert (fileOrFolder.getFullPathName()); }
    void failWritesTo (const juce::File& target) { failingTargets.insert (target.getFullPathName()); }

    bool hasWriteAccess (const juce::File& f) const override
    {
        if (isReadOnly (f) || (! f.exists() && isReadOnly (f.getParentDirectory())))
            return false;

        return FileSystem::hasWriteAccess (f);
    }

    bool createDirectory (const juce::File& folder) const override
    {
        auto existing = folder;

        while (! existing.exists() && existing.getParentDirectory() != existing)
            existing = existing.getParentDirectory();

        return ! isReadOnly (existing) && FileSystem::createDirectory (folder);
    }

    bool writeThroughTemporary (const juce::File& target, const void* data, size_t size, bool hidden) const override
    {
        if (failingTargets.count (target.getFullPathName()) > 0 || isReadOnly (target.getParentDirectory()))
            return false;

        return FileSystem::writeThroughTemporary (target, data, size, hidden);
    }

    bool deleteFile (const juce::File& file) const override
    {
        return ! isReadOnly (file.getParentDirectory()) && FileSystem::deleteFile (file);
    }

    bool moveFile (const juce::File& source, const juce::File& target) const override
    {
        return ! isReadOnly (source.getParentDirectory()) && ! isReadOnly (target.getParentDirectory())
            && FileSystem::moveFile (source, target);
    }

    bool copyFile (const juce::File& source, const juce::File& target) const override
    {
        return ! isReadOnly (target.getParentDirectory()) && FileSystem::copyFile (source, target);
    }

private:
    bool isReadOnly (const juce::File& f) const { return readOnly.count (f.getFullPathName()) > 0; }

    std::set<juce::String> readOnly, failingTargets;
};

/** The cab page's two selectors, as far as preset loads and saves use them. */
class FakeCabView : public zelvox::presets::CabSelectionView
{
public:
    struct Selector
    {
        bool present = true;
        bool user = false;
        int index = 1;
    };

    struct Call
    {
        int cabinet;
        bool user;
        int index;
        bool fallback;
        bool operator== (const Call& o) const
        {
            return cabinet == o.cabinet && user == o.user && index == o.index && fallback == o.fallback;
        }
    };

    bool hasSelector (int cabinet) const override { return selector (cabinet).present; }
    bool isShowingUserList (int cabinet) const override { return selector (cabinet).user; }
    int getSelectedIndex (int cabinet) const override { return selector (cabinet).index; }

    void restoreCabSelection (int cabinet, bool user, int index, bool fallback) override
    {
        calls.push_back ({ cabinet, user, index, fallback });
        auto& s = selectors[(size_t) (cabinet - 1)];

        if (! s.present)
            return;

        s.user = user && ! fallback;
        s.index = fallback ? 1 : juce::jmax (1, index);
    }

    Selector& selector (int cabinet) { return selectors[(size_t) (cabinet - 1)]; }
    const Selector& selector (int cabinet) const { return selectors[(size_t) (cabinet - 1)]; }

    std::array<Selector, 2> selectors;
    std::vector<Call> calls;
};

inline juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

/** The processor's first-tick install of the shipped presets, into a root of the test's choice. */
inline void installShipped (const juce::File& root, const zelvox::presets::FileSystem& fileSystem =
                                                        zelvox::presets::realFileSystem())
{
    constexpr auto stateType = "VortaneParameters";
    zelvox::presets::syncEmbeddedPresets (root, stateType, zelvox::presets::buildEmbeddedPresetList (stateType),
                                          fileSystem);
}

/** A mono or stereo 32-bit float WAV file made of the given channels. */
inline void writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate)
{
    juce::AudioBuffer<float> buffer ((int) channels.size(), (int) channels[0].size());

    for (size_t ch = 0; ch < channels.size(); ++ch)
        buffer.copyFrom ((int) ch, 0, channels[ch].data(), (int) channels[ch].size());

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned int) channels.size(), 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
} // namespace presettest
