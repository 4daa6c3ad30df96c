/*
 * Gives widget and attachment tests one parameter of each kind they need, built into a layout that
 * the tree takes over as the processor is constructed.
 */
#include "UI/Support/UiTestProcessor.h"

namespace vortane::uitest
{
namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID ("gain", 1), "Gain",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.25f));
    // The 0.5 step makes values snap: a normalised 0.33 is 3.3 in plain units and lands on 3.5.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID ("drive", 1), "Drive",
                                                             juce::NormalisableRange<float> (0.0f, 10.0f, 0.5f), 5.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID ("bright", 1), "Bright", false));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID ("meter", 1), "Meter", juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
        juce::AudioParameterFloatAttributes().withAutomatable (false)));
    return layout;
}
} // namespace

// There is an output bus but no input, and the null argument leaves the tree without an undo
// manager.
UiTestProcessor::UiTestProcessor() :
    juce::AudioProcessor (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo())),
    tree (*this, nullptr, "UiTest", makeLayout())
{
}
} // namespace vortane::uitest
