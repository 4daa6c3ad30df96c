#pragma once

#include "Presets/PresetProvider.h"

#include <functional>
#include <map>
#include <vector>

/** What the preset browser lists and in which order, read fresh from the preset folders on every
    call: banks in a fixed order (Factory first with its Default pinned, the other banks in natural
    order, User last), the flat list that next and previous step through, and the popup's rows.

    Ids compare without regard to letter case everywhere in the browser while Linux file names do
    not, so folders and files that differ only in case are one bank and one preset here.

    Message thread only; nothing is cached between calls. */
namespace zelvox::presets
{
/** One listed preset. */
struct PresetEntry
{
    juce::String id;   // bank and name joined by the separator ("Factory/Default")
    juce::String name; // the part after the last separator; the whole id when it does not split
    bool isFactory = false;
};

/** How the browser reads ids and preset files. */
struct BrowserConfig
{
    juce::String extension{".zel"};
    juce::String separator{"/"};

    /** When set, decides whether an id is a factory preset; when empty the provider decides. */
    std::function<bool (const juce::String& id)> isFactory;
};

/** One row of the preset popup. */
struct PresetPopupRow
{
    enum class Kind : juce::int32
    {
        bankHeader = 0,
        preset = 1,
        separator = 2,
        savePreset = 3,
        deleteCurrentPreset = 4,
        selectUserIRs = 5,
        reloadDefaultIRs = 6
    };

    Kind kind = Kind::separator;
    juce::String id;    // headers: the bank name; presets: the preset id
    juce::String label; // headers and presets: the text shown
    bool isCurrent = false;
    bool isFactory = false;
};

/** The result of one scan. */
struct PresetListing
{
    /** Per bank, keyed by the bank's name with one spelling per letter-case variant ("User" and
        "Factory" as written here, others their first spelling in code-point order). */
    std::map<juce::String, std::vector<PresetEntry>> banks;

    /** Entries whose id has no bank part; with the "/" separator only the fallback entry. */
    std::vector<PresetEntry> looseEntries;

    /** Every listed preset in stepping order; never empty. */
    std::vector<PresetEntry> navigation;
};

/** The ids of the preset files in the bank folders directly under root: <bank>/<file name without
    its extension>. Files directly in the root, in deeper folders, or with another extension are no
    presets; the extension compares without regard to case. Empty for a missing root. */
juce::StringArray scanPresetFiles (const juce::File& root, const juce::String& extension);

/** Bank before the first separator and name after the last; false unless both are non-empty. */
bool splitPresetId (const juce::String& id, const juce::String& separator, juce::String& bank, juce::String& name);

/** Natural order without regard to case ("HEAVY 2" before "HEAVY 10"). */
int compareBankNames (const juce::String& a, const juce::String& b);

/** The part after the last separator; the whole id without one; empty when the id ends in one. */
juce::String presetShortName (const juce::String& id, const juce::String& separator);

/** The config's predicate when it has one, else the provider's test. */
bool isFactoryId (Provider& provider, const BrowserConfig& config, const juce::String& id);

/** Scans the provider's preset root. A missing root, or one without presets, lists the single
    fallback entry "Factory/Default". */
PresetListing listPresets (Provider& provider, const BrowserConfig& config);

/** The name the bar shows for an id: the bare name, or bank + " • " + name when the list holds more
    than one preset of that name (letter case ignored); an id without bank counts as "User". */
juce::String displayNameForId (const juce::String& id, const std::vector<PresetEntry>& list,
                               const juce::String& separator);

/** A preset row's label, by the same duplicate rule over the navigation list. */
juce::String makeRowLabel (const PresetEntry& entry, const std::vector<PresetEntry>& navigation,
                           const juce::String& separator);

/** The popup's rows: Factory, the other banks, User (always present), then a separator and the
    action rows. The row of currentId, compared without regard to case, is marked current. */
std::vector<PresetPopupRow> buildPopupRows (const PresetListing& listing, const juce::String& currentId,
                                            const BrowserConfig& config, bool withSelectUserIRs,
                                            bool withReloadDefaultIRs);
} // namespace zelvox::presets
