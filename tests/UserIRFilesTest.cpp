/*
 * Writes small WAV files and other paths into a temporary folder and hands their names to the
 * impulse response loader. One test checks what usable files turn into, the other that each
 * unusable path is reported without stalling the load. Each test has its own folder, made in the
 * constructor and deleted with its contents in TearDown.
 */
#include "UserIRFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

namespace
{
class UserIRFilesTest : public ::testing::Test
{
protected:
    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeWav (const char* name, int channels, int samples, float level, double rate = 48000.0)
    {
        auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        // The writer owns the stream and completes the WAV header when it is destroyed, so the
        // file is only whole once this function has returned.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels, 24, {}, 0));

        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();

        // A single tap at sample 0, different per channel: at level 1 the left is 0.25 and the
        // right 0.5, which lets a test tell a fold from a copy of one side.
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, 0, level * (float) (ch + 1) * 0.25f);

        writer->writeFromAudioSampleBuffer (buffer, 0, samples);
        return file;
    }

    /** A WAV header that claims about four gigabytes of samples, followed by nothing. */
    juce::File writeHugeHeader (const char* name)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (-1);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (2);
        out.writeInt (48000);
        out.writeInt (48000 * 6);
        out.writeShort (6);
        out.writeShort (24);
        out.write ("data", 4);
        // 0xfffffff0 is 4294967280 bytes, or 715827880 frames at 6 bytes each (two channels of 24
        // bits).
        out.writeInt ((int) 0xfffffff0u);

        auto file = folder.getChildFile (name);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }

    // This only picks an unused name; the directory itself is made in the constructor.
    juce::File folder = juce::File::createTempFile ("user-irs");

public:
    UserIRFilesTest() { folder.createDirectory(); }
};

TEST_F (UserIRFilesTest, LoadsUsableFilesFoldsStereoAndNamesThemAfterTheFile)
{
    const auto mono = writeWav ("Mono Cab.wav", 1, 4800, 1.0f);
    const auto stereo = writeWav ("Wide Cab.aiff.wav", 2, 2400, 1.0f);

    const auto result = UserIRFiles::loadFiles ({ mono.getFullPathName(), stereo.getFullPathName() });
    ASSERT_EQ (result.irs.size(), 2u);
    EXPECT_TRUE (result.rejected.isEmpty());
    juce::StringArray expectedPaths;
    expectedPaths.add (mono.getFullPathName());
    expectedPaths.add (stereo.getFullPathName());
    EXPECT_EQ (result.paths, expectedPaths);
    EXPECT_EQ (result.irs[0].name, "Mono Cab");
    // Only the last extension is dropped, so a dot within the name survives.
    EXPECT_EQ (result.irs[1].name, "Wide Cab.aiff");
    EXPECT_EQ (result.irs[0].samples.getNumSamples(), 4800);
    // The fold is the mean of both channels, 0.375; the tolerance leaves room for 24-bit rounding.
    EXPECT_NEAR (result.irs[1].samples.getSample (0, 0), (0.25f + 0.5f) * 0.5f, 1.0e-5f);
}

TEST_F (UserIRFilesTest, UnusablePathsAreSkippedAndReported)
{
    const auto silent = writeWav ("Silent.wav", 1, 480, 0.0f);
    // 2.0e-4 * 0.25 is 5.0e-5, about -86 dBFS, which 24 bits still store as a non-zero sample,
    // unlike the silent file.
    const auto inaudible = writeWav ("Whisper.wav", 1, 480, 2.0e-4f); // its one tap lies below -80 dBFS
    // 88000 samples at 8 kHz last 11 seconds.
    const auto tooLong = writeWav ("Long.wav", 1, 11 * 8000, 1.0f, 8000.0);
    const auto wrongExtension = writeWav ("Cab.txt", 1, 480, 1.0f);
    const auto huge = writeHugeHeader ("Huge.wav");
    const auto folderNamedLikeAFile = folder.getChildFile ("Folder.wav");
    folderNamedLikeAFile.createDirectory();

    const auto fifo = folder.getChildFile ("Pipe.wav");
    // Asserted because without the pipe this path would merely be a missing file and the blocking
    // case would go untested.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    juce::StringArray paths;

    for (const auto& f : { silent, inaudible, tooLong, wrongExtension, huge, folderNamedLikeAFile, fifo, folder.getChildFile ("Missing.wav") })
        paths.add (f.getFullPathName());

    paths.add ("relative/path.wav");
    paths.add ("");

    const auto started = std::chrono::steady_clock::now();
    const auto result = UserIRFiles::loadFiles (paths);
    const auto elapsed = std::chrono::steady_clock::now() - started;

    EXPECT_TRUE (result.irs.empty());
    EXPECT_EQ (result.rejected.size(), paths.size());

    for (const auto& message : result.rejected)
        EXPECT_TRUE (message.isNotEmpty());

    // A FIFO that nobody writes to would block forever; a huge header would allocate gigabytes.
    EXPECT_LT (std::chrono::duration_cast<std::chrono::seconds> (elapsed).count(), 5);
}
} // namespace
