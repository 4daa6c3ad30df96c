/*
 * Shows the device manager's state in a set of controls and turns the user's picks into new device
 * setups. refreshAll rebuilds the panel from the manager; most handlers copy the current setup,
 * change a few fields and hand it to applyDeviceSetup, which sets it, runs the preferred setup and
 * refreshes. The manager stays the only source of truth, so a refused pick disappears at that
 * refresh. Three flags keep these paths apart: updating mutes the handlers during a refresh,
 * applying holds back change callbacks during a change, and applyingPreferred stops the preferred
 * step from entering itself.
 */
#include "Standalone/StyledAudioDeviceSelector.h"

#include "Standalone/PreferredAudioSetup.h"
#include "Standalone/StandaloneLookAndFeels.h"
#include "UI/Kit/KitFonts.h"

namespace juce::vortane_standalone
{
namespace
{
const juce::Colour labelColour { 0xFFE6E7E8 };
const juce::Colour comboBackground { 0xFF282828 };
const juce::Colour focusOutline { 0xFFD368AC };
// The channel frames reuse the label colour at this opacity.
constexpr float frameAlpha = 0.5f;
constexpr float labelFontHeight = 15.0f;

// Row geometry: label column, control column, row tops.
constexpr int labelX = 16;
constexpr int labelWidth = 132;
constexpr int rowHeight = 32;
// Labels span 16 to 148, which leaves a gap of 12 before the controls.
constexpr int controlX = 160;

// NaN counts as different even from another NaN, so a setup with such a rate is still passed on to
// the device manager.
bool sameSampleRate (double a, double b)
{
    return ! std::isnan (a) && ! std::isnan (b) && a == b;
}

// Lets applyDeviceSetup skip the device manager when nothing would change. The default-channel
// flags count too: the same channel bits with a different flag are a different setup.
bool sameSetup (const juce::AudioDeviceManager::AudioDeviceSetup& a, const juce::AudioDeviceManager::AudioDeviceSetup& b)
{
    return a.inputDeviceName == b.inputDeviceName
        && a.outputDeviceName == b.outputDeviceName
        && a.useDefaultInputChannels == b.useDefaultInputChannels
        && a.useDefaultOutputChannels == b.useDefaultOutputChannels
        && a.inputChannels == b.inputChannels
        && a.outputChannels == b.outputChannels
        && a.bufferSize == b.bufferSize
        && sameSampleRate (a.sampleRate, b.sampleRate);
}

// Works depth first, so nested components such as a viewport's content and scroll bars also let go
// of the look-and-feel, not just the direct children.
void clearLookAndFeelOfChildren (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        clearLookAndFeelOfChildren (*child);
        child->setLookAndFeel (nullptr);
    }
}
} // namespace

//==============================================================================
StyledAudioDeviceSelector::ChannelGridContent::ChannelGridContent (bool isInputGrid, juce::LookAndFeel* lookAndFeelToUse)
    : isInput (isInputGrid), lookAndFeel (lookAndFeelToUse)
{
}

StyledAudioDeviceSelector::ChannelGridContent::~ChannelGridContent()
{
    for (auto* toggle : toggles)
        toggle->setLookAndFeel (nullptr);
}

// Reuses the toggles already there and only adds or removes the difference, so a refresh with the
// same number of channels keeps its buttons. An empty list removes them all and shrinks the grid
// to zero height.
void StyledAudioDeviceSelector::ChannelGridContent::setChannelNames (const juce::StringArray& names)
{
    while (toggles.size() > names.size())
    {
        toggles.getLast()->setLookAndFeel (nullptr);
        toggles.removeLast();
    }

    while (toggles.size() < names.size())
    {
        auto* toggle = toggles.add (std::make_unique<juce::ToggleButton>());
        addAndMakeVisible (toggle);
        toggle->setLookAndFeel (lookAndFeel);
        // A click must not flip the button: the device may refuse the change, and only
        // setActiveChannels knows the real state.
        toggle->setClickingTogglesState (false);
        attachHoverAnimator (*toggle);
        // The index is read from the button's properties at click time, not captured, because the
        // loop below writes it anew on each call. The safe pointer turns null once the toggle is
        // deleted.
        toggle->onClick = [this, safeToggle = juce::Component::SafePointer<juce::ToggleButton> (toggle)]
        {
            if (safeToggle != nullptr && onChannelClicked != nullptr)
                onChannelClicked ((int) safeToggle->getProperties()["channelIndex"], isInput);
        };
    }

    for (int i = 0; i < names.size(); ++i)
    {
        auto* toggle = toggles.getUnchecked (i);
        toggle->setButtonText (names[i]);
        toggle->getProperties().set ("channelIndex", i);
        toggle->setVisible (true);
    }

    layOutToggles();
}

void StyledAudioDeviceSelector::ChannelGridContent::setActiveChannels (const juce::BigInteger& channels)
{
    // Bits past the highest one set read as false, so a short mask simply leaves the remaining
    // toggles off. No notification is sent, so showing the state can't start another change.
    for (int i = 0; i < toggles.size(); ++i)
        toggles.getUnchecked (i)->setToggleState (channels[i], juce::dontSendNotification);
}

void StyledAudioDeviceSelector::ChannelGridContent::resized()
{
    layOutToggles();
}

// Fills row by row: even indices go left, odd ones right. Five toggles take three rows, with
// toggle 4 at (0, 60).
void StyledAudioDeviceSelector::ChannelGridContent::layOutToggles()
{
    for (int i = 0; i < toggles.size(); ++i)
        toggles.getUnchecked (i)->setBounds ((i % 2 == 0) ? 0 : columnStep, (i / 2) * rowStep, toggleWidth, toggleHeight);

    const auto rows = (toggles.size() + 1) / 2;
    // The gap below the last row is taken off: three rows give 3 * 30 - 6 = 84. Calling setSize
    // from here leads back through resized() at most once, since an unchanged size triggers no
    // further call.
    setSize (gridWidth, rows > 0 ? rows * rowStep - (rowStep - toggleHeight) : 0);
}

//==============================================================================
StyledAudioDeviceSelector::StyledAudioDeviceSelector (juce::AudioDeviceManager& manager,
                                                      int numInputs,
                                                      int numOutputs,
                                                      juce::LookAndFeel* lookAndFeelToUse,
                                                      juce::PropertySet* settingsToUse)
    : deviceManager (manager),
      numInputChannels (juce::jmax (0, numInputs)),
      numOutputChannels (juce::jmax (1, numOutputs)),
      lookAndFeel (lookAndFeelToUse),
      settings (settingsToUse),
      inputMeter (manager)
{
    sampleRateLabel.setText ("Sample rate", juce::dontSendNotification);
    bufferSizeLabel.setText ("Audio buffer size", juce::dontSendNotification);
    outputLabel.setText ("Output", juce::dontSendNotification);
    outputChannelsLabel.setText ("Output channels", juce::dontSendNotification);
    inputLabel.setText ("Input", juce::dontSendNotification);
    inputChannelLabel.setText ("Input channel", juce::dontSendNotification);

    for (auto* label : { &sampleRateLabel, &bufferSizeLabel, &outputLabel, &outputChannelsLabel, &inputLabel, &inputChannelLabel })
        setUpLabel (*label);

    for (auto* box : { &sampleRateBox, &bufferSizeBox, &outputDeviceBox, &inputDeviceBox, &driverTypeBox })
        setUpComboBox (*box);

    // A picked rate or size goes into a copy of the current setup.
    const auto applyPickedId = [this] (juce::ComboBox& box, auto setField)
    {
        box.onChange = [this, &box, setField]
        {
            if (updating)
                return;

            if (const auto id = box.getSelectedId(); id > 0)
            {
                auto setup = deviceManager.getAudioDeviceSetup();
                setField (setup, id);
                applyDeviceSetup (setup);
            }
        };
    };

    applyPickedId (sampleRateBox, [] (juce::AudioDeviceManager::AudioDeviceSetup& setup, int id) { setup.sampleRate = id; });
    applyPickedId (bufferSizeBox, [] (juce::AudioDeviceManager::AudioDeviceSetup& setup, int id) { setup.bufferSize = id; });

    // The flag tells which box the user touched; that decides which side wins when one device
    // serves both directions.
    outputDeviceBox.onChange = [this] { deviceListChanged (false); };
    inputDeviceBox.onChange = [this] { deviceListChanged (true); };
    driverTypeBox.onChange = [this] { driverTypeChanged(); };

    testButton.setLookAndFeel (lookAndFeel);
    testButton.setButtonText ("TEST");
    attachHoverAnimator (testButton);
    testButton.onClick = [this] { deviceManager.playTestSound(); };
    addAndMakeVisible (testButton);

    inputMeter.setLookAndFeel (lookAndFeel);
    addAndMakeVisible (inputMeter);

    for (auto [viewport, grid] : { std::pair { &outputChannelsViewport, &outputChannelGrid },
                                   std::pair { &inputChannelsViewport, &inputChannelGrid } })
    {
        addAndMakeVisible (*viewport);
        // False means the viewport doesn't delete the grid, which is a member of this panel.
        viewport->setViewedComponent (grid, false);
        // Vertical scrolling only; the grid has a fixed width and grows downwards with the number
        // of channels.
        viewport->setScrollBarsShown (true, false);
        viewport->setLookAndFeel (lookAndFeel);
        grid->onChannelClicked = [this] (int index, bool isInputGrid) { channelClicked (index, isInputGrid); };
    }

    // Comes last, once the controls and handlers are in place, because refreshAll touches nearly
    // all of them and may already change the device.
    deviceManager.addChangeListener (this);
    refreshAll();
}

StyledAudioDeviceSelector::~StyledAudioDeviceSelector()
{
    // Unregistering comes first, so no change callback can reach a panel that is being taken down.
    // The look-and-feel is cleared here while the child members still exist.
    deviceManager.removeChangeListener (this);
    errorBox.close();
    clearLookAndFeelOfChildren (*this);
}

void StyledAudioDeviceSelector::setUpLabel (juce::Label& label)
{
    // The label and its children let clicks through to the component behind.
    label.setInterceptsMouseClicks (false, false);
    label.setColour (juce::Label::textColourId, labelColour);
    label.setFont (zelvox::ui::makeMontserratMediumFont (labelFontHeight));
    label.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);
}

void StyledAudioDeviceSelector::setUpComboBox (juce::ComboBox& box)
{
    box.setLookAndFeel (lookAndFeel);
    box.setColour (juce::ComboBox::backgroundColourId, comboBackground);
    box.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    box.setColour (juce::ComboBox::focusedOutlineColourId, focusOutline);
    attachHoverAnimator (box);
    addAndMakeVisible (box);
}

//==============================================================================
void StyledAudioDeviceSelector::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A callback that arrives during a change is dropped, as the method making the change ends
    // with its own refreshAll.
    if (! applying)
        refreshAll();
}

// The order matters: scan, apply the preferred setup, rebuild the toggles, then read the setup.
// Read earlier, the setup could be out of date after the preferred step, and the channel bits need
// their toggles to exist first.
void StyledAudioDeviceSelector::refreshAll()
{
    if (updating)
        return;

    // Reset on leaving the scope, also on an early return, so the handlers can't stay muted.
    const juce::ScopedValueSetter<bool> guard (updating, true);

    // A device type must be scanned before it is asked for names; scanning each time also picks up
    // devices plugged in since.
    if (auto* type = deviceManager.getCurrentDeviceTypeObject())
        type->scanForDevices();

    applyPreferredSetup();
    updateChannelNames();

    const auto setup = deviceManager.getAudioDeviceSetup();
    outputChannelGrid.setActiveChannels (setup.outputChannels);
    inputChannelGrid.setActiveChannels (setup.inputChannels);

    updateDeviceList (outputDeviceBox, false);
    updateDeviceList (inputDeviceBox, true);
    updateDriverList();
    updateSampleRateList();
    updateBufferSizeList();

    // Without a device both grids are empty, which hides the channel labels and viewports.
    const auto hasOutputs = outputChannelGrid.getNumToggles() > 0;
    const auto hasInputs = inputChannelGrid.getNumToggles() > 0;
    outputChannelsLabel.setVisible (hasOutputs);
    outputChannelsViewport.setVisible (hasOutputs);
    inputChannelLabel.setVisible (hasInputs);
    inputChannelsViewport.setVisible (hasInputs);

    const auto deviceOpen = deviceManager.getCurrentAudioDevice() != nullptr;
    sampleRateBox.setEnabled (deviceOpen);
    bufferSizeBox.setEnabled (deviceOpen);
    testButton.setEnabled (deviceOpen);
    outputDeviceBox.setEnabled (outputDeviceBox.getNumItems() > 0);
    inputDeviceBox.setEnabled (inputDeviceBox.getNumItems() > 0);
    driverTypeBox.setEnabled (driverTypeBox.getNumItems() > 0);

    setBounds (getX(), getY(), panelWidth, panelHeight);
    // setBounds lays out the children only when the size changes, so this call covers a refresh at
    // the same size.
    resized();
}

void StyledAudioDeviceSelector::applyPreferredSetup()
{
    if (applyingPreferred)
        return;

    const juce::ScopedValueSetter<bool> guard (applyingPreferred, true);
    showDeviceError (applyPreferredAudioSetup (deviceManager, settings, numOutputChannels));
}

void StyledAudioDeviceSelector::showDeviceError (const juce::String& error)
{
    // Empty means no error. A dialog already open is left alone, so a successful preferred step
    // doesn't wipe out the error of the change before it.
    if (error.isEmpty())
        return;

    errorBox = ScopedMessageDialog::show (*this, deviceErrorTitle, error);
}

void StyledAudioDeviceSelector::applyDeviceSetup (const juce::AudioDeviceManager::AudioDeviceSetup& newSetup)
{
    const juce::ScopedValueSetter<bool> guard (applying, true);

    // An unchanged setup skips the device manager but still reaches the refresh below.
    if (! sameSetup (newSetup, deviceManager.getAudioDeviceSetup()))
    {
        // The true marks the setup as the user's own choice, so the manager includes it in the
        // state it saves.
        const auto error = deviceManager.setAudioDeviceSetup (newSetup, true);

        if (error.isEmpty())
            applyPreferredSetup();

        showDeviceError (error);
    }

    // Runs after success, failure and no change alike. If the device refuses a new rate, this puts
    // the box back to the rate in use.
    refreshAll();
}

void StyledAudioDeviceSelector::deviceListChanged (bool isInput)
{
    if (updating)
        return;

    auto setup = deviceManager.getAudioDeviceSetup();
    const auto* type = deviceManager.getCurrentDeviceTypeObject();
    // Types without separate inputs and outputs use one device for both directions. With no type
    // at all, the two sides are treated as separate.
    const auto separate = type == nullptr || type->hasSeparateInputsAndOutputs();

    auto outName = getSelectedDeviceName (outputDeviceBox, false);
    const auto inName = getSelectedDeviceName (inputDeviceBox, true);

    // The box just changed wins. If output shows A and the user picks B as input, both names
    // become B; without this line the old output would undo the pick.
    if (! separate && isInput)
        outName = inName;

    // An empty name means nothing is selected, and the setup keeps the device it had.
    if (outName.isNotEmpty())
        setup.outputDeviceName = outName;

    if (! separate)
        setup.inputDeviceName = setup.outputDeviceName;
    else if (inName.isNotEmpty())
        setup.inputDeviceName = inName;

    // Channel bits chosen for the old device may not fit the new one, so the changed side goes
    // back to default channels. With a shared device both sides do.
    if (isInput || ! separate)
        setup.useDefaultInputChannels = true;

    if (! isInput || ! separate)
        setup.useDefaultOutputChannels = true;

    applyDeviceSetup (setup);
}

void StyledAudioDeviceSelector::driverTypeChanged()
{
    if (updating)
        return;

    const auto names = getDeviceTypeNames();
    const auto index = driverTypeBox.getSelectedItemIndex();

    // The index is -1 when nothing is selected.
    if (! juce::isPositiveAndBelow (index, names.size()))
        return;

    const auto name = names[index];

    // Picking the type already in use must not erase the saved setup below.
    if (name.isEmpty() || name == deviceManager.getCurrentAudioDeviceType())
        return;

    // The settings change before the switch because applyPreferredSetup is handed the same
    // settings; the setup saved under the old type must be gone by then.
    if (settings != nullptr)
    {
        setPreferredDriverType (settings, name);
        settings->removeValue ("audioSetup");
    }

    const juce::ScopedValueSetter<bool> guard (applying, true);
    deviceManager.setCurrentAudioDeviceType (name, true);
    applyPreferredSetup();
    refreshAll();
}

void StyledAudioDeviceSelector::channelClicked (int index, bool isInput)
{
    if (updating)
        return;

    auto setup = deviceManager.getAudioDeviceSetup();

    if (isInput)
    {
        setup.useDefaultInputChannels = false;
        // Inputs act like radio buttons: clearing first leaves exactly the clicked channel on.
        setup.inputChannels.clear();
        setup.inputChannels.setBit (index);

        // The channel is remembered by name, not index, and before applyDeviceSetup runs, since
        // the preferred step there gets the same settings. Without an open device there is no name
        // to store.
        if (auto* device = deviceManager.getCurrentAudioDevice())
            if (const auto names = device->getInputChannelNames(); juce::isPositiveAndBelow (index, names.size()))
                saveLastInputChannel (deviceManager, settings, names[index]);
    }
    else
    {
        setup.useDefaultOutputChannels = false;
        const auto numActive = setup.outputChannels.countNumberOfSetBits();

        // With a limit of two and outputs 0 and 1 on, a click on 2 is ignored; the user has to
        // turn one off first.
        if (! setup.outputChannels[index])
        {
            if (numOutputChannels > 0 && numActive >= numOutputChannels)
                return; // as many outputs as the plug-in has are already on

            setup.outputChannels.setBit (index);
        }
        else if (numActive > 1)
        {
            setup.outputChannels.clearBit (index); // the last output stays on
        }
    }

    // Reached even when the last output was clicked. The bits are then unchanged, but the setup
    // still counts as new if default channels were in use until now.
    applyDeviceSetup (setup);
}

// Stored choices are removed first, so the preferred step at the end can't bring them back.
// Without a settings object that part is skipped.
void StyledAudioDeviceSelector::resetAudio()
{
    if (settings != nullptr)
    {
        settings->removeValue ("audioSetup");
        clearLastInputChannels (settings);
        clearPreferredDriverType (settings);
    }

    // An empty name means no platform type was found; the current type then stays.
    if (const auto platformType = findPlatformDriverTypeName (deviceManager); platformType.isNotEmpty())
        deviceManager.setCurrentAudioDeviceType (platformType, true);

    applyPreferredSetup();
    refreshAll();
}

//==============================================================================
void StyledAudioDeviceSelector::updateChannelNames()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    outputChannelGrid.setChannelNames (device != nullptr ? device->getOutputChannelNames() : juce::StringArray());
    inputChannelGrid.setChannelNames (device != nullptr ? device->getInputChannelNames() : juce::StringArray());
}

juce::StringArray StyledAudioDeviceSelector::getDeviceNames (bool isInput) const
{
    const auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (type == nullptr)
        return {};

    // Types that share one device give the same list to both boxes. getCurrentDeviceName follows
    // the same rule, so the name it returns can be found in this list.
    return type->getDeviceNames (isInput && type->hasSeparateInputsAndOutputs());
}

juce::String StyledAudioDeviceSelector::getCurrentDeviceName (bool isInput) const
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    const auto* type = deviceManager.getCurrentDeviceTypeObject();

    if (isInput && (type == nullptr || type->hasSeparateInputsAndOutputs()))
        return setup.inputDeviceName;

    return setup.outputDeviceName;
}

// Returns an empty name when nothing is selected, which deviceListChanged takes as keeping the
// current device.
juce::String StyledAudioDeviceSelector::getSelectedDeviceName (const juce::ComboBox& box, bool isInput) const
{
    const auto names = getDeviceNames (isInput);
    const auto index = box.getSelectedItemIndex();
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}

juce::StringArray StyledAudioDeviceSelector::getDeviceTypeNames()
{
    juce::StringArray names;

    // Repeated type names are listed once; the driver box and driverTypeChanged both use this
    // list.
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        names.addIfNotAlreadyThere (type->getTypeName());

    return names;
}

void StyledAudioDeviceSelector::updateDeviceList (juce::ComboBox& box, bool isInput)
{
    box.clear (juce::dontSendNotification);
    const auto names = getDeviceNames (isInput);

    // Ids start at 1 because a combo box uses 0 for no selection.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            box.addItem (names[i], i + 1);

    box.setTextWhenNothingSelected (names.isEmpty() ? "No device" : "");
    // A name not in the list gives -1 + 1 = 0 and so selects nothing; the second of two names
    // gives id 2.
    box.setSelectedId (names.indexOf (getCurrentDeviceName (isInput)) + 1, juce::dontSendNotification);
}

void StyledAudioDeviceSelector::updateDriverList()
{
    driverTypeBox.clear (juce::dontSendNotification);
    driverTypeBox.setTextWhenNothingSelected ("Driver");
    const auto names = getDeviceTypeNames();

    for (int i = 0; i < names.size(); ++i)
        if (names[i].isNotEmpty())
            driverTypeBox.addItem (names[i], i + 1);

    driverTypeBox.setSelectedId (names.indexOf (deviceManager.getCurrentAudioDeviceType()) + 1, juce::dontSendNotification);
    // resized() reads this visibility to split the top row between sample rate and driver.
    driverTypeBox.setVisible (true);
}

void StyledAudioDeviceSelector::updateSampleRateList()
{
    sampleRateBox.clear (juce::dontSendNotification);
    sampleRateBox.setTextWhenNothingSelected ("No sample rates");

    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return;

    for (auto rate : device->getAvailableSampleRates())
        if (const auto id = juce::roundToInt (rate); id != 0)
            sampleRateBox.addItem (juce::String (id) + " Hz", id);

    sampleRateBox.setSelectedId (juce::roundToInt (device->getCurrentSampleRate()), juce::dontSendNotification);
}

void StyledAudioDeviceSelector::updateBufferSizeList()
{
    bufferSizeBox.clear (juce::dontSendNotification);
    // Set on each refresh, so the driver-buffer text from below doesn't linger after the device
    // changes.
    bufferSizeBox.setTextWhenNothingSelected ("No buffer sizes");

    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return;

    const auto sizes = getStandardBufferSizes (device->getAvailableBufferSizes());

    for (auto size : sizes)
        bufferSizeBox.addItem (juce::String (size) + " samples", size);

    const auto current = device->getCurrentBufferSizeSamples();

    if (sizes.contains (current))
    {
        bufferSizeBox.setSelectedId (current, juce::dontSendNotification);
    }
    else
    {
        // Only standard sizes can be picked; a driver running another one says so in the list.
        bufferSizeBox.setSelectedId (0, juce::dontSendNotification);

        // If 441 is running but not in the list, the box reads "Current driver buffer: 441
        // samples". A size of 0 keeps the text set at the top.
        if (current > 0)
            bufferSizeBox.setTextWhenNothingSelected ("Current driver buffer: " + juce::String (current) + " samples");
    }
}

//==============================================================================
void StyledAudioDeviceSelector::paint (juce::Graphics& g)
{
    g.setColour (labelColour.withAlpha (frameAlpha));

    // Frames are empty until the first layout and are skipped then. The half-pixel offset centres
    // the one-pixel line on whole pixels: a 436 x 144 frame at (160, 136) is drawn from (160.5,
    // 136.5) at 435 x 143.
    for (const auto& frame : { outputFrame, inputFrame })
        if (frame.getWidth() > 0 && frame.getHeight() > 0)
            g.drawRoundedRectangle (frame.toFloat().getX() + 0.5f, frame.toFloat().getY() + 0.5f,
                                    (float) juce::jmax (0, frame.getWidth() - 1), (float) juce::jmax (0, frame.getHeight() - 1),
                                    8.0f, 1.0f);
}

void StyledAudioDeviceSelector::resized()
{
    const auto w = getWidth();
    // The 160 left of the controls plus a right margin of 16; a width of 580 gives 404.
    const auto controlWidth = w - 176;

    sampleRateLabel.setBounds (labelX, 16, labelWidth, rowHeight);

    if (driverTypeBox.isVisible())
    {
        // At width 580 the rate box runs from 160 to 388 and the driver box from 396 to 564. The
        // minimum of 120 keeps the rate box usable in a narrower panel.
        sampleRateBox.setBounds (controlX, 16, juce::jmax (w - 352, 120), rowHeight);
        driverTypeBox.setBounds (w - 184, 16, 168, rowHeight);
    }
    else
    {
        sampleRateBox.setBounds (controlX, 16, controlWidth, rowHeight);
        driverTypeBox.setBounds ({});
    }

    bufferSizeLabel.setBounds (labelX, 56, labelWidth, rowHeight);
    bufferSizeBox.setBounds (controlX, 56, controlWidth, rowHeight);

    outputLabel.setBounds (labelX, 96, labelWidth, rowHeight);
    testButton.setBounds (w - 94, 96, 78, rowHeight);
    outputDeviceBox.setBounds (controlX, 96, juce::jmax (w - 282, 120), rowHeight);

    outputChannelsLabel.setBounds (labelX, 136, labelWidth, rowHeight);
    // The frame ends at 136 + 144 = 280, 8 above the input row. The viewport starts 8 further in
    // and is 16 lower in height, so the toggles stay clear of the line.
    outputFrame = { controlX, 136, 436, 144 };
    outputChannelsViewport.setBounds (168, 144, 420, 128);

    inputLabel.setBounds (labelX, 288, labelWidth, rowHeight);
    inputMeter.setBounds (w - 126, 292, 110, 24);
    inputDeviceBox.setBounds (controlX, 288, juce::jmax (w - 314, 120), rowHeight);

    inputChannelLabel.setBounds (labelX, 328, labelWidth, rowHeight);
    // The same block as for the outputs, 192 lower; it ends at 472 within the panel height of 480.
    inputFrame = { controlX, 328, 436, 144 };
    inputChannelsViewport.setBounds (168, 336, 420, 128);
}
} // namespace juce::vortane_standalone
