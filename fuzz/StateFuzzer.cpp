// libFuzzer target for the state restore and the PARAM gates: no input may crash, hang, leak or
// trip a sanitizer. The first byte picks how the rest is handed over: as a raw host blob, or as
// XML text wrapped the way the processor writes its state.

#include "PluginProcessor.h"
#include "StateDocument.h"

#include <juce_events/juce_events.h>

namespace
{
struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce;
    VortaneAudioProcessor processor;
};

Harness& harness()
{
    static Harness instance;
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& h = harness();

    if (size == 0)
        return 0;

    const auto mode = data[0] % 2;
    ++data;
    --size;

    if (mode == 0)
    {
        h.processor.setStateInformation (data, (int) size);
        return 0;
    }

    if (auto xml = StateDocument::parseOutsideXml (reinterpret_cast<const char*> (data), size))
    {
        const auto text = xml->toString();
        auto& tree = h.processor.getValueTreeState();
        StateDocument::collectParamValues (*xml, tree, StateDocument::documentElementNames());

        auto state = juce::ValueTree::fromXml (*xml);
        StateDocument::applyParamValues (state, tree);
        StateDocument::normaliseSnapshotText (text, tree.state.getType());

        // Wrapped through a value tree: JUCE's single-line writer cannot write mixed text and element
        // content, and the processor never produces any.
        juce::MemoryBlock blob;

        if (auto wrapped = juce::ValueTree::fromXml (*xml).createXml())
            juce::AudioProcessor::copyXmlToBinary (*wrapped, blob);

        h.processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    return 0;
}
