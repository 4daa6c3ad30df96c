/*
 * Checks how the recordings folder is kept in a property set: when the question is asked at start,
 * which choices are stored, and where the chooser opens. The tests use a fresh in-memory property
 * set, so no state passes from one case to the next, and paths on disk are made below a temporary
 * folder. The last test covers the standalone settings instead: the settings file's place and
 * format, and the preferred audio setup.
 */
#include "Standalone/StandaloneTestSupport.h"

#include "Standalone/RecordingsFolder.h"
#include "Standalone/StandaloneSettings.h"

#include <gtest/gtest.h>

using juce::vortane_standalone::RecordingsFolder;
using juce::vortane_standalone::StandaloneSettings;

TEST (RecordingsFolder, DefaultIsVortaneRecordingsInTheDocumentsFolder)
{
    EXPECT_EQ (RecordingsFolder::getDefaultFolder(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VORTANE/Recordings"));
}

TEST (RecordingsFolder, ThePlayerIsAskedOnceAtStartUnlessAFolderIsKept)
{
    TemporaryFolder temp;
    const auto kept = temp.folder.getChildFile ("kept");
    kept.createDirectory();

    // Two keys decide the answer: a kept path that is still a directory ends the matter, otherwise
    // the question comes only if it was not asked before. With the path "gone" and no prompted
    // flag the result is true; with the flag set it is false.
    const struct
    {
        const char* name;
        juce::String path;
        bool prompted;
        bool expected;
    } cases[] = {
        { "first start", {}, false, true },
        { "asked before and cancelled", {}, true, false },
        { "a kept folder", kept.getFullPathName(), false, false },
        { "the kept folder was deleted", temp.folder.getChildFile ("gone").getFullPathName(), false, true },
        { "the kept folder was deleted after the question", temp.folder.getChildFile ("gone").getFullPathName(), true, false },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet settings;

        // An empty path leaves the key out altogether, as on a first start, rather than storing an
        // empty text.
        if (c.path.isNotEmpty())
            settings.setValue (RecordingsFolder::pathKey, c.path);

        if (c.prompted)
            settings.setValue (RecordingsFolder::promptedKey, true);

        EXPECT_EQ (RecordingsFolder::shouldPromptAtStart (&settings), c.expected) << c.name;
    }

    EXPECT_TRUE (RecordingsFolder::shouldPromptAtStart (nullptr));
}

TEST (RecordingsFolder, AChoiceIsStoredOnlyWhenItEndsAsADirectory)
{
    TemporaryFolder temp;
    // Serves two cases: as a choice that is no directory, and as a parent below which no directory
    // can be made.
    const auto aFile = temp.folder.getChildFile ("a file");
    ASSERT_TRUE (aFile.replaceWithText ("x"));

    const struct
    {
        const char* name;
        juce::File chosen;
        bool stored;
    } cases[] = {
        { "cancelled", juce::File(), false },
        { "an existing folder", temp.folder, true },
        { "a new folder is created", temp.folder.getChildFile ("new/deeper"), true },
        { "a file", aFile, false },
        { "a folder that cannot be made", aFile.getChildFile ("below"), false },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        EXPECT_EQ (RecordingsFolder::acceptChoice (&settings, c.chosen), c.stored) << c.name;
        EXPECT_TRUE (settings.getBoolValue (RecordingsFolder::promptedKey)) << c.name << ": asked in every case";
        EXPECT_EQ (settings.containsKey (RecordingsFolder::pathKey), c.stored) << c.name;

        if (c.stored)
        {
            EXPECT_TRUE (c.chosen.isDirectory()) << c.name;
            EXPECT_EQ (RecordingsFolder::getFolder (&settings), c.chosen) << c.name;
            EXPECT_TRUE (RecordingsFolder::hasValidFolder (&settings)) << c.name;
        }
    }
}

TEST (RecordingsFolder, ChooserStartsInTheKeptFolderAndCreatesIt)
{
    TemporaryFolder temp;
    // Neither level exists yet, so the call has to create the parent as well.
    const auto kept = temp.folder.getChildFile ("VORTANE/Recordings");
    juce::PropertySet settings;
    settings.setValue (RecordingsFolder::pathKey, kept.getFullPathName());

    EXPECT_EQ (RecordingsFolder::prepareChooserStart (&settings), kept);
    EXPECT_TRUE (kept.isDirectory());
}

TEST (StandaloneSettings, SettingsFileLivesInAVortaneFolderUnderTheUsersConfigFolder)
{
    const auto options = StandaloneSettings::makeFileOptions();
    EXPECT_EQ (options.getDefaultFile(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("VORTANE/VORTANE.settings"));
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (options.millisecondsBeforeSaving, 3000);

    const auto setup = StandaloneSettings::makePreferredSetup();
    EXPECT_EQ (setup.bufferSize, 128);
    EXPECT_FALSE (setup.useDefaultInputChannels);
    // Base 2 writes the channel mask as bits: "1" means that channel 0 alone is set.
    EXPECT_EQ (setup.inputChannels.toString (2), "1");
    EXPECT_TRUE (setup.useDefaultOutputChannels);
}
