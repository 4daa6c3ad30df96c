/*
 * Walks the embedded resources, keeps those whose source file name ends in .wav and whose bytes
 * pass a RIFF structure check, and turns each into an entry with a display name and a sort number.
 * The sorted result is held in one function-local static, which later callers share by reference.
 * Entries point at the embedded bytes without copying them, so a catalogue costs little beyond its
 * names.
 */
#include "DSP/Cabinet/FactoryCabCatalogue.h"

#include "EmbeddedResources.h"

#include <algorithm>
#include <cstring>

namespace
{
// Larger than any parsed number, which has at most nine digits, so unnumbered files sort last.
constexpr int noCabNumber = std::numeric_limits<int>::max();

uint32_t readLE32 (const uint8_t* p)
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

uint16_t readLE16 (const uint8_t* p)
{
    return (uint16_t) (p[0] | (p[1] << 8));
}

bool isValidFormatChunk (const uint8_t* chunk, uint64_t chunkSize)
{
    // The fields read below end at byte 15, so a shorter chunk has to be refused first.
    if (chunkSize < 16)
        return false;

    const auto formatTag = readLE16 (chunk);
    const auto channels = readLE16 (chunk + 2);
    const auto sampleRate = readLE32 (chunk + 4);
    const auto bits = readLE16 (chunk + 14);

    return (formatTag == 1 || formatTag == 3)
        && (channels == 1 || channels == 2)
        && sampleRate >= 8000 && sampleRate <= 384000
        && (bits == 16 || bits == 24 || bits == 32);
}
} // namespace

bool isValidFactoryWav (const void* data, size_t size)
{
    // 44 bytes is a 12-byte RIFF header, an 8 + 16 byte format chunk and an 8-byte data header;
    // the test also covers the fixed-offset reads below.
    if (data == nullptr || size < 44)
        return false;

    const auto* bytes = static_cast<const uint8_t*> (data);

    if (std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + 8, "WAVE", 4) != 0)
        return false;

    bool sawFormat = false, sawData = false;
    uint64_t pos = 12;

    // 64-bit positions: a hostile 32-bit size can never wrap the walk back into the file.
    while (pos + 8 <= size)
    {
        const auto* header = bytes + pos;
        const uint64_t chunkSize = readLE32 (header + 4);
        const auto dataStart = pos + 8;

        // Must precede the format check, which reads the payload without knowing where the file
        // ends.
        if (dataStart + chunkSize > size)
            return false;

        if (std::memcmp (header, "fmt ", 4) == 0)
        {
            if (! isValidFormatChunk (bytes + dataStart, chunkSize))
                return false;

            sawFormat = true;
        }
        else if (std::memcmp (header, "data", 4) == 0)
        {
            if (chunkSize == 0)
                return false;

            sawData = true;
        }

        // Chunks are padded to even lengths: 5 bytes of payload starting at 20 put the next header
        // at 26. A missing pad byte after the last chunk leaves pos at size + 1, which still
        // passes the truncation test.
        pos = dataStart + chunkSize + (chunkSize & 1);
    }

    // A header that starts inside the file but does not fit in it is a truncated file.
    if (pos < size)
        return false;

    return sawFormat && sawData;
}

int parseFactoryCabNumber (const juce::String& fileName)
{
    static const juce::String prefix ("Zel Cab ");

    if (! fileName.startsWithIgnoreCase (prefix) || ! fileName.endsWithIgnoreCase (".wav"))
        return noCabNumber;

    const auto afterPrefix = fileName.substring (fileName.indexOfIgnoreCase (prefix) + prefix.length());
    const auto digits = afterPrefix.substring (0, afterPrefix.lastIndexOfIgnoreCase (".wav")).trim();

    if (! digits.containsOnly ("0123456789"))
        return noCabNumber;

    // Digit runs too long for an int are not cabinet numbers either.
    if (digits.length() > 9)
        return noCabNumber;

    // "Zel Cab 07.wav" gives 7, and "Zel Cab 0.wav" is raised to 1.
    return juce::jmax (1, digits.getIntValue());
}

std::vector<FactoryCabEntry> buildFactoryCabCatalogue()
{
    std::vector<FactoryCabEntry> entries;
    entries.reserve ((size_t) EmbeddedResources::getNumResources());

    for (int i = 0; i < EmbeddedResources::getNumResources(); ++i)
    {
        const auto* resourceName = EmbeddedResources::getResourceName (i);
        const juce::String fileName (juce::CharPointer_UTF8 (EmbeddedResources::getEmbeddedResourceSourceName (resourceName)));

        if (! fileName.endsWithIgnoreCase (".wav"))
            continue;

        size_t size = 0;
        const auto* data = EmbeddedResources::getEmbeddedResource (resourceName, size);

        if (data == nullptr || size == 0 || ! isValidFactoryWav (data, size))
            continue;

        const auto lastDot = fileName.lastIndexOfChar ('.');
        entries.push_back ({ data, size, fileName.substring (0, lastDot).trim(), parseFactoryCabNumber (fileName) });
    }

    // Numbered cabinets come first; equal numbers, including all the unnumbered files, fall back
    // to natural order, where "Cab 2" precedes "Cab 10". Full ties keep their resource order.
    std::stable_sort (entries.begin(), entries.end(), [] (const FactoryCabEntry& a, const FactoryCabEntry& b)
    {
        if (a.number != b.number)
            return a.number < b.number;

        return a.name.compareNatural (b.name) < 0;
    });

    return entries;
}

const std::vector<FactoryCabEntry>& getFactoryCabCatalogue()
{
    // The first caller pays for the validation, allocation and sort.
    static const std::vector<FactoryCabEntry> catalogue = buildFactoryCabCatalogue();
    return catalogue;
}
