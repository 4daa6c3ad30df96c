/*
 * Loads, saves and deletes presets for one processor, turning a preset id into a file and each
 * refusal into a sentence. A load goes from id to file, bytes and parsed document, and reaches the
 * processor as its last step. A save runs the other way, from a copy of the live state through XML
 * to text on disk. Each operation ends in fail or succeed, which keep lastError in step with the
 * returned bool. The root folder is looked up anew on each call rather than cached.
 */
#include "Presets/PresetProvider.h"

#include "PluginProcessor.h"
#include "Presets/PresetDocument.h"
#include "Presets/PresetFolders.h"
#include "StateDocument.h"

namespace zelvox::presets
{
namespace
{
const juce::Identifier idProperty ("id");

juce::String noRootMessage()
{
    return "The preset folder is not available: the user's application-data folder could not be found.";
}

juce::String invalidIdMessage (const juce::String& presetId)
{
    return presetId.trim().quoted() + " is not a valid preset name.";
}
} // namespace

ProcessorPresetProvider::ProcessorPresetProvider (VortaneAudioProcessor& p, CabSelectionView* view,
                                                  const FileSystem& files) :
    processor (p),
    cabView (view),
    fileSystem (files)
{
}

ProcessorPresetProvider::~ProcessorPresetProvider() = default;

juce::File ProcessorPresetProvider::getPresetRootFolder()
{
    return getUserPresetFolder();
}

juce::File ProcessorPresetProvider::getPresetFile (const juce::String& presetId)
{
    return findPresetFile (getPresetRootFolder(), presetId);
}

bool ProcessorPresetProvider::isFactoryPreset (const juce::String& presetId)
{
    return isFactoryPresetId (presetId);
}

bool ProcessorPresetProvider::isInUserFolder (const juce::File& file)
{
    // The full qualification is needed: inside the class the bare name would find this member and
    // not the free function of the same name.
    return zelvox::presets::isInUserFolder (getPresetRootFolder(), file);
}

void ProcessorPresetProvider::removeChildrenWithId (juce::ValueTree& tree, const juce::String& id)
{
    // Walks backwards because removing a child moves the later ones down by one; a forward walk
    // would step over the neighbour of a removed child. The null undo manager means the removal
    // cannot be undone.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);

        if (child.hasProperty (idProperty) && child[idProperty].toString() == id)
            tree.removeChild (i, nullptr);
    }
}

bool ProcessorPresetProvider::loadPreset (const juce::String& presetId)
{
    if (getPresetRootFolder().getFullPathName().isEmpty())
        return fail (noRootMessage());

    const auto file = getPresetFile (presetId);

    if (file.getFullPathName().isEmpty())
        return fail (invalidIdMessage (presetId));

    juce::MemoryBlock bytes;

    if (const auto error = readPresetFile (file, bytes); error.isNotEmpty())
        return fail (error);

    juce::ValueTree document;

    // Parsing fills a separate tree, so a damaged file is refused before the processor has been
    // handed anything.
    if (! parsePresetDocument (processor.getValueTreeState(), bytes.getData(), bytes.getSize(), document))
        return fail (file.getFileName().quoted() + " is not a valid preset file; nothing was changed.");

    const PresetLoadServices services { cabView, publishUserIRBank, afterLoad };

    if (! applyLoadedPreset (processor, services, presetId, document))
        return fail (file.getFileName().quoted() + " could not be applied.");

    return succeed();
}

bool ProcessorPresetProvider::savePreset (const juce::String& presetId, bool overwrite)
{
    if (getPresetRootFolder().getFullPathName().isEmpty())
        return fail (noRootMessage());

    const auto file = getPresetFile (presetId);
    const auto folder = file.getParentDirectory();

    if (file.getFullPathName().isEmpty())
        return fail (invalidIdMessage (presetId));

    // Tests the resolved path and not the id, before any folder is created.
    if (! isInUserFolder (file))
        return fail ("Presets can only be saved in the User bank; " + presetId.trim().quoted() + " is a factory preset.");

    if (! folder.isDirectory() && ! fileSystem.createDirectory (folder))
        return fail ("The folder " + folder.getFullPathName().quoted() + " could not be created.");

    const bool exists = file.existsAsFile();

    // An existing file is tested itself; for a new one the folder that will receive it is tested,
    // which is why the folder has to be created first.
    if (! fileSystem.hasWriteAccess (exists ? file : folder))
        return fail ((exists ? file : folder).getFullPathName().quoted() + " is read-only.");

    if (exists && ! overwrite)
        return fail ("A preset named " + file.getFileNameWithoutExtension().quoted() + " already exists.");

    auto& parameters = processor.getValueTreeState();
    // Works on a copy, so the interface properties and children removed below stay in the live
    // state.
    auto state = parameters.copyState();
    state.removeProperty ("uiLastTab", nullptr);
    state.removeProperty ("uiShortcutsEnabled", nullptr);
    removeChildrenWithId (state, "advancedPanelVisible");
    removeChildrenWithId (state, "pedalsPanelVisible");

    // What the copy carries under this tag is dropped because the paths and cabinet choices are
    // written afresh below from the processor and the view.
    for (int i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).hasType (StateDocument::userIrStateTag))
            state.removeChild (i, nullptr);

    const auto selectionOf = [this] (int cabinet)
    {
        const bool shown = cabView != nullptr && cabView->hasSelector (cabinet);
        // Without a view or selector the pair is false and 1. With one, an index of 0 or less is
        // raised to 1.
        return std::pair { shown && cabView->isShowingUserList (cabinet),
                           shown ? juce::jmax (1, cabView->getSelectedIndex (cabinet)) : 1 };
    };

    const auto [cab1User, cab1Index] = selectionOf (1);
    const auto [cab2User, cab2Index] = selectionOf (2);

    auto xml = state.createXml();

    if (xml == nullptr)
        return fail ("The current sound could not be read.");

    StateDocument::writeUserIRState (*xml, StateDocument::userIrStateTag, processor.getUserIRPaths(), cab1User,
                                     cab1Index, cab2User, cab2Index);
    auto document = juce::ValueTree::fromXml (*xml);
    const auto text = buildPresetDocument (parameters, document).removeCharacters ("\r");

    if (text.isEmpty())
        return fail ("The preset document could not be built.");

    // The length is the UTF-8 byte count, not the character count; the two differ as soon as a
    // name holds an accented letter.
    if (! fileSystem.writeThroughTemporary (file, text.toRawUTF8(), text.getNumBytesAsUTF8(), false))
        return fail ("The preset file " + file.getFullPathName().quoted() + " could not be written.");

    if (! file.existsAsFile() || file.getSize() < 1)
        return fail ("The preset file " + file.getFullPathName().quoted() + " is missing after saving.");

    // Reached only after the file was found on disk with at least one byte, so a failed save does
    // not mark the sound as clean.
    processor.markPresetClean (presetId);
    return succeed();
}

bool ProcessorPresetProvider::deletePreset (const juce::String& presetId)
{
    // Comes before the root check, so a factory id gets its own message even when there is no
    // preset folder.
    if (isFactoryPreset (presetId))
        return fail ("Factory presets cannot be deleted.");

    if (getPresetRootFolder().getFullPathName().isEmpty())
        return fail (noRootMessage());

    const auto file = getPresetFile (presetId);

    // Guards the delete by location as well: an id that passed the factory test must still resolve
    // to a file in the user folder.
    if (file.getFullPathName().isEmpty() || ! isInUserFolder (file))
        return fail (invalidIdMessage (presetId));

    if (! file.existsAsFile())
        return fail ("The preset " + presetId.trim().quoted() + " does not exist.");

    if (! fileSystem.deleteFile (file))
        return fail ("The preset file " + file.getFullPathName().quoted() + " could not be deleted.");

    return succeed();
}

bool ProcessorPresetProvider::fail (const juce::String& message)
{
    // Returns false so that callers can store the reason and leave in one statement.
    lastError = message;
    return false;
}

bool ProcessorPresetProvider::succeed()
{
    lastError.clear();
    return true;
}
} // namespace zelvox::presets
