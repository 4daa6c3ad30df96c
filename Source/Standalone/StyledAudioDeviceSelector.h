#pragma once

#include "Standalone/ScopedMessageDialog.h"
#include "Standalone/StandaloneInputLevelMeter.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace juce::vortane_standalone
{
/** The audio device panel of the settings card: driver type, sample rate, buffer size, output
    device with TEST, output channel toggles, input device with a level meter and input channel
    toggles of which exactly one is on. Every change goes to the device manager and is followed by
    the preferred audio setup, so the panel never leaves the device in a configuration the product
    does not want; the driver type and the input channel are remembered in the settings. A rejected
    setup shows one alert, which a later error replaces.

    The panel sizes itself to 580 x 480 (keeping its position) after every refresh. Every child
    draws through the look-and-feel handed in, which must outlive the panel.

    Threads: message thread only. */
class StyledAudioDeviceSelector final : public juce::Component,
                                        private juce::ChangeListener
{
public:
    /** Two columns of channel toggles. A toggle's state always comes from the device setup:
        clicking reports the channel and flips nothing. */
    class ChannelGridContent final : public juce::Component
    {
    public:
        ChannelGridContent (bool isInputGrid, juce::LookAndFeel* lookAndFeelToUse);
        ~ChannelGridContent() override;

        void setChannelNames (const juce::StringArray& names);

        /** Toggle i is on exactly when bit i is set. */
        void setActiveChannels (const juce::BigInteger& channels);

        int getNumToggles() const noexcept { return toggles.size(); }
        juce::ToggleButton* getToggle (int index) const noexcept { return toggles[index]; }

        void resized() override;

        /** Channel index and whether this is the input grid. */
        std::function<void (int, bool)> onChannelClicked;

        const bool isInput;

        static constexpr int toggleWidth = 144;
        static constexpr int toggleHeight = 24;
        static constexpr int columnStep = 201;
        static constexpr int rowStep = 30;
        static constexpr int gridWidth = 396;

    private:
        void layOutToggles();

        juce::LookAndFeel* lookAndFeel;
        juce::OwnedArray<juce::ToggleButton> toggles;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelGridContent)
    };

    StyledAudioDeviceSelector (juce::AudioDeviceManager& deviceManager,
                               int numInputChannels,
                               int numOutputChannels,
                               juce::LookAndFeel* lookAndFeel,
                               juce::PropertySet* settings);
    ~StyledAudioDeviceSelector() override;

    /** RESET AUDIO: forgets the saved setup, the remembered inputs and the preferred driver type,
        selects the platform's preferred driver type, re-applies the preferred setup and refreshes. */
    void resetAudio();

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int panelWidth = 580;
    static constexpr int panelHeight = 480;
    static constexpr const char* deviceErrorTitle = "Error when trying to open audio device!";

    // The controls, for the card and for tests.
    juce::ComboBox& getSampleRateBox() noexcept { return sampleRateBox; }
    juce::ComboBox& getBufferSizeBox() noexcept { return bufferSizeBox; }
    juce::ComboBox& getOutputDeviceBox() noexcept { return outputDeviceBox; }
    juce::ComboBox& getInputDeviceBox() noexcept { return inputDeviceBox; }
    juce::ComboBox& getDriverTypeBox() noexcept { return driverTypeBox; }
    juce::TextButton& getTestButton() noexcept { return testButton; }
    StandaloneInputLevelMeter& getInputMeter() noexcept { return inputMeter; }
    ChannelGridContent& getOutputChannelGrid() noexcept { return outputChannelGrid; }
    ChannelGridContent& getInputChannelGrid() noexcept { return inputChannelGrid; }
    juce::Viewport& getOutputChannelsViewport() noexcept { return outputChannelsViewport; }
    juce::Viewport& getInputChannelsViewport() noexcept { return inputChannelsViewport; }
    juce::Label& getOutputChannelsLabel() noexcept { return outputChannelsLabel; }
    juce::Label& getInputChannelLabel() noexcept { return inputChannelLabel; }

    /** The open device-error dialog, or null. */
    zelStandaloneStartup::BrandedOkDialog* getErrorAlert() const noexcept { return errorBox.getDialog(); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void refreshAll();
    void applyPreferredSetup();
    void showDeviceError (const juce::String& error);
    void applyDeviceSetup (const juce::AudioDeviceManager::AudioDeviceSetup& newSetup);
    void deviceListChanged (bool isInput);
    void driverTypeChanged();
    void channelClicked (int index, bool isInput);

    void updateChannelNames();
    void updateDeviceList (juce::ComboBox& box, bool isInput);
    void updateDriverList();
    void updateSampleRateList();
    void updateBufferSizeList();

    juce::StringArray getDeviceTypeNames();
    juce::StringArray getDeviceNames (bool isInput) const;
    juce::String getCurrentDeviceName (bool isInput) const;
    juce::String getSelectedDeviceName (const juce::ComboBox& box, bool isInput) const;

    void setUpLabel (juce::Label& label);
    void setUpComboBox (juce::ComboBox& box);

    juce::AudioDeviceManager& deviceManager;
    const int numInputChannels;
    const int numOutputChannels;
    juce::LookAndFeel* lookAndFeel;
    juce::PropertySet* settings;

    juce::Label sampleRateLabel, bufferSizeLabel, outputLabel, outputChannelsLabel, inputLabel, inputChannelLabel;
    juce::ComboBox sampleRateBox, bufferSizeBox, outputDeviceBox, inputDeviceBox, driverTypeBox;
    juce::TextButton testButton;
    StandaloneInputLevelMeter inputMeter;

    // The grids outlive the viewports that show them.
    ChannelGridContent outputChannelGrid { false, lookAndFeel };
    ChannelGridContent inputChannelGrid { true, lookAndFeel };
    juce::Viewport outputChannelsViewport, inputChannelsViewport;

    ScopedMessageDialog errorBox;

    bool updating = false;
    bool applying = false;
    bool applyingPreferred = false;

    juce::Rectangle<int> outputFrame, inputFrame;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StyledAudioDeviceSelector)
};
} // namespace juce::vortane_standalone
