/*
 * Builds the pedals page from two tables, with the pedal number tying each knob to its face and
 * each LED to its footswitch. A parameter reaches a knob or footswitch through its attachment; a
 * footswitch's state change then repaints the page and the LED, which read the button as they
 * paint. The mode lever has no attachment: a press flips its parameter, and the page reads the raw
 * value on each paint. The lever and pushed-in pictures are painted over the children, as the
 * controls beneath draw nothing.
 */
#include "UI/Pages/PedalsView.h"

#include "ParameterIds.h"
#include "PluginProcessor.h"
#include "UI/Kit/KitPalette.h"
#include "UI/Kit/ParameterAttachments.h"
#include "UI/Pages/PageControls.h"

namespace
{
using vortane::pages::embeddedData;

struct KnobPlace
{
    const char* parameterId;
    int pedal, column, row; // the knob's top-left is (column x 16, row x 16)
};

// The row number is also the index into knobs and knobAttachments, so reordering rows changes what
// getKnob() returns. The first row puts its knob's top-left at (5 x 16, 8 x 16) = (80, 128).
constexpr KnobPlace knobPlaces[PedalsView::numKnobs] = {
    {ParamIDs::compPedalCompression, 0, 5, 8},
    {ParamIDs::compPedalOutput, 0, 11, 8},
    {ParamIDs::overdrivePedalDrive, 1, 25, 5},
    {ParamIDs::overdrivePedalVolume, 1, 32, 5},
    {ParamIDs::overdrivePedalTone, 1, 25, 12},
    {ParamIDs::overdrivePedalBite, 1, 32, 12},
    {ParamIDs::vorDriveDb, 2, 45, 5},
    {ParamIDs::vorAmount, 2, 53, 5},
    {ParamIDs::vorFreq, 2, 49, 10},
};

struct PedalArt
{
    const char* knobFace;
    const char* led;
    const char* pressed;
    const char* powerId;
    juce::Rectangle<int> footswitch, ledArea, pressedArea;
};

// The SHI pushed-in picture is 48 across in its 64 x 64 footswitch: centred, bottoms meeting.
const PedalArt pedalArt[PedalsView::numPedals] = {
    {"VOR_PEDALS_CMP_KNOB_png",
     "VOR_PEDALS_CMP_LED_png",
     "VOR_PEDALS_CMP_TOGGLE_png",
     ParamIDs::dynaCompMode,
     {144, 240, 48, 48},
     {88, 400, 56, 64},
     {144, 240, 48, 48}},
    {"VOR_PEDALS_OD_KNOB_png",
     "VOR_PEDALS_OD_LED_png",
     "VOR_PEDALS_OD_TOGGLE_png",
     ParamIDs::tsDriveMode,
     {480, 384, 48, 48},
     {464, 152, 64, 64},
     {480, 384, 48, 48}},
    {"VOR_PEDALS_S_KNOB_png",
     "VOR_PEDALS_S_LED_png",
     "VOR_PEDALS_S_TOGGLE_png",
     ParamIDs::vorOn,
     {792, 304, 64, 64},
     {784, 256, 80, 80},
     {800, 320, 48, 48}},
};

constexpr auto vintageModeId = ParamIDs::overdrivePedalVintageMode;
// Serves both as the lever's click area and as the place its picture is painted, so the two stay
// aligned.
const juce::Rectangle<int> modeSwitchArea{472, 304, 48, 48};

/** A knob is its face's size over 1.5 (121 px faces give 81 px knobs). */
int knobSideFor (int imageSide)
{
    return juce::roundToInt ((double) imageSide / 1.5);
}

// The button stays visible to JUCE and only its colours go, because a component hidden with
// setVisible (false) would no longer take clicks.
void makeInvisible (juce::ToggleButton& footswitch)
{
    footswitch.setOpaque (false);

    for (int id : {(int) juce::ToggleButton::textColourId, (int) juce::ToggleButton::tickColourId,
                   (int) juce::ToggleButton::tickDisabledColourId, (int) juce::TextButton::buttonColourId})
        footswitch.setColour (id, juce::Colours::transparentBlack);
}
} // namespace

//==============================================================================
PedalsView::PedalsView (VortaneAudioProcessor& p) :
    PedalsPage (embeddedData ("VOR_PEDALS_BG_png").data, embeddedData ("VOR_PEDALS_BG_png").size), processor (p)
{
    auto& tree = processor.getValueTreeState();

    for (int i = 0; i < numPedals; ++i)
    {
        knobFaces[(size_t) i] = loadEmbeddedImage (pedalArt[i].knobFace);
        ledImages[(size_t) i] = loadEmbeddedImage (pedalArt[i].led);
        pressedImages[(size_t) i] = loadEmbeddedImage (pedalArt[i].pressed);
    }

    modeSwitchImage = loadEmbeddedImage ("VOR_PEDALS_OD_SWITCH_png");

    // One look-and-feel per pedal, shared by that pedal's knobs. They must exist before the loop
    // below hands them to setUpRotaryKnob().
    for (int i = 0; i < numPedals; ++i)
        knobLookAndFeels[(size_t) i] = std::make_unique<ImageKnobLookAndFeel> (knobFaces[(size_t) i]);

    // Null when the tree has no such parameter, which paintOverChildren() checks for.
    vintageMode = tree.getRawParameterValue (vintageModeId);

    // Pedal by pedal: knobs, footswitch, LED (above its footswitch), then the attachments; the mode
    // switch goes above the DIDOV controls.
    for (int pedal = 0; pedal < numPedals; ++pedal)
    {
        for (int k = 0; k < numKnobs; ++k)
            if (knobPlaces[k].pedal == pedal)
            {
                auto& knob = knobs[(size_t) k];
                vortane::pages::setUpRotaryKnob (knob, *knobLookAndFeels[(size_t) pedal]);
                addAndMakeVisible (knob);
            }

        auto& footswitch = footswitches[(size_t) pedal];
        addAndMakeVisible (footswitch);
        footswitch.setClickingTogglesState (true);
        footswitch.setButtonText ({});
        makeInvisible (footswitch);
        // The pushed-in picture belongs to the page, not to the button, so a press or release has
        // to repaint the page.
        footswitch.onStateChange = [this] { repaint(); };

        // The LED keeps a pointer to its footswitch. leds is declared after footswitches, so the
        // LEDs are destroyed first and can still remove themselves as listeners.
        leds[(size_t) pedal] = std::make_unique<LedImage> (footswitch, ledImages[(size_t) pedal]);
        addAndMakeVisible (*leds[(size_t) pedal]);

        // An attachment gives its knob the parameter's range and current value, so it follows the
        // knob's set-up.
        for (int k = 0; k < numKnobs; ++k)
            if (knobPlaces[k].pedal == pedal)
                knobAttachments[(size_t) k] = makeSliderAttachment (tree, knobPlaces[k].parameterId, knobs[(size_t) k]);

        footswitchAttachments[(size_t) pedal] = makeButtonAttachment (tree, pedalArt[pedal].powerId, footswitch);

        if (pedal == 1)
        {
            // resized() uses the switch without a null check, so it has to be made here in the
            // constructor.
            modeSwitch = std::make_unique<InvisibleSwitch> (tree, vintageModeId);
            zelAaxAutomation::bindComponentToParameter (*modeSwitch, tree, vintageModeId);
            modeSwitch->setInterceptsMouseClicks (true, false);
            modeSwitch->setOpaque (false);
            addAndMakeVisible (*modeSwitch);
        }
    }
}

PedalsView::~PedalsView()
{
    // The knobs refer to look-and-feels that this page owns, so they let go before the members are
    // destroyed.
    for (auto& knob : knobs)
        knob.setLookAndFeel (nullptr);
}

void PedalsView::resized()
{
    // A knob whose face failed to load keeps its empty bounds and can be neither seen nor pressed.
    // With a 121 px face, knob 0 gets (80, 128, 81, 81).
    for (int k = 0; k < numKnobs; ++k)
        if (const auto& face = knobFaces[(size_t) knobPlaces[k].pedal]; face.isValid())
            knobs[(size_t) k].setBounds (knobPlaces[k].column * 16, knobPlaces[k].row * 16,
                                         knobSideFor (face.getWidth()), knobSideFor (face.getHeight()));

    for (int i = 0; i < numPedals; ++i)
        if (ledImages[(size_t) i].isValid())
            leds[(size_t) i]->setBounds (pedalArt[i].ledArea);

    for (int i = 0; i < numPedals; ++i)
    {
        // Placed whether or not the pictures loaded, so a pedal can still be switched without its
        // artwork.
        footswitches[(size_t) i].setBounds (pedalArt[i].footswitch);
        makeInvisible (footswitches[(size_t) i]);
    }

    modeSwitch->setBounds (modeSwitchArea);
}

void PedalsView::paintOverChildren (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // The picture shows the lever's off position: it is drawn for values up to 0.5, and above that
    // the background shows through.
    if (modeSwitchImage.isValid() && vintageMode != nullptr && vintageMode->load() <= 0.5f)
        modeSwitchCopy.draw (g, modeSwitchImage, modeSwitchArea.toFloat());

    // The down state includes the short flash JUCE gives a triggered click, so a press on the LED
    // shows the footswitch pushed in too.
    for (int i = 0; i < numPedals; ++i)
        if (pressedImages[(size_t) i].isValid() && footswitches[(size_t) i].getState() == juce::Button::buttonDown)
            pressedCopies[(size_t) i].draw (g, pressedImages[(size_t) i], pedalArt[i].pressedArea.toFloat());
}

//==============================================================================
PedalsView::LedImage::LedImage (juce::Button& footswitch, juce::Image led) :
    image (std::move (led)), button (&footswitch)
{
    // A listener is used because the footswitch's single onStateChange callback already belongs to
    // the page.
    button->addListener (this);
    repaint();
    setInterceptsMouseClicks (true, false);
}

PedalsView::LedImage::~LedImage()
{
    button->removeListener (this);
}

void PedalsView::LedImage::paint (juce::Graphics& g)
{
    if (button->getToggleState() && image.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        copy.draw (g, image, getLocalBounds().toFloat());
    }
}

void PedalsView::LedImage::mouseDown (const juce::MouseEvent&)
{
    // The click is posted as a message rather than run here. It toggles the footswitch, whose
    // attachment then writes the parameter.
    button->triggerClick();
}

void PedalsView::LedImage::buttonStateChanged (juce::Button* changed)
{
    if (changed == button)
        repaint();
}

int PedalsView::LedImage::getParameterIndexAt (juce::Point<int>)
{
    if (!button->isEnabled())
        return -1;

    // Read afresh on each call, so a tag set after the LED was built still counts.
    const auto& mark = button->getProperties()[zelvox::ui::aaxAutomationParameterProperty()];
    return mark.isVoid() ? -1 : (int) mark;
}

//==============================================================================
PedalsView::InvisibleSwitch::InvisibleSwitch (juce::AudioProcessorValueTreeState& t, const juce::String& id) :
    tree (t), parameterId (id)
{
}

void PedalsView::InvisibleSwitch::mouseDown (const juce::MouseEvent&)
{
    vortane::pages::flipAsOneGesture (tree.getParameter (parameterId));

    // The lever is painted by the parent, so the parent's area is what needs repainting.
    // getBounds() is already in the parent's coordinates.
    if (auto* parent = getParentComponent())
        parent->repaint (getBounds());
}
