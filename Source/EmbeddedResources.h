#pragma once

#include <cstddef>

/** Read-only lookup of the resources compiled into the deliverable. The bytes are static and live for
    the process; every call is lock-free and may be made from any thread. */
namespace EmbeddedResources
{
/** Number of embedded resources. */
int getNumResources() noexcept;

/** The resource name at a position of the fixed resource list, or nullptr when out of range. Names
    are made from the source file name ("BRONZE_I_wav" for "BRONZE I.wav"). */
const char* getResourceName (int index) noexcept;

/** The file name recorded for a resource, or nullptr when no resource has that name. */
const char* getEmbeddedResourceSourceName (const char* resourceName) noexcept;

/** The bytes of a resource and their size, or nullptr and 0 for a null, empty or unknown name. */
const void* getEmbeddedResource (const char* resourceName, size_t& sizeOut) noexcept;
} // namespace EmbeddedResources
