#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The shipped presets as they are compiled into the deliverable: the embedded files with an
    extension, the test that bytes are a preset of this processor, each preset's bank, and the sorted,
    duplicate-free list that the installation copies out. Reads resources only, touches no file.
    The resource table is static and read-only, so any thread may call these. */
namespace zelvox::presets
{
/** The named resources of a deliverable. The real table is the generated one; tests hand in their
    own to show what the library does with names the build never produces. */
class ResourceTable
{
public:
    virtual ~ResourceTable() = default;

    virtual int getNumResources() const = 0;
    virtual const char* getResourceName (int index) const = 0;

    /** The file name the resource was made from, or null for an unknown name. */
    virtual const char* getSourceFileName (const char* resourceName) const = 0;

    /** The bytes of a resource, or null and 0 for a null, empty or unknown name. */
    virtual const void* getData (const char* resourceName, size_t& size) const = 0;
};

/** The resources compiled into this deliverable. */
const ResourceTable& embeddedResourceTable();

/** One embedded resource; data is static and never freed. */
struct EmbeddedFile
{
    juce::String resourceName;   // e.g. "Default_zel"
    juce::String sourceFileName; // e.g. "Default.zel"
    const void* data = nullptr;
    juce::int32 size = 0;
};

/** One shipped preset and the bank folder it is installed into. */
struct ShippedPresetEntry
{
    juce::String relativePath; // the source file name with "/" separators
    juce::String fileName;     // its last path component, never empty
    juce::String bank;         // never empty
};

/** The resources whose source file name ends with the extension (any case), in natural order. */
std::vector<EmbeddedFile> listEmbeddedFiles (const juce::String& extension,
                                             const ResourceTable& resources = embeddedResourceTable());

/** Whether bytes (text or the binary state form) are an XML document with that root tag, compared
    without regard to case. */
bool isPresetDataWithRootTag (const void* data, juce::int32 size, const juce::String& tag);

/** "Vor" for the eighteen file names of that bank (any case, extension included), else "Factory". */
juce::String presetBankForFile (const juce::String& fileName);

/** The first folder name of a path, trimmed; empty when the path names no folder. */
juce::String firstPathSegment (const juce::String& path);

/** The embedded presets whose root tag is stateType, sorted by bank and name, one per bank and name. */
std::vector<ShippedPresetEntry> buildEmbeddedPresetList (const juce::String& stateType,
                                                         const ResourceTable& resources = embeddedResourceTable());
} // namespace zelvox::presets
