// Saving and restoring the plug-in state document, and the clean-snapshot baseline that modified
// tracking compares against.

#include "PluginProcessor.h"
#include "StateDocument.h"
#include "UserIRFiles.h"

namespace
{
// Used when a restored document names no preset and when markPresetClean is given a blank ID.
constexpr auto defaultPresetId = "Factory/Default";
// Applies to normalised values from 0 to 1 and absorbs the rounding left by a trip through text.
constexpr float cleanValueTolerance = 1.0e-6f;
} // namespace

using namespace StateDocument;

void VortaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState returns a separate copy, so stripping session data from it leaves the live tree
    // alone.
    auto state = parameters.copyState();
    stripSessionState (state);

    auto root = state.createXml();

    if (root == nullptr)
        return;

    // An index of 0 means a factory cabinet, so the flag that a user file is in use is simply
    // index > 0.
    const auto cab1 = getCabUserIRIndex (1), cab2 = getCabUserIRIndex (2);
    writeUserIRState (*root, userIrStateTag, getUserIRPaths(), cab1 > 0, cab1, cab2 > 0, cab2);

    juce::String presetPath, snapshotText;
    bool snapshotValid = false;

    {
        // The three fields are copied under one lock so they describe the same preset. The XML
        // work happens after it is released.
        const juce::ScopedLock lock (stateLock);
        presetPath = currentPresetPath;
        snapshotText = cleanSnapshotText;
        snapshotValid = cleanSnapshotValid;
    }

    const auto normalised = normaliseSnapshotText (snapshotText, parameters.state.getType());
    auto* document = root->createNewChildElement (presetDocumentTag);
    document->setAttribute ("currentPresetPath", presetPath);
    // Empty text is written as "0" even if the flag was set, so a saved document never claims a
    // valid snapshot without its text.
    document->setAttribute ("cleanSnapshotValid", snapshotValid && normalised.isNotEmpty() ? "1" : "0");
    document->createNewChildElement (cleanSnapshotTag)->addTextElement (normalised);

    root->setAttribute ("uiLastTab", (int) uiLastTab.load());
    root->setAttribute ("tunerFastModeSession", tunerFastMode.load() ? "1" : "0");

    copyXmlToBinary (*root, destData);
}

// The blob is parsed and checked before replaceState, and a rejected one returns before reaching
// it. After that the order is parameters, user IR bank, cabinet selection, clean baseline and
// finally the dirty flags, each step relying on those before it.
void VortaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Held for the whole restore, so two overlapping calls cannot mix one state's parameters with
    // the other's bank or baseline.
    const std::lock_guard<std::mutex> serialised (restoreLock);

    const auto root = parseStateBlob (data, sizeInBytes);
    const auto stateType = parameters.state.getType();

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (stateType.toString()))
        return;

    if (! collectParamValues (*root, parameters, documentElementNames()))
        return;

    auto tree = juce::ValueTree::fromXml (*root);

    if (! applyParamValues (tree, parameters))
        return;

    // The preset document: which preset is current and what it looked like when clean.
    juce::String presetId (defaultPresetId), snapshotText;
    bool snapshotValid = false;
    juce::XmlElement* lastDocument = nullptr;

    // If the document appears more than once, the last one wins.
    for (auto* child : root->getChildWithTagNameIterator (presetDocumentTag))
        lastDocument = child;

    if (lastDocument != nullptr)
    {
        // A missing attribute gives the default ID here. One that is present but blank stays empty
        // and is replaced by the default further down.
        presetId = lastDocument->getStringAttribute ("currentPresetPath", defaultPresetId).trim();
        snapshotValid = lastDocument->getBoolAttribute ("cleanSnapshotValid");

        if (auto* snapshot = lastDocument->getChildByName (cleanSnapshotTag))
            snapshotText = snapshot->getAllSubText().trim();
    }

    snapshotText = normaliseSnapshotText (snapshotText, stateType);

    if (snapshotValid && snapshotText.isNotEmpty())
    {
        // Assumed bad until the text has parsed, its values have been collected and applied, and
        // it has been written out again. Failure at any step leaves the flag false, and
        // markPresetClean then builds a new baseline.
        snapshotValid = false;

        if (auto snapshotRoot = juce::parseXML (snapshotText))
        {
            if (collectParamValues (*snapshotRoot, parameters, documentElementNames()))
            {
                auto snapshotTree = juce::ValueTree::fromXml (*snapshotRoot);

                if (applyParamValues (snapshotTree, parameters))
                    if (auto completed = snapshotTree.createXml())
                    {
                        snapshotText = completed->toString();
                        snapshotValid = true;
                    }
            }
        }
    }
    else
    {
        snapshotValid = false;
    }

    applyPresetParameters (parameters, tree);

    // The user impulse responses are read before anything changes. A selection that cannot be
    // resolved plays the factory cabinet but keeps the stored cabinet number for the next save.
    const auto userIrState = readUserIRState (*root, { userIrStateTag, legacyUserIrStateTag });
    auto loaded = UserIRFiles::loadFiles (userIrState.paths);
    lastUserIRLoadMessages = loaded.rejected;

    // Returns a position in the newly loaded list, counted from 1, or 0 for the factory cabinet.
    const auto resolve = [&] (bool usesUser, const juce::String& path, int storedIndex)
    {
        if (! userIrState.found || ! usesUser)
            return 0;

        // The path is tried first because positions can shift. If a file was saved as number 3 and
        // an earlier one no longer loads, its path finds it at 2.
        if (const auto byPath = indexOfUserIrPath (loaded.paths, path); byPath > 0)
            return byPath;

        // The stored number counts only when no path was saved. A path that fails to match gives
        // 0, so a different file at the same position is not played in its place. With three files
        // loaded, a stored 4 also gives 0.
        return path.trim().isEmpty() && storedIndex >= 1 && storedIndex <= loaded.paths.size() ? storedIndex : 0;
    };

    const int userSelection[] = { resolve (userIrState.cab1UseUser, userIrState.cab1UserPath, userIrState.cab1UserIndex),
                                  resolve (userIrState.cab2UseUser, userIrState.cab2UserPath, userIrState.cab2UserIndex) };

    // Held to 0 to 3; a state without the attribute opens on tab 1.
    uiLastTab.store (root->hasAttribute ("uiLastTab") ? juce::jlimit (0, 3, root->getIntAttribute ("uiLastTab")) : 1);

    // updateUserIrModified returns at once while this is set, so half-restored values are not
    // compared. The earlier value is kept and put back later, so a load already in progress is not
    // ended here.
    const bool wasLoading = stateLoadInProgress.exchange (true);
    parameters.replaceState (tree);
    // The bank has to be published before the loop below, because the selected numbers refer to
    // the new list.
    publishUserIRBank (std::move (loaded.irs));

    for (const int cabinet : { 1, 2 })
    {
        if (const auto index = userSelection[cabinet - 1]; index > 0)
        {
            selectCabUserIr (cabinet, index);
        }
        else
        {
            ampEngineA.selectFactoryIR (cabinet);
            ampEngineB.selectFactoryIR (cabinet);
            poller.pending.store (true);
            updateUserIrModified();
        }
    }

    stateLoadInProgress.store (wasLoading);

    // A state without this attribute leaves the tuner mode as it is.
    if (root->hasAttribute ("tunerFastModeSession"))
        setTunerFastMode (root->getIntAttribute ("tunerFastModeSession") != 0);

    bool baselineApplied = false;

    if (snapshotValid && snapshotText.isNotEmpty())
    {
        {
            const juce::ScopedLock lock (stateLock);
            currentPresetPath = presetId.isNotEmpty() ? presetId : juce::String (defaultPresetId);
            cleanSnapshotText = snapshotText;
            cleanSnapshotValid = true;
        }

        // The restored preset id is news to the editor even when the modified flag stays as it was.
        requestChangeNotification();

        // Fills the clean values from the snapshot and clears the changed bits, so the comparison
        // below starts from an empty mask.
        baselineApplied = applyParamElements (snapshotText);

        if (baselineApplied && ! stateLoadInProgress.load())
        {
            for (auto& word : changedParameterMask)
                word.store (0);

            // Live values are compared with the snapshot because a state can be saved with edits
            // on top of its preset. Those edits must still show as changes after the restore.
            for (int i = 0; i < trackedParameterCount; ++i)
            {
                const auto* p = trackedParameters[(size_t) i];
                const auto value = p != nullptr ? juce::jlimit (0.0f, 1.0f, p->getValue()) : 0.0f;

                // Each word holds 64 parameters: number 70 is bit 6 of word 1.
                if (std::abs (value - cleanParameterValues[(size_t) i].load()) > cleanValueTolerance)
                    changedParameterMask[(size_t) (i >> 6)].fetch_or (uint64_t { 1 } << (i & 63));
            }

            // Ends in refreshPresetModified, so it has to run after the mask has been filled.
            updateUserIrModified();
        }
    }

    // Without a usable snapshot the restored values become their own baseline.
    if (! baselineApplied)
        markPresetClean (presetId);

    // The whole state was replaced, so every group is marked, whichever values really changed.
    for (auto* flag : { &generalDirty, &toneStackDirty, &powerAmpDirty, &cabDirty, &eqDirty, &rackDirty })
        flag->store (true);

    forcedRefreshCount.store (forcedRefreshBlocks);
    poller.pending.store (true);
}

// Replaces the parameters but not the user IR selection, which markPresetClean then takes into the
// new baseline as it stands. That call copies the live state, so it has to follow replaceState.
void VortaneAudioProcessor::applyPresetTree (const juce::ValueTree& presetTree, const juce::String& presetId)
{
    const bool wasLoading = stateLoadInProgress.exchange (true);
    parameters.replaceState (presetTree);
    stateLoadInProgress.store (wasLoading);

    for (auto* flag : { &generalDirty, &toneStackDirty, &powerAmpDirty, &cabDirty, &eqDirty, &rackDirty })
        flag->store (true);

    forcedRefreshCount.store (forcedRefreshBlocks);
    markPresetClean (presetId);
    poller.pending.store (true);
}

// Stores normalised values. An empty slot is stored as 0, the same value setStateInformation uses
// for it, so it never counts as changed.
void VortaneAudioProcessor::captureCleanParameterValues() noexcept
{
    for (int i = 0; i < trackedParameterCount; ++i)
    {
        const auto* p = trackedParameters[(size_t) i];
        cleanParameterValues[(size_t) i].store (p != nullptr ? juce::jlimit (0.0f, 1.0f, p->getValue()) : 0.0f);
    }
}

// Changes the clean baseline, not the parameters themselves. It returns false before touching
// anything if the text does not parse or has the wrong root tag.
bool VortaneAudioProcessor::applyParamElements (const juce::String& snapshotText)
{
    const auto root = juce::parseXML (snapshotText.trim());

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return false;

    // Starting from the live values means a parameter missing from the snapshot counts as
    // unchanged.
    captureCleanParameterValues();

    for (auto* child : root->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = child->getStringAttribute ("id");
        const auto hash = id.hashCode();

        for (int i = 0; i < trackedParameterCount; ++i)
        {
            const auto index = (size_t) i;
            auto* p = trackedParameters[index];

            // The hash comparison skips most string compares, and the full ID then rules out a
            // collision.
            if (trackedParameterHashes[index] != hash || trackedParameterIds[index] != id || p == nullptr)
                continue;

            const auto text = child->getStringAttribute ("value").trim();

            if (text.isNotEmpty())
            {
                const auto& range = p->getNormalisableRange();
                // Snapped to a legal step before normalising, so the baseline matches what a
                // parameter can hold. With a linear range of 0 to 10 in steps of 0.1, the text
                // 2.53 becomes 2.5 and is stored as 0.25.
                const auto snapped = range.snapToLegalValue ((float) text.getDoubleValue());
                cleanParameterValues[index].store (juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (snapped)));
            }

            break;
        }
    }

    {
        const juce::ScopedLock lock (stateLock);
        cleanUserIrText = readUserIRStateText (*root);
    }

    for (auto& word : changedParameterMask)
        word.store (0);

    userIrDiffers.store (false);
    presetModified.store (false);
    return true;
}

// Makes the current live state the baseline: its text is stored for saving, its normalised values
// for comparison, and all modified flags are cleared.
void VortaneAudioProcessor::markPresetClean (const juce::String& presetId)
{
    auto id = presetId.trim();

    if (id.isEmpty())
        id = defaultPresetId;

    auto state = parameters.copyState();
    stripSessionState (state);

    // In the form a restore brings a stored snapshot to, so that saving it again gives the same text.
    applyParamValues (state, parameters);
    juce::String snapshot;

    if (auto xml = state.createXml())
    {
        const auto cab1 = getCabUserIRIndex (1), cab2 = getCabUserIRIndex (2);
        writeUserIRState (*xml, userIrStateTag, getUserIRPaths(), cab1 > 0, cab1, cab2 > 0, cab2);
        snapshot = xml->toString();
    }

    {
        const juce::ScopedLock lock (stateLock);
        currentPresetPath = id;
        cleanSnapshotText = snapshot;
        // If no XML could be made the text is empty, and the snapshot is marked invalid.
        cleanSnapshotValid = snapshot.isNotEmpty();
    }

    captureCleanParameterValues();

    // Built before the lock is taken, so the lock covers only the assignment.
    const auto userIrText = getUserIRStateText();

    {
        const juce::ScopedLock lock (stateLock);
        cleanUserIrText = userIrText;
    }

    for (auto& word : changedParameterMask)
        word.store (0);

    userIrDiffers.store (false);
    presetModified.store (false);
    requestChangeNotification();
}

// Compares the current cabinet selection and file paths, as text, with the clean ones.
void VortaneAudioProcessor::updateUserIrModified()
{
    if (stateLoadInProgress.load())
        return;

    juce::String clean;

    {
        const juce::ScopedLock lock (stateLock);
        clean = cleanUserIrText;
    }

    userIrDiffers.store (clean != getUserIRStateText());
    refreshPresetModified();
}

juce::String VortaneAudioProcessor::getUserIRStateText() const
{
    return userIRStateText (getCabUserIRIndex (1), getCabUserIRIndex (2), getUserIRPaths());
}

juce::StringArray VortaneAudioProcessor::getUserIRPaths() const
{
    return userIRBank.getPaths();
}

juce::StringArray VortaneAudioProcessor::getUserIRNames() const
{
    return userIRBank.getNames();
}

// Only engine A is asked, since selections are sent to both engines alike. Any number other than 2
// means cabinet 1.
int VortaneAudioProcessor::getCabUserIRIndex (int cabinet) const
{
    return ampEngineA.getCabUserIndex (cabinet == 2 ? 2 : 1);
}

int VortaneAudioProcessor::takeFailedCabUserIr (int cabinet)
{
    const auto cab = cabinet == 2 ? 2 : 1;
    // Both engines are asked before choosing, so a failure in B is still taken when A reports one
    // too. A's result has priority, and 0 means neither failed.
    const auto failedA = ampEngineA.takeFailedCabUserIndex (cab);
    const auto failedB = ampEngineB.takeFailedCabUserIndex (cab);
    return failedA != 0 ? failedA : failedB;
}

void VortaneAudioProcessor::selectCabUserIr (int cabinet, int userIndex)
{
    const auto cab = cabinet == 2 ? 2 : 1;
    ampEngineA.selectUserIR (cab, userIndex);
    ampEngineB.selectUserIR (cab, userIndex);
    // Raised once both engines have the selection, so the poller does not act on only one of them.
    poller.pending.store (true);
    updateUserIrModified();
}

// Ownership of the thread moves to importWorkers, and the two flags are shared with it.
// joinFinished runs on each adoption, so clean-up does not wait for shutdown.
void VortaneAudioProcessor::adoptImportWorker (std::unique_ptr<std::thread> worker,
                                               std::shared_ptr<std::atomic<bool>> cancelFlag,
                                               std::shared_ptr<std::atomic<bool>> finished)
{
    importWorkers->adopt (std::move (worker), std::move (cancelFlag), std::move (finished));
    importWorkers->joinFinished();
}

void VortaneAudioProcessor::publishUserIRBank (AmpCore::UserIRBank::List&& irs)
{
    userIRBank.publish (std::move (irs));
    // Raised after publishing, so a poller that sees it finds the new bank.
    poller.pending.store (true);
}
