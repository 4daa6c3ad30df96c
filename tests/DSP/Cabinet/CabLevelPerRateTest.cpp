// A cabinet sounds as loud at every host rate as at 48 kHz. The taps of a response are normalised
// by their energy after resampling to the host's rate, and that energy grows with the rate, so the
// normalisation alone would make a cabinet 3 dB louder at 96 kHz than at 48 kHz. 48 kHz is where
// the presets were levelled: its taps stay exactly as they were.

#include "DSP/Amp/AmpEngineTestSupport.h"
#include "DSP/Cabinet/CabImpulseResponse.h"
#include "DSP/Cabinet/FactoryCabCatalogue.h"
#include "Support/ShippedPresets.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
constexpr double rates[] { 44100.0, 88200.0, 96000.0, 192000.0 };
constexpr double toleranceDb = 0.2;

/** Magnitude in dB of the taps' response at hz, for taps played at rate. */
double responseDb (const std::vector<float>& taps, double rate, double hz)
{
    std::complex<double> sum;

    for (size_t n = 0; n < taps.size(); ++n)
        sum += (double) taps[n] * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * (double) n / rate);

    return 20.0 * std::log10 (std::abs (sum) + 1.0e-30);
}

/** The mean of the response's level over octave-spaced points across the guitar band. */
double bandLevelDb (const std::vector<float>& taps, double rate)
{
    double sum = 0.0;
    int count = 0;

    for (double hz = 100.0; hz <= 6400.0; hz *= std::sqrt (2.0), ++count)
        sum += responseDb (taps, rate, hz);

    return sum / count;
}

// Every factory cabinet: the same band level at every rate (within 0.2 dB), and at 48 kHz the
// taps the energy normalisation gives, bit for bit.
TEST (CabLevelPerRate, EveryFactoryCabinetKeepsItsBandLevelAtEveryRate)
{
    for (const auto& cab : getFactoryCabCatalogue())
    {
        SCOPED_TRACE (cab.name);
        const auto decoded = CabImpulseResponse::decode (cab.data, cab.size);
        ASSERT_GT (decoded.samples.getNumSamples(), 1);
        const auto* samples = decoded.samples.getReadPointer (0);
        const auto count = decoded.samples.getNumSamples();

        const auto at48 = CabImpulseResponse::prepare (samples, count, decoded.sampleRate, 48000.0);
        ASSERT_FALSE (at48.empty());

        if (decoded.sampleRate == 48000.0)
        {
            double energy = 0.0;

            for (const auto x : at48)
                energy += (double) x * x;

            EXPECT_NEAR (energy, 1.0 / 64.0, 1.0e-5); // the 48 kHz treatment, unchanged
        }

        const auto reference = bandLevelDb (at48, 48000.0);

        for (const auto rate : rates)
        {
            const auto level = bandLevelDb (CabImpulseResponse::prepare (samples, count, decoded.sampleRate, rate), rate);
            EXPECT_NEAR (level, reference, toleranceDb) << rate << " Hz";
        }
    }
}

/** RMS level in dB of a shipped preset's output for a pluck at the given rate (past the first
    half second: cabinet loads and smoothing). */
double presetLevelDb (const juce::String& fileName, double rate)
{
    const auto file = testPresets::findShipped (fileName);

    if (! file.has_value())
    {
        ADD_FAILURE() << "no preset " << fileName;
        return 0.0;
    }

    VortaneAudioProcessor processor;
    testPresets::load (processor, *file);

    constexpr int blockSize = 256;
    processor.setPlayConfigDetails (2, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    auto di = AmpTest::pluck (rate, 0.5, 110.0, 0.0f);
    const auto played = AmpTest::pluck (rate, 2.0, 110.0, 0.4f);
    di.insert (di.end(), played.begin(), played.end());

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto settle = (size_t) (0.5 * rate);
    double sum = 0.0;
    size_t measured = 0;

    for (size_t start = 0; start + blockSize <= di.size(); start += blockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, di.data() + start, blockSize);

        processor.processBlock (buffer, midi);
        processor.handleAsyncUpdate();

        if (start >= settle)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);

            measured += 2 * blockSize;
        }
    }

    processor.releaseResources();
    return 10.0 * std::log10 (sum / (double) std::max<size_t> (1, measured) + 1.0e-20);
}

// Whole presets, cabinets and all: the level at each rate against 48 kHz.
TEST (CabLevelPerRate, ShippedPresetsSitAtTheirLevelAtEveryRate)
{
    for (const char* preset : { "Default.zel", "Clean Arpeggio.zel", "Modern Rhythm Tone.zel" })
    {
        SCOPED_TRACE (preset);
        const auto reference = presetLevelDb (preset, 48000.0);
        std::cout << preset << ": 48000 Hz " << juce::String (reference, 2) << " dB";

        for (const auto rate : rates)
        {
            const auto level = presetLevelDb (preset, rate);
            std::cout << ", " << (int) rate << " Hz " << juce::String (level - reference, 2);
            EXPECT_NEAR (level, reference, toleranceDb) << rate << " Hz";
        }

        std::cout << "\n";
    }
}
} // namespace
