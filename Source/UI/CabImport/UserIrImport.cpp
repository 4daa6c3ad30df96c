/*
 * Turns the files and folders a user chose into loaded impulse responses and the dialog text that
 * reports on them. The worker thread widens the choice to whole folders, filters the listing by
 * extension, then opens, measures and decodes one file at a time within shared count and byte
 * limits. The survivors are sorted before the preferred entry is looked up, because that index is
 * a position in the sorted list. A shared cancel flag is polled between steps, and the finished
 * result is posted to the message thread.
 */
#include "UI/CabImport/UserIrImport.h"

#include "UserIRFiles.h"

#include <algorithm>

namespace
{
bool sameFile (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}

// Keeps the first occurrence and its position. The scan is linear per insertion, so filling a list
// costs quadratic time; the candidate limit bounds that for files.
void addUnique (juce::Array<juce::File>& list, const juce::File& file)
{
    for (const auto& existing : list)
        if (sameFile (existing, file))
            return;

    list.add (file);
}

bool hasImportExtension (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    return extension == ".wav" || extension == ".aif" || extension == ".aiff";
}

using Outcome = UserIRFiles::Outcome;

/** One file through the limits, counted into the result; false when the import was cancelled. */
bool loadOne (const juce::File& file, const UserIrImportLimits& limits, const std::atomic<bool>& cancelled,
              UserIrImportResult& result, juce::int64& totalBytes)
{
    // The opened file is passed on to the length check and the decoder, so size and length are
    // judged before any decoding work is spent.
    UserIRFiles::OpenFile opened;
    juce::String message;
    const auto outcome = UserIRFiles::open (file, limits.maxFileBytes, opened, message);

    // Cancellation is tested before the outcome, so a cancelled import stops without counting this
    // file as a failure.
    if (cancelled.load())
        return false;

    if (outcome == Outcome::badSize)
    {
        // Returning true after counting a failure lets the caller go on to the next file; false
        // would end the whole import.
        ++result.sizeCount;
        return true;
    }

    if (outcome != Outcome::loaded)
    {
        ++result.unreadableCount;
        return true;
    }

    if (UserIRFiles::lengthInSeconds (opened) > limits.maxSeconds)
    {
        ++result.tooLongCount;
        return true;
    }

    // The budget is tested on the expected mono size, 4 bytes a sample, before decoding. With the
    // default limits, 3 second files at 48 kHz take 576000 bytes each, so 466 fit and the 467th is
    // refused before the count limit of 512 is reached. The import goes on after a refusal, so a
    // shorter file later in the list may still fit.
    if ((int) result.records.size() >= limits.maxIrs || totalBytes + 4 * opened.numSamples > limits.maxTotalBytes)
    {
        ++result.limitCount;
        return true;
    }

    if (cancelled.load())
        return false;

    AmpCore::UserIRBank::IR ir;
    const auto decoded = UserIRFiles::decode (file, opened, ir, message);

    if (cancelled.load())
        return false;

    if (decoded != Outcome::loaded)
    {
        ++result.unreadableCount;
        return true;
    }

    // Only a decoded file is charged, and by the length it really holds. The cast makes the
    // multiplication 64-bit.
    totalBytes += 4 * (juce::int64) ir.samples.getNumSamples();
    result.records.push_back (std::move (ir));
    return true;
}

// Returns a 1-based position in the sorted records. Entry 1 is the answer when no single file was
// chosen, when that file has gone, or when nothing matches, even if the list is empty.
int findPreferredIndex (const std::vector<AmpCore::UserIRBank::IR>& records, const juce::File& preferred)
{
    if (preferred.getFullPathName().isEmpty() || ! preferred.existsAsFile())
        return 1;

    const auto position = [&records] (auto matches)
    {
        for (size_t i = 0; i < records.size(); ++i)
            if (matches (records[i]))
                return (int) i + 1;

        return 0;
    };

    const auto path = preferred.getFullPathName();
    const auto byPath = position ([&path] (const auto& r) { return r.path.equalsIgnoreCase (path); });

    // Only a path match beyond entry 1 settles it here; a match at entry 1 goes on to the name
    // search, whose fallback is also 1.
    if (byPath > 1)
        return byPath;

    const auto name = preferred.getFileNameWithoutExtension();
    const auto byName = position ([&name] (const auto& r) { return r.name.equalsIgnoreCase (name); });
    return byName > 0 ? byName : 1;
}
} // namespace

UserIrCandidates findUserIrCandidates (const juce::Array<juce::File>& chosen, const UserIrImportLimits& limits,
                                       const std::atomic<bool>& cancelFlag)
{
    UserIrCandidates found;
    juce::Array<juce::File> folders;

    for (const auto& item : chosen)
    {
        if (item.isDirectory())
        {
            addUnique (folders, item);
            continue;
        }

        // A file is preferred only when it was the sole choice; with two or more items no entry
        // stands out and the first record is selected.
        if (chosen.size() == 1 && item.existsAsFile())
            found.preferredFile = item;

        // The parent counts even if the chosen file itself no longer exists. Two files chosen from
        // one folder add that folder once, so it is walked once.
        if (const auto parent = item.getParentDirectory(); parent.isDirectory())
            addUnique (folders, parent);
    }

    found.hasFolders = ! folders.isEmpty();

    if (! found.hasFolders)
        return found;

    found.messageFolder = found.preferredFile.existsAsFile() ? found.preferredFile.getParentDirectory() : folders[0];

    juce::Array<juce::File> candidates;

    for (const auto& folder : folders)
    {
        // The limit is shared by all folders, so a first folder that fills it leaves the later
        // ones unvisited.
        if (candidates.size() >= limits.maxCandidates || cancelFlag.load())
            break;

        // Each folder was a directory when it was collected, but it may have vanished since. Only
        // the first such folder is remembered, and the walk continues with the others.
        if (! folder.isDirectory())
        {
            if (found.unreadableFolder.getFullPathName().isEmpty())
                found.unreadableFolder = folder;

            continue;
        }

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        {
            if (candidates.size() >= limits.maxCandidates || cancelFlag.load())
                break;

            const auto file = entry.getFile();

            if (file.existsAsFile() && ! file.isHidden() && ! file.getFileName().startsWith ("."))
                addUnique (candidates, file);
        }
    }

    // The extension filter runs after the listing, so other kinds of file use up the candidate
    // limit too: with 1000 allowed and 300 text files listed among them, at most 700 files are
    // left to read.
    for (const auto& file : candidates)
        if (hasImportExtension (file))
            addUnique (found.files, file);

    return found;
}

UserIrImportResult loadUserIrFiles (const UserIrCandidates& candidates, const UserIrImportLimits& limits,
                                    const std::shared_ptr<std::atomic<bool>>& cancelFlag)
{
    UserIrImportResult result;
    result.cancelFlag = cancelFlag;
    // The folder details are copied before any reading, so the message can be chosen even when no
    // record is loaded.
    result.unreadableFolder = candidates.unreadableFolder;
    result.messageFolder = candidates.messageFolder;
    result.hasFolders = candidates.hasFolders;
    result.hadCandidates = ! candidates.files.isEmpty();
    result.records.reserve ((size_t) candidates.files.size());

    // Stands in for a null flag, so the loop can poll one reference without testing a pointer each
    // time.
    static const std::atomic<bool> neverCancelled { false };
    const auto& cancelled = cancelFlag != nullptr ? *cancelFlag : neverCancelled;
    juce::int64 totalBytes = 0;

    for (const auto& file : candidates.files)
    {
        // Stopping keeps the records loaded so far; the flag carried in the result is what tells
        // the receiver that it was cancelled.
        if (cancelled.load())
            break;

        // Whatever a file holds, it costs the import that one file and nothing more.
        try
        {
            if (! loadOne (file, limits, cancelled, result, totalBytes))
                break;
        }
        catch (...)
        {
            ++result.unreadableCount;
        }
    }

    std::sort (result.records.begin(), result.records.end(),
               [] (const auto& a, const auto& b) { return a.name.compareIgnoreCase (b.name) < 0; });

    // Must follow the sort, since sorting moves the records that the index refers to.
    result.preferredIndex = findPreferredIndex (result.records, candidates.preferredFile);
    return result;
}

UserIrImportResult runUserIrImport (const UserIrImportRequest& request)
{
    static const std::atomic<bool> neverCancelled { false };
    const auto& cancelled = request.cancelFlag != nullptr ? *request.cancelFlag : neverCancelled;

    auto result = loadUserIrFiles (findUserIrCandidates (request.chosen, request.limits, cancelled), request.limits,
                                   request.cancelFlag);
    result.selector = request.selector;
    return result;
}

// The caller owns a joinable thread and must join or detach it before destroying the pointer,
// because the destructor of a joinable std::thread ends the program.
std::unique_ptr<std::thread> startUserIrImportThread (UserIrImportRequest request,
                                                      std::shared_ptr<std::atomic<bool>> finished,
                                                      std::function<void (UserIrImportResult&&)> onResult)
{
    return std::make_unique<std::thread> (
        [request = std::move (request), finished = std::move (finished), onResult = std::move (onResult)]
        {
            // Held by shared pointer because the posted callback must be copyable; copying it then
            // copies a pointer and not the samples.
            auto result = std::make_shared<UserIrImportResult>();

            try
            {
                *result = runUserIrImport (request);
            }
            catch (...)
            {
                // The import threw before its result was assigned, so the selector and cancel flag
                // are filled in here for the receiver.
                result->selector = request.selector;
                result->cancelFlag = request.cancelFlag;
                result->unreadableCount = 1;
            }

            // Set before the post, so a true flag means the import work is over, not that the
            // result has been delivered or the thread has exited.
            if (finished != nullptr)
                finished->store (true);

            juce::MessageManager::callAsync ([result, onResult] { onResult (std::move (*result)); });
        });
}

//==============================================================================
juce::String userIrDisplayName (const juce::File& file, bool keepSpaces)
{
    const auto name = file.getFileName();
    const auto trimmed = name.trim();

    // A name of spaces alone would show as blank, so the full path is used, even when spaces are
    // to be kept.
    if (trimmed.isEmpty())
        return file.getFullPathName();

    return keepSpaces ? name : trimmed;
}

juce::String userIrPermissionMessage (const juce::String& productName, const juce::String& folderName)
{
    return productName + " doesn't have permission to access " + folderName + ".";
}

juce::String userIrNoValidCabsMessage (const juce::String& folderName)
{
    return "No valid cabs could be loaded from " + folderName + ".";
}

juce::String userIrFailuresMessage (int failures)
{
    return juce::String (failures) + " cabs couldn't be loaded.";
}

juce::String userIrResultMessage (const UserIrImportResult& result, const juce::String& productName)
{
    // The tests run in order of priority and at most one message results. An unreadable folder is
    // reported even if other folders gave records, and the failure count appears only when
    // something was loaded: 10 loaded, 2 too long and 1 of bad size give "3 cabs couldn't be
    // loaded."
    if (result.isCancelled() || ! result.hasFolders)
        return {};

    // Before any file was read the names are the walk's (trimmed); afterwards the dialogs keep a
    // name's own spaces.
    const auto keepSpaces = result.hadCandidates;

    if (result.unreadableFolder.getFullPathName().isNotEmpty())
        return userIrPermissionMessage (productName, userIrDisplayName (result.unreadableFolder, keepSpaces));

    if (result.records.empty())
        return userIrNoValidCabsMessage (userIrDisplayName (result.messageFolder, keepSpaces));

    return result.failures() > 0 ? userIrFailuresMessage (result.failures()) : juce::String();
}
