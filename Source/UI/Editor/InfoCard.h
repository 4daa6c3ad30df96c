#pragma once

#include "UI/Kit/Card.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class VortaneAudioProcessor;

/** The card under the logo: the product name and version, MANUAL and WEBSITE (each opens a page in
    the system's browser) and SHORTCUTS, which switches the editor's keyboard shortcuts on and off.
    The editor makes it 240 x 312 and destroys it when it closes. Message thread only. */
class InfoCard : public juce::Component
{
public:
    explicit InfoCard (VortaneAudioProcessor& processor);
    ~InfoCard() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The version text: "VORTANE v1.5.0", with "*" when an embedded typeface could not be made. */
    static juce::String makeVersionText (bool allTypefacesLoaded);

    static constexpr const char* websiteAddress = "https://www.zelvox.com";
    static constexpr const char* manualsAddress = "https://www.zelvox.com/manuals";

    /** Opens a page; replaced by tests so that nothing is launched. */
    static std::function<void (const juce::URL&)>& pageLauncher();

    juce::Label versionLabel;
    juce::TextButton manualButton{{}, {}}, websiteButton{{}, {}}, shortcutsButton{{}, {}};

private:
    zelvox::ui::CardImage card; // the card's shadows and body, composited from one kept image
    VortaneAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoCard)
};
