/*
 * Renders shipped presets through a real processor, without a host, and measures the audio that
 * comes out. One path feeds a synthetic guitar signal through each listed preset and checks for
 * finite samples, audible output and a common loudness window. The other feeds a sine through a
 * few presets and compares the energy of its harmonics with the fundamental. Both load the preset
 * before preparing the processor, then alternate processBlock with handleAsyncUpdate on the same
 * thread, and discard the first half second from the measurement.
 */
#include "Presets/EmbeddedPresets.h"
#include "Support/ShippedPresets.h"
#include "Support/TestProcessor.h"
#include "Support/ToneLevel.h"

#include <iomanip>
#include <random>

namespace
{
using namespace zelvox::presets;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// At 48 kHz four seconds are 192000 samples, exactly 375 blocks of 512, so the whole-block loop in
// render leaves no tail unplayed.
constexpr double signalSeconds = 4.0;
constexpr double settleSeconds = 0.5; // cabinet loads, smoothing and the gate settle first
constexpr double loudnessWindowDb = 6.0;
constexpr double silenceDb = -60.0;

/** A DI guitar: plucked strings (Karplus-Strong) strumming an open E chord, then single notes, at a
    DI's level (peaks near -6 dBFS). Seeded, so every run renders the same signal. */
std::vector<float> makeDiGuitar()
{
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> signal ((size_t) (signalSeconds * sampleRate), 0.0f);

    // Adds one string to the mix: a delay line one period long starts as noise and is read round
    // and round, losing a little energy and treble on each pass.
    const auto pluck = [&] (double startSeconds, double hz, float level)
    {
        // The period is a whole number of samples, so pitch is approximate: 48000 / 82.41 = 582.45
        // becomes 582, which sounds at about 82.47 Hz.
        const auto period = (size_t) std::round (sampleRate / hz);
        std::vector<float> line (period);

        for (auto& s : line)
            s = noise (rng) * level;

        const auto start = (size_t) (startSeconds * sampleRate);

        // Each note rings for at most 1.5 s and is cut at the end of the signal; the last riff
        // note starts at 3.75 s and gets only a quarter of a second.
        for (size_t i = 0, k = 0; start + i < signal.size() && i < (size_t) (1.5 * sampleRate); ++i)
        {
            const auto next = (k + 1) % period;
            const auto out = line[k];
            // The old sample is already held in out, so the slot can be overwritten for the next
            // pass. Averaging two neighbours damps high frequencies first, and 0.996 makes the
            // whole note decay.
            line[k] = 0.996f * 0.5f * (line[k] + line[next]);
            signal[start + i] += out;
            k = next;
        }
    };

    const double chord[] = { 82.41, 123.47, 164.81, 207.65, 246.94, 329.63 };

    // Four strums half a second apart, with the strings 12 ms after one another, so the sixth
    // string enters 60 ms after the first.
    for (int strum = 0; strum < 4; ++strum)
        for (int s = 0; s < 6; ++s)
            pluck (0.5 * strum + 0.012 * s, chord[s], 0.3f);

    const double riff[] = { 82.41, 98.0, 110.0, 146.83, 196.0, 246.94, 293.66, 392.0 };

    for (int n = 0; n < 8; ++n)
        pluck (2.0 + 0.25 * n, riff[n], 0.5f);

    // Overlapping notes add up to an unpredictable peak, so the finished signal is scaled to 0.5,
    // which is about -6 dBFS.
    auto peak = 0.0f;

    for (auto s : signal)
        peak = std::max (peak, std::abs (s));

    for (auto& s : signal)
        s *= 0.5f / peak;

    return signal;
}

struct Render
{
    // Kept apart from the other results because std::max retains its first argument when the
    // second is NaN, so a NaN sample would leave maxDifferenceFromInput untouched.
    bool finite = true;
    double levelDb = -200.0;
    float maxDifferenceFromInput = 0.0f;
};

Render render (const EmbeddedFile& preset, const std::vector<float>& di)
{
    VortaneAudioProcessor processor;
    testPresets::load (processor, preset);

    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    Render result;
    double sumOfSquares = 0.0;
    size_t measured = 0;
    const auto settle = (size_t) (settleSeconds * sampleRate);

    for (size_t start = 0; start + blockSize <= di.size(); start += blockSize)
    {
        // processBlock overwrites the buffer in place, so both channels are refilled for each
        // block and the output is later compared with di, not with the buffer.
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, di.data() + start, blockSize);

        processor.processBlock (buffer, midi);
        processor.handleAsyncUpdate(); // the message thread's share: cabinet loads are serviced here

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto y = buffer.getSample (ch, i);
                result.finite = result.finite && std::isfinite (y);
                result.maxDifferenceFromInput = std::max (result.maxDifferenceFromInput, std::abs (y - di[start + (size_t) i]));

                // Checked per sample because settling ends inside a block: 24000 / 512 = 46.875.
                // The finite and difference checks above cover the settling time too.
                if (start + (size_t) i >= settle)
                {
                    sumOfSquares += (double) y * y;
                    ++measured;
                }
            }
        }
    }

    processor.releaseResources();
    // Mean square over both channels, in dB. The 1.0e-20 keeps the logarithm finite: pure silence
    // gives 10 * log10 (1.0e-20) = -200 dB, the same floor as the default of levelDb.
    result.levelDb = 10.0 * std::log10 (sumOfSquares / (double) juce::jmax<size_t> (1, measured) + 1.0e-20);
    return result;
}

/** Total harmonic distortion (harmonics 2 to 10 against the fundamental) of a preset's output for a
    440 Hz sine peaking at -12 dBFS, with the rack bypassed: its delay, chorus and reverb put their
    own copies of the tone around it, while the distortion is the amp's. Blackman-Harris windowed
    over one second after half a second of settling. */
double thdPercent (const EmbeddedFile& preset)
{
    VortaneAudioProcessor processor;
    auto& tree = processor.getValueTreeState();
    testPresets::load (processor, preset);

    // Set after the preset is loaded, so that it overrides the value the preset brought.
    if (auto* bypass = tree.getParameter ("tabBypassSfx"))
        bypass->setValueNotifyingHost (1.0f);

    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    constexpr double hz = 440.0;
    const auto amplitude = std::pow (10.0f, -12.0f / 20.0f);
    const auto settle = (size_t) (0.5 * sampleRate), length = (size_t) sampleRate;
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // Whole blocks are appended until 72000 samples exist, which takes 141 blocks. The phase is
    // computed from the absolute sample position, so the sine has no jumps at block borders that
    // would read as distortion.
    for (size_t start = 0; out.size() < settle + length; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) (start + (size_t) i) / sampleRate);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        processor.processBlock (buffer, midi);
        processor.handleAsyncUpdate();
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    processor.releaseResources();

    // Skips the settling part and analyses exactly 48000 samples, which hold 440 whole cycles of
    // the fundamental.
    const auto magnitude = [&] (double f) { return testTones::amplitude (out.data() + settle, length, f, sampleRate); };

    double harmonics = 0.0;

    for (int k = 2; k <= 10; ++k)
        harmonics += std::pow (magnitude (hz * k), 2.0);

    // Root of the summed harmonic power over the fundamental: harmonics of 0.003 and 0.004 against
    // 0.5 give 1 %. The tiny addend keeps the division defined when the fundamental is zero.
    return 100.0 * std::sqrt (harmonics) / (magnitude (hz) + 1.0e-30);
}

// The presets named clean are clean: at most 3 % THD for a 440 Hz sine peaking at -12 dBFS.
TEST (PresetLoudnessTest, TheCleanPresetsDoNotDistort)
{
    for (const char* name : { "Clean Arpeggio.zel", "HIGHER PLACE CLEAN.zel", "DISTANT TIDE CLEAN.zel" })
    {
        SCOPED_TRACE (name);
        const auto file = testPresets::findShipped (name);
        ASSERT_TRUE (file.has_value());

        const auto thd = thdPercent (*file);
        std::cout << name << ": THD " << juce::String (thd, 2) << " %\n";
        EXPECT_LE (thd, 3.0);
    }
}

TEST (PresetLoudnessTest, EveryShippedPresetSoundsAndSitsInOneLoudnessWindow)
{
    const auto di = makeDiGuitar();
    const auto files = listEmbeddedFiles (".zel");
    const auto entries = buildEmbeddedPresetList ("VortaneParameters");
    // A fixed count, so adding or removing a shipped preset means changing this number too.
    ASSERT_EQ (entries.size(), 35u);

    // Start values beyond the expected levels, so the first preset replaces both.
    double loudest = -200.0, quietest = 200.0;
    bool chainPassesInputThrough = false;
    std::ostringstream table;
    table << std::fixed << std::setprecision (1);

    for (const auto& entry : entries)
    {
        const auto file = std::find_if (files.begin(), files.end(),
                                        [&] (const EmbeddedFile& f) { return f.sourceFileName == entry.fileName; });
        ASSERT_NE (file, files.end());

        const auto id = entry.bank + "/" + entry.fileName.upToLastOccurrenceOf (".", false, false);
        SCOPED_TRACE (id);
        const auto result = render (*file, di);

        // These are EXPECTs, so one bad preset does not stop the loop and the table still lists
        // the others.
        EXPECT_TRUE (result.finite);
        EXPECT_GT (result.levelDb, silenceDb) << "silent";

        loudest = std::max (loudest, result.levelDb);
        quietest = std::min (quietest, result.levelDb);
        table << id << " " << result.levelDb << "\n";

        // Default serves as the probe for a chain that does nothing: its largest deviation from
        // the input, settling time included, has to reach 1.0e-4.
        if (id == "Factory/Default")
            chainPassesInputThrough = result.maxDifferenceFromInput < 1.0e-4f;
    }

    std::cout << "Loudness of the shipped presets (RMS dBFS):\n" << table.str();
    RecordProperty ("loudnessSpreadDb", juce::String (loudest - quietest, 1).toStdString());

    // A chain that hands the input back unchanged is broken, and its loudness window says nothing.
    EXPECT_FALSE (chainPassesInputThrough) << "the Default preset's output equals its input (spread "
                                           << (loudest - quietest) << " dB)";

    // Only the spread counts, not the absolute level: presets between -24 and -18 dB just fit.
    EXPECT_LE (loudest - quietest, loudnessWindowDb);
}
} // namespace
