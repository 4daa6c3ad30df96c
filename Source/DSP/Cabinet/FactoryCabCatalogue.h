#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <vector>

/** One embedded factory impulse response. Cabinet numbers are 1-based positions in the catalogue. */
struct FactoryCabEntry
{
    const void* data = nullptr;
    size_t size = 0;
    juce::String name;                      // display name, e.g. "BRONZE I"
    int number = std::numeric_limits<int>::max(); // only used for ordering
};

/** The process-wide, read-only, ordered list of valid factory cabinets. Built once on first use
    (thread-safe static initialisation) and immutable afterwards, so any thread may read it without
    locks, the audio thread included. */
const std::vector<FactoryCabEntry>& getFactoryCabCatalogue();

/** Builds the list from the embedded resources: valid WAVs only, sorted by number then natural name. */
std::vector<FactoryCabEntry> buildFactoryCabCatalogue();

/** The cabinet number encoded by a "Zel Cab <digits>.wav" file name, or INT_MAX when it encodes none. */
int parseFactoryCabNumber (const juce::String& fileName);

/** Structural check of a RIFF/WAVE file: a PCM or float "fmt " chunk (1-2 channels, 8-384 kHz,
    16/24/32 bits) and a non-empty "data" chunk, with every chunk inside the file. */
bool isValidFactoryWav (const void* data, size_t size);
