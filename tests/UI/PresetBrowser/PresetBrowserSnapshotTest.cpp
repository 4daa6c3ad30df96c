/*
 * Drives the preset bar through five states and the editor through five dialog situations, keeps
 * an image of each and measures brightness in chosen spots. The fixture builds a real controller
 * over a small preset tree, so states come from ordinary controller calls. Animations are stepped
 * by hand instead of waiting for timers, which puts every picture at a known moment. The popup is
 * not opened; only the shared presetPopupOpen flag is set, so it has to be cleared again
 * afterwards.
 */
#include "UI/PresetBrowser/PresetBrowserGuiSupport.h"

#include "UI/Kit/HoverFader.h"
#include "UI/Kit/KitFonts.h"

// Pictures of the bar in its states and of the three dialogs over the editor, for a person to look
// at: run with VORTANE_SNAPSHOT_DIR set and they are written there as PNGs. The probes check that
// each picture shows what it is named after.
namespace
{
using namespace zelvox::presets;
using browsertest::EditorWindow;
using browsertest::makeTree;
using browsertest::settle;
using browsertest::TreeProvider;
using presettest::TempFolder;
using vortane::uitest::maxBrightness;

class PresetBrowserSnapshotTest : public vortane::uitest::GuiTest
{
protected:
    PresetBrowserSnapshotTest()
    {
        // Two presets named Default make the bar tell them apart, and the existing User/Default is
        // what makes saving as "Default" ask about overwriting.
        makeTree (root.get(), {"Factory/Default.zel", "Factory/Solo.zel", "User/Default.zel",
                               "User/A preset name far too long to fit on the bar at all.zel"});
        controller = std::make_unique<Controller> (provider, editor);
        controller->getBar()->setBounds (272, 88, 448, 40);
    }

    ~PresetBrowserSnapshotTest() override
    {
        // An ASSERT that leaves a test early would skip its own reset, and this flag outlives the
        // fixture, so the next test would start with the popup marked open.
        presetPopupOpen.store (false);
        // The controller goes first, and settle then delivers what it had posted while the editor
        // and provider still exist.
        controller.reset();
        settle();
    }

    juce::Image barPicture() { return controller->getBar()->createComponentSnapshot ({448, 40}); }

    EditorWindow editor;
    TempFolder root;
    TreeProvider provider{root.get()};
    std::unique_ptr<Controller> controller;
};

TEST_F (PresetBrowserSnapshotTest, BarStates)
{
    auto& bar = *controller->getBar();
    // The order matters: the probes at the end pick rest, flash and popup by index 0, 3 and 4.
    std::vector<std::pair<juce::String, juce::Image>> states;

    states.emplace_back ("rest", barPicture());
    controller->setCurrentPreset ("User/Default", true);
    states.emplace_back ("duplicate name, modified", barPicture());
    controller->setCurrentPreset ("User/A preset name far too long to fit on the bar at all", false);
    states.emplace_back ("long name", barPicture());

    controller->loadPresetById ("Factory/Solo");
    // The flash is expected to be the topmost child, hence the last index; the cast gives null if
    // another component sits there.
    auto* flash = dynamic_cast<Controller::FlashOverlay*> (bar.getChildComponent (bar.getNumChildComponents() - 1));
    ASSERT_NE (flash, nullptr);

    for (int i = 0; i < 3; ++i)
        flash->step();

    states.emplace_back ("load flash at its peak", barPicture());
    // Hidden so that the wash does not brighten the popup picture, which is compared with the one
    // at rest.
    flash->setVisible (false);

    presetPopupOpen.store (true);
    // This picture is thrown away; it makes the bar paint once with the flag set before the faders
    // are stepped.
    barPicture();

    for (auto* button : bar.getChildren())
        if (auto* fader = findHoverFader (*button))
            for (int i = 0; i < 10; ++i)
                fader->timerCallback();

    states.emplace_back ("popup open", barPicture());
    presetPopupOpen.store (false);

    // Each state takes a row of 60 pixels, so five rows make a sheet of 708 by 300. The label
    // starts at 470, which is 12 past the bar's right edge at 10 + 448.
    juce::Image sheet (juce::Image::ARGB, 448 + 260, 60 * (int) states.size(), true);
    {
        // The inner scope ends the drawing context before the sheet is written out.
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xFF202020u));
        g.setFont (zelvox::ui::makeMontserratMediumFont (14.0f));

        for (size_t i = 0; i < states.size(); ++i)
        {
            g.drawImageAt (states[i].second, 10, 10 + 60 * (int) i);
            g.setColour (juce::Colours::white);
            g.drawText (states[i].first, 470, 10 + 60 * (int) i, 230, 40, juce::Justification::centredLeft);
        }
    }

    browsertest::writeSnapshot (sheet, "preset-bar-states");

    const auto display = bar.getDisplayButton().getBounds().reduced (8, 12);
    EXPECT_GT (maxBrightness (states[0].second, display), 200) << "the name is drawn";
    const auto besideTheName = display.withWidth (24);
    EXPECT_GT (vortane::uitest::meanColour (states[3].second, besideTheName).getBrightness(),
               vortane::uitest::meanColour (states[0].second, besideTheName).getBrightness() + 0.2f)
        << "the flash washes the name area";
    EXPECT_GT (vortane::uitest::meanColour (states[4].second, {4, 4, 24, 32}).getBrightness(),
               vortane::uitest::meanColour (states[0].second, {4, 4, 24, 32}).getBrightness())
        << "the buttons are lit while the popup is open";
}

TEST_F (PresetBrowserSnapshotTest, Dialogs)
{
    juce::String longText;

    for (int i = 0; i < 25; ++i)
        longText << "Preset file " << juce::String (i).paddedLeft ('0', 2) << " lost\n";

    // Entries pair with names by index. The delete case selects a user preset first because a
    // factory preset is refused with a message, and User/Nowhere has no file to load.
    const std::function<void()> openers[] = {
        [this] { controller->beginSave(); },
        [this] { controller->saveWithName ("Default"); },
        [this]
        {
            controller->setCurrentPreset ("User/Default", false);
            controller->beginDelete();
        },
        [this] { controller->loadPresetById ("User/Nowhere"); },
        [this, longText] { showPresetMessage (editor, "Save Failed", longText, {}, {}); },
    };
    const char* names[] = {"prompt", "overwrite", "delete", "not-loaded", "long-message"};

    for (size_t i = 0; i < std::size (openers); ++i)
    {
        SCOPED_TRACE (names[i]);
        openers[i]();
        settle();
        ASSERT_EQ (editor.overlays().size(), 1u);

        const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
        browsertest::writeSnapshot (image, juce::String ("preset-dialog-") + names[i]);

        auto* dialog = editor.overlays().back()->getContent();
        EXPECT_GT (maxBrightness (image, dialog->getBounds().withHeight (48).reduced (12, 8)), 200) << "the header";
        // The card is 640 wide and centred in the 992 wide editor, so it starts at x = 176 and
        // this corner shows only dimmed editor.
        EXPECT_LT (maxBrightness (image, {0, 0, 100, 60}), 0x20) << "the editor is dimmed";
        // Without this the next pass would find two overlays and stop at the count.
        editor.overlays().back()->close();
    }
}
} // namespace
