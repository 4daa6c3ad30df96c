/*
 * Checks the factory cabinets at three depths: the catalogue lists the expected WAVs in the
 * expected order, names and raw bytes are accepted or rejected as they should be, and the decoded
 * responses measure like a miked speaker. Catalogue tests open an entry's embedded bytes through
 * one helper, which feeds either the header checks or a smoothed spectrum. The validator tests
 * instead build small WAVs in memory, starting from a well-formed default and changing the parts a
 * case names. The tests change no shared data, so they can run in any order.
 */
#include "DSP/Cabinet/FactoryCabCatalogue.h"
#include "EmbeddedResources.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <climits>

namespace
{
struct CabRow { const char* name; double rate; int bits; int samples; };

// Rows are matched to the catalogue by index, so a cabinet that is added, removed or renamed needs
// its row changed at the same position. Lengths are in samples at the file's own rate.
const CabRow shippedCabs[] = {
    { "ARAGONITE", 44100, 24, 11414 },   { "BRONZE I", 48000, 24, 4800 },     { "BRONZE II", 48000, 24, 5353 },
    { "CARBIDE I", 48000, 24, 5353 },    { "COBALT I", 48000, 24, 5354 },     { "COBALT II", 48000, 24, 5353 },
    { "COBALT III", 48000, 24, 4800 },   { "COPPER I", 48000, 24, 4800 },     { "COPPER II", 48000, 24, 4800 },
    { "COPPER III", 48000, 24, 4800 },   { "GRAPHITE I", 48000, 24, 4800 },   { "GRAPHITE II", 48000, 24, 4800 },
    { "IVORY I", 48000, 24, 5353 },      { "IVORY II", 48000, 24, 5354 },     { "LITHIUM I", 48000, 24, 1962 },
    { "LITHIUM II", 44100, 24, 8268 },   { "OBSIDIAN I", 48000, 24, 4800 },   { "OBSIDIAN II", 44100, 24, 1412 },
    { "OBSIDIAN III", 48000, 24, 4800 }, { "STEEL I", 48000, 24, 5353 },      { "STEEL II", 44100, 16, 16133 },
    { "STEEL III", 44100, 24, 2757 },    { "TUNGSTEN I", 44100, 24, 1412 },   { "TUNGSTEN II", 44100, 24, 16579 },
};

// The stream borrows the entry's bytes without copying them, so they must outlive the reader. The
// reader owns the stream; if the header can't be parsed, the stream is deleted and the result is
// null, which callers check before use.
std::unique_ptr<juce::AudioFormatReader> readerFor (const FactoryCabEntry& entry)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (
        wav.createReaderFor (new juce::MemoryInputStream (entry.data, entry.size, false), true));
}

TEST (FactoryCabCatalogue, HoldsTheShippedCabinetsInNaturalOrder)
{
    const auto& catalogue = getFactoryCabCatalogue();
    // Fatal on a mismatch, because the loop indexes the table with catalogue positions.
    ASSERT_EQ (catalogue.size(), std::size (shippedCabs));

    for (size_t i = 0; i < catalogue.size(); ++i)
    {
        const auto& entry = catalogue[i];
        const auto& want = shippedCabs[i];
        SCOPED_TRACE (want.name);

        EXPECT_EQ (entry.name, want.name);
        // These names carry no "Zel Cab" number, and INT_MAX is what the parser gives for such a
        // name.
        EXPECT_EQ (entry.number, INT_MAX);

        auto reader = readerFor (entry);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, want.rate);
        EXPECT_EQ ((int) reader->bitsPerSample, want.bits);
        EXPECT_EQ (reader->lengthInSamples, want.samples);
        EXPECT_EQ (reader->numChannels, 1u);
    }
}

TEST (FactoryCabCatalogue, IsBuiltOnceAndSharedByEveryCaller)
{
    const auto* first = &getFactoryCabCatalogue();
    // Sized before the threads start and not resized afterwards, so each thread can hold a
    // reference to its own element and write it without a lock. The joins below must come before
    // the results are read.
    std::vector<const std::vector<FactoryCabEntry>*> seen (4, nullptr);
    std::vector<std::thread> threads;

    for (auto& slot : seen)
        threads.emplace_back ([&slot] { slot = &getFactoryCabCatalogue(); });

    for (auto& t : threads)
        t.join();

    for (auto* s : seen)
        EXPECT_EQ (s, first);
}

TEST (EmbeddedResources, LooksResourcesUpByName)
{
    size_t size = 0;
    EXPECT_NE (EmbeddedResources::getEmbeddedResource ("BRONZE_I_wav", size), nullptr);
    // 44 bytes is the size of a plain WAV header, so the resource must hold more than that.
    EXPECT_GT (size, 44u);
    EXPECT_STREQ (EmbeddedResources::getEmbeddedResourceSourceName ("BRONZE_I_wav"), "BRONZE I.wav");

    // The cast gives the list a single element type, which a bare nullptr would prevent. The
    // lower-case name shows that the lookup is case-sensitive.
    for (const char* missing : { (const char*) nullptr, "", "NO_SUCH_wav", "bronze_i_wav" })
    {
        // A non-zero start value proves that a failed lookup writes the size itself.
        size = 99;
        EXPECT_EQ (EmbeddedResources::getEmbeddedResource (missing, size), nullptr);
        EXPECT_EQ (size, 0u);
        EXPECT_EQ (EmbeddedResources::getEmbeddedResourceSourceName (missing), nullptr);
    }
}

TEST (ParseFactoryCabNumber, ReadsOnlyTheZelCabForm)
{
    struct Row { const char* fileName; int number; };
    // The prefix and extension match in any case, and spaces around the digits are skipped. Zero
    // or absent digits give 1, while a stray letter, another extension, text before the prefix or
    // a number too large for int gives INT_MAX.
    const Row rows[] = {
        { "zel cab 7.WAV", 7 },         { "Zel Cab 0.wav", 1 },       { "Zel Cab 1.wav", 1 },
        { "Zel Cab 12b.wav", INT_MAX }, { "ARAGONITE.wav", INT_MAX }, { "Zel Cab .wav", 1 },
        { "Zel Cab 3.aiff", INT_MAX },  { "My Zel Cab 3.wav", INT_MAX }, { "Zel Cab  42 .wav", 42 },
        { "Zel Cab 99999999999.wav", INT_MAX },
    };

    for (const auto& row : rows)
        EXPECT_EQ (parseFactoryCabNumber (row.fileName), row.number) << row.fileName;
}

//==============================================================================
/** Builds a small WAV file in memory, with the faults a case asks for. */
struct WavFixture
{
    // The defaults make a valid file: 15 data bytes are five mono 24-bit frames, and the whole
    // comes to 12 + 24 + 8 + 15 + 1 = 60 bytes.
    int formatTag = 1, channels = 1, sampleRate = 48000, bits = 24;
    int formatChunkSize = 16;
    int dataBytes = 3 * 5;      // odd: needs a pad byte
    bool padOddData = true;
    bool trailingChunk = false; // a LIST chunk after the data
    bool includeFormat = true, includeData = true;
    const char* riff = "RIFF";

    juce::MemoryBlock build() const
    {
        juce::MemoryOutputStream out;
        out.write (riff, 4);
        out.writeInt (0); // RIFF size: ignored by the reader
        out.write ("WAVE", 4);

        if (includeFormat)
        {
            out.write ("fmt ", 4);
            out.writeInt (formatChunkSize);
            juce::MemoryBlock fmt ((size_t) formatChunkSize, true);
            auto* f = static_cast<uint8_t*> (fmt.getData());
            // WAV fields are little-endian: 48000 is 0xBB80 and is stored as 80 BB 00 00.
            const auto put16 = [f] (int at, int v) { f[at] = (uint8_t) v; f[at + 1] = (uint8_t) (v >> 8); };
            const auto put32 = [&] (int at, int v) { put16 (at, v & 0xffff); put16 (at + 2, (v >> 16) & 0xffff); };

            // The last field ends at byte 15, so a shorter chunk is left zeroed rather than
            // written past its end.
            if (formatChunkSize >= 16)
            {
                put16 (0, formatTag);
                put16 (2, channels);
                put32 (4, sampleRate);
                put32 (8, sampleRate * channels * bits / 8);
                put16 (12, channels * bits / 8);
                put16 (14, bits);
            }

            out.write (fmt.getData(), fmt.getSize());
        }

        if (includeData)
        {
            out.write ("data", 4);
            out.writeInt (dataBytes);

            for (int i = 0; i < dataBytes; ++i)
                out.writeByte ((char) (i * 7));

            // RIFF chunks start at even offsets, and the pad byte is not counted in the chunk's
            // size field.
            if ((dataBytes & 1) != 0 && padOddData)
                out.writeByte (0);
        }

        if (trailingChunk)
        {
            out.write ("LIST", 4);
            out.writeInt (4);
            out.write ("INFO", 4);
        }

        // Without a data chunk the file is only 36 bytes; zeros bring it up to the length of a
        // plain header, so the case is not merely a short file.
        while (out.getDataSize() < 44)
            out.writeByte (0);

        return out.getMemoryBlock();
    }
};

TEST (FactoryWavValidation, AcceptsWellFormedFilesAndRejectsBrokenOnes)
{
    struct Row { const char* behaviour; WavFixture wav; bool valid; };
    auto with = [] (auto change) { WavFixture w; change (w); return w; };

    // In the misaligned case the data ends at byte 59 and LIST starts there. A parser that skips
    // to byte 60 reads "IST" and a 4 as the id, then a size of 0x49000000, far beyond the file.
    const Row rows[] = {
        { "odd data chunk with its pad byte", {}, true },
        { "pad byte and a chunk after the data", with ([] (WavFixture& w) { w.trailingChunk = true; }), true },
        { "missing pad byte at the end of the file", with ([] (WavFixture& w) { w.padOddData = false; w.dataBytes = 45; }), true },
        { "missing pad byte misaligns the next chunk", with ([] (WavFixture& w) { w.padOddData = false; w.trailingChunk = true; }), false },
        { "32-bit float stereo", with ([] (WavFixture& w) { w.formatTag = 3; w.bits = 32; w.channels = 2; w.dataBytes = 16; }), true },
        { "16-bit at 8 kHz", with ([] (WavFixture& w) { w.bits = 16; w.sampleRate = 8000; w.dataBytes = 8; }), true },
        { "8 bits", with ([] (WavFixture& w) { w.bits = 8; }), false },
        { "3 channels", with ([] (WavFixture& w) { w.channels = 3; }), false },
        { "4000 Hz", with ([] (WavFixture& w) { w.sampleRate = 4000; }), false },
        { "above 384 kHz", with ([] (WavFixture& w) { w.sampleRate = 400000; }), false },
        { "compressed format tag", with ([] (WavFixture& w) { w.formatTag = 2; }), false },
        { "short fmt chunk", with ([] (WavFixture& w) { w.formatChunkSize = 14; }), false },
        { "empty data chunk", with ([] (WavFixture& w) { w.dataBytes = 0; }), false },
        { "no data chunk", with ([] (WavFixture& w) { w.includeData = false; }), false },
        { "no fmt chunk", with ([] (WavFixture& w) { w.includeFormat = false; w.dataBytes = 40; }), false },
        { "not RIFF", with ([] (WavFixture& w) { w.riff = "RIFX"; }), false },
    };

    for (const auto& row : rows)
    {
        const auto bytes = row.wav.build();
        EXPECT_EQ (isValidFactoryWav (bytes.getData(), bytes.getSize()), row.valid) << row.behaviour;
    }
}

TEST (FactoryWavValidation, ChunkSizesBeyondTheFileAreRejected)
{
    auto bytes = WavFixture().build();
    auto* data = static_cast<uint8_t*> (bytes.getData());

    // The data chunk's size field follows "data" at byte 36 + 4 (after the 16-byte fmt chunk).
    for (const uint32_t size : { 0xffffffffu, 0x7fffffffu, 100u })
    {
        // Only 16 bytes follow the size field, so even 100 is too many. The two larger values also
        // catch sums that overflow, and 0xffffffff would be -1 if read as signed.
        for (int b = 0; b < 4; ++b)
            data[40 + b] = (uint8_t) (size >> (8 * b));

        EXPECT_FALSE (isValidFactoryWav (data, bytes.getSize())) << size;
    }

    EXPECT_FALSE (isValidFactoryWav (data, 43));
    EXPECT_FALSE (isValidFactoryWav (nullptr, 100));
}

//==============================================================================
/** The magnitude response of an impulse response, smoothed to 1/6 octave, in dB. */
class SmoothedResponse
{
public:
    // 65536 points hold the longest shipped response (16579 samples) whole and give bins about
    // 0.73 Hz apart at 48 kHz.
    static constexpr int order = 16;
    static constexpr int size = 1 << order;

    SmoothedResponse (const juce::AudioBuffer<float>& ir, double sampleRate) : rate (sampleRate)
    {
        // JUCE's frequency-only transform works in place and needs twice the FFT size; the samples
        // after the response stay zero as padding.
        std::vector<float> work ((size_t) size * 2, 0.0f);
        std::copy_n (ir.getReadPointer (0), juce::jmin (ir.getNumSamples(), size), work.begin());

        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (work.data());

        // Entry k holds the summed power of the bins below k, so the power of bins lo to hi is
        // prefix[hi + 1] - prefix[lo], whatever the width.
        std::vector<double> prefix ((size_t) size / 2 + 2, 0.0);

        for (int k = 0; k <= size / 2; ++k)
            prefix[(size_t) k + 1] = prefix[(size_t) k] + (double) work[(size_t) k] * work[(size_t) k];

        // Half the smoothing width, applied on both sides of a bin: bin 1000 averages bins 944 to
        // 1059, 116 in all.
        const auto sixthOctave = std::pow (2.0, 1.0 / 12.0);
        smoothed.resize ((size_t) size / 2 + 1);

        for (int k = 1; k <= size / 2; ++k)
        {
            // The limits keep DC and bins above Nyquist out, and keep k itself inside the window,
            // so the divisor is at least 1.
            const auto lo = juce::jmin (k, juce::jmax (1, (int) std::ceil (k / sixthOctave)));
            const auto hi = juce::jmax (k, juce::jmin (size / 2, (int) std::floor (k * sixthOctave)));
            const auto mean = (prefix[(size_t) hi + 1] - prefix[(size_t) lo]) / (hi - lo + 1);
            smoothed[(size_t) k] = 10.0 * std::log10 (mean + 1.0e-30);
        }
    }

    // Takes the nearest bin, so 1000 Hz at 48 kHz reads bin 1365. The index is not clamped: hz
    // must lie between 0 and half the sample rate.
    double at (double hz) const { return smoothed[(size_t) juce::roundToInt (hz * size / rate)]; }

    double maxIn (double loHz, double hiHz) const
    {
        double best = -1.0e9;
        forBand (loHz, hiHz, [&] (double db) { best = juce::jmax (best, db); });
        return best;
    }

    // Averages the dB values, not the power, so one strong peak weighs less. A band that contains
    // no bin gives 0.
    double meanIn (double loHz, double hiHz) const
    {
        double sum = 0.0;
        int count = 0;
        forBand (loHz, hiHz, [&] (double db) { sum += db; ++count; });
        return sum / juce::jmax (1, count);
    }

private:
    template <typename Fn>
    void forBand (double loHz, double hiHz, Fn&& fn) const
    {
        // Rounds inwards so that only bins inside the band count: 70 to 140 Hz at 48 kHz covers
        // bins 96 to 191.
        const auto first = juce::jmax (1, (int) std::ceil (loHz * size / rate));
        const auto last = juce::jmin (size / 2, (int) std::floor (hiHz * size / rate));

        for (int k = first; k <= last; ++k)
            fn (smoothed[(size_t) k]);
    }

    double rate;
    std::vector<double> smoothed;
};

TEST (FactoryCabCatalogue, EveryCabinetSoundsLikeAMikedSpeaker)
{
    for (const auto& entry : getFactoryCabCatalogue())
    {
        SCOPED_TRACE (entry.name);

        auto reader = readerFor (entry);
        ASSERT_NE (reader, nullptr);

        juce::AudioBuffer<float> ir (1, (int) reader->lengthInSamples);
        reader->read (&ir, 0, ir.getNumSamples(), 0, true, false);

        const SmoothedResponse response (ir, reader->sampleRate);
        const auto presencePeak = response.maxIn (2000.0, 5000.0);

        // Each spectral check is a difference between two levels of the same response, so its
        // overall gain cancels out.
        EXPECT_GE (response.maxIn (70.0, 140.0) - response.meanIn (30.0, 45.0), 6.0) << "speaker resonance";
        EXPECT_GE (presencePeak - response.at (1000.0), 3.0) << "presence region";
        EXPECT_GE (presencePeak - response.meanIn (8000.0, 10000.0), 12.0) << "roll-off above the presence";
        EXPECT_GE (presencePeak - response.meanIn (12000.0, 16000.0), 30.0) << "steep top end";

        const auto* samples = ir.getReadPointer (0);
        // Compares magnitudes, so a negative peak counts too; of equal peaks the first is taken.
        const auto peakIndex = std::distance (samples, std::max_element (samples, samples + ir.getNumSamples(),
                                              [] (float a, float b) { return std::abs (a) < std::abs (b); }));
        const auto peak = std::abs (samples[peakIndex]);

        // 1.5 ms is 72 samples at 48 kHz.
        EXPECT_LE (1000.0 * (double) peakIndex / reader->sampleRate, 1.5) << "onset";
        EXPECT_GE (peak, 0.95f) << "peak-normalised";
        EXPECT_LE (peak, 1.0f) << "peak-normalised";

        const auto tailLength = ir.getNumSamples() / 10;
        const auto tailRms = ir.getRMSLevel (0, ir.getNumSamples() - tailLength, tailLength);
        // The last tenth must have an RMS at least 40 dB below the peak, so a peak of 1.0 allows
        // 0.01. The floor on the RMS avoids dividing by zero when the tail is digital silence.
        EXPECT_GE (juce::Decibels::gainToDecibels (peak / juce::jmax (tailRms, 1.0e-12f), -300.0f), 40.0f) << "decays to silence";
    }
}
} // namespace
