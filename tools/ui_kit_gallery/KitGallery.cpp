/*
 * Paints one fixed-size picture of the UI kit: buttons by look and state, knobs, cards, font
 * samples, widgets and two dialogs. paintGallery fills the background and takes its places from
 * Layout, whose rectangles are chained downwards, so changing a size moves what lies below. The
 * controls are short-lived local components, put into their states by direct calls instead of
 * mouse input or running timers, and painted into one shared Graphics. Hover levels and the dialog
 * clock live outside those components, so the helpers purge or restore them before moving on.
 */
#include "KitGallery.h"

#include "UI/Kit/AdvancedAmpToggleButtonLookAndFeel.h"
#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/Card.h"
#include "UI/Kit/DialogContents.h"
#include "UI/Kit/InfoPanelButtonLookAndFeel.h"
#include "UI/Kit/InteractiveSlider.h"
#include "UI/Kit/KitFonts.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Kit/KitSeams.h"
#include "UI/Kit/KnobValueDisplays.h"
#include "UI/Kit/MasterKnobLookAndFeel.h"
#include "UI/Kit/ModalTransitionHost.h"
#include "UI/Kit/NoDrawLookAndFeel.h"
#include "UI/Kit/PresetSelectorButtonLookAndFeel.h"
#include "UI/Kit/RandoButtonLookAndFeel.h"
#include "UI/Kit/SharedMenuPopup.h"
#include "UI/Kit/TabView.h"

namespace vortane::gallery
{
namespace
{
constexpr int margin = 24;
constexpr int labelWidth = 190;
constexpr int cellWidth = 150, cellHeight = 44, cellGap = 14;
constexpr int knobSize = 88;
constexpr int buttonsTop = 60;

int buttonsBottom()
{
    // With 7 rows of 44 pixels and a gap of 14 after each, this is 60 + 7 * 58 = 466. The row
    // count is kept apart from the ButtonRow enum, so a new row needs both changed, or the paint
    // loop stops short of it.
    return buttonsTop + numButtonRows * (cellHeight + cellGap);
}

const char* rowName (ButtonRow row)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point at
    // a row without a name. The return after the switch covers values outside the enum.
    switch (row)
    {
        case ButtonRow::presetSelector:
            return "PresetSelector";
        case ButtonRow::presetSelectorSquareRight:
            return "PresetSelector TR/BR square";
        case ButtonRow::advancedAmpToggle:
            return "AdvancedAmpToggle";
        case ButtonRow::infoPanel:
            return "InfoPanel";
        case ButtonRow::infoPanelLit:
            return "InfoPanel isLit";
        case ButtonRow::rando:
            return "Rando";
        case ButtonRow::noDraw:
            return "NoDraw";
    }

    return "";
}

const char* stateName (ButtonState s)
{
    switch (s)
    {
        case ButtonState::normal:
            return "normal";
        case ButtonState::hover:
            return "hover";
        case ButtonState::down:
            return "down";
        case ButtonState::disabled:
            return "disabled";
        case ButtonState::toggled:
            return "toggled";
        case ButtonState::disabledToggled:
            return "disabled+toggled";
    }

    return "";
}

juce::LookAndFeel& lookAndFeelFor (ButtonRow row)
{
    using namespace zelvox::ui;

    switch (row)
    {
        case ButtonRow::presetSelector:
        case ButtonRow::presetSelectorSquareRight:
            return getPresetSelectorButtonLookAndFeel();
        case ButtonRow::advancedAmpToggle:
            return getAdvancedAmpToggleButtonLookAndFeel();
        case ButtonRow::infoPanel:
        case ButtonRow::infoPanelLit:
            return getInfoPanelButtonLookAndFeel();
        case ButtonRow::rando:
            return getRandoButtonLookAndFeel();
        case ButtonRow::noDraw:
            return getNoDrawLookAndFeel();
    }

    return getNoDrawLookAndFeel();
}

void paintButtonCell (juce::Graphics& g, ButtonRow row, ButtonState state)
{
    juce::TextButton button (row == ButtonRow::infoPanel || row == ButtonRow::infoPanelLit ? "manual" : "PRESET");
    button.setLookAndFeel (&lookAndFeelFor (row));
    // The button has no parent, so these bounds are picture coordinates; the painting below uses
    // their position as its origin.
    button.setBounds (Layout::button (row, state));

    if (row == ButtonRow::presetSelectorSquareRight)
    {
        button.getProperties().set ("roundTR", false);
        button.getProperties().set ("roundBR", false);
    }

    if (row == ButtonRow::infoPanelLit)
        button.getProperties().set ("isLit", true);

    const bool toggled = state == ButtonState::toggled || state == ButtonState::disabledToggled;
    button.setClickingTogglesState (true);
    button.setToggleState (toggled, juce::dontSendNotification);
    button.setEnabled (!(state == ButtonState::disabled || state == ButtonState::disabledToggled));

    if (state == ButtonState::hover)
    {
        // A settled hover: the level held at 1, as the editor's timer would leave it.
        zelvox::ui::setHoverHeld (button, true);
        // This call names no button: it steps the levels of whatever is registered. A step of 1
        // takes the held button to its full level at once, with no timer running.
        zelvox::ui::stepHoverLevels (1.0f);
        button.setState (juce::Button::buttonOver);
    }
    else if (state == ButtonState::down)
        button.setState (juce::Button::buttonDown);

    // paintEntireComponent draws from (0, 0), so the origin is moved to the button's place. The
    // saved state undoes the move when the function returns; without it, each later cell would be
    // shifted by the sum of the earlier ones.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOrigin (button.getPosition());
    button.paintEntireComponent (g, true);
    button.setLookAndFeel (nullptr);
    // The hover level is kept outside the button, which dies at the end of this call. Purging it
    // keeps the entry from outliving the button or leaking into a later cell.
    zelvox::ui::purgeAnimationRegistries (button);
}

void paintKnob (juce::Graphics& g, int index, zelvox::ui::MasterKnobLookAndFeel& lnf)
{
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&lnf);
    knob.setRange (0.0, 1.0);
    knob.setValue (knobValues[index], juce::dontSendNotification);
    // Cells 1 and 3 both hold 0.5, so the only difference between them is the disabled look.
    knob.setEnabled (index != 3);
    knob.setBounds (Layout::knob (index));

    juce::Graphics::ScopedSaveState saved (g);
    g.setOrigin (knob.getPosition());
    knob.paintEntireComponent (g, true);
    // The look-and-feel belongs to the caller and serves all the knobs; a component must let go of
    // it before it is destroyed.
    knob.setLookAndFeel (nullptr);
}

void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
              juce::Justification j = juce::Justification::centredLeft)
{
    // The colour and font stay set on g after the call, so code that draws after a caption has to
    // choose its own.
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.setFont (zelvox::ui::makeMontserratLightFont (13.0f));
    g.drawText (text, area, j, true);
}
} // namespace

juce::String longDialogText()
{
    juce::String s;

    // Twelve numbered sentences, Room 1 to Room 12, make a message that has to wrap over many
    // lines in a dialog area 560 pixels wide.
    for (int i = 0; i < 12; ++i)
        s << "The impulse response \"Room " << (i + 1) << ".wav\" could not be read: it is not a WAV or AIFF file. ";

    return s;
}

namespace
{
void paintAt (juce::Graphics& g, juce::Component& c)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.setOrigin (c.getPosition());
    c.paintEntireComponent (g, true);
}

void paintDialog (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, const juce::String& message,
                  bool confirm)
{
    // A stand-in editor under the dialog: stripes that the backdrop dims.
    for (int y = 0; y < area.getHeight(); y += 40)
    {
        g.setColour ((y / 40) % 2 == 0 ? juce::Colour (0xFF3A4A5Au) : juce::Colour (0xFF5A6A3Au));
        // The height is cut to what remains, so the last stripe never runs past the area. A height
        // of 400 gives ten full stripes; 410 would add one of 10 pixels.
        g.fillRect (area.getX(), area.getY() + y, area.getWidth(), juce::jmin (40, area.getHeight() - y));
    }

    juce::Component editor;
    // The editor gets picture coordinates, which paintAt later uses as the origin, while the host
    // inside it is placed from (0, 0).
    editor.setBounds (area);

    std::unique_ptr<juce::Component> content;

    if (confirm)
        content = std::make_unique<ZelVorConfirmDialogContent> (title, message, nullptr, nullptr, nullptr, "DELETE",
                                                                "CANCEL");
    else
        content = std::make_unique<ZelVorOkDialogContent> (title, message, nullptr, nullptr);

    zelvox::ui::DialogHost host (std::move (content), nullptr);
    host.setLookAndFeel (&getZelVorDialogLookAndFeel());
    editor.addAndMakeVisible (host);
    host.setBounds (editor.getLocalBounds());

    // The fade-in run to its end on a clock of our own.
    {
        // The hooks are shared state, so the previous set is kept and put back. That must happen
        // before this block ends, because the replacement clock refers to the local variable now.
        const auto previous = zelvox::ui::seams::getHooks();
        auto hooks = previous;
        juce::uint32 now = 1000;
        hooks.clock = [&now] { return now; };
        zelvox::ui::seams::setHooks (hooks);
        host.beginShow();
        // The show begins at 1000 and the callback, called by hand, reads 1300. The host thus sees
        // 300 ms pass without any waiting, and the picture does not depend on the machine's speed.
        now += 300;
        host.timerCallback();
        zelvox::ui::seams::setHooks (previous);
    }

    paintAt (g, editor);
    caption (g, confirm ? "confirm dialog, long message" : "OK dialog, one line",
             area.withHeight (20).translated (8, 4));
    editor.removeChildComponent (&host);
    host.setLookAndFeel (nullptr);
}

void paintWidgets (juce::Graphics& g)
{
    // A knob mid-drag with its caption turned into the value.
    zelvox::ui::MasterKnobLookAndFeel knobLnf;
    InteractiveSlider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    // The look-and-feel is declared ahead of the knob and so outlives it; the pointer is still
    // cleared further down, once painting is done.
    knob.setLookAndFeel (&knobLnf);
    knob.setRange (-24.0, 24.0);
    knob.setValue (6.5, juce::dontSendNotification);
    knob.setBounds (Layout::valueSwapKnob());
    juce::Label label;
    label.setBounds (Layout::valueSwapLabel());
    label.setJustificationType (juce::Justification::centred);

    {
        KnobLabelValueSwap swap (
            knob, label, [&knob] { return juce::String (knob.getValue(), 1) + " dB"; }, true, "INPUT");
        // Knob and label are painted while the swap is alive. The formatter reads the knob by
        // reference and gives "6.5 dB" for the value 6.5, with one decimal.
        swap.showValue();
        paintAt (g, knob);
        paintAt (g, label);
    }

    knob.setLookAndFeel (nullptr);
    caption (g, "slider with value swap", Layout::valueSwapLabel().translated (0, 30).withHeight (18),
             juce::Justification::centred);

    // The tab headers, with their icons when the artwork is embedded.
    static const char* const names[numTabs] = {"pedals", "amps", "cabs", "sfx"};
    static const char* const icons[numTabs][2] = {{"VOR_ICON_PED_OFF_png", "VOR_ICON_PED_ON_png"},
                                                  {"VOR_ICON_AMP_OFF_png", "VOR_ICON_AMP_ON_png"},
                                                  {"VOR_ICON_CAB_OFF_png", "VOR_ICON_CAB_ON_png"},
                                                  {"VOR_ICON_SFX_OFF_png", "VOR_ICON_SFX_ON_png"}};
    static const char* const states[numTabs] = {"rest", "hover", "bypassed", "disabled"};

    for (int i = 0; i < numTabs; ++i)
    {
        juce::Component parent;
        TabButton tab (names[i]);
        // The parent carries the place in the picture and the tab fills it from (0, 0), so
        // painting the parent puts the tab where Layout wants it.
        parent.setBounds (Layout::tab (i));
        parent.addAndMakeVisible (tab);
        tab.setBounds (parent.getLocalBounds());
        tab.setImages (loadEmbeddedImage (icons[i][0]), loadEmbeddedImage (icons[i][1]));
        // The index picks the state and must agree with the states table used for the caption: 1
        // is hovered, 2 bypassed, 3 disabled, and 0 stays at rest.
        tab.setBypassed (i == 2);
        tab.setEnabled (i != 3);

        if (i == 1)
        {
            zelvox::ui::setHoverHeld (tab, true);
            zelvox::ui::stepHoverLevels (1.0f);
        }

        g.setColour (juce::Colours::white.withAlpha (0.15f));
        g.drawRect (Layout::tab (i).expanded (1));
        paintAt (g, parent);
        // This runs for every tab, hovered or not, since each one is destroyed at the end of its
        // pass.
        zelvox::ui::purgeAnimationRegistries (tab);
        caption (g, juce::String (names[i]) + " (" + states[i] + ")",
                 Layout::tab (i).translated (0, 52).withHeight (18), juce::Justification::centred);
    }

    // The shared popup as it shows in its call-out.
    zelvox::presets::SharedMenuPopup::Request request;
    request.area = {0, 0, 260, 30};
    request.items = {{"Select User IRs", false, false, true, nullptr},
                     {"Reload Factory IRs", false, false, true, nullptr},
                     {{}, false, true, true, nullptr},
                     {"BRONZE I", false, false, true, nullptr},
                     {"BRONZE II with a name too long for its row", true, false, true, nullptr},
                     {"SILVER (missing)", false, false, false, nullptr}};
    zelvox::presets::SharedMenuPopup popup (std::move (request));
    popup.setBounds (Layout::popup());
    // The list is handed a made-up mouse event, so the real pointer plays no part. With rows of 28
    // pixels, y = 3 * 28 + 10 = 94 falls in the fourth row, "BRONZE I", counting the separator as
    // the third.
    popup.getList().mouseMove (juce::MouseEvent (
        juce::Desktop::getInstance().getMainMouseSource(), {40.0f, 3 * 28 + 10.0f}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        &popup.getList(), &popup.getList(), juce::Time(), {}, juce::Time(), 0, false));
    paintAt (g, popup);
    caption (g, "shared popup (row 4 hovered)",
             Layout::popup().translated (0, Layout::popup().getHeight() + 4).withHeight (18));
}
} // namespace

juce::Rectangle<int> Layout::button (ButtonRow row, ButtonState state)
{
    // The enum values serve as column and row numbers, so their order is the order on the picture.
    // Hover in the infoPanel row gives x = 24 + 190 + 1 * 164 = 378 and y = 60 + 3 * 58 = 234.
    return {margin + labelWidth + (int) state * (cellWidth + cellGap), buttonsTop + (int) row * (cellHeight + cellGap),
            cellWidth, cellHeight};
}

juce::Rectangle<int> Layout::knob (int index)
{
    // Knobs share the button columns and are centred in them: (150 - 88) / 2 = 31 pixels in, so
    // the first starts at x = 245, y = 476.
    return {margin + labelWidth + index * (cellWidth + cellGap) + (cellWidth - knobSize) / 2, buttonsBottom() + 10,
            knobSize, knobSize};
}

juce::Rectangle<int> Layout::card()
{
    return {margin, buttonsBottom() + knobSize + 60, 420, 220};
}

juce::Rectangle<int> Layout::popupCard()
{
    return card().translated (card().getWidth() + 60, 0).withWidth (260);
}

juce::Rectangle<int> Layout::fontLines()
{
    const auto top = popupCard();
    // The width is what is left up to the right margin: 1222 - 24 - 764 - 60 = 374. Calling
    // bounds() here is fine only as long as bounds() does not depend on fontLines() in turn.
    return {top.getRight() + 60, top.getY(), bounds().getRight() - margin - top.getRight() - 60, 300};
}

namespace
{
int widgetsTop()
{
    // The vertical chain in numbers: the buttons end at 466, the card spans 614 to 834, the
    // widgets start at 894 and the dialogs at 1134.
    return Layout::card().getBottom() + 60;
}

int dialogsTop()
{
    return widgetsTop() + 240;
}
} // namespace

juce::Rectangle<int> Layout::valueSwapKnob()
{
    return {margin + 20, widgetsTop() + 20, knobSize, knobSize};
}

juce::Rectangle<int> Layout::valueSwapLabel()
{
    // The label is 52 pixels wider than the knob and moved left by half of that, 26, so both share
    // the centre x = 88.
    return valueSwapKnob().translated (-26, knobSize + 6).withSize (knobSize + 52, 28);
}

juce::Rectangle<int> Layout::tab (int index)
{
    return {margin + 200 + index * 136, widgetsTop() + 40, 120, 48};
}

juce::Rectangle<int> Layout::popup()
{
    // The height allows for six rows of 28 pixels plus 8, or 176, and has to follow the number of
    // items paintWidgets puts in the popup.
    return {tab (numTabs - 1).getRight() + 60, widgetsTop(), 260, 6 * 28 + 8};
}

juce::Rectangle<int> Layout::dialogOneLine()
{
    return {margin, dialogsTop(), 560, 400};
}

juce::Rectangle<int> Layout::dialogLong()
{
    // The second dialog starts at 24 + 600 = 624 and ends at 1184, inside the right margin at
    // 1198.
    return dialogOneLine().translated (560 + 40, 0);
}

juce::Rectangle<int> Layout::bounds()
{
    // The width comes from the button grid, 24 + 190 + 6 * 164 + 24 = 1222, and the height from
    // the dialogs, 1134 + 400 + 24 = 1558. Anything placed beyond these is clipped.
    return {0, 0, margin + labelWidth + numButtonStates * (cellWidth + cellGap) + margin, dialogsTop() + 400 + margin};
}

juce::Colour backgroundColour()
{
    return juce::Colour (0xFF24262Au);
}

juce::Image paintGallery()
{
    const auto area = Layout::bounds();
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);

    g.fillAll (backgroundColour());
    g.setColour (juce::Colours::white);
    g.setFont (zelvox::ui::makeMontserratBoldFont (22.0f));
    g.drawText ("VORTANE UI kit", margin, 14, 600, 30, juce::Justification::centredLeft);

    for (int s = 0; s < numButtonStates; ++s)
        caption (g, stateName ((ButtonState) s),
                 Layout::button (ButtonRow::presetSelector, (ButtonState) s).translated (0, -22).withHeight (20),
                 juce::Justification::centred);

    for (int r = 0; r < numButtonRows; ++r)
    {
        const auto row = (ButtonRow) r;
        // The cell's height is kept, but the area moves to the left gutter, x from 24 to 214,
        // which lines the name up with its row.
        caption (g, rowName (row), Layout::button (row, ButtonState::normal).withX (margin).withWidth (labelWidth));

        for (int s = 0; s < numButtonStates; ++s)
            paintButtonCell (g, row, (ButtonState) s);
    }

    {
        // One look-and-feel serves the four knobs and lives until the block ends, after each knob
        // has released it.
        zelvox::ui::MasterKnobLookAndFeel knobLnf;
        caption (g, "MasterKnob 0 / 0.5 / 1 / off", Layout::knob (0).withX (margin).withWidth (labelWidth));

        for (int k = 0; k < numKnobs; ++k)
            paintKnob (g, k, knobLnf);
    }

    // A stripe behind the cards shows their translucency.
    const auto cards = Layout::card().getUnion (Layout::popupCard()).expanded (20);
    g.setColour (juce::Colour (0xFF5A6E8Cu));
    // The stripe runs from y = 704 to 744, through the middle of both cards and 20 pixels past
    // them on either side. It has to be painted before them to show through.
    g.fillRect (cards.withHeight (40).withY (Layout::card().getCentreY() - 20));

    zelvox::ui::drawCard (g, Layout::card().toFloat(), zelvox::ui::CardStyle());
    caption (g, "drawCard (default style)", Layout::card().reduced (24, 16).withHeight (20));
    zelvox::ui::drawCard (g, Layout::popupCard().toFloat(),
                          zelvox::ui::makePopupCardStyle (juce::Colour (0xFF4C4C4Cu)));
    caption (g, "makePopupCardStyle", Layout::popupCard().reduced (24, 16).withHeight (20));

    struct FontLine
    {
        juce::Font font;
        const char* text;
    };

    using namespace zelvox::ui;
    const FontLine lines[] = {
        {makeMontserratMediumFont (15.0f), "Montserrat Medium 15"},
        {makeMontserratMediumFont (16.0f), "Montserrat Medium 16"},
        {makeMontserratMediumFont (18.0f), "Montserrat Medium 18"},
        {makeMontserratMediumFont (21.0f), "Montserrat Medium 21"},
        {makeMontserratLightFont (18.0f), "Montserrat Light 18"},
        {makeMontserratLightFont (21.0f), "Montserrat Light 21"},
        {makeMontserratBoldFont (18.0f), "Montserrat Bold 18"},
        {makeJostBlackFont (18.0f), "JOST BLACK 18"},
    };

    auto lineArea = Layout::fontLines();
    g.setColour (juce::Colours::white);

    for (const auto& line : lines)
    {
        g.setFont (line.font);
        // Each line cuts 32 pixels off the top of the area, so eight lines use 256 of its 300. A
        // tenth would no longer get its full height.
        g.drawText (line.text, lineArea.removeFromTop (32), juce::Justification::centredLeft, true);
    }

    paintWidgets (g);
    paintDialog (g, Layout::dialogOneLine(), "Preset", "The preset was saved.", false);
    paintDialog (g, Layout::dialogLong(), "Import failed", longDialogText(), true);
    return image;
}
} // namespace vortane::gallery
