#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** Small WAV and AIFF files written byte by byte, so that a test can make any header it needs:
    honest ones of a given length and level, and crafted ones whose fields lie. */
namespace vortane::irfixtures
{
struct WavSpec
{
    int channels = 1;
    double rate = 48000.0;
    int frames = 480;
    int bits = 16;          // 16 or 32 (float when `isFloat`)
    bool isFloat = false;
    float level = 0.5f;     // first sample of channel c is level * (c + 1) / channels; the rest zero
    float fill = 0.0f;      // every other sample
    juce::int64 padToBytes = 0; // appends a "pad " chunk to reach this file size (0: none)
};

juce::MemoryBlock makeWav (const WavSpec& spec);
juce::MemoryBlock makeAiff (int channels, double rate, int frames, float level);

/** Patches a little- or big-endian field in place. */
void poke16 (juce::MemoryBlock& data, size_t offset, juce::uint16 value, bool bigEndian = false);
void poke32 (juce::MemoryBlock& data, size_t offset, juce::uint32 value, bool bigEndian = false);

/** Offsets in files made by makeWav (the fmt chunk comes first, then data). */
constexpr size_t wavChannelsOffset = 22, wavRateOffset = 24, wavDataSizeOffset = 40;
/** Offsets in files made by makeAiff (COMM first: channels, frames, 80-bit rate; then SSND). */
constexpr size_t aiffChannelsOffset = 20, aiffFramesOffset = 22, aiffRateOffset = 28, aiffSsndSizeOffset = 42;

/** Appends a chunk with a declared size and the given real payload. */
void appendChunk (juce::MemoryBlock& data, const char* id, juce::uint32 declaredSize, size_t realPayload,
                  bool bigEndian = false);

juce::File writeFile (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& data);

/** Peak resident memory of the process, in bytes, since the last resetPeakMemory (0 when the
    platform does not say). */
void resetPeakMemory();
juce::int64 peakMemoryBytes();
} // namespace vortane::irfixtures
