/*
 * Checks the audio settings card at three levels: alone on a holder, inside its dimming host, and
 * opened from the real window. HolderRig gives a holder on the offline device with a settings file
 * on disk, and CardRig adds the card and its host over a fixed area. The card and the banner don't
 * talk to each other: both show the holder's shouldMuteInput value, which notifies them through
 * the message loop. For that reason the tests dispatch messages after a change before they compare
 * texts.
 */
#include "UI/Standalone/StandaloneUiTestSupport.h"

#include "Standalone/PreferredAudioSetup.h"
#include "Standalone/StandaloneSettingsHost.h"
#include "Standalone/StandaloneSettings.h"

#include <gtest/gtest.h>

namespace vs = juce::vortane_standalone;
using vortane::uitest::dispatchFor;

namespace
{
/** A holder on the offline device, settings kept in a real settings file in a fresh folder. */
struct HolderRig
{
    // The file options are the application's own apart from the folder, which is redirected into
    // the temporary one so that a run leaves the user's settings alone.
    HolderRig()
    {
        auto options = vs::StandaloneSettings::makeFileOptions();
        options.folderName = temp.folder.getFullPathName();
        settings = std::make_unique<juce::PropertiesFile> (options);
        holder = makeOfflineHolder (*settings);
        vs::applyPreferredAudioSetup (holder->deviceManager, settings.get(), 2);
    }

    // Saves first and then reads the file through a second PropertiesFile, so the result shows
    // what reached the disk and not what the settings object holds in memory.
    juce::StringArray keysInSettingsFile()
    {
        settings->saveIfNeeded();
        juce::PropertiesFile reread (settings->getFile(), vs::StandaloneSettings::makeFileOptions());
        return reread.getAllProperties().getAllKeys();
    }

    // The order of these members matters: they are destroyed in reverse, so the holder goes before
    // the settings it was built on, and the settings go before the folder that contains their
    // file.
    TemporaryFolder temp;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<Holder> holder;
};

/** The card in its host over a 992 x 769 area, as the content shows it. */
struct CardRig : HolderRig
{
    // The area has no parent and paints nothing itself, so whatever appears in it comes from the
    // host and the card.
    CardRig()
    {
        area.setSize (992, 769);
        host = std::make_unique<vs::StandaloneSettingsHost> (
            std::make_unique<vs::StandaloneSettingsComponent> (*holder, holder->deviceManager, 1, 2),
            [this] { ++closeRequests; });
        area.addAndMakeVisible (*host);
        host->setBounds (area.getLocalBounds());
    }

    vs::StandaloneSettingsComponent& card() { return host->getCard(); }

    juce::Component area;
    std::unique_ptr<vs::StandaloneSettingsHost> host;
    // The close callback only counts here and leaves the host in place, so one test can ask for
    // several closes on the same rig. In the window, closing removes the card.
    int closeRequests = 0;
};

bool anyKeyStartsWith (const juce::StringArray& keys, const juce::String& prefix)
{
    for (const auto& key : keys)
        if (key.startsWith (prefix))
            return true;

    return false;
}
} // namespace

TEST (StandaloneSettingsCard, IsCentredAt644By608WithItsFooterInPlace)
{
    CardRig rig;
    auto& card = rig.card();

    // Integer division gives the position: (992 - 644) / 2 = 174 and (769 - 608) / 2 = 80, the
    // half pixel being dropped.
    EXPECT_EQ (card.getBounds(), juce::Rectangle<int> ((992 - 644) / 2, (769 - 608) / 2, 644, 608));
    EXPECT_EQ (card.getSelector().getBounds(), juce::Rectangle<int> (16, 48, 612, 496));
    EXPECT_EQ (card.getHeaderLabel().getText(), "zelvox  |");
    EXPECT_EQ (card.getTitleLabel().getText(), "Audio Settings");
    EXPECT_EQ (card.getTitleLabel().getX(), card.getHeaderLabel().getRight()) << "the title follows the header";

    ASSERT_NE (card.getMuteButton(), nullptr);
    // The footer keeps the 16 pixel margin of the selector: MUTE starts at 16 and CLOSE ends at
    // 518 + 110 = 628, which is 644 - 16. RESET is centred in the gap between them: 126 + (518 -
    // 126 - 132) / 2 = 256.
    EXPECT_EQ (card.getMuteButton()->getBounds(), juce::Rectangle<int> (16, 552, 110, 32));
    EXPECT_EQ (card.getCloseButton().getBounds(), juce::Rectangle<int> (518, 552, 110, 32));
    EXPECT_EQ (card.getResetButton().getBounds(), juce::Rectangle<int> (256, 552, 132, 32));
    EXPECT_EQ (card.getCloseButton().getButtonText(), "CLOSE");
    EXPECT_EQ (card.getResetButton().getButtonText(), "RESET AUDIO");

    // A device change refreshes the selector, which must keep the card's body.
    rig.card().getSelector().getInputChannelGrid().getToggle (2)->triggerClick();
    dispatchFor (20);
    EXPECT_EQ (card.getSelector().getBounds(), juce::Rectangle<int> (16, 48, 612, 496));
    EXPECT_EQ (card.getBounds().getHeight(), 608);
}

TEST (StandaloneSettingsCard, WithoutInputsOrOutputsThereIsNoMuteButtonAndResetIsCentred)
{
    HolderRig rig;
    // This flag takes the mute button away, not the channel counts: CardRig passes the same 1 and
    // 2 and does get a button. It is set before the card is built, as the card is inspected
    // straight after construction.
    rig.holder->processorHasPotentialFeedbackLoop = false;
    vs::StandaloneSettingsComponent card (*rig.holder, rig.holder->deviceManager, 1, 2);

    EXPECT_EQ (card.getMuteButton(), nullptr);
    // Without a mute button the free space begins at the left margin, so RESET moves from 256 to
    // 16 + 370 / 2 = 201.
    EXPECT_EQ (card.getResetButton().getX(), 16 + (518 - 16 - 132) / 2);
}

TEST (StandaloneSettingsCard, MuteButtonShowsAndSetsTheHoldersMute)
{
    CardRig rig;
    auto* mute = rig.card().getMuteButton();
    ASSERT_NE (mute, nullptr);

    EXPECT_EQ (mute->getButtonText(), "MUTED");
    // The toggle is on while muted and off while live, the same sense as shouldMuteInput.
    EXPECT_TRUE (mute->getToggleState());
    EXPECT_TRUE ((bool) mute->getProperties()["dangerWhenOn"]);

    rig.holder->shouldMuteInput = false;
    dispatchFor (20); // a Value tells its listeners asynchronously
    EXPECT_EQ (mute->getButtonText(), "LIVE");
    EXPECT_FALSE (mute->getToggleState());

    mute->triggerClick();
    dispatchFor (20);
    EXPECT_TRUE ((bool) rig.holder->shouldMuteInput.getValue());
    EXPECT_EQ (mute->getButtonText(), "MUTED");
    // shouldMuteInput is a juce::Value for the message thread, while muteInput is an atomic. The
    // click has to reach both, or the button would say MUTED while sound still passes.
    EXPECT_TRUE (rig.holder->muteInput.load()) << "the audio thread's copy follows";
}

TEST (StandaloneSettingsCard, ResetAudioClearsTheRememberedInputsInTheSettingsFile)
{
    CardRig rig;
    // Toggles count from 0, so index 3 is the input "In 4" that the last check of this test
    // expects.
    rig.card().getSelector().getInputChannelGrid().getToggle (3)->triggerClick();
    dispatchFor (20);
    // An entry under a key that belongs to no running device. The reset must remove it as well,
    // which shows that it clears by prefix and not just the current key.
    rig.settings->setValue ("vortaneStandaloneLastInput_abc", "In 2");
    vs::setPreferredDriverType (rig.settings.get(), "Offline");
    rig.holder->saveAudioDeviceState();
    // A setting that has nothing to do with audio, there to show that the reset leaves such keys
    // alone.
    rig.settings->setValue ("windowX", 12);

    // Without these checks the missing keys after the reset would prove nothing, since they might
    // never have been written.
    auto before = rig.keysInSettingsFile();
    ASSERT_TRUE (anyKeyStartsWith (before, "vortaneStandaloneLastInput_"));
    ASSERT_TRUE (before.contains ("audioSetup"));

    rig.card().getResetButton().triggerClick();
    dispatchFor (20);

    // RESET AUDIO removes them; the preferred setup that runs right after remembers the input that
    // is running now (In 4, which stays), under the key of this driver and device only.
    const auto after = rig.keysInSettingsFile();
    EXPECT_FALSE (after.contains ("audioSetup"));
    EXPECT_FALSE (after.contains ("vortaneStandalonePreferredDriverType"));
    EXPECT_FALSE (after.contains ("vortaneStandaloneLastInput_abc"));
    EXPECT_TRUE (after.contains ("windowX"));
    // One key with the last-input prefix is back at this point, so the test checks exact keys
    // here; anyKeyStartsWith() would still find something.
    EXPECT_EQ (rig.settings->getValue (vs::makeLastInputKey (rig.holder->deviceManager, rig.settings.get())), "In 4");
}

TEST (StandaloneSettingsCard, EscapeOrAClickOnTheDarkAreaClosesAndNothingElseDoes)
{
    CardRig rig;
    vortane::uitest::Mouse mouse (*rig.host);

    // pressKey() returns whether the key was used. Other keys must come back false, so that the
    // host doesn't swallow them.
    EXPECT_FALSE (vortane::uitest::pressKey (*rig.host, juce::KeyPress ('a')));
    EXPECT_EQ (rig.closeRequests, 0);

    mouse.click (rig.card().getBounds().getCentre().toFloat());
    EXPECT_EQ (rig.closeRequests, 0) << "a click on the card";

    // The card begins at (174, 80), so this point lies on the dimmed part of the host.
    mouse.click ({ 20.0f, 20.0f });
    EXPECT_EQ (rig.closeRequests, 1) << "a click on the dark area";

    EXPECT_TRUE (vortane::uitest::pressKey (*rig.host, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (rig.closeRequests, 2);

    rig.card().getCloseButton().triggerClick();
    dispatchFor (20);
    EXPECT_EQ (rig.closeRequests, 3);
}

TEST (StandaloneSettingsCard, HostDimsTheWindowAndTheCardDrawsOverIt)
{
    CardRig rig;
    const auto image = vortane::uitest::paintComponent (rig.area);

    // A person looks at this one: the card as SETTINGS opens it over a 992 x 769 window.
    writeSnapshot (image, "standalone-settings-card.png");

    // The dark layer: black at half alpha where no card is.
    EXPECT_TRUE (vortane::uitest::coloursNear (vortane::uitest::pixelAt (image, 4, 4), juce::Colour (0x80000000), 2));

    // The divider under the header, inside the card.
    const auto card = rig.card().getBounds();
    const auto divider = vortane::uitest::meanColour (image, { card.getX() + 100, card.getY() + 48, 200, 1 });
    // The dark layer alone has an alpha of about 128, so a value above 200 shows that the card has
    // been painted over it.
    EXPECT_GT (divider.getAlpha(), 200);
}

//==============================================================================
TEST (StandaloneSettingsCard, SettingsOpensTheCardOnceAndEscapeClosesIt)
{
    StandaloneWindowRig rig;
    rig.open();
    auto& content = rig.content();
    // Taken before the card opens, as the reference for the dimming check further down.
    const auto before = content.createComponentSnapshot (content.getLocalBounds());

    content.banner.getSettingsButton().triggerClick();
    dispatchFor (50);
    auto* host = dynamic_cast<vs::StandaloneSettingsHost*> (content.getSettingsCard());
    ASSERT_NE (host, nullptr);
    EXPECT_EQ (host->getBounds(), content.getLocalBounds());
    EXPECT_EQ (host->getCard().getWidth(), 644);
    EXPECT_EQ (host->getCard().getHeight(), 608);

    // A person looks at this one: the whole window content with the card open.
    const auto after = content.createComponentSnapshot (content.getLocalBounds());
    writeSnapshot (after, "standalone-settings-open.png");

    // Outside the card the window shows through at half brightness.
    const juce::Rectangle<int> corner (8, content.getHeight() - 40, 60, 30);
    const auto brightness = [] (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); };
    // Black at half alpha halves each channel, so a sum of 120 becomes about 60, and the limit of
    // 0.6 (72 here) leaves room for rounding. The corner must not be pure black beforehand,
    // because 0 is not less than 0.
    EXPECT_LT (brightness (vortane::uitest::meanColour (after, corner)), brightness (vortane::uitest::meanColour (before, corner)) * 0.6);

    content.banner.getSettingsButton().triggerClick();
    dispatchFor (50);
    EXPECT_EQ (content.getSettingsCard(), host) << "SETTINGS again makes no second card";

    // Closing takes the card out of the content, so host is not used after this key press.
    EXPECT_TRUE (vortane::uitest::pressKey (*host, juce::KeyPress (juce::KeyPress::escapeKey)));
    dispatchFor (50);
    EXPECT_EQ (content.getSettingsCard(), nullptr);
}

TEST (StandaloneSettingsCard, CardAndBannerShowTheSameMute)
{
    StandaloneWindowRig rig;
    rig.open();
    auto& content = rig.content();
    content.showAudioSettings();
    auto* host = dynamic_cast<vs::StandaloneSettingsHost*> (content.getSettingsCard());
    ASSERT_NE (host, nullptr);
    auto* cardMute = host->getCard().getMuteButton();
    ASSERT_NE (cardMute, nullptr);
    auto& bannerMute = content.banner.getMuteButton();

    EXPECT_EQ (cardMute->getButtonText(), "MUTED");
    EXPECT_EQ (bannerMute.getButtonText(), "MUTED");

    // Each side is clicked once and the other one checked, so a button that changed only its own
    // text would fail.
    bannerMute.triggerClick();
    dispatchFor (30);
    EXPECT_EQ (cardMute->getButtonText(), "LIVE");
    EXPECT_EQ (bannerMute.getButtonText(), "LIVE");

    cardMute->triggerClick();
    dispatchFor (30);
    EXPECT_EQ (bannerMute.getButtonText(), "MUTED");
    EXPECT_TRUE ((bool) rig.holder().shouldMuteInput.getValue());
}
