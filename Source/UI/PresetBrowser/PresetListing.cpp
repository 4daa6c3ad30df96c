/*
 * Turns the preset folders on disk into a sorted listing, and a finished listing into names and
 * popup rows. listPresets drives the first half: the ids found by scanPresetFiles are split at the
 * separator, filed under one spelling per bank, rid of case duplicates, sorted, and flattened into
 * the navigation list. buildPopupRows then reads that listing without touching the disk and asks
 * makeRowLabel for each preset's text, which depends on the whole navigation list. Banks are found
 * by predicates that ignore case, so the spelling of a map key does not matter to them.
 */
#include "UI/PresetBrowser/PresetListing.h"

#include "Presets/PresetFolders.h"
#include "Presets/PresetOrder.h"

#include <algorithm>
#include <set>

namespace zelvox::presets
{
namespace
{
// Built from the code point, so the text does not depend on the encoding the compiler assumes for
// this source.
const juce::String bullet = juce::String (" ") + juce::String::charToString ((juce::juce_wchar) 0x2022) + " ";

bool isFactoryBank (const juce::String& bank)
{
    return bank.equalsIgnoreCase (factoryBankName);
}
bool isUserBank (const juce::String& bank)
{
    return bank.equalsIgnoreCase (userBankName);
}

// An id that does not split counts as its own name, so loose entries take part in the duplicate
// count of displayNameForId.
juce::String nameOrWholeId (const juce::String& id, const juce::String& separator)
{
    juce::String bank, name;
    return splitPresetId (id, separator, bank, name) ? name : id;
}

/** The short form that ties a loose entry to a Factory entry: after the last "/", else the id. */
juce::String slashShortForm (const juce::String& id)
{
    // The slash is fixed here, whatever separator is configured, matching the "/" that
    // scanPresetFiles puts into ids. "Factory/Lead" gives "Lead"; "Lead/" stays whole, since
    // cutting after its slash would leave nothing.
    const auto slash = id.lastIndexOfChar ('/');
    return slash < 0 || slash == id.length() - 1 ? id : id.substring (slash + 1);
}

bool naturallyBefore (const juce::String& a, const juce::String& b)
{
    return compareNatural (a, b) < 0;
}

void sortById (std::vector<PresetEntry>& entries)
{
    std::sort (entries.begin(), entries.end(),
               [] (const PresetEntry& a, const PresetEntry& b) { return naturallyBefore (a.id, b.id); });
}

/** Factory/Default first (when pinned), then by the key, natural order ignoring case. */
template <typename Key>
void sortPinningDefault (std::vector<PresetEntry>& entries, bool pinDefault, Key key)
{
    std::sort (entries.begin(), entries.end(),
               [pinDefault, key] (const PresetEntry& a, const PresetEntry& b)
               {
                   if (pinDefault)
                   {
                       const bool aDefault = a.id.equalsIgnoreCase (factoryDefaultId);
                       const bool bDefault = b.id.equalsIgnoreCase (factoryDefaultId);

                       // When just one of the two is the default, it wins. When both or neither
                       // are, the key decides, which keeps this a strict ordering as std::sort
                       // requires.
                       if (aDefault != bDefault)
                           return aDefault;
                   }

                   return naturallyBefore (key (a), key (b));
               });
}

// Marked as factory, so splitLooseByFactory sorts it into the Factory group even though no Factory
// bank exists.
PresetEntry fallbackEntry()
{
    return {factoryDefaultId, "Default", true};
}

/** One spelling per bank: the written "Factory" and "User", else the first in code-point order. */
std::map<juce::String, juce::String> canonicalBankNames (const juce::StringArray& ids, const juce::String& separator)
{
    std::map<juce::String, juce::String> canonical; // lower-case name -> spelling

    for (const auto& id : ids)
    {
        juce::String bank, name;

        if (!splitPresetId (id, separator, bank, name))
            continue;

        // The lower-case key gathers all case variants of a bank. Factory and User variants are
        // replaced by their constants first, so the code-point comparison below cannot pick
        // another spelling for them.
        const auto key = bank.toLowerCase();
        auto spelling = isFactoryBank (bank) ? juce::String (factoryBankName)
                        : isUserBank (bank)  ? juce::String (userBankName)
                                             : bank;

        // With folders "Bass" and "bass", both ids meet under the key "bass". 'B' (0x42) sorts
        // before 'b' (0x62), so "Bass" wins whichever folder was scanned first.
        if (const auto found = canonical.find (key); found == canonical.end() || spelling.compare (found->second) < 0)
            canonical[key] = spelling;
    }

    return canonical;
}

/** A preset whose name differs only in case from another in the same bank is the same preset: one
    of them is kept, the one whose id comes first in code-point order. */
void dropCaseDuplicates (std::vector<PresetEntry>& entries)
{
    // std::unique drops only neighbours, so names equal but for case must first stand side by
    // side. The id breaks the tie and puts the survivor at the front of its run: of "Bass/Lead"
    // and "Bass/lead", "Bass/Lead" is kept. The order left behind is temporary; listPresets sorts
    // again.
    std::sort (entries.begin(), entries.end(),
               [] (const PresetEntry& a, const PresetEntry& b)
               {
                   if (const auto byName = a.name.compareIgnoreCase (b.name); byName != 0)
                       return byName < 0;

                   return a.id.compare (b.id) < 0;
               });

    entries.erase (std::unique (entries.begin(), entries.end(),
                                [] (const PresetEntry& kept, const PresetEntry& next)
                                { return kept.name.equalsIgnoreCase (next.name); }),
                   entries.end());
}

// The result points into listing.banks and is valid only while that bank stays in the map. Null
// means no bank matches.
const std::vector<PresetEntry>* findBank (const PresetListing& listing, bool (*matches) (const juce::String&))
{
    for (const auto& [bank, entries] : listing.banks)
        if (matches (bank))
            return &entries;

    return nullptr;
}

std::vector<juce::String> otherBanksInOrder (const PresetListing& listing)
{
    std::vector<juce::String> names;

    for (const auto& [bank, entries] : listing.banks)
        if (!isUserBank (bank) && !isFactoryBank (bank))
            names.push_back (bank);

    // The map iterates in code-point order, where "HEAVY 10" comes before "HEAVY 2", so the names
    // need a sort of their own.
    std::sort (names.begin(), names.end(),
               [] (const juce::String& a, const juce::String& b) { return compareBankNames (a, b) < 0; });
    return names;
}

// Appends to both vectors without clearing them, so callers pass them in empty. The listing itself
// stays unchanged.
void splitLooseByFactory (const PresetListing& listing, std::vector<PresetEntry>& factory,
                          std::vector<PresetEntry>& user)
{
    for (const auto& entry : listing.looseEntries)
        (entry.isFactory ? factory : user).push_back (entry);

    sortById (factory);
    sortById (user);
}
} // namespace

juce::StringArray scanPresetFiles (const juce::File& root, const juce::String& extension)
{
    juce::StringArray ids;

    // A default-constructed juce::File has an empty path; it gives no ids, just as a missing
    // folder does.
    if (root.getFullPathName().isEmpty() || !root.isDirectory())
        return ids;

    // Neither search is recursive, so a preset sits exactly one folder below the root. No order is
    // promised for the ids; listPresets sorts them later.
    for (const auto& folder : root.findChildFiles (juce::File::findDirectories, false, "*"))
    {
        const auto bank = folder.getFileName().trim();

        if (bank.isEmpty())
            continue;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        {
            const auto fileName = file.getFileName();

            if (!fileName.endsWithIgnoreCase (extension))
                continue;

            // Cuts at the last dot only: "Lead.v2.zel" becomes "Lead.v2". A file named just ".zel"
            // has its dot at 0 and keeps its whole name, as the id would otherwise end in a bare
            // slash.
            const auto dot = fileName.lastIndexOfChar ('.');
            ids.add (bank + "/" + (dot > 0 ? fileName.substring (0, dot) : fileName));
        }
    }

    return ids;
}

bool splitPresetId (const juce::String& id, const juce::String& separator, juce::String& bank, juce::String& name)
{
    if (separator.isEmpty())
        return false;

    const auto first = id.indexOf (separator);

    // Rejects an id that starts or ends with the separator. For "Factory/" the first slash is at 7
    // and the length is 8, so 7 >= 8 - 1 fails the split.
    if (first <= 0 || first >= id.length() - separator.length())
        return false;

    // With more than one separator the middle belongs to neither part: "A/B/C" gives bank "A" and
    // name "C".
    const auto last = id.lastIndexOf (separator);
    const auto splitBank = id.substring (0, first);
    const auto splitName = id.substring (last + separator.length());

    if (splitBank.isEmpty() || splitName.isEmpty())
        return false;

    // The out parameters are written only here, so a false return leaves the caller's strings as
    // they were.
    bank = splitBank;
    name = splitName;
    return true;
}

int compareBankNames (const juce::String& a, const juce::String& b)
{
    return compareNatural (a, b);
}

juce::String presetShortName (const juce::String& id, const juce::String& separator)
{
    if (separator.isEmpty())
        return id;

    // Looser than splitPresetId, as no bank is needed: "/Lead" gives "Lead" here but does not
    // split there.
    const auto last = id.lastIndexOf (separator);
    return last < 0 ? id : id.substring (last + separator.length());
}

bool isFactoryId (Provider& provider, const BrowserConfig& config, const juce::String& id)
{
    return config.isFactory != nullptr ? config.isFactory (id) : provider.isFactoryPreset (id);
}

PresetListing listPresets (Provider& provider, const BrowserConfig& config)
{
    PresetListing listing;
    const auto root = provider.getPresetRootFolder();

    if (root.getFullPathName().isNotEmpty() && root.isDirectory())
    {
        const auto ids = scanPresetFiles (root, config.extension);
        const auto canonical = canonicalBankNames (ids, config.separator);

        for (const auto& id : ids)
        {
            juce::String bank, name;
            const bool splits = splitPresetId (id, config.separator, bank, name);
            PresetEntry entry{id, splits ? name : id, isFactoryId (provider, config, id)};

            // at() finds its key because canonicalBankNames split the same ids with the same
            // separator. Both places must keep using the same lower-case form.
            if (splits)
                listing.banks[canonical.at (bank.toLowerCase())].push_back (entry);
            else
                listing.looseEntries.push_back (entry);
        }

        for (auto& [bank, entries] : listing.banks)
            dropCaseDuplicates (entries);
    }
    else
    {
        listing.looseEntries.push_back (fallbackEntry());
    }

    // Has to follow dropCaseDuplicates, which reorders the entries for its own use. Only the
    // Factory bank pins its default.
    for (auto& [bank, entries] : listing.banks)
        sortPinningDefault (entries, isFactoryBank (bank), [] (const PresetEntry& e) { return e.name; });

    sortById (listing.looseEntries);

    const auto* factoryBank = findBank (listing, isFactoryBank);

    if (factoryBank != nullptr)
    {
        std::set<juce::String> factoryShortForms;

        // A loose entry gives way to a Factory entry with the same short form: a loose "Lead" goes
        // when "Factory/lead" exists, as both shorten to "lead". Loose entries are not compared
        // with other banks.
        for (const auto& entry : *factoryBank)
            factoryShortForms.insert (slashShortForm (entry.id).toLowerCase());

        auto& loose = listing.looseEntries;
        loose.erase (std::remove_if (loose.begin(), loose.end(),
                                     [&] (const PresetEntry& e)
                                     { return factoryShortForms.count (slashShortForm (e.id).toLowerCase()) > 0; }),
                     loose.end());
    }

    // Split only after the erase above, so the dropped entries do not reach the navigation list.
    std::vector<PresetEntry> looseFactory, looseUser;
    splitLooseByFactory (listing, looseFactory, looseUser);

    auto& navigation = listing.navigation;
    const auto append = [&navigation] (const std::vector<PresetEntry>& entries)
    { navigation.insert (navigation.end(), entries.begin(), entries.end()); };

    // Factory is always the first bank, so its loose entries lead whether or not the bank exists.
    append (looseFactory);

    if (factoryBank != nullptr)
        append (*factoryBank);

    for (const auto& bank : otherBanksInOrder (listing))
        append (listing.banks.at (bank));

    if (const auto* userBank = findBank (listing, isUserBank))
        append (*userBank);

    append (looseUser);

    // Reached when the root exists but holds no presets. It keeps the promise that navigation is
    // never empty, and makes the loose entries agree with it so that the popup shows the same
    // fallback.
    if (navigation.empty())
    {
        navigation = {fallbackEntry()};
        listing.looseEntries = navigation;
        listing.banks.clear();
    }

    return listing;
}

juce::String displayNameForId (const juce::String& id, const std::vector<PresetEntry>& list,
                               const juce::String& separator)
{
    juce::String bank, name;

    if (!splitPresetId (id, separator, bank, name))
    {
        bank = userBankName;
        name = id;
    }

    // The list is expected to hold the preset itself, so a count of 1 is no clash. With
    // "Bass/Lead" and "User/lead" listed, "Bass/Lead" shows as "Bass • Lead".
    const auto sameName =
        std::count_if (list.begin(), list.end(),
                       [&] (const PresetEntry& e) { return nameOrWholeId (e.id, separator).equalsIgnoreCase (name); });

    return sameName > 1 ? bank + bullet + name : name;
}

juce::String makeRowLabel (const PresetEntry& entry, const std::vector<PresetEntry>& navigation,
                           const juce::String& separator)
{
    const auto shortName = presetShortName (entry.id, separator);
    const auto sameName = std::count_if (navigation.begin(), navigation.end(),
                                         [&] (const PresetEntry& e)
                                         { return presetShortName (e.id, separator).equalsIgnoreCase (shortName); });

    if (sameName < 2)
        return shortName;

    // The prefix is taken from the id, so it shows the bank as spelled there and not the map's
    // spelling. Without a bank part, the factory flag picks the Factory or User name.
    const auto first = separator.isEmpty() ? -1 : entry.id.indexOf (separator);
    const auto prefix =
        first > 0 ? entry.id.substring (0, first) : juce::String (entry.isFactory ? factoryBankName : userBankName);
    return prefix + bullet + shortName;
}

std::vector<PresetPopupRow> buildPopupRows (const PresetListing& listing, const juce::String& currentId,
                                            const BrowserConfig& config, bool withSelectUserIRs,
                                            bool withReloadDefaultIRs)
{
    using Kind = PresetPopupRow::Kind;
    std::vector<PresetPopupRow> rows;

    const auto header = [&rows] (const juce::String& bank) {
        // The id keeps the bank's spelling, as the popup stores the expanded state under it; only
        // the label is upper case.
        rows.push_back ({Kind::bankHeader, bank, bank.toUpperCase(), false, false});
    };

    const auto presetRows = [&] (std::vector<PresetEntry> entries, bool pinDefault)
    {
        // Labels are made once before sorting, because each one counts names over the whole
        // navigation list.
        std::vector<std::pair<juce::String, PresetEntry>> labelled;

        for (const auto& entry : entries)
            labelled.push_back ({makeRowLabel (entry, listing.navigation, config.separator), entry});

        // Sorts by the label shown, not by the name, so popup order can differ from stepping
        // order. In a bank "Bass" with "Alto", "Cello" and a duplicated "Lead", the label "Bass •
        // Lead" lands between the other two, while navigation keeps "Lead" last.
        std::sort (labelled.begin(), labelled.end(),
                   [pinDefault] (const auto& a, const auto& b)
                   {
                       if (pinDefault)
                       {
                           const bool aDefault = a.second.id.equalsIgnoreCase (factoryDefaultId);
                           const bool bDefault = b.second.id.equalsIgnoreCase (factoryDefaultId);

                           if (aDefault != bDefault)
                               return aDefault;
                       }

                       return naturallyBefore (a.first, b.first);
                   });

        for (const auto& [label, entry] : labelled)
            rows.push_back ({Kind::preset, entry.id, label, entry.id.equalsIgnoreCase (currentId), entry.isFactory});
    };

    std::vector<PresetEntry> looseFactory, looseUser;
    splitLooseByFactory (listing, looseFactory, looseUser);

    const auto* factoryBank = findBank (listing, isFactoryBank);

    if (factoryBank != nullptr || !looseFactory.empty())
    {
        // Loose factory entries and the bank's own are sorted as two groups, one after the other,
        // as in the navigation list.
        header (factoryBankName);
        presetRows (looseFactory, true);

        if (factoryBank != nullptr)
            presetRows (*factoryBank, true);
    }

    for (const auto& bank : otherBanksInOrder (listing))
    {
        header (bank);
        presetRows (listing.banks.at (bank), false);
    }

    header (userBankName);

    if (const auto* userBank = findBank (listing, isUserBank))
        presetRows (*userBank, false);

    presetRows (looseUser, false);

    // Separator and action rows carry no text; the popup chooses it from the kind.
    rows.push_back ({Kind::separator, {}, {}, false, false});
    rows.push_back ({Kind::savePreset, {}, {}, false, false});
    rows.push_back ({Kind::deleteCurrentPreset, {}, {}, false, false});

    if (withSelectUserIRs)
        rows.push_back ({Kind::selectUserIRs, {}, {}, false, false});

    if (withReloadDefaultIRs)
        rows.push_back ({Kind::reloadDefaultIRs, {}, {}, false, false});

    return rows;
}
} // namespace zelvox::presets
