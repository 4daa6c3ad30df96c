#include "Presets/PresetFolders.h"

namespace zelvox::presets
{
namespace
{
std::optional<juce::File>& applicationDataOverride()
{
    static std::optional<juce::File> folder;
    return folder;
}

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

    if (isFileSystemRoot (folder) || isFileSystemRoot (parent))
        return false;

    return folder.isDirectory() || parent.isDirectory();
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

    const auto base = name.contains ("/") ? root : root.getChildFile (userBankName);
    const auto candidate = base.getChildFile (name + presetFileExtension);

    return candidate.isAChildOf (base) ? candidate : juce::File();
}

bool isFactoryPresetId (const juce::String& id)
{
    const auto text = id.trim().replace ("\\", "/");
    return text.isNotEmpty() && text.contains ("/") && ! text.startsWithIgnoreCase (juce::String (userBankName) + "/");
}

bool isInUserFolder (const juce::File& root, const juce::File& file)
{
    if (root.getFullPathName().isEmpty() || file.getFullPathName().isEmpty())
        return false;

    return file.isAChildOf (root.getChildFile (userBankName));
}
} // namespace zelvox::presets
