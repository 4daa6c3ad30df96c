#pragma once

#include "Presets/PresetApply.h"
#include "Presets/PresetFileSystem.h"

class VortaneAudioProcessor;

namespace zelvox::presets
{
/** How the preset browser reaches preset storage; it never touches files or the processor itself.
    Message thread only. */
class Provider
{
public:
    virtual ~Provider() = default;

    virtual juce::File getPresetRootFolder() = 0;

    /** The file of a preset id, or the empty file for an id that is refused. An existing file whose
        name differs from the id's only in letter case is that id's file. */
    virtual juce::File getPresetFile (const juce::String& presetId) = 0;

    /** True when the preset is now current and clean; false changes nothing. */
    virtual bool loadPreset (const juce::String& presetId) = 0;

    /** Writes the current sound as a user preset; true when the file exists and is not empty. A
        false never leaves a damaged or partly written file behind. */
    virtual bool savePreset (const juce::String& presetId, bool overwrite) = 0;

    /** Deletes a user preset file; true when it is gone. */
    virtual bool deletePreset (const juce::String& presetId) = 0;

    virtual bool isFactoryPreset (const juce::String& presetId) = 0;

    /** Why the last load, save or delete returned false, as a sentence for the user; empty after a
        success. */
    virtual juce::String getLastError() const = 0;
};

/** The provider over one processor. It needs no editor: without a cabinet view a load leaves the
    cabinets to the processor's state restore and a save stores factory cabinets. The editor owns one
    for its lifetime, hands it its cab page and its after-load refresh, and gives the browser a
    plain pointer to it. */
class ProcessorPresetProvider : public Provider
{
public:
    explicit ProcessorPresetProvider (VortaneAudioProcessor& processor, CabSelectionView* cabView = nullptr,
                                      const FileSystem& fileSystem = realFileSystem());
    ~ProcessorPresetProvider() override;

    juce::File getPresetRootFolder() override;
    juce::File getPresetFile (const juce::String& presetId) override;
    bool loadPreset (const juce::String& presetId) override;
    bool savePreset (const juce::String& presetId, bool overwrite) override;
    bool deletePreset (const juce::String& presetId) override;
    bool isFactoryPreset (const juce::String& presetId) override;
    juce::String getLastError() const override { return lastError; }

    /** Whether a file lies below root/User, the only folder that saving and deleting may touch. */
    bool isInUserFolder (const juce::File& file);

    /** Removes, from the last child to the first, every child whose id attribute is the text. */
    static void removeChildrenWithId (juce::ValueTree& tree, const juce::String& id);

    /** The editor's refresh after a load, run before the preset is marked clean; may stay empty. */
    std::function<void()> afterLoad;

    /** Hands a freshly read user impulse-response list to the processor's bank (and arms its
        poller); until it is set, a load reads the files but publishes nothing. */
    std::function<void (UserImpulseResponseList&&)> publishUserIRBank;

private:
    bool fail (const juce::String& message);
    bool succeed();

    VortaneAudioProcessor& processor;
    CabSelectionView* cabView;
    const FileSystem& fileSystem;
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE (ProcessorPresetProvider)
};
} // namespace zelvox::presets
