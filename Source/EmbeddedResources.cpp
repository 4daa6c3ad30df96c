/*
 * Looks up compiled-in resources by index or name in the BinaryData tables and returns pointers to
 * their static data, with nothing copied.
 */
#include "EmbeddedResources.h"

#include <BinaryData.h>
#include <cstring>

namespace EmbeddedResources
{
int getNumResources() noexcept
{
    return BinaryData::namedResourceListSize;
}

const char* getResourceName (int index) noexcept
{
    if (index < 0 || index >= BinaryData::namedResourceListSize)
        return nullptr;

    return BinaryData::namedResourceList[index];
}

const char* getEmbeddedResourceSourceName (const char* resourceName) noexcept
{
    if (resourceName == nullptr)
        return nullptr;

    // A linear search; the two lists are parallel, so the index of the matching name also selects
    // its file name.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (std::strcmp (BinaryData::namedResourceList[i], resourceName) == 0)
            return BinaryData::originalFilenames[i];

    return nullptr;
}

const void* getEmbeddedResource (const char* resourceName, size_t& sizeOut) noexcept
{
    // Cleared before any check, so every early return leaves the size at 0.
    sizeOut = 0;

    if (resourceName == nullptr || *resourceName == 0)
        return nullptr;

    int size = 0;
    auto* data = BinaryData::getNamedResource (resourceName, size);

    if (data == nullptr || size <= 0)
        return nullptr;

    sizeOut = (size_t) size;
    return data;
}
} // namespace EmbeddedResources
