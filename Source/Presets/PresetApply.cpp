/*
 * Loads presets into the processor by two routes. A factory default, read from disk or from the
 * embedded resources, goes through applyFactoryDefault and changes parameters only. Any other
 * preset goes through applyLoadedPreset, which restores the whole document as plug-in state, puts
 * the tab and shortcut setting back, replaces the user bank and reselects both cabinets. The order
 * matters there: a cabinet's record is looked up among the paths accepted into the new bank, and
 * the clean state is recorded once the selections are settled.
 */
#include "Presets/PresetApply.h"

#include "UserIRFiles.h"

#include "DSP/Cabinet/FactoryCabCatalogue.h"
#include "PluginProcessor.h"
#include "Presets/PresetDocument.h"
#include "Presets/PresetFolders.h"
#include "StateDocument.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace zelvox::presets
{
namespace
{
constexpr auto shortcutsProperty = "uiShortcutsEnabled";

// The limits of the user bank: longer files would take seconds to turn into a convolver, and
// a cabinet capture is mono or stereo at an ordinary rate.




/** The full path of a stored path text, or empty when it is not an absolute path. */
juce::String fullPathOf (const juce::String& text)
{
    // Relative text is refused before a File is made from it, because juce::File expects an
    // absolute path. The full path name gives both sides of the later comparison the same form.
    const auto trimmed = text.trim();
    return juce::File::isAbsolutePath (trimmed) ? juce::File (trimmed).getFullPathName() : juce::String();
}

// One cabinet's stored selection. The index is 1-based and counts only when the path is blank.
struct CabinetRecord
{
    bool useUser = false;
    int userIndex = 0;
    juce::String userPath;
};

CabinetRecord cabinetRecord (const StateDocument::UserIRStateFields& fields, int cabinet)
{
    if (cabinet == 1)
        return { fields.cab1UseUser, fields.cab1UserIndex, fields.cab1UserPath };

    return { fields.cab2UseUser, fields.cab2UserIndex, fields.cab2UserPath };
}

/** The user entry a cabinet's record finds in the new bank, or 0 when the cabinet falls back. */
int findUserEntry (const CabinetRecord& record, const juce::StringArray& acceptedPaths)
{
    // A stored path wins over the index, because positions shift when a file is rejected. With
    // files A, B and C stored and B left out, a record for C with index 3 finds entry 2. A path
    // that is not found gives 0 and does not fall through to the index, which could name a
    // different file.
    if (record.userPath.trim().isNotEmpty())
    {
        const auto full = fullPathOf (record.userPath);
        return full.isEmpty() ? 0 : acceptedPaths.indexOf (full) + 1;
    }

    // An index below 1 counts as 1. With two accepted files, 0 gives entry 1, 2 gives entry 2 and
    // 3 gives 0; an empty bank gives 0 for any index.
    const auto index = juce::jmax (1, record.userIndex);
    return index <= acceptedPaths.size() ? index : 0;
}

void restoreCabinet (VortaneAudioProcessor& processor, CabSelectionView& view, int cabinet,
                     const CabinetRecord& record, const juce::StringArray& acceptedPaths)
{
    auto* indexParameter = processor.getValueTreeState().getParameter (cabinet == 1 ? "cab1Index" : "cab2Index");
    // At least 1, so that the range given to jlimit below stays valid even for an empty catalogue.
    const auto factoryCount = juce::jmax (1, (int) getFactoryCabCatalogue().size());
    const auto currentIndex = indexParameter != nullptr
                                ? juce::roundToInt (indexParameter->convertFrom0to1 (indexParameter->getValue()))
                                : 1;

    if (! record.useUser)
    {
        // The index parameter already holds the restored factory choice, so only the view is told,
        // with the number clamped to the catalogue.
        view.restoreCabSelection (cabinet, false, juce::jlimit (1, factoryCount, currentIndex), false);
        return;
    }

    if (const auto entry = findUserEntry (record, acceptedPaths); entry > 0)
    {
        view.restoreCabSelection (cabinet, true, entry, false);
        return;
    }

    // The user file is not in the new bank, so the cabinet goes to factory entry 1. This is the
    // one branch that also writes the parameter, and only if it differs, so the host sees no empty
    // gesture.
    view.restoreCabSelection (cabinet, false, 1, true);

    if (indexParameter != nullptr && currentIndex != 1)
    {
        indexParameter->beginChangeGesture();
        indexParameter->setValueNotifyingHost (indexParameter->convertTo0to1 (1.0f));
        indexParameter->endChangeGesture();
    }
}

/** Parses default preset bytes and makes their parameters the clean "Factory/Default". */
bool applyFactoryDefault (VortaneAudioProcessor& processor, const void* data, size_t size)
{
    auto& parameters = processor.getValueTreeState();
    juce::ValueTree document;

    // Data that is missing or does not parse ends here, before any parameter has been touched.
    if (data == nullptr || size == 0 || ! parsePresetDocument (parameters, data, size, document))
        return false;

    // Parameters only: the default preset leaves the user bank and the cabinets' selections alone.
    StateDocument::applyPresetParameters (parameters, document);
    processor.applyPresetTree (document, factoryDefaultId);
    return true;
}
} // namespace

UserIRBankBuild buildUserIRBankFromPaths (const juce::StringArray& paths)
{
    auto loaded = UserIRFiles::loadFiles (paths);
    return { std::move (loaded.irs), std::move (loaded.paths) };
}

bool loadFactoryDefault (VortaneAudioProcessor& processor, const juce::File& presetRoot)
{
    if (presetRoot.getFullPathName().isEmpty())
        return false;

    const auto file = presetRoot.getChildFile (factoryBankName).getChildFile (juce::String ("Default") + presetFileExtension);
    juce::MemoryBlock bytes;

    // readPresetFile returns a message on failure, so empty text means the bytes were read.
    if (readPresetFile (file, bytes).isNotEmpty())
        return false;

    return applyFactoryDefault (processor, bytes.getData(), bytes.getSize());
}

bool loadFactoryDefault (VortaneAudioProcessor& processor)
{
    return loadFactoryDefault (processor, getUserPresetFolder());
}

bool loadEmbeddedFactoryDefault (VortaneAudioProcessor& processor, const ResourceTable& resources)
{
    const auto fileName = juce::String ("Default") + presetFileExtension;
    const auto inFactoryBank = juce::String (factoryBankName) + "/" + fileName;

    // The names the install's lookup accepts for the shipped Factory/Default.zel.
    for (const auto& file : listEmbeddedFiles (presetFileExtension, resources))
    {
        const auto source = file.sourceFileName.replace ("\\", "/").trim();

        // The first matching name decides: if its data does not parse, the result is false and no
        // later file is tried.
        if (source.equalsIgnoreCase (fileName) || source.equalsIgnoreCase (inFactoryBank))
            return applyFactoryDefault (processor, file.data, (size_t) file.size);
    }

    return false;
}

bool applyLoadedPreset (VortaneAudioProcessor& processor, const PresetLoadServices& services,
                        const juce::String& presetId, const juce::ValueTree& document)
{
    auto& parameters = processor.getValueTreeState();

    // The tab and the shortcut setting belong to the user's session, not to the preset. They are
    // read now because the state restore below can overwrite both.
    const auto tab = processor.getLastTab();
    const bool hadShortcuts = parameters.state.hasProperty (shortcutsProperty);
    const auto shortcuts = parameters.state.getProperty (shortcutsProperty);

    const auto xml = document.createXml();

    if (xml == nullptr)
        return false;

    const auto selection = StateDocument::readUserIRState (
        *xml, { StateDocument::userIrStateTag, StateDocument::legacyUserIrStateTag });

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    // The preset takes the same path as a state restored by the host, which expects the binary
    // form rather than XML.
    processor.setStateInformation (state.getData(), (int) state.getSize());

    processor.setLastTab (juce::jlimit (0, 3, tab));

    // A setting that was absent before is removed again, otherwise one carried by the preset would
    // stay behind.
    if (hadShortcuts)
        parameters.state.setProperty (shortcutsProperty, shortcuts, nullptr);
    else
        parameters.state.removeProperty (shortcutsProperty, nullptr);

    auto bank = buildUserIRBankFromPaths (selection.paths);
    const auto acceptedPaths = bank.acceptedPaths;

    // Published before the cabinets are restored, since their entry numbers refer to positions in
    // this new bank.
    if (services.publishUserIRBank)
        services.publishUserIRBank (std::move (bank.entries));

    processor.updateUserIrModified();

    if (services.cabView != nullptr)
        for (const auto cabinet : { 1, 2 })
            restoreCabinet (processor, *services.cabView, cabinet, cabinetRecord (selection, cabinet), acceptedPaths);

    if (services.afterLoad)
        services.afterLoad();

    // Comes after the cabinets because a fallback may have set an index parameter to 1. That value
    // then belongs to the clean state, and a freshly loaded preset does not show as modified.
    processor.markPresetClean (presetId);
    processor.requestEqRebuild();
    return true;
}
} // namespace zelvox::presets
