/*
 * Checks where the editor puts its parts, what it paints and which settings it restores on
 * opening. Geometry is read from component bounds; painting is rendered into images and compared
 * by averages, maxima or single pixels, mostly with a tolerance. The restoring tests rely on the
 * processor and its state tree outliving the editor: they write to the processor, or leave
 * something open, and then open an editor again to see what it picks up.
 */
#include "UI/Support/EditorFixture.h"

#include "editor_snapshot/EditorSnapshot.h"

using namespace vortane::uitest;

namespace
{
using Editor = VortaneAudioProcessorEditor;

TEST_F (EditorTest, TheTopBarAndThePagesSitWhereTheLayoutPutsThem)
{
    auto& e = openEditor();
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 992, 720));
    EXPECT_FALSE (e.isResizable());

    const struct
    {
        const char* what;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    } cases[] = {
        {"input knob", &e.getInputKnob(), {72, 34, 88, 88}},
        {"preset bar", &e.getPresetBar()->getBarComponent(), {272, 88, 448, 40}},
        {"MO", &e.getMonoStereoButton(), {784, 88, 40, 40}},
        {"TUNER", &e.getTunerButton(), {736, 88, 40, 40}},
        {"info button", &e.getInfoButton(), {736, 40, 88, 29}},
        {"pedals tab", &e.getTabButton (0), {336, 40, 48, 32}},
        {"amps tab", &e.getTabButton (1), {416, 40, 64, 32}},
        {"cabs tab", &e.getTabButton (2), {512, 40, 48, 32}},
        {"rack tab", &e.getTabButton (3), {592, 40, 64, 32}},
        {"pedals page", e.getPedalsPage(), {0, 144, 992, 576}},
        {"amp page", e.getAmpPage(), {0, 144, 992, 576}},
        {"cab page", e.getCabPage(), {0, 144, 992, 576}},
        {"rack page", e.getSfxPage(), {0, 144, 992, 576}},
    };

    // The numbers can be checked by hand: the pages start at y 144, and 144 + 576 = 720 fills the
    // editor to its foot; each tab begins 32 px after the one before it ends, as in 336 + 48 + 32
    // = 416.
    for (const auto& c : cases)
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.what;

    EXPECT_EQ (e.getInputMeterBounds(), juce::Rectangle<int> (48, 40, 8, 88));
    EXPECT_EQ (e.getOutputMeterBounds(), juce::Rectangle<int> (936, 40, 8, 88));
    EXPECT_EQ (e.getTabButton (3).getTabName(), "sfx");
}

TEST_F (EditorTest, SnapshotShowsTheBackgroundTheMeterTrackAndTheSelectedTabDot)
{
    const auto image = vortane::snapshot::paintEditor ({2, false, false});
    // An assertion, since the pixel coordinates below only mean something at one image pixel per
    // editor pixel.
    ASSERT_EQ (image.getWidth(), 992);
    ASSERT_EQ (image.getHeight(), 720);

    // The top bar is the artwork, not black.
    EXPECT_GT (maxBrightness (image, {0, 0, 40, 30}), 20);

    // Meters at zero level: only the track, #FF2d2d2d.
    EXPECT_TRUE (coloursNear (meanColour (image, {49, 50, 6, 60}), juce::Colour (0xff2d2d2d), 2));
    EXPECT_TRUE (coloursNear (meanColour (image, {937, 50, 6, 60}), juce::Colour (0xff2d2d2d), 2));

    // The white dot sits 8 px above the selected tab (cabs: x 512 + 24 - 4, y 40 - 16), not above the others.
    EXPECT_TRUE (coloursNear (pixelAt (image, 536, 28), juce::Colours::white, 10));
    EXPECT_LT (pixelAt (image, 440, 28).getBrightness(), 0.8f);
}

TEST_F (EditorTest, MissingArtworkPaintsPlainBlack)
{
    EXPECT_FALSE (Editor::makeBackgroundCache ({}, 992, 720).isValid());

    // The image starts out transparent, so opaque black at the end shows that the fill really took
    // place.
    juce::Image image (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (image);
        Editor::paintBackground (g, {}, image.getBounds());
    }
    EXPECT_EQ (pixelAt (image, 20, 15), juce::Colours::black);

    // A source wider than the editor's proportions keeps its middle: a red centre band survives.
    juce::Image wide (juce::Image::ARGB, 300, 100, true);
    wide.clear (wide.getBounds(), juce::Colours::blue);
    wide.clear ({100, 0, 100, 100}, juce::Colours::red);
    // The heights match, so the scale is 1 and the cache keeps source columns 100 to 199, all of
    // them red. Squeezing the full width in instead would put a blue source column at x 2.
    const auto cache = Editor::makeBackgroundCache (wide, 100, 100);
    EXPECT_TRUE (coloursNear (pixelAt (cache, 50, 50), juce::Colours::red, 4));
    EXPECT_TRUE (coloursNear (pixelAt (cache, 2, 50), juce::Colours::red, 4));
}

TEST_F (EditorTest, MeterDrawsTheTrackAloneUpToHalfAPixelThenARedTopWhiteFoot)
{
    const auto paintMeter = [] (float level)
    {
        juce::Image image (juce::Image::ARGB, 8, 88, true);
        juce::Graphics g (image);
        Editor::drawLevelMeter (g, {0, 0, 8, 88}, level);
        return image;
    };

    const auto track = juce::Colour (0xff2d2d2d);
    // The meter is 88 px high, so 0.004 asks for 0.352 px. Row 87 is the lowest one, where a bar
    // rising from the foot would show first.
    EXPECT_TRUE (coloursNear (pixelAt (paintMeter (0.004f), 4, 87), track, 1)) << "0.352 px bar is not drawn";
    EXPECT_TRUE (coloursNear (pixelAt (paintMeter (std::nanf ("")), 4, 60), track, 1));

    const auto full = paintMeter (1.0f);
    const auto top = pixelAt (full, 4, 3), foot = pixelAt (full, 4, 80);
    // Green tells the two ends apart, because red is high in both red and white.
    EXPECT_GT (top.getRed(), 150);
    EXPECT_LT (top.getGreen(), 60);
    EXPECT_GT (foot.getGreen(), 230) << "white at the foot";
}

TEST_F (EditorTest, TheTunerIconIsHiddenWhileTheInfoCardIsOpen)
{
    auto& e = openEditor();
    // The 24 px icon is centred in the 40 px button at 736, 88, which leaves 8 px on each side.
    // The info card spans x 660 to 900 and y 77 to 389, so it covers the icon completely.
    const juce::Rectangle<int> icon (744, 96, 24, 24);

    EXPECT_GT (maxBrightness (paintComponent (e), icon), 200) << "the icon shows on its button";

    e.toggleInfoCard();
    ASSERT_NE (e.getInfoCard(), nullptr);
    EXPECT_EQ (e.getInfoCard()->getBounds(), juce::Rectangle<int> (660, 77, 240, 312));
    EXPECT_LT (maxBrightness (paintComponent (e), icon), 120) << "only the card, no icon over it";
}

TEST_F (EditorTest, TheLastTabComesBackClamped)
{
    // Valid tabs run from 0 to 3, so a stored 5 comes back as 3 and -2 as 0. The value has to be
    // stored before the editor opens, since the new editor starts from it.
    for (auto [stored, shown] : {std::pair{5, 3}, {-2, 0}, {2, 2}, {0, 0}})
    {
        processor->setLastTab (stored);
        auto& e = openEditor();
        EXPECT_EQ (e.getCurrentTab(), shown) << stored;

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (e.getTabButton (i).isSelected(), i == shown);

        EXPECT_EQ (e.getPedalsPage()->isVisible(), shown == 0);
        EXPECT_EQ (e.getSfxPage()->isVisible(), shown == 3);
    }
}

TEST_F (EditorTest, ATunerLeftOpenReopensCentredWithMuteOn)
{
    // Closing the editor is not the same as toggling the tuner off: the wanted flag stays set in
    // the processor and the next editor opens the panel from it. The panel is centred: (992 - 608)
    // / 2 = 192 and (720 - 400) / 2 = 160.
    openEditor().toggleTunerOverlay();
    closeEditor();
    EXPECT_TRUE (processor->isTunerWanted());

    auto& e = openEditor();
    ASSERT_NE (e.getTunerPanel(), nullptr);
    EXPECT_EQ (e.getTunerPanel()->getBounds(), juce::Rectangle<int> (192, 160, 608, 400));
    EXPECT_TRUE (e.getTunerPanel()->muteButton.getToggleState());
    EXPECT_TRUE (processor->isTunerMuted());
    EXPECT_TRUE (e.getTunerButton().getToggleState());
}

// Counts only the notices that non-parameter state has changed, which is how a host learns that a
// property outside the parameters needs saving.
class StateChangeCounter : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++count;
    }
    int count = 0;
};

TEST_F (EditorTest, TheShortcutSettingIsKeptAndItsWritesReachTheHost)
{
    auto& state = processor->getValueTreeState().state;
    EXPECT_FALSE (state.hasProperty ("uiShortcutsEnabled"));
    openEditor();
    EXPECT_TRUE ((bool) state.getProperty ("uiShortcutsEnabled")) << "a missing setting is written as on";

    // Written straight into the tree, so that the next editor meets an existing value and must not
    // replace it with the default.
    state.setProperty ("uiShortcutsEnabled", false, nullptr);
    openEditor();
    EXPECT_FALSE (Editor::getShortcutsEnabled (state)) << "an existing false survives a new editor";

    StateChangeCounter host;
    processor->addListener (&host);
    Editor::setShortcutsEnabled (*processor, state, true);
    // The counter lives on the stack, so it must leave the processor's listener list before it
    // goes out of scope.
    processor->removeListener (&host);
    EXPECT_EQ (host.count, 1) << "the host is told to save the state";
}
} // namespace
