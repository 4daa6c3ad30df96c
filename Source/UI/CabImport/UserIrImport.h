#pragma once

#include "DSP/Cabinet/UserIRBank.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

/** The user impulse-response import, apart from its selector: what the user chose goes in as a
    request, the worker thread widens it to whole folders, reads the files within the limits and hands
    back a result for the message thread to publish. Nothing here touches the selector, the processor
    or the editor, so the worker and the audio thread never meet. */

/** The bounds of one import's work and memory. */
struct UserIrImportLimits
{
    juce::int64 maxFileBytes = 3145728;     // 3 MiB: larger files are rejected
    double maxSeconds = 3.0;                // longer impulse responses are rejected
    int maxIrs = 512;                       // at most this many are loaded
    juce::int64 maxTotalBytes = 268435456;  // 256 MiB of loaded mono samples, 4 bytes each
    int maxCandidates = 1000;               // files listed from the folders, before the extension filter
};

/** Built on the message thread, then owned and read only by the worker. */
struct UserIrImportRequest
{
    juce::Component::SafePointer<juce::Component> selector; // where the result goes
    juce::Array<juce::File> chosen;                          // the chooser's results, in order
    UserIrImportLimits limits;
    std::shared_ptr<std::atomic<bool>> cancelFlag = std::make_shared<std::atomic<bool>> (false);
};

/** What the folder walk found for a request. */
struct UserIrCandidates
{
    juce::Array<juce::File> files;  // the WAV and AIFF files to read, in the order found
    juce::File preferredFile;       // the chosen file when exactly one existing file was chosen
    juce::File messageFolder;       // the folder named in "No valid cabs could be loaded from" messages
    juce::File unreadableFolder;    // the first folder that was no longer a directory, else empty
    bool hasFolders = false;        // false: nothing chosen was or lay in a folder; no message at all
};

/** Built by the worker, posted to the message thread. */
struct UserIrImportResult
{
    juce::Component::SafePointer<juce::Component> selector;
    std::vector<AmpCore::UserIRBank::IR> records; // sorted by name, ignoring case
    int preferredIndex = 1;                       // 1-based entry to select
    juce::File unreadableFolder, messageFolder;
    bool hasFolders = false;
    bool hadCandidates = false;                   // some file had a WAV or AIFF extension
    int tooLongCount = 0, sizeCount = 0, unreadableCount = 0, limitCount = 0;
    std::shared_ptr<std::atomic<bool>> cancelFlag;

    int failures() const noexcept { return tooLongCount + sizeCount + unreadableCount + limitCount; }
    bool isCancelled() const noexcept { return cancelFlag != nullptr && cancelFlag->load(); }
};

/** Widens the chosen items to their folders (a chosen file brings in its whole folder) and lists the
    folders' own files, not their subfolders', skipping hidden and dot files, at most
    limits.maxCandidates, then keeps those with a ".wav", ".aif" or ".aiff" extension in any case. */
UserIrCandidates findUserIrCandidates (const juce::Array<juce::File>& chosen, const UserIrImportLimits& limits,
                                       const std::atomic<bool>& cancelFlag);

/** Reads the candidates within the limits: each is mixed to mono, silent and unreadable files are
    dropped and counted, and the records come back sorted by name with the preferred file's index. */
UserIrImportResult loadUserIrFiles (const UserIrCandidates& candidates, const UserIrImportLimits& limits,
                                    const std::shared_ptr<std::atomic<bool>>& cancelFlag);

/** The worker's whole body, without the posting: the walk, then the reading. */
UserIrImportResult runUserIrImport (const UserIrImportRequest& request);

/** Runs the import on a new thread; as its last acts the thread sets `finished` and posts the result
    to the message thread, where `onResult` receives it. Throws std::system_error when no thread can be
    started. */
std::unique_ptr<std::thread> startUserIrImportThread (UserIrImportRequest request,
                                                      std::shared_ptr<std::atomic<bool>> finished,
                                                      std::function<void (UserIrImportResult&&)> onResult);

//==============================================================================
/** A file or folder as the dialogs name it: its file name, trimmed (or untrimmed when keepSpaces and
    the trimmed form is not empty); the full path when the name is empty. */
juce::String userIrDisplayName (const juce::File& file, bool keepSpaces = false);

juce::String userIrPermissionMessage (const juce::String& productName, const juce::String& folderName);
juce::String userIrNoValidCabsMessage (const juce::String& folderName);
juce::String userIrFailuresMessage (int failures);

/** The dialog text a finished, not cancelled import shows; empty when it shows none. */
juce::String userIrResultMessage (const UserIrImportResult& result, const juce::String& productName);

/** The title of every import dialog. */
inline const char* const userIrDialogTitle = "User IRs";
