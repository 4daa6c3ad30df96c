/*
 * Turns the table of compiled-in resources into the sorted list of presets with the bank each
 * belongs to. listEmbeddedFiles walks the table and keeps the entries with a usable name, the
 * wanted extension and usable data. buildEmbeddedPresetList then parses each of those to test its
 * root tag and takes the bank from the folder in its source name or, without one, from the file
 * name. The resource bytes are passed along by pointer and are not copied into the lists.
 */
#include "Presets/EmbeddedPresets.h"

#include "EmbeddedResources.h"
#include "Presets/PresetDocument.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetOrder.h"

namespace zelvox::presets
{
namespace
{
class CompiledResources final : public ResourceTable
{
public:
    int getNumResources() const override { return EmbeddedResources::getNumResources(); }
    const char* getResourceName (int index) const override { return EmbeddedResources::getResourceName (index); }

    const char* getSourceFileName (const char* resourceName) const override
    {
        return EmbeddedResources::getEmbeddedResourceSourceName (resourceName);
    }

    const void* getData (const char* resourceName, size_t& size) const override
    {
        return EmbeddedResources::getEmbeddedResource (resourceName, size);
    }
};

// Compared as whole file names without regard to case. The list decides a bank only for presets
// whose source name carries no folder.
const char* const vorBankFiles[] = {
    "BEEF 1.zel",         "BEEF 2.zel",         "BEEF 3.zel",      "CRUNCHYNUT.zel",          "DISTANT TIDE CLEAN.zel",
    "FAST N THRASH.zel",  "FAST.zel",           "HC RIFF 2.zel",   "HC RIFF.zel",             "HEAVY 1.zel",
    "HEAVY 2.zel",        "HEAVY 3.zel",        "HEAVY 4.zel",     "HIGHER PLACE CLEAN.zel",  "LEAD N KICKIN.zel",
    "RIFF CITY.zel",      "RIFF MACHINE.zel",   "SOLO MACHINE.zel",
};
} // namespace

const ResourceTable& embeddedResourceTable()
{
    // Built on the first call and kept until the program ends, so the reference stays valid as the
    // default argument of the functions below.
    static const CompiledResources table;
    return table;
}

std::vector<EmbeddedFile> listEmbeddedFiles (const juce::String& extension, const ResourceTable& resources)
{
    std::vector<EmbeddedFile> files;
    // A negative count would become a huge size_t in the cast, so it is raised to 0 first.
    files.reserve ((size_t) juce::jmax (0, resources.getNumResources()));

    for (int i = 0; i < resources.getNumResources(); ++i)
    {
        const auto* name = resources.getResourceName (i);

        if (name == nullptr || *name == 0)
            continue;

        const auto* source = resources.getSourceFileName (name);

        if (source == nullptr)
            continue;

        const auto sourceFileName = juce::String::fromUTF8 (source);

        if (! sourceFileName.endsWithIgnoreCase (extension))
            continue;

        size_t size = 0;
        const auto* data = resources.getData (name, size);

        // EmbeddedFile holds the size as a 32-bit signed number; a larger resource is left out
        // because the cast below would change its size.
        if (data == nullptr || size == 0 || size > (size_t) std::numeric_limits<juce::int32>::max())
            continue;

        files.push_back ({ juce::String::fromUTF8 (name), sourceFileName, data, (juce::int32) size });
    }

    sortEmbeddedFiles (files);
    return files;
}

bool isPresetDataWithRootTag (const void* data, juce::int32 size, const juce::String& tag)
{
    if (data == nullptr || size <= 0)
        return false;

    const auto xml = readPresetXml (data, (size_t) size);
    return xml != nullptr && xml->getTagName().equalsIgnoreCase (tag);
}

juce::String presetBankForFile (const juce::String& fileName)
{
    for (auto* vorFile : vorBankFiles)
        if (fileName.equalsIgnoreCase (vorFile))
            return vorBankName;

    return factoryBankName;
}

juce::String firstPathSegment (const juce::String& path)
{
    auto text = path.replace ("\\", "/").trim();

    // Trimming after each removed slash lets mixed runs of slashes and blanks go too: " /
    // /Vor/Clean/" ends up as "Vor/Clean", which gives "Vor".
    while (text.startsWith ("/"))
        text = text.substring (1).trimStart();

    while (text.endsWith ("/"))
        text = text.dropLastCharacters (1).trimEnd();

    // Text without a slash comes back whole, so a caller holding a file path must cut off the file
    // name first.
    return text.upToFirstOccurrenceOf ("/", false, false).trim();
}

std::vector<ShippedPresetEntry> buildEmbeddedPresetList (const juce::String& stateType, const ResourceTable& resources)
{
    const auto files = listEmbeddedFiles (presetFileExtension, resources);
    std::vector<ShippedPresetEntry> entries;
    entries.reserve (files.size());

    for (const auto& file : files)
    {
        // The extension alone does not prove a preset: data that does not parse, or has another
        // root tag, is skipped here.
        if (! isPresetDataWithRootTag (file.data, file.size, stateType))
            continue;

        const auto relativePath = file.sourceFileName.replace ("\\", "/").trim();
        const auto fileName = relativePath.fromLastOccurrenceOf ("/", false, false).trim();

        if (fileName.isEmpty())
            continue;

        juce::String bank;
        const auto lastSlash = relativePath.lastIndexOfChar ('/');

        // Position 0 is excluded as well as -1, since "/A.zel" has a slash but no folder.
        // "Vor/Clean/A.zel" is cut to "Vor/Clean" and yields the bank "Vor".
        if (lastSlash >= 1)
            bank = firstPathSegment (relativePath.substring (0, lastSlash));

        if (bank.isEmpty())
            bank = firstPathSegment (presetBankForFile (fileName));

        if (bank.isEmpty())
            bank = factoryBankName;

        entries.push_back ({ relativePath, fileName, bank });
    }

    sortShippedEntries (entries);
    return entries;
}
} // namespace zelvox::presets
