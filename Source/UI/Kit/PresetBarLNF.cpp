/*
 * Answers JUCE's font queries for text buttons, popup menus and labels with three fixed faces at
 * size 18, ignoring the button height.
 */
#include "UI/Kit/PresetBarLNF.h"

#include "UI/Kit/KitFonts.h"

namespace zelvox::ui
{
juce::Font PresetBarLNF::getTextButtonFont (juce::TextButton&, int)
{
    return makeMontserratMediumFont (18.0f);
}

juce::Font PresetBarLNF::getPopupMenuFont()
{
    return makeMontserratLightFont (18.0f);
}

juce::Font PresetBarLNF::getLabelFont (juce::Label&)
{
    return makeJostBlackFont (18.0f);
}

std::unique_ptr<PresetBarLNF> makePresetBarLNF()
{
    return std::make_unique<PresetBarLNF>();
}
} // namespace zelvox::ui
