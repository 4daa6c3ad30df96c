#include "PresetLibrary.h"

namespace zelvox::presets
{
juce::File getUserPresetFolder()
{
    const auto maker = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("zelvox");
    const auto product = maker.getChildFile ("Vortane").isDirectory() ? maker.getChildFile ("Vortane")
                                                                       : maker.getChildFile ("VORTANE");
    return product.getChildFile ("Presets");
}

// No presets are shipped yet: the list is empty, so there is nothing to install and no factory
// default to load.
std::vector<EmbeddedPresetEntry> buildEmbeddedPresetList (const juce::String&)
{
    return {};
}

void syncEmbeddedPresets (const juce::File&, const juce::String&, const std::vector<EmbeddedPresetEntry>&)
{
}

bool loadFactoryDefault (VortaneAudioProcessor&)
{
    return false;
}
} // namespace zelvox::presets
