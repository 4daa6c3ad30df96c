/*
 * Builds a card of fixed layout whose three buttons act through handlers set in the constructor.
 * Two of them hand an address to the replaceable function behind pageLauncher. The third flips the
 * shortcuts setting in the processor's state tree, which the editor's keyPressed reads at each
 * key, so a change takes effect at once. The button's "isLit" property mirrors that setting for
 * drawing.
 */
#include "UI/Editor/InfoCard.h"

#include "PluginProcessor.h"
#include "UI/Editor/VortaneEditor.h"
#include "UI/Kit/AnimationRegistries.h"
#include "UI/Kit/Card.h"
#include "UI/Kit/InfoPanelButtonLookAndFeel.h"
#include "UI/Kit/KitFonts.h"

namespace
{
const juce::Identifier isLitProperty{"isLit"};

bool allEmbeddedTypefacesLoaded()
{
    using namespace zelvox::ui;
    return getSharedMontserratLightTypeface() != nullptr && getSharedMontserratMediumTypeface() != nullptr &&
           getSharedMontserratBoldTypeface() != nullptr && getSharedJostBlackTypeface() != nullptr;
}
} // namespace

std::function<void (const juce::URL&)>& InfoCard::pageLauncher()
{
    // The static lives as long as the process and is returned by reference, so assigning to the
    // result replaces the launcher for every card.
    static std::function<void (const juce::URL&)> launcher = [] (const juce::URL& url)
    { url.launchInDefaultBrowser(); };
    return launcher;
}

juce::String InfoCard::makeVersionText (bool allTypefacesLoaded)
{
    return juce::String ("VORTANE") + " v" + "1.5.0" + (allTypefacesLoaded ? "" : "*");
}

InfoCard::InfoCard (VortaneAudioProcessor& p) : processor (p)
{
    setOpaque (false);

    addAndMakeVisible (versionLabel);
    versionLabel.setFont (zelvox::ui::makeMontserratBoldFont (16.0f));
    versionLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd368ac));
    versionLabel.setJustificationType (juce::Justification::centred);
    versionLabel.setInterceptsMouseClicks (false, false);
    versionLabel.setText (makeVersionText (allEmbeddedTypefacesLoaded()), juce::dontSendNotification);

    const auto setUpButton = [this] (juce::TextButton& button, const char* text)
    {
        addAndMakeVisible (button);
        button.setButtonText (text);
        // The look is shared and not owned by the button, so the destructor detaches it again.
        button.setLookAndFeel (&zelvox::ui::getInfoPanelButtonLookAndFeel());
        zelvox::ui::trackHover (button, false);
    };

    setUpButton (manualButton, "MANUAL");
    manualButton.onClick = [this]
    {
        zelvox::ui::triggerClickFlash (manualButton);
        // The launcher is fetched at the click, so a replacement made after the card was built is
        // still used.
        pageLauncher() (juce::URL (manualsAddress));
    };

    setUpButton (websiteButton, "WEBSITE");
    websiteButton.onClick = [this]
    {
        zelvox::ui::triggerClickFlash (websiteButton);
        pageLauncher() (juce::URL (websiteAddress));
    };

    auto& state = processor.getValueTreeState().state;
    setUpButton (shortcutsButton, "SHORTCUTS");
    shortcutsButton.getProperties().set (isLitProperty, VortaneAudioProcessorEditor::getShortcutsEnabled (state));
    shortcutsButton.onClick = [this]
    {
        zelvox::ui::triggerClickFlash (shortcutsButton);
        // The state is fetched anew at each click, since loading a state can replace the tree.
        // Copying a ValueTree copies only a reference, so the change reaches the shared data.
        auto tree = processor.getValueTreeState().state;
        const bool enabled = !VortaneAudioProcessorEditor::getShortcutsEnabled (tree);
        VortaneAudioProcessorEditor::setShortcutsEnabled (processor, tree, enabled);
        shortcutsButton.getProperties().set (isLitProperty, enabled);
        // Setting a component property triggers no redraw by itself.
        shortcutsButton.repaint();
    };
}

InfoCard::~InfoCard()
{
    // The buttons are members and still exist here, so each can drop the shared look before it is
    // destroyed.
    for (auto* button : {&manualButton, &websiteButton, &shortcutsButton})
        button->setLookAndFeel (nullptr);
}

void InfoCard::resized()
{
    // In a card 240 wide, x = 56 centres a button of 128; steps of 40 leave gaps of 8 between the
    // rows.
    manualButton.setBounds (56, 152, 128, 32);
    websiteButton.setBounds (56, 192, 128, 32);
    shortcutsButton.setBounds (56, 232, 128, 32);
    versionLabel.setBounds (16, 272, 208, 24);
    versionLabel.setVisible (true);
}

void InfoCard::paint (juce::Graphics& g)
{
    zelvox::ui::CardStyle style;
    style.shadow1Offset = 14.0f;
    style.shadow2Offset = 4.0f;
    style.cornerRadius = 16.0f;
    card.draw (g, getLocalBounds().toFloat(), style);
}
