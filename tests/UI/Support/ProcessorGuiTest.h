#pragma once

#include "PluginProcessor.h"
#include "UI/Support/GuiTestSupport.h"

#include <memory>

namespace vortane::uitest
{
/** The fixture of page and editor tests: the real processor (under a wrapper type the test may pick
    before the fixture is built), the kit's fake clock and pointer, and shorthands for its parameters.
    Parameters are set on the message thread here; automateFromHost sets them as a host would. */
class ProcessorGuiTest : public GuiTest
{
protected:
    explicit ProcessorGuiTest (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined);
    ~ProcessorGuiTest() override;

    VortaneAudioProcessor& proc() { return *processor; }
    juce::AudioProcessorValueTreeState& tree() { return processor->getValueTreeState(); }

    /** The parameter of an ID; the test fails (and this throws) when the tree lacks it. */
    juce::RangedAudioParameter& param (const juce::String& id);
    /** The plain value of a parameter (a bool 0 or 1, a choice its index). */
    float value (const juce::String& id);
    /** Sets a parameter to a plain value, notifying the host, on the message thread. */
    void set (const juce::String& id, float plainValue);
    /** Sets every parameter to its default, notifying the host. */
    void setAllToDefaults();

    std::unique_ptr<VortaneAudioProcessor> processor;
};
} // namespace vortane::uitest
