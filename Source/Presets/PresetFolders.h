#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Where presets live and how a preset id names a file.

    A preset id is a bank and a name joined by "/" without the extension ("Factory/Default"); a bare
    name is a preset of the "User" bank. Every preset is root/<bank>/<name>.zel below one per-user
    preset root. Everything here is a pure function of its arguments and the file system: nothing is
    cached and nothing is created. Message thread. */
namespace zelvox::presets
{
inline constexpr auto presetFileExtension = ".zel";
inline constexpr auto userBankName = "User";
inline constexpr auto factoryBankName = "Factory";
inline constexpr auto vorBankName = "Vor";
inline constexpr auto factoryDefaultId = "Factory/Default";

/** The per-user application-data folder (~/.config), or the folder a ScopedApplicationDataFolder
    put in its place. */
juce::File getApplicationDataFolder();

/** Puts another application-data folder in place of the user's own while it lives, so that tests
    never touch the real one. Message thread; nest them like scopes. */
class ScopedApplicationDataFolder
{
public:
    explicit ScopedApplicationDataFolder (const juce::File& folder);
    ~ScopedApplicationDataFolder();

private:
    std::optional<juce::File> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedApplicationDataFolder)
};

/** The preset root below an application-data folder: zelvox/Vortane/Presets when zelvox/Vortane is a
    folder, else zelvox/VORTANE/Presets. An unusable application-data folder (none at all, the
    file-system root, a folder directly in it, or one that neither exists nor could be created in an
    existing parent) gives no root, the empty file, so that nothing is ever made at "/" or in the
    working directory. */
juce::File presetRootFor (const juce::File& applicationData);

/** The preset root of this user; the empty file when there is none. */
juce::File getUserPresetFolder();

/** Trims, turns "\" into "/", drops one ".zel" (any case) and folds repeated slashes. */
juce::String normalisePresetId (const juce::String& id);

/** The file of a preset id below root, or the empty file for an id that is refused (empty, a
    leading or trailing "/", "..", ":", or a file that would fall outside its bank) or when there is
    no root. */
juce::File presetFileForId (const juce::File& root, const juce::String& id);

/** The file of a preset id as it lies on disk. Ids compare without regard to case but Linux file
    names do not, so where presetFileForId's spelling of a folder or of the file does not exist, a
    sibling whose name differs only in letter case stands in for it (the first in code-point order
    when there are several); the parts that match nothing keep the id's spelling. An existing exact
    spelling always wins. */
juce::File findPresetFile (const juce::File& root, const juce::String& id);

/** Every id with a bank other than "User" names a factory preset; bare names are user presets. */
bool isFactoryPresetId (const juce::String& id);

/** Whether a file lies anywhere below root/User, the folder's name taken in any letter case. */
bool isInUserFolder (const juce::File& root, const juce::File& file);
} // namespace zelvox::presets
