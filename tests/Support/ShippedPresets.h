#pragma once

#include "PluginProcessor.h"
#include "Presets/EmbeddedPresets.h"
#include "Presets/PresetDocument.h"
#include "StateDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace testPresets
{
/** The shipped preset with this file name ("Clean Arpeggio.zel"), if there is one. */
inline std::optional<zelvox::presets::EmbeddedFile> findShipped (const juce::String& fileName)
{
    const auto files = zelvox::presets::listEmbeddedFiles (".zel");
    const auto file = std::find_if (files.begin(), files.end(),
                                    [&] (const zelvox::presets::EmbeddedFile& f) { return f.sourceFileName == fileName; });

    if (file == files.end())
        return std::nullopt;

    return *file;
}

/** Loads a shipped preset into the processor as a preset selection does: its parameters, then the
    rest of its tree. */
inline void load (VortaneAudioProcessor& processor, const zelvox::presets::EmbeddedFile& preset)
{
    auto& tree = processor.getValueTreeState();
    juce::ValueTree document;
    EXPECT_TRUE (zelvox::presets::parsePresetDocument (tree, preset.data, (size_t) preset.size, document))
        << preset.sourceFileName;
    StateDocument::applyPresetParameters (tree, document);
    processor.applyPresetTree (document, preset.sourceFileName);
}
} // namespace testPresets
