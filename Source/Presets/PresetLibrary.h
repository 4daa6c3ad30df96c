#pragma once

#include <juce_core/juce_core.h>

class VortaneAudioProcessor;

namespace zelvox::presets
{
/** One shipped preset compiled into the deliverable. */
struct EmbeddedPresetEntry
{
    juce::String resourceName;
    juce::String relativePath; // bank folder and file name, e.g. "Factory/Default.zel"
    juce::String fileName;
    juce::String bank;
};

/** The user preset root: <app data>/zelvox/Vortane (when it exists, else VORTANE)/Presets.
    Creates nothing. */
juce::File getUserPresetFolder();

/** The embedded presets whose XML root element is stateType, sorted, without duplicates. */
std::vector<EmbeddedPresetEntry> buildEmbeddedPresetList (const juce::String& stateType);

/** Installs and updates the shipped presets under root. Reports nothing to its caller. */
void syncEmbeddedPresets (const juce::File& root, const juce::String& stateType,
                          const std::vector<EmbeddedPresetEntry>& entries);

/** Applies "Factory/Default" from the user preset folder as the current preset; false, with nothing
    changed, when it cannot be read. */
bool loadFactoryDefault (VortaneAudioProcessor& processor);
} // namespace zelvox::presets
