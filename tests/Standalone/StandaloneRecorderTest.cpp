/*
 * Tests recording through the standalone holder: each take writes a DI file with the dry input and
 * an Amp file with the processed output, and the two must stay equally long and aligned. A test
 * starts a take, pumps blocks through an offline device, stops, and reads the files back. Results
 * reach the test by two ways: start errors as the returned text, the end of a take through
 * callbacks that run only once the posted messages are delivered. Other tests cover numbering, the
 * limiter, device loss, closing, allocations, a full queue and a device thread running alongside.
 */
#include "Standalone/StandaloneTestSupport.h"

#include "Support/AllocationCounter.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
constexpr int blockSize = 128;
constexpr double sampleRate = 48000.0;
const float lsb24 = 1.0f / 8388608.0f; // 2^-23, one step of a 24-bit sample

/** A LIVE holder on the 4-in / 2-out device with every channel open, recording into a fresh folder. */
struct RecorderRig
{
    RecorderRig()
    {
        holder = makeOfflineHolder (settings);
        openAllChannels (*holder);
        goLive (*holder);
        holder->onRecordingFinished = [this] (int n) { finished.add (n); };
        holder->onRecordingError = [this] (const juce::String& text) { errors.add (text); };
    }

    // The announcements are posted with copies of the callbacks, which point here.
    ~RecorderRig() { deliverPostedMessages(); }

    // Looked up anew on each call, because a test may change the device setup or replace the
    // holder, after which an older reference could point to a closed device.
    OfflineAudioIODevice& device() { return *currentOfflineDevice (holder->deviceManager); }

    // The switch is held as a float, so anything above one half counts as on.
    bool limiterOn()
    {
        auto& vortane = dynamic_cast<VortaneAudioProcessor&> (*holder->processor);
        return vortane.getValueTreeState().getRawParameterValue ("safeMode")->load() > 0.5f;
    }

    void setLimiter (bool on)
    {
        auto& vortane = dynamic_cast<VortaneAudioProcessor&> (*holder->processor);
        vortane.getValueTreeState().getParameter ("safeMode")->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    juce::File file (int number, bool di) const { return Holder::getRecordingFile (temp.folder, number, di); }

    // Members are destroyed in reverse order, so the holder goes before the settings, into which
    // its destructor still writes, and before the folder with its files.
    TemporaryFolder temp;
    juce::PropertySet settings;
    std::unique_ptr<Holder> holder;
    juce::Array<int> finished;
    juce::StringArray errors;
};

/** Checks one finished recording file: WAV, 24-bit, 48 kHz, with the given shape. */
void expectValidWav (const juce::File& file, int numChannels, juce::int64 numSamples)
{
    // A fatal assertion in this helper leaves only the helper; the calling test goes on. Tests
    // that read samples afterwards therefore check their own reader for null again.
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    auto reader = readWav (file);
    ASSERT_NE (reader, nullptr) << file.getFileName();
    EXPECT_EQ (reader->getFormatName(), "WAV file");
    EXPECT_EQ ((int) reader->numChannels, numChannels) << file.getFileName();
    EXPECT_EQ (reader->bitsPerSample, 24u) << file.getFileName();
    EXPECT_FALSE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->sampleRate, sampleRate) << file.getFileName();
    EXPECT_EQ (reader->lengthInSamples, numSamples) << file.getFileName();
}
} // namespace

TEST (StandaloneRecorder, RecordsTheDryInputAndTheOutputAsA24BitPair)
{
    RecorderRig rig;
    constexpr int numBlocks = 60;

    for (int i = 0; i < 5; ++i) // material before the recording must not reach the files
        rig.device().pump (blockSize);

    // The device's input is a function of channel and running sample number. With this position
    // kept, sample n of the DI file can be compared with input sample firstRecordedSample + n: had
    // the counter read 640, the file would have to begin with input sample 640.
    const auto firstRecordedSample = rig.device().getSamplesPumped();

    ASSERT_EQ (rig.holder->startRecording (rig.temp.folder), "");
    deliverPostedMessages();
    EXPECT_TRUE ((bool) rig.holder->isRecording.getValue());

    // Capturing begins between the start and the first recorded block, so that sample n of the
    // capture and sample n of the Amp file belong together.
    rig.device().startCapture (numBlocks * blockSize);

    for (int i = 0; i < numBlocks; ++i)
        rig.device().pump (blockSize);

    rig.holder->stopRecording (true, {});
    // The number of the finished take arrives as a posted message; without this delivery the list
    // would still be empty.
    deliverPostedMessages();

    EXPECT_FALSE ((bool) rig.holder->isRecording.getValue());
    EXPECT_EQ (rig.finished, juce::Array<int> { 1 });
    EXPECT_TRUE (rig.errors.isEmpty());
    EXPECT_EQ (rig.holder->getNumDroppedRecordingBlocks(), 0);

    expectValidWav (rig.file (1, true), 4, numBlocks * blockSize);
    expectValidWav (rig.file (1, false), 2, numBlocks * blockSize);

    auto diReader = readWav (rig.file (1, true));
    ASSERT_NE (diReader, nullptr);
    const auto di = readAll (*diReader);

    for (int ch = 0; ch < 4; ++ch)
        for (int n = 0; n < di.getNumSamples(); ++n)
            ASSERT_NEAR (di.getSample (ch, n), OfflineAudioIODevice::inputSample (ch, firstRecordedSample + n, sampleRate), lsb24)
                << "DI channel " << ch << " sample " << n;

    auto ampReader = readWav (rig.file (1, false));
    ASSERT_NE (ampReader, nullptr);
    const auto amp = readAll (*ampReader);
    const auto& played = rig.device().getCapturedOutput();
    EXPECT_GT (played.getRMSLevel (0, 0, played.getNumSamples()), 1.0e-3f) << "the rig played nothing";

    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < amp.getNumSamples(); ++n)
            ASSERT_NEAR (amp.getSample (ch, n), played.getSample (ch, n), lsb24) << "Amp channel " << ch << " sample " << n;
}

TEST (StandaloneRecorder, InputsThatExistButAreNotActiveGiveOneSilentDIChannel)
{
    RecorderRig rig;
    auto setup = rig.holder->deviceManager.getAudioDeviceSetup();
    // The device keeps its four inputs, they are just not switched on. That still allows a take,
    // with one silent DI channel to keep the pair complete, whereas a device with no inputs at all
    // is refused.
    setup.inputChannels.clear();
    ASSERT_EQ (rig.holder->deviceManager.setAudioDeviceSetup (setup, true), "");

    ASSERT_EQ (rig.holder->startRecording (rig.temp.folder), "");

    for (int i = 0; i < 4; ++i)
        rig.device().pump (blockSize);

    rig.holder->stopRecording (true, {});

    expectValidWav (rig.file (1, true), 1, 4 * blockSize);
    auto reader = readWav (rig.file (1, true));
    ASSERT_NE (reader, nullptr);
    const auto di = readAll (*reader);
    EXPECT_EQ (di.getMagnitude (0, 0, di.getNumSamples()), 0.0f);
}

TEST (StandaloneRecorder, NumberingSkipsEveryNumberWithAFileOfItsPair)
{
    // The expected number is the lowest for which neither a DI nor an Amp file exists. For the
    // full pair and the lone DI, 1 is taken twice over and 2 by its DI file, which gives 3; with
    // only pair 2 present, 1 is free and is used.
    const struct
    {
        const char* name;
        juce::StringArray files;
        juce::StringArray folders;
        int expected;
    } cases[] = {
        { "empty folder", {}, {}, 1 },
        { "DI 1 without Amp 1", { "VORTANE Rec 1 DI.wav" }, {}, 2 },
        { "Amp 1 without DI 1", { "VORTANE Rec 1 Amp.wav" }, {}, 2 },
        { "a full pair and a lone DI", { "VORTANE Rec 1 DI.wav", "VORTANE Rec 1 Amp.wav", "VORTANE Rec 2 DI.wav" }, {}, 3 },
        { "a gap is reused", { "VORTANE Rec 2 DI.wav", "VORTANE Rec 2 Amp.wav" }, {}, 1 },
        { "a folder of that name is no file", {}, { "VORTANE Rec 1 DI.wav" }, 1 },
        { "other names do not count", { "VORTANE Rec 1 DI.aif", "vortane rec 1 di.WAV.txt" }, {}, 1 },
    };

    for (const auto& c : cases)
    {
        TemporaryFolder temp;

        for (const auto& name : c.files)
            ASSERT_TRUE (temp.folder.getChildFile (name).create().wasOk());

        for (const auto& name : c.folders)
            ASSERT_TRUE (temp.folder.getChildFile (name).createDirectory().wasOk());

        EXPECT_EQ (Holder::findNextRecordingNumber (temp.folder), c.expected) << c.name;
    }
}

TEST (StandaloneRecorder, RecordingAfterALoneDIFileTakesTheNextNumber)
{
    RecorderRig rig;
    // The file is created empty, so a size of zero at the end proves that nothing was written into
    // it.
    ASSERT_TRUE (rig.file (1, true).create().wasOk());

    ASSERT_EQ (rig.holder->startRecording (rig.temp.folder), "");
    rig.device().pump (blockSize);
    rig.holder->stopRecording (true, {});
    deliverPostedMessages();

    EXPECT_EQ (rig.finished, juce::Array<int> { 2 });
    EXPECT_EQ (rig.file (1, true).getSize(), 0) << "the lone DI file is left alone";
    expectValidWav (rig.file (2, true), 4, blockSize);
    expectValidWav (rig.file (2, false), 2, blockSize);
}

TEST (StandaloneRecorder, LimiterIsForcedOnWhileRecordingAndPutBackAfterwards)
{
    const struct
    {
        // The state before the take must come back, not simply "off": a limiter that was on
        // already has to stay on after the stop.
        bool before, during, after;
    } cases[] = { { false, true, false }, { true, true, true } };

    for (const auto& c : cases)
    {
        RecorderRig rig;
        rig.setLimiter (c.before);

        ASSERT_EQ (rig.holder->startRecording (rig.temp.folder), "");
        EXPECT_EQ (rig.limiterOn(), c.during) << "limiter before " << c.before;

        rig.device().pump (blockSize);
        rig.holder->stopRecording (true, {});
        EXPECT_EQ (rig.limiterOn(), c.after) << "limiter before " << c.before;
    }
}

TEST (StandaloneRecorder, StartingTwiceChangesNothing)
{
    RecorderRig rig;
    ASSERT_EQ (rig.holder->startRecording (rig.temp.folder), "");
    rig.device().pump (blockSize);
    // The second start reports success but opens no new pair. The take goes on, so the block
    // before and the block after it both land in file 1: 2 * 128 = 256 samples.
    EXPECT_EQ (rig.holder->startRecording (rig.temp.folder), "");
    rig.device().pump (blockSize);
    rig.holder->stopRecording (true, {});
    deliverPostedMessages();

    EXPECT_EQ (rig.finished, juce::Array<int> { 1 });
    EXPECT_FALSE (rig.file (2, true).exists());
    expectValidWav (rig.file (1, true), 4, 2 * blockSize);
}

TEST (StandaloneRecorder, EveryStartErrorLeavesNoFileAndTheLimiterAsItWas)
{
    TemporaryFolder temp;
    const auto aFile = temp.folder.getChildFile ("a file");
    ASSERT_TRUE (aFile.replaceWithText ("x"));

    const auto folder = temp.folder.getChildFile ("recordings");
    // The paths can be fixed to number 1 because the folder is removed before each case. A
    // directory placed at one of them does not count as a taken number, so the start still picks 1
    // and then fails to open the file.
    const auto diPath = Holder::getRecordingFile (folder, 1, true).getFullPathName();
    const auto ampPath = Holder::getRecordingFile (folder, 1, false).getFullPathName();

    const struct
    {
        const char* name;
        // Puts one thing wrong in a rig that is otherwise ready to record, so the expected text
        // can come from that one cause.
        std::function<void (RecorderRig&)> arrange;
        juce::File folder;
        juce::String expected;
    } cases[] = {
        { "muted", [] (RecorderRig& rig) { rig.holder->shouldMuteInput = true; }, folder,
          "Input is muted. Switch to LIVE before recording." },
        { "no folder chosen", [] (RecorderRig&) {}, juce::File(), "Choose a recordings folder first." },
        { "folder under a file", [] (RecorderRig&) {}, aFile.getChildFile ("recordings"),
          "Couldn't create the recordings folder." },
        { "no device", [] (RecorderRig& rig) { rig.holder->deviceManager.closeAudioDevice(); }, folder,
          "No active audio device is available." },
        { "a device without inputs",
          [] (RecorderRig& rig)
          {
              // Switches to the second device that the loop below adds to the rig. Both names are
              // set, so that input and output move together.
              auto setup = rig.holder->deviceManager.getAudioDeviceSetup();
              setup.outputDeviceName = setup.inputDeviceName = "No Inputs";
              ASSERT_EQ (rig.holder->deviceManager.setAudioDeviceSetup (setup, true), "");
          },
          folder, "No usable input channel is active." },
        { "DI file cannot be opened", [&] (RecorderRig&) { juce::File (diPath).createDirectory(); }, folder,
          "Couldn't open the recording file:\n" + diPath },
        { "Amp file cannot be opened", [&] (RecorderRig&) { juce::File (ampPath).createDirectory(); }, folder,
          "Couldn't open the recording file:\n" + ampPath },
    };

    for (const auto& c : cases)
    {
        RecorderRig rig;
        auto devices = std::vector<OfflineDeviceSpec> { fourInTwoOutDevice() };
        OfflineDeviceSpec noInputs;
        noInputs.name = "No Inputs";
        noInputs.numInputs = 0;
        devices.push_back (noInputs);
        // The fixture's own holder knows only its standard device, so it is replaced by one that
        // also offers "No Inputs". The new holder is built before the old one is destroyed, and it
        // has no callbacks set: these cases check the returned text.
        rig.holder = makeOfflineHolder (rig.settings, devices);
        openAllChannels (*rig.holder);
        goLive (*rig.holder);
        // Must come before the case is arranged: it clears what an earlier case left, such as a
        // directory under the DI name, and would otherwise remove the obstacle just put in place.
        folder.deleteRecursively();
        c.arrange (rig);

        EXPECT_EQ (rig.holder->startRecording (c.folder), c.expected) << c.name;
        deliverPostedMessages();

        EXPECT_FALSE (rig.limiterOn()) << c.name;
        EXPECT_FALSE ((bool) rig.holder->isRecording.getValue()) << c.name;
        // Asks for a file, not for mere existence, since one of the cases has put a directory at
        // this very path.
        EXPECT_FALSE (juce::File (diPath).existsAsFile()) << c.name << ": a failed start left a DI file";
        EXPECT_FALSE (juce::File (ampPath).existsAsFile()) << c.name;
    }

    folder.deleteRecursively();
}

TEST (StandaloneRecorder, DeviceLossEndsTheRecordingWithTwoValidFiles)
{
    RecorderRig rig;
    ASSERT_EQ (rig.holder->startRecording (rig.temp.folder), "");

    for (int i = 0; i < 10; ++i)
        rig.device().pump (blockSize);

    auto* type = dynamic_cast<OfflineAudioIODeviceType*> (rig.holder->deviceManager.getCurrentDeviceTypeObject());
    ASSERT_NE (type, nullptr);
    // Takes the device away while the take is running; the ending is then left to the holder, as
    // the test never calls stopRecording.
    type->removeDevice (fourInTwoOutDevice().name);
    deliverPostedMessages();

    EXPECT_EQ (rig.errors, juce::StringArray { "Recording stopped because the active audio device became unavailable." });
    // A lost device is announced as an error only, not as a finished take as well, though both
    // files are complete with 10 * 128 = 1280 samples.
    EXPECT_TRUE (rig.finished.isEmpty());
    EXPECT_FALSE ((bool) rig.holder->isRecording.getValue());
    EXPECT_FALSE (rig.limiterOn());
    expectValidWav (rig.file (1, true), 4, 10 * blockSize);
    expectValidWav (rig.file (1, false), 2, 10 * blockSize);
}

TEST (StandaloneRecorder, ClosingDuringARecordingFinishesBothFilesWithoutAnnouncement)
{
    // The lists, the folder and the settings stand outside the scope, as they are still needed
    // after the holder is gone: its destructor has to complete the files, and a late message would
    // write into these lists.
    juce::Array<int> finished;
    juce::StringArray errors;
    TemporaryFolder temp;
    juce::PropertySet settings;

    {
        auto holder = makeOfflineHolder (settings);
        openAllChannels (*holder);
        goLive (*holder);
        holder->onRecordingFinished = [&] (int n) { finished.add (n); };
        holder->onRecordingError = [&] (const juce::String& text) { errors.add (text); };

        ASSERT_EQ (holder->startRecording (temp.folder), "");

        for (int i = 0; i < 7; ++i)
            currentOfflineDevice (holder->deviceManager)->pump (blockSize);
    }

    deliverPostedMessages();
    EXPECT_TRUE (finished.isEmpty());
    EXPECT_TRUE (errors.isEmpty());
    expectValidWav (Holder::getRecordingFile (temp.folder, 1, true), 4, 7 * blockSize);
    expectValidWav (Holder::getRecordingFile (temp.folder, 1, false), 2, 7 * blockSize);
}

TEST (StandaloneRecorder, SavingTheStateDuringARecordingSavesTheLimiterAsThePlayerHadIt)
{
    RecorderRig rig;
    ASSERT_EQ (rig.holder->startRecording (rig.temp.folder), "");
    rig.device().pump (blockSize);

    // Saving ends the take first, which puts the limiter back, so the state holds the player's
    // setting and not the one forced on for the recording. The files are completed, but no
    // finished take is announced.
    rig.holder->savePluginState(); // the quit path
    deliverPostedMessages();

    EXPECT_FALSE (rig.limiterOn());
    EXPECT_FALSE ((bool) rig.holder->isRecording.getValue());
    EXPECT_TRUE (rig.finished.isEmpty());
    expectValidWav (rig.file (1, true), 4, blockSize);

    // The old holder is destroyed before the next is built, so the second one starts from the
    // settings as a real restart would.
    rig.holder.reset();
    auto next = makeOfflineHolder (rig.settings);
    auto& vortane = dynamic_cast<VortaneAudioProcessor&> (*next->processor);
    EXPECT_EQ (vortane.getValueTreeState().getRawParameterValue ("safeMode")->load(), 0.0f);
}

TEST (StandaloneRecorder, ABlockLongerThanTheDeviceBufferIsRecordedWhole)
{
    RecorderRig rig;
    ASSERT_EQ (rig.holder->startRecording (rig.temp.folder), "");
    rig.device().pump (blockSize);
    // 7 * 128 + 13 = 909 samples at once. With the block before, the files must hold 8 * 128 + 13
    // = 1037, so a short last piece may be neither dropped nor filled up to 128.
    rig.device().pump (7 * blockSize + 13);
    rig.holder->stopRecording (true, {});

    expectValidWav (rig.file (1, true), 4, 8 * blockSize + 13);
    expectValidWav (rig.file (1, false), 2, 8 * blockSize + 13);
}

TEST (StandaloneRecorder, RecordingAddsNoAllocationToTheAudioCallback)
{
    RecorderRig rig;

    // Lets the rig run in first, so that anything allocated only in the first blocks is not
    // counted below.
    for (int i = 0; i < 20; ++i)
        rig.device().pump (blockSize);

    // The idle count is the control: if it were above zero, the allocations would come from the
    // rig itself and not from recording.
    std::size_t idle = 0;

    {
        ScopedAllocationCounter counter;

        for (int i = 0; i < 50; ++i)
            rig.device().pump (blockSize);

        idle = counter.count();
    }

    // Start and stop stay outside the counted stretches, since only the audio callback has to do
    // without allocation.
    ASSERT_EQ (rig.holder->startRecording (rig.temp.folder), "");
    std::size_t recording = 0;

    {
        ScopedAllocationCounter counter;

        for (int i = 0; i < 50; ++i)
            rig.device().pump (blockSize);

        // The first block of a recording and a block longer than the device's buffer included.
        rig.device().pump (3 * blockSize);
        recording = counter.count();
    }

    rig.holder->stopRecording (true, {});
    EXPECT_EQ (idle, 0u);
    EXPECT_EQ (recording, 0u);
}

TEST (StandaloneRecorder, AFullQueueDropsTheBlockFromBothFilesAndCountsIt)
{
    // The writer thread is held up while the device runs on, then let go at intervals: whatever is
    // dropped, the files stay aligned.
    struct Stall final : juce::TimeSliceClient
    {
        // Blocks the thread it shares with the file writers, so nothing is written while it waits.
        // The event resets itself, so one signal frees one wait; returning 1 asks to be called
        // again after a millisecond, when it blocks anew.
        int useTimeSlice() override
        {
            if (! finished.load())
                release.wait (-1);

            return 1;
        }

        void finish()
        {
            // The flag has to be set before the signal. The other way round, the woken thread
            // could come back, still find the flag false and wait for a signal that never comes.
            finished = true;
            release.signal();
        }

        std::atomic<bool> finished { false };
        juce::WaitableEvent release;
    } stall;

    // Declared after the stall, so the rig and its recorder thread are gone before the stall is.
    RecorderRig rig;
    rig.holder->getRecorderThread().addTimeSliceClient (&stall);
    ASSERT_EQ (rig.holder->startRecording (rig.temp.folder), "");
    rig.device().startCapture (600 * blockSize);

    for (int i = 0; i < 600; ++i)
    {
        rig.device().pump (blockSize);

        // True for i = 299 and i = 599: the writer gets one turn halfway and one at the end.
        if (i % 300 == 299)
            stall.release.signal(); // one drain, then stalled again
    }

    // The stall is released for good before it is removed, because removing a client waits for a
    // call to it that is still running.
    stall.finish();
    rig.holder->getRecorderThread().removeTimeSliceClient (&stall);
    const auto dropped = rig.holder->getNumDroppedRecordingBlocks();
    rig.holder->stopRecording (true, {});

    EXPECT_GT (dropped, 0) << "the queue never filled: the test shows nothing";
    // Read again after the stop: finishing the files must neither drop further blocks nor reset
    // the count.
    EXPECT_EQ (rig.holder->getNumDroppedRecordingBlocks(), dropped);

    auto di = readWav (rig.file (1, true));
    auto amp = readWav (rig.file (1, false));
    ASSERT_NE (di, nullptr);
    ASSERT_NE (amp, nullptr);
    // With 100 blocks dropped, for example, 500 * 128 = 64000 samples must remain in each file.
    EXPECT_EQ (di->lengthInSamples, (600 - dropped) * blockSize);
    EXPECT_EQ (amp->lengthInSamples, di->lengthInSamples);

    // Each DI block is found among the pumped blocks by its input; the Amp block beside it must be
    // what the device played for that same block.
    const auto diSamples = readAll (*di);
    const auto ampSamples = readAll (*amp);
    const auto& played = rig.device().getCapturedOutput();
    // The device counts from before the take, so the 600 * 128 = 76800 samples pumped since the
    // start are taken off to find the input position of the first one.
    const auto firstPumped = rig.device().getSamplesPumped() - 600 * blockSize;

    // Compares the first four samples on each of the four channels, within one 24-bit step, to
    // recognise a block by its input.
    const auto diBlockIs = [&] (int fileBlock, int pumpedBlock)
    {
        for (int ch = 0; ch < 4; ++ch)
            for (int n = 0; n < 4; ++n)
                if (std::abs (diSamples.getSample (ch, fileBlock * blockSize + n)
                              - OfflineAudioIODevice::inputSample (ch, firstPumped + pumpedBlock * blockSize + n, sampleRate))
                    > lsb24)
                    return false;

        return true;
    };

    // Moves forward only, so the file blocks must appear in the order they were pumped and none
    // may appear twice. If pumped blocks 0, 1 and 4 were kept, file block 2 starts looking at 2
    // and stops at 4.
    int pumpedBlock = 0;

    for (int fileBlock = 0; fileBlock < diSamples.getNumSamples() / blockSize; ++fileBlock, ++pumpedBlock)
    {
        // The bound comes first, so that no block past the 600 is examined; reaching it means that
        // the file block has no origin, which the assertion below reports.
        while (pumpedBlock < 600 && ! diBlockIs (fileBlock, pumpedBlock))
            ++pumpedBlock;

        ASSERT_LT (pumpedBlock, 600) << "DI block " << fileBlock << " was never pumped";

        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < blockSize; ++n)
                ASSERT_NEAR (ampSamples.getSample (ch, fileBlock * blockSize + n),
                             played.getSample (ch, pumpedBlock * blockSize + n), lsb24)
                    << "Amp block " << fileBlock << " is not the one played with its DI block " << pumpedBlock << " dropped " << dropped;
    }
}

TEST (StandaloneRecorder, StartAndStopRaceNothingAgainstARunningDeviceThread)
{
    RecorderRig rig;
    std::atomic<bool> running { true };
    // Fetched once on the test's thread, so the audio thread does not go through the device
    // manager. This relies on the device staying the same during all five takes.
    auto& device = rig.device();

    // A pause of 500 microseconds is shorter than the 2.7 ms a block of 128 lasts at 48 kHz, so
    // the recorder is fed faster than in real time: up to about 40 blocks in 20 ms.
    std::thread audio ([&]
                       {
                           while (running.load())
                           {
                               device.pump (blockSize);
                               std::this_thread::sleep_for (std::chrono::microseconds (500));
                           }
                       });

    for (int take = 1; take <= 5; ++take)
    {
        ASSERT_EQ (rig.holder->startRecording (rig.temp.folder), "");
        juce::Thread::sleep (20);
        rig.holder->stopRecording (true, {});
    }

    running = false;
    // The device thread must have ended before the rig is examined and destroyed, as it uses the
    // device by reference.
    audio.join();
    deliverPostedMessages();

    // The messages are delivered only after the last take, so all five numbers come together, in
    // the order of the takes.
    EXPECT_EQ (rig.finished, (juce::Array<int> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ (rig.holder->getNumDroppedRecordingBlocks(), 0);

    for (int take = 1; take <= 5; ++take)
    {
        auto di = readWav (rig.file (take, true));
        auto amp = readWav (rig.file (take, false));
        ASSERT_NE (di, nullptr);
        ASSERT_NE (amp, nullptr);
        EXPECT_EQ (di->lengthInSamples, amp->lengthInSamples) << "take " << take;
        // The length of a take depends on thread timing and cannot be foretold. What must hold is
        // that start and stop never cut a block in two and that both files agree.
        EXPECT_EQ (di->lengthInSamples % blockSize, 0) << "take " << take;
    }
}
