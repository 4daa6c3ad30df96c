#pragma once

#include "Standalone/BrandedOkDialog.h"
#include "Standalone/StandaloneBanner.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace juce::vortane_standalone
{
class ZelStandaloneWindow;

/** The main window's content: the banner over the processor's editor, its size always the editor's
    plus the banner, with the audio settings card and the message dialog as overlays over the whole
    area (the dialog always above the card). Message thread only. */
class StandaloneContent : public juce::Component,
                          private juce::ComponentListener
{
public:
    using Banner = StandaloneBanner;

    explicit StandaloneContent (ZelStandaloneWindow& window);
    ~StandaloneContent() override;

    /** Shows a message in the branded dialog, replacing one that is open. */
    void showMessage (const juce::String& title, const juce::String& message);

    /** Opens the audio settings card, or brings the open one to the front. */
    void showAudioSettings();

    /** Closes the settings card, when one is open. */
    void closeAudioSettings();

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    juce::Component* getSettingsCard() const noexcept { return settingsHost.get(); }
    zelStandaloneStartup::BrandedOkDialog* getMessageDialog() const noexcept { return messageDialog.get(); }

    static constexpr int bannerHeight = StandaloneBanner::height;

    void resized() override;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void fitToEditor();

    ZelStandaloneWindow& owner;

public:
    Banner banner;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::Component> settingsHost;
    std::unique_ptr<zelStandaloneStartup::BrandedOkDialog> messageDialog;
    bool preventResizingEditor = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneContent)
};
} // namespace juce::vortane_standalone
