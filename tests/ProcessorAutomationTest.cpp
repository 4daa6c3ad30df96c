// Turning a knob or flipping a switch while a steady tone plays: the change may move the sound from
// one setting to the other, but it must not add what neither setting has. A swept filter must not
// leave sidebands at the host's block rate (zipper noise), a switch must not burst louder than
// either setting or spray energy above 8 kHz.
//
// Each case renders a tone of about 440 Hz through the whole processor three times at a host block size: held
// at the start value, held at the end value, and changed from one to the other the way a host's
// automation does it (a new value at the start of every host block while a knob sweeps; one flip for
// a switch). Short windows of the changed render are compared with the same windows of the two held
// renders.

#include "ParameterIds.h"
#include "Support/TestProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
// One period in 109 samples (about 440 Hz): the aliases of its harmonics fall on harmonics too, so
// that a distorting amp's aliasing does not pass for sidebands.
constexpr double toneHz = rate / 109.0;
constexpr float toneLevel = 0.125f;
constexpr int settleSamples = 188 * 128; // about 0.5 s: the cabinets load, the ramps settle
constexpr int renderSamples = 48000;
constexpr int changeFrom = 9600; // a knob sweeps from 0.2 s to 0.8 s; a switch flips at 0.5 s
constexpr int changeTo = 38400;
constexpr int flipAt = 24013;
constexpr int hostBlockSizes[] { 32, 128, 813, 1024 };

struct Setting
{
    const char* id;
    float value;
};

/** One row: the settings it plays with, the parameter it changes and between which values. */
struct Case
{
    const char* name;
    std::vector<Setting> setUp;
    const char* id;
    float from, to;
    bool isSwitch;

    // What the changed render may add over the louder of the held renders, in dB, window by window.
    double quieterDb = -1.5; // level, below the quieter held render
    double louderDb = 1.0;   // level
    double highDb = 3.5;     // energy above 8 kHz
};

/** The tone through the processor in host blocks of blockSize; automate sets the changed parameter
    before each host block from the block's first sample. */
std::vector<float> render (const Case& c, int blockSize, const std::function<float (int)>& valueAt)
{
    VortaneAudioProcessor processor;
    auto& tree = processor.getValueTreeState();

    const auto set = [&] (const char* id, float value)
    {
        auto* p = tree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };

    for (const auto& s : c.setUp)
        set (s.id, s.value);

    set (c.id, valueAt (0));

    processor.setPlayConfigDetails (2, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::MidiBuffer midi;
    int phase = 0;

    const auto fill = [&] (juce::AudioBuffer<float>& buffer, int n)
    {
        for (int i = 0; i < n; ++i, ++phase)
        {
            const auto x = toneLevel * (float) std::sin (juce::MathConstants<double>::twoPi * toneHz * phase / rate);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
    };

    juce::AudioBuffer<float> settle (2, 128);

    for (int done = 0; done < settleSamples; done += 128)
    {
        fill (settle, 128);
        processor.processBlock (settle, midi);
        processor.handleAsyncUpdate();
    }

    std::vector<float> out ((size_t) renderSamples);
    juce::AudioBuffer<float> block (2, blockSize);
    float last = valueAt (0);

    for (int start = 0; start < renderSamples;)
    {
        int n = std::min (blockSize, renderSamples - start);

        // A switch flips at its sample, as a host with sample-accurate automation splits the block.
        if (c.isSwitch && start < flipAt && start + n > flipAt)
            n = flipAt - start;

        if (const auto v = valueAt (start); v != last)
        {
            set (c.id, v);
            last = v;
        }

        block.setSize (2, n, false, false, true);
        fill (block, n);
        processor.processBlock (block, midi);

        for (int i = 0; i < n; ++i)
            out[(size_t) (start + i)] = 0.5f * (block.getSample (0, i) + block.getSample (1, i));

        start += n;
    }

    processor.releaseResources();
    return out;
}

/** Level, the strongest sideband at the given offsets from the tone's harmonics (relative to the
    strongest component) and the energy above 8 kHz of one window, in dB. */
struct Window
{
    double level, sideband, high;
};

Window measure (const std::vector<float>& x, int start, int order, const std::vector<double>& offsetsHz)
{
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) (2 * size), 0.0f);

    for (int i = 0; i < size; ++i)
    {
        const double p = juce::MathConstants<double>::twoPi * i / (size - 1);
        const double w = 0.35875 - 0.48829 * std::cos (p) + 0.14128 * std::cos (2.0 * p) - 0.01168 * std::cos (3.0 * p);
        data[(size_t) i] = (float) w * x[(size_t) (start + i)];
    }

    fft.performFrequencyOnlyForwardTransform (data.data());

    const double binHz = rate / size;
    const auto energy = [&] (int k) { return (double) data[(size_t) k] * data[(size_t) k]; };
    double total = 1e-30, strongest = 1e-30, high = 1e-30;

    for (int k = 1; k < size / 2; ++k)
    {
        total += energy (k);
        strongest = std::max (strongest, energy (k));

        if (k * binHz > 8000.0)
            high += energy (k);
    }

    // A sideband is looked for where it would sit, and only where no harmonic's lobe (four bins of
    // this window) covers that place.
    double sideband = 1e-30;

    for (double harmonic = toneHz; harmonic < 8000.0; harmonic += toneHz)
    {
        for (const double offset : offsetsHz)
        {
            for (const double hz : { harmonic - offset, harmonic + offset })
            {
                const double nearest = std::round (hz / toneHz) * toneHz;

                if (hz < 30.0 || std::abs (hz - nearest) < 6.0 * binHz)
                    continue;

                const int k = (int) std::lround (hz / binHz);

                for (int j = k - 1; j <= k + 1; ++j)
                    sideband = std::max (sideband, energy (j));
            }
        }
    }

    const auto db = [] (double e) { return 10.0 * std::log10 (e); };
    return { db (total), db (sideband) - db (strongest), db (high) };
}

struct Excess
{
    double louder = -400.0, quieter = 400.0, sideband = -400.0, sidebandHeld = -400.0, high = -400.0;
};

/** Window by window over the change: what the changed render has beyond the held ones. */
Excess compare (const Case& c, const std::vector<float>& changed, const std::vector<float>& a,
                const std::vector<float>& b)
{
    // Designs made once per host block step at the block rate, designs made once per control frame
    // at the frame rate. Every block size is looked at in the same places, so that the renders at
    // different block sizes can be compared.
    std::vector<double> offsets { rate / 64.0, 2.0 * rate / 64.0 };

    for (const int size : hostBlockSizes)
        for (const double k : { 1.0, 2.0, 3.0 })
            offsets.push_back (k * rate / size);

    // Switches are judged in short windows (a burst of 25 ms must show), sweeps in long ones (a
    // sideband 47 Hz from a harmonic must fall outside the harmonic's lobe).
    const int order = c.isSwitch ? 10 : 13;
    const int size = 1 << order;
    const int first = c.isSwitch ? flipAt - size : changeFrom - size / 2;
    const int last = c.isSwitch ? flipAt + (int) (0.3 * rate) : changeTo + size / 2;
    Excess e;

    for (int start = first; start + size <= std::min (last + size, renderSamples); start += size / 4)
    {
        const auto w = measure (changed, start, order, offsets);
        const auto wa = measure (a, start, order, offsets);
        const auto wb = measure (b, start, order, offsets);
        e.louder = std::max (e.louder, w.level - std::max (wa.level, wb.level));
        e.quieter = std::min (e.quieter, w.level - std::min (wa.level, wb.level));
        e.sideband = std::max (e.sideband, w.sideband);
        e.sidebandHeld = std::max ({ e.sidebandHeld, wa.sideband, wb.sideband });
        e.high = std::max (e.high, w.high - std::max (wa.high, wb.high));
    }

    return e;
}

// A jump of the delay time mutes the echo and its feedback at the crossfade's start and reopens
// them at the echo's zero crossings, so the level may sink for a few milliseconds, never rise.
constexpr double quieterDuringTimeJumpDb = -13.0;

// The cabinets fade back in over 23 ms while the bypassed amp signal (at -11 dB) fades out.
constexpr double cabinetsReturnDb = -13.0;

// How far a sweep's sidebands at some host block size may stand above those at 32-sample blocks,
// whose block rate (1.5 kHz) is far from the tone's neighbourhood: what a sweep spreads around the
// harmonics is there at every block size; more than that is the host's blocks heard in the sweep.
constexpr double sidebandOverFinestBlocksDb = 2.5;

const std::vector<Case>& cases()
{
    using namespace ParamIDs;
    static const std::vector<Case> rows {
        // SHI's band frequency: its band-pass is redesigned as the knob moves.
        { "vorFreq swept", { { vorOn, 1.0f }, { vorAmount, 0.8f }, { vorDriveDb, 18.0f } }, vorFreq, 300.0f, 3000.0f, false },
        // The input high-pass of the 777.
        { "hpfInputNew swept", { { channelSwitch, 0.0f } }, hpfInputNew, 40.0f, 600.0f, false },
        // The 7170 preamp's low-pass.
        { "preampLowPassFreq swept", { { channelSwitch, 1.0f } }, preampLowPassFreq, 9000.0f, 1500.0f, false },
        // DIDOV's bite peak.
        { "overdrivePedalBite swept", { { tsDriveMode, 1.0f } }, overdrivePedalBite, 0.0f, 10.0f, false },
        // The post-cabinet EQ's 1 kHz band and its high-pass.
        { "eq1k swept", {}, eq1k, -12.0f, 12.0f, false },
        { "cabEqHPF swept", {}, cabEqHPF, 20.0f, 400.0f, false },
        // The delay, synced, flipped to free time and back; the echo repeats whatever the flip does.
        { "delayRackSync flipped on",
          { { delayRackOn, 1.0f }, { delayRackTime, 320.0f }, { delayRackMix, 0.5f }, { delayRackFeedback, 0.4f } },
          delayRackSync, 0.0f, 1.0f, true, quieterDuringTimeJumpDb },
        { "delayRackSync flipped off",
          { { delayRackOn, 1.0f }, { delayRackTime, 320.0f }, { delayRackMix, 0.5f }, { delayRackFeedback, 0.4f } },
          delayRackSync, 1.0f, 0.0f, true, quieterDuringTimeJumpDb },
        // The cabinets come back after a bypass.
        { "cabBypass switched off", {}, cabBypass, 1.0f, 0.0f, true, cabinetsReturnDb },
    };

    return rows;
}

float valueOf (const Case& c, int sample)
{
    if (c.isSwitch)
        return sample < flipAt ? c.from : c.to;

    const auto t = std::clamp ((double) (sample - changeFrom) / (changeTo - changeFrom), 0.0, 1.0);
    return (float) (c.from + (c.to - c.from) * t);
}

TEST (ProcessorAutomation, KnobSweepsAndSwitchFlipsAddNothingEitherSettingLacks)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        double finest = 0.0;

        for (const int blockSize : hostBlockSizes)
        {
            SCOPED_TRACE (blockSize);
            const auto a = render (c, blockSize, [&] (int) { return c.from; });
            const auto b = render (c, blockSize, [&] (int) { return c.to; });
            const auto changed = render (c, blockSize, [&] (int s) { return valueOf (c, s); });
            const auto e = compare (c, changed, a, b);

            if (blockSize == hostBlockSizes[0])
                finest = e.sideband;

            std::cout << c.name << " @" << blockSize << ": louder " << juce::String (e.louder, 1) << " dB, quieter "
                      << juce::String (e.quieter, 1) << " dB, sidebands " << juce::String (e.sideband, 1)
                      << " dB (held " << juce::String (e.sidebandHeld, 1) << "), above 8 kHz "
                      << juce::String (e.high, 1) << " dB\n";

            EXPECT_LT (e.louder, c.louderDb);
            EXPECT_GT (e.quieter, c.quieterDb);
            EXPECT_LT (e.high, c.highDb);

            if (! c.isSwitch)
            {
                EXPECT_LT (e.sideband, finest + sidebandOverFinestBlocksDb);
            }
        }
    }
}
} // namespace
