#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include "DSP/Cabinet/UserIRBank.h"
#include "Presets/EmbeddedPresets.h"

#include <functional>
#include <vector>

class VortaneAudioProcessor;

/** Bringing a parsed preset document into the running system: the factory default that a new
    instance starts on, and the second half of a preset load through the provider. Message thread;
    the audio thread keeps running and sees the new values through the parameters' atomics and the
    processor's dirty flags. */
namespace zelvox::presets
{
/** One decoded user impulse response, as the processor's user bank holds it. */
using UserImpulseResponse = AmpCore::UserIRBank::IR;
using UserImpulseResponseList = AmpCore::UserIRBank::List;


/** A new user bank and the full paths it accepted, in entry order. */
struct UserIRBankBuild
{
    UserImpulseResponseList entries;
    juce::StringArray acceptedPaths;
};

/** Reads the files a preset names. Paths come from outside input, so only absolute paths of existing
    WAV or AIFF files are opened, and files outside the bank's limits (channels, sample rate, ten
    seconds), unreadable, silent or with non-finite samples are left out without a message. */
UserIRBankBuild buildUserIRBankFromPaths (const juce::StringArray& paths);

/** The two cabinet selectors of the editor's cab page as preset loads and saves see them; either
    selector may be missing. Cabinets are 1 and 2; indices are 1-based. */
class CabSelectionView
{
public:
    virtual ~CabSelectionView() = default;

    /** The selector lists user impulse responses rather than factory cabinets. */
    virtual bool isShowingUserList (int cabinet) const = 0;

    /** The selected user or factory entry; meaningless for a missing selector. */
    virtual int getSelectedIndex (int cabinet) const = 0;

    virtual bool hasSelector (int cabinet) const = 0;

    /** Puts a selector on an entry: fallback selects factory entry 1; otherwise user entries are
        clamped to the user list (factory entry 1 when it is empty), factory ones to the catalogue.
        Does nothing for a missing selector. */
    virtual void restoreCabSelection (int cabinet, bool user, int index, bool fallback) = 0;
};

/** What a preset load reaches beside the processor. */
struct PresetLoadServices
{
    CabSelectionView* cabView = nullptr; // none without an editor

    /** Replaces the processor's user impulse-response bank as a whole and arms its poller. */
    std::function<void (UserImpulseResponseList&&)> publishUserIRBank;

    /** The editor's refresh after a load; runs before the preset is marked clean. */
    std::function<void()> afterLoad;
};

/** Applies root/Factory/Default.zel as the clean preset "Factory/Default". Parameters only: the
    user impulse-response bank and the cabinets' user selections stay as they are. False, with
    nothing changed, when the file is missing, unreadable or rejected. */
bool loadFactoryDefault (VortaneAudioProcessor& processor, const juce::File& presetRoot);

/** The same from this user's preset root. */
bool loadFactoryDefault (VortaneAudioProcessor& processor);

/** Applies the Default preset compiled into the deliverable (the bytes the shipped-preset install
    writes to Factory/Default.zel) in the same way. The processor's constructor runs it, before a
    host or editor can listen or set anything, so a new instance starts on the default without a
    single parameter change that a host could see, and nothing later overwrites what the host sets.
    False, with nothing changed, when the resource is missing or rejected. */
bool loadEmbeddedFactoryDefault (VortaneAudioProcessor& processor,
                                 const ResourceTable& resources = embeddedResourceTable());

/** Hands a parsed document to the processor's state restore (one path for presets and host
    sessions), keeps the editor's tab and shortcut switch, rebuilds the user bank from the paths the
    preset names, puts both cabinet selectors on the preset's cabinets (factory cabinet 1 where a
    user file is gone), runs the after-load hook and marks the preset clean. */
bool applyLoadedPreset (VortaneAudioProcessor& processor, const PresetLoadServices& services,
                        const juce::String& presetId, const juce::ValueTree& document);
} // namespace zelvox::presets
