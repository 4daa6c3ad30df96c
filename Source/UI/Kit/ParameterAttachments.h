#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A control's JUCE attachment to its parameter, made together with the control's AAX automation mark
    (the component property "zelAaxAutomationParameter"). A parameter ID the tree does not hold gives
    an attachment that binds nothing. The owner destroys the attachment before the control. */
std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
makeSliderAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, juce::Slider& slider);

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
makeButtonAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, juce::Button& button);

namespace zelAaxAutomation
{
/** Under the AAX wrapper only: replaces the component's mark with the index of the parameter, when
    that parameter exists and is automatable; otherwise leaves it unmarked. Elsewhere does nothing. */
void bindComponentToParameter (juce::Component& component, juce::AudioProcessorValueTreeState& tree,
                               const juce::String& parameterId);
} // namespace zelAaxAutomation
