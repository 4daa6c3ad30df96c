/*
 * Creates slider and button attachments and, in the same call, records the parameter's index on
 * the control when running under AAX. Both factories pass through bindComponentToParameter(),
 * which can also be called alone.
 */
#include "UI/Kit/ParameterAttachments.h"

#include "UI/Kit/KitPalette.h"

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
makeSliderAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, juce::Slider& slider)
{
    auto attachment =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, parameterId, slider);
    zelAaxAutomation::bindComponentToParameter (slider, tree, parameterId);
    return attachment;
}

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
makeButtonAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, juce::Button& button)
{
    auto attachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, parameterId, button);
    zelAaxAutomation::bindComponentToParameter (button, tree, parameterId);
    return attachment;
}

namespace zelAaxAutomation
{
void bindComponentToParameter (juce::Component& component, juce::AudioProcessorValueTreeState& tree,
                               const juce::String& parameterId)
{
    if (tree.processor.wrapperType != juce::AudioProcessor::wrapperType_AAX)
        return;

    const auto& mark = zelvox::ui::aaxAutomationParameterProperty();
    // The old mark goes first, so a control rebound to an unknown or non-automatable parameter
    // does not keep the index of its previous one.
    component.getProperties().remove (mark);

    // getParameter() returns null for an ID the tree does not hold, hence the test before
    // isAutomatable().
    if (auto* parameter = tree.getParameter (parameterId); parameter != nullptr && parameter->isAutomatable())
        component.getProperties().set (mark, parameter->getParameterIndex());
}
} // namespace zelAaxAutomation
