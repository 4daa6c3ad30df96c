/*
 * Builds the processor a fixture works on and reaches its parameters by ID through the parameter
 * tree, so a mistyped ID fails the running test instead of dereferencing null.
 */
#include "UI/Support/ProcessorGuiTest.h"

#include "UI/Support/UiTestProcessor.h"

#include <stdexcept>

namespace vortane::uitest
{
ProcessorGuiTest::ProcessorGuiTest (juce::AudioProcessor::WrapperType wrapper)
{
    // Has to come before the processor is made, since the type applies to the next one
    // constructed; the guard puts it back to undefined when this constructor ends.
    const ScopedWrapperType type (wrapper);
    processor = std::make_unique<VortaneAudioProcessor>();
}

ProcessorGuiTest::~ProcessorGuiTest()
{
    // Posted button clicks and attachment updates must not outlive the controls they were meant for.
    dispatchFor (0);
}

juce::RangedAudioParameter& ProcessorGuiTest::param (const juce::String& id)
{
    auto* p = tree().getParameter (id);

    if (p == nullptr)
    {
        ADD_FAILURE() << "no parameter " << id;
        throw std::runtime_error ("missing parameter");
    }

    return *p;
}

float ProcessorGuiTest::value (const juce::String& id)
{
    auto* raw = tree().getRawParameterValue (id);
    EXPECT_NE (raw, nullptr) << id;
    return raw != nullptr ? raw->load() : 0.0f;
}

void ProcessorGuiTest::set (const juce::String& id, float plainValue)
{
    auto& p = param (id);
    // Hosts speak in 0..1, so the plain value goes through the parameter's own range first.
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}

void ProcessorGuiTest::setAllToDefaults()
{
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());
}
} // namespace vortane::uitest
