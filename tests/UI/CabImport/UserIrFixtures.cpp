/*
 * Builds the files in memory and writes them out only on request. makeWav and makeAiff stream a
 * header with a zero outer size, add the samples, and patch that size once the total is known. The
 * poke functions and appendChunk then alter a finished block, and none of them repairs other size
 * fields, so a caller decides which ones stay true.
 */
#include "UI/CabImport/UserIrFixtures.h"

#include <cmath>
#include <cstring>

namespace vortane::irfixtures
{
namespace
{
void put16 (juce::MemoryOutputStream& out, int v, bool big) { big ? out.writeShortBigEndian ((short) v) : out.writeShort ((short) v); }
void put32 (juce::MemoryOutputStream& out, juce::uint32 v, bool big) { big ? out.writeIntBigEndian ((int) v) : out.writeInt ((int) v); }

float sampleAt (int frame, int channel, int channels, float level, float fill)
{
    // Only frame 0 differs between channels, so one sample reveals how they were mixed: at level
    // 0.6, stereo gives 0.3 and 0.6.
    return frame == 0 ? level * (float) (channel + 1) / (float) channels : fill;
}

/** The 80-bit extended float of an AIFF COMM chunk. */
void putExtended (juce::MemoryOutputStream& out, double value)
{
    // For 48000, frexp gives 0.732421875 and exponent 16. The stored exponent is 16 - 1 + 16383 =
    // 16398, and the mantissa becomes 0xBB80 followed by zeros. Its top bit is the format's
    // explicit leading one, set because the fraction is at least 0.5.
    int exponent = 0;
    const auto mantissa = std::frexp (value, &exponent); // value = mantissa * 2^exponent, 0.5 <= m < 1
    const auto bits = (juce::uint64) std::ldexp (mantissa, 64);
    out.writeShortBigEndian ((short) (exponent - 1 + 16383));
    out.writeInt64BigEndian ((juce::int64) bits);
}
} // namespace

juce::MemoryBlock makeWav (const WavSpec& s)
{
    juce::MemoryOutputStream data;

    for (int f = 0; f < s.frames; ++f)
        for (int c = 0; c < s.channels; ++c)
        {
            const auto x = sampleAt (f, c, s.channels, s.level, s.fill);

            // isFloat wins over bits. The 32-bit case scales in double because a float can't hold
            // 2147483647 exactly. Only the float form can carry NaN or infinity into the file.
            if (s.isFloat)
                data.writeFloat (x);
            else if (s.bits == 32)
                data.writeInt ((int) juce::jlimit (-2147483647.0, 2147483647.0, (double) x * 2147483647.0));
            else
                data.writeShort ((short) juce::jlimit (-32767.0f, 32767.0f, x * 32767.0f));
        }

    const auto bytesPerSample = s.isFloat ? 4 : s.bits / 8;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (0); // patched below
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    // The format tag is 3 for float samples and 1 for integer PCM.
    out.writeShort (s.isFloat ? 3 : 1);
    out.writeShort ((short) s.channels);
    out.writeInt ((int) s.rate);
    out.writeInt ((int) s.rate * s.channels * bytesPerSample);
    out.writeShort ((short) (s.channels * bytesPerSample));
    out.writeShort ((short) (bytesPerSample * 8));
    out.write ("data", 4);
    out.writeInt ((int) data.getDataSize());
    out << data;

    if (data.getDataSize() & 1)
        out.writeByte (0);

    juce::MemoryBlock block = out.getMemoryBlock();

    if (s.padToBytes > 0)
    {
        // The 8 is the new chunk's own header. A default file has 1004 bytes, so 3145728 needs a
        // payload of 3144716. The target must be at least 8 bytes above the current size, as a
        // negative result would become a huge size_t.
        const auto payload = (size_t) (s.padToBytes - (juce::int64) block.getSize() - 8);
        appendChunk (block, "pad ", (juce::uint32) payload, payload);
    }

    // Has to come after the padding, which changes the total. The field excludes the 8 bytes
    // before its end.
    poke32 (block, 4, (juce::uint32) (block.getSize() - 8));
    return block;
}

juce::MemoryBlock makeAiff (int channels, double rate, int frames, float level)
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian (0);
    out.write ("AIFF", 4);
    out.write ("COMM", 4);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian (frames);
    out.writeShortBigEndian (16);
    putExtended (out, rate);
    out.write ("SSND", 4);
    // Counts the two 4-byte fields that follow plus 2 bytes per sample: 890 for 441 mono frames.
    out.writeIntBigEndian (8 + frames * channels * 2);
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);

    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out.writeShortBigEndian ((short) (sampleAt (f, c, channels, level, 0.0f) * 32767.0f));

    juce::MemoryBlock block = out.getMemoryBlock();
    poke32 (block, 4, (juce::uint32) (block.getSize() - 8), true);
    return block;
}

void poke16 (juce::MemoryBlock& data, size_t offset, juce::uint16 value, bool big)
{
    auto* p = static_cast<juce::uint8*> (data.getData()) + offset;
    p[big ? 1 : 0] = (juce::uint8) (value & 0xff);
    p[big ? 0 : 1] = (juce::uint8) (value >> 8);
}

// Byte i of the value, lowest first, lands at i or, for big-endian, at 3 - i. The offset isn't
// checked, so four bytes must exist there.
void poke32 (juce::MemoryBlock& data, size_t offset, juce::uint32 value, bool big)
{
    auto* p = static_cast<juce::uint8*> (data.getData()) + offset;

    for (int i = 0; i < 4; ++i)
        p[big ? 3 - i : i] = (juce::uint8) ((value >> (8 * i)) & 0xff);
}

// Writes declaredSize as given, whatever realPayload is. The enclosing RIFF or FORM size is left
// alone, so callers that want it right patch offset 4 afterwards.
void appendChunk (juce::MemoryBlock& data, const char* id, juce::uint32 declaredSize, size_t realPayload, bool big)
{
    juce::MemoryOutputStream out (data, true);
    out.write (id, 4);
    put32 (out, declaredSize, big);

    for (size_t i = 0; i < realPayload; ++i)
        out.writeByte (0);

    juce::ignoreUnused (put16);
}

juce::File writeFile (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& data)
{
    auto file = folder.getChildFile (name);

    if (data.isEmpty()) // replaceWithData would delete the file
        file.deleteFile(), file.create();
    else
        file.replaceWithData (data.getData(), data.getSize());

    return file;
}

void resetPeakMemory()
{
   #if JUCE_LINUX
    juce::File ("/proc/self/clear_refs").replaceWithText ("5");
   #endif
}

juce::int64 peakMemoryBytes()
{
   #if JUCE_LINUX
    // The line gives kilobytes, as in "VmHWM: 51200 kB". Parsing stops at the unit, and 51200 *
    // 1024 gives 52428800 bytes.
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString()))
        if (line.startsWith ("VmHWM:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() * 1024;
   #endif
    return 0;
}
} // namespace vortane::irfixtures
