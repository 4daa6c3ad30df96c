#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vortane::uitest
{
/** A small processor with a parameter tree, for widget and attachment tests: "gain" (0..1, default
    0.25), "drive" (0..10 in steps of 0.5, default 5), "bright" (a switch) and "meter" (not
    automatable). Constructed under whatever wrapper type the test forces. */
class UiTestProcessor : public juce::AudioProcessor
{
public:
    UiTestProcessor();

    const juce::String getName() const override { return "UiTest"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;
};

/** Sets the wrapper type that processors made on this thread while it lives report, as a plug-in
    wrapper does before it creates its processor. */
class ScopedWrapperType
{
public:
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    }

    ~ScopedWrapperType() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};
} // namespace vortane::uitest
