/*
 * Checks the reverb tank's maths primitives against the C library, and its rendering against
 * bounds or against a second tank. Most tank tests take a settled, silent tank from tankWith,
 * render a seeded noise buffer through it in place and examine what is left in the buffer. A tank
 * keeps its state between calls, so comparisons need separate tanks with the same history, and a
 * second render continues the tail of the first. The staged tests instead prepare their tanks
 * directly and change the settings midway, so that the two processing orders are also compared
 * while values glide.
 */
#include "DSP/Rack/Reverb/ReverbRack.h"
#include "DSP/Rack/Reverb/ReverbRackKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Settings = ReverbRackSettings;
using Tank = ReverbRackTank;

constexpr double sampleRate = 48000.0;
// A sample count, not a duration: one second at sampleRate. Thus seconds / 4 is 12000 samples, a
// quarter of a second.
constexpr int seconds = 48000;

/** A tank whose gains and lengths have finished gliding to the record, with silent lines. */
std::unique_ptr<Tank> tankWith (const Settings& settings = {})
{
    auto tank = std::make_unique<Tank>();
    tank->prepare (sampleRate);
    tank->setSettings (settings);

    // 4800 samples, or 100 ms, of silence give the glides time to finish. Without this render a
    // test would measure the transition to its settings as well as the settings themselves.
    std::vector<float> left ((size_t) sampleRate / 10, 0.0f), right (left);
    ReverbRack::renderStereo (*tank, left.data(), right.data(), (int) left.size());
    tank->reset();
    return tank;
}

struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (int n) : left ((size_t) n, 0.0f), right ((size_t) n, 0.0f) {}

    // Both channels draw in turn from one generator, so they differ from each other but repeat
    // exactly for the same seed. Values lie around zero within the amplitude: at 0.5, a draw of
    // 0.75 becomes 0.25.
    static Stereo noise (int n, float amplitude, juce::int64 seed)
    {
        Stereo s (n);
        juce::Random random (seed);

        for (int i = 0; i < n; ++i)
        {
            s.left[(size_t) i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
            s.right[(size_t) i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
        }

        return s;
    }

    // Overwrites the buffers with the output. The last block takes what remains: 12000 samples in
    // blocks of 128 end with one of 96.
    void render (Tank& tank, int blockSize = 128)
    {
        for (int start = 0; start < (int) left.size(); start += blockSize)
        {
            const auto n = std::min (blockSize, (int) left.size() - start);
            ReverbRack::renderStereo (tank, left.data() + start, right.data() + start, n);
        }
    }
};

void renderMono (Tank& tank, std::vector<float>& samples)
{
    for (size_t start = 0; start < samples.size(); start += 128)
        ReverbRack::renderMono (tank, samples.data() + start, (int) std::min<size_t> (128, samples.size() - start));
}

// The modulators and the grain windows use their own sine; it must stay within a float step of
// the C library's over the arguments they produce (and well beyond).
TEST (ReverbKernels, SineFollowsTheLibrarySine)
{
    auto worst = 0.0;

    // The argument is narrowed to float for both functions, so they see the same rounded input,
    // and the difference is taken in double so that it adds no float rounding. The bound below is
    // about the spacing of floats just above 1, which is 2^-23 or 1.19e-7.
    for (auto x = -40.0; x < 40.0; x += 1.0e-4)
        worst = std::max (worst, std::abs ((double) reverbPrimitives::sine ((float) x) - (double) std::sin ((float) x)));

    EXPECT_LT (worst, 1.2e-7);
}

// The wet path saturates with the kernels' own tanh; it must stay within a float step of the C
// library's over the sanitised range and beyond, keep its sign and its zeros, and give +-1 for the
// infinities.
TEST (ReverbKernels, SaturationFollowsTheLibraryTanh)
{
    // Counts how many representable floats lie between two values of the same sign, since
    // neighbouring floats have neighbouring bit patterns: 1.0f and the next float above it give 1.
    // Values of opposite sign come out hugely apart, even 0.0f and -0.0f, so a lost sign fails the
    // limit of 1. Widening to 64 bits keeps the subtraction from overflowing.
    const auto ulpsApart = [] (float a, float b)
    {
        int32_t x, y;
        std::memcpy (&x, &a, sizeof x);
        std::memcpy (&y, &b, sizeof y);
        return std::abs ((int64_t) x - (int64_t) y);
    };
    int64_t worst = 0;

    for (auto x = -30.0; x < 30.0; x += 1.0e-4)
        for (auto v : { (float) x, (float) x * 1.0e-6f })
            worst = std::max (worst, ulpsApart (reverbKernel::saturate (v), std::tanh (v)));

    EXPECT_LE (worst, 1);

    for (auto v : { 0.0f, -0.0f, 1.0e-30f, -3.0e-20f, 1.0f, -1.0f, 22.0f, -8.0f })
        EXPECT_LE (ulpsApart (reverbKernel::saturate (v), std::tanh (v)), 1) << v;

    EXPECT_TRUE (std::signbit (reverbKernel::saturate (-0.0f)));
    EXPECT_EQ (reverbKernel::saturate (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (reverbKernel::saturate (-std::numeric_limits<float>::infinity()), -1.0f);
    // NaN must come out as NaN: saturate does not turn it into a number, so callers cannot rely on
    // it to remove one.
    EXPECT_TRUE (std::isnan (reverbKernel::saturate (std::numeric_limits<float>::quiet_NaN())));
}

TEST (ReverbKernels, SilenceAfterResetStaysExactlySilent)
{
    auto tank = tankWith();
    Stereo stereo (seconds);
    stereo.render (*tank);
    std::vector<float> mono ((size_t) seconds, 0.0f);
    // The mono pass runs on the tank that has just rendered stereo, so it also shows that a silent
    // stereo run leaves nothing behind for mono to pick up.
    renderMono (*tank, mono);

    for (size_t i = 0; i < stereo.left.size(); ++i)
        ASSERT_TRUE (stereo.left[i] == 0.0f && stereo.right[i] == 0.0f && mono[i] == 0.0f) << i;
}

struct LoudCase
{
    float outputGainDb;
    float amplitude;
};

class ReverbKernelsLoudInput : public ::testing::TestWithParam<LoudCase>
{
};

// The wet path ends in tanh and the lines are limited, so no input can drive the wet part past
// outputGain x wetLevel.
TEST_P (ReverbKernelsLoudInput, WetPartStaysBelowTheOutputGain)
{
    Settings s;
    s.outputGainDb = GetParam().outputGainDb;
    auto tank = tankWith (s);
    auto stereo = Stereo::noise (seconds / 2, GetParam().amplitude, 3);
    stereo.render (*tank);
    // Rendering silence straight after the noise exposes the tail still held in the lines, which
    // must obey the same bound as the driven part.
    Stereo silence (seconds / 2);
    silence.render (*tank);

    // Converts decibels to a linear factor: 0 dB gives 1 and 12 dB gives about 3.98. The whole
    // output can be held to it because the default record adds no dry signal.
    const auto bound = std::pow (10.0f, GetParam().outputGainDb / 20.0f);

    for (const auto* s2 : { &stereo, &silence })
        for (size_t i = 0; i < s2->left.size(); ++i)
            ASSERT_TRUE (std::abs (s2->left[i]) < bound && std::abs (s2->right[i]) < bound) << i;
}

INSTANTIATE_TEST_SUITE_P (Levels, ReverbKernelsLoudInput,
                          ::testing::Values (LoudCase { 0.0f, 1.0f }, LoudCase { 0.0f, 100.0f }, LoudCase { 12.0f, 100.0f }));

TEST (ReverbKernels, NonFiniteInputNeverReachesTheState)
{
    auto clean = tankWith();
    auto faulty = tankWith();
    auto input = Stereo::noise (seconds / 4, 0.5f, 5);
    auto withFault = input;

    // Two adjacent faults and a later lone one, with NaN on the left and infinity on the right, so
    // both kinds enter the tank at the same moment.
    for (auto at : { 1000, 1001, 5000 })
    {
        input.left[(size_t) at] = input.right[(size_t) at] = 0.0f;
        withFault.left[(size_t) at] = std::numeric_limits<float>::quiet_NaN();
        withFault.right[(size_t) at] = std::numeric_limits<float>::infinity();
    }

    input.render (*clean);
    withFault.render (*faulty);

    // The dry term passes the fault sample itself (0 x NaN is NaN); every other sample matches the
    // tank that was fed silence there, bit for bit.
    for (size_t i = 0; i < input.left.size(); ++i)
    {
        if (i == 1000 || i == 1001 || i == 5000)
            continue;

        // NaN never compares equal, even to itself, so a fault that leaked into the lines would
        // fail here at the first later sample it reached.
        ASSERT_EQ (withFault.left[i], input.left[i]) << i;
        ASSERT_EQ (withFault.right[i], input.right[i]) << i;
    }
}

TEST (ReverbKernels, TanksPreparedAlikeAreBitIdentical)
{
    Settings s;
    s.mode = 1;
    s.seed = 0.37f;
    auto a = tankWith (s);
    auto b = tankWith (s);
    auto first = Stereo::noise (seconds, 0.5f, 11);
    auto second = first;
    first.render (*a, 128);
    second.render (*b, 128);
    EXPECT_EQ (first.left, second.left);
    EXPECT_EQ (first.right, second.right);

    // Mono continues from the state the stereo run left in each tank, so this comparison also
    // covers state that did not show in the stereo output.
    std::vector<float> monoA (first.left), monoB (first.left);
    renderMono (*a, monoA);
    renderMono (*b, monoB);
    EXPECT_EQ (monoA, monoB);
}

TEST (ReverbKernels, ZeroWidthGivesIdenticalChannels)
{
    Settings s;
    s.width = 0.0f;
    auto tank = tankWith (s);
    auto stereo = Stereo::noise (seconds / 2, 0.5f, 13);
    stereo.render (*tank);

    auto differing = 0;

    // Counts the mismatches instead of stopping at the first, so a failure shows how widespread
    // the difference is.
    for (size_t i = 0; i < stereo.left.size(); ++i)
        differing += stereo.left[i] != stereo.right[i] ? 1 : 0;

    EXPECT_EQ (differing, 0);
}

TEST (ReverbKernels, FullWidthKeepsTheChannelsApart)
{
    auto tank = tankWith();
    auto stereo = Stereo::noise (seconds / 2, 0.5f, 13);
    stereo.render (*tank);

    auto difference = 0.0;

    for (size_t i = 0; i < stereo.left.size(); ++i)
        difference += std::abs (stereo.left[i] - stereo.right[i]);

    // Compares the mean absolute difference per sample, so a few isolated differing samples are
    // not enough to pass.
    EXPECT_GT (difference / (double) stereo.left.size(), 1.0e-3);
}

TEST (ReverbKernels, MonoIgnoresTheSideNetwork)
{
    Settings plain;
    Settings sideChanged;
    // Each field changed here must have no influence on a mono render. If the mono path starts to
    // read one of them, the exact comparison below fails.
    sideChanged.width = 0.3f;
    sideChanged.sideTone = 0.9f;
    sideChanged.outputAllpass1Ms = 7.0f;
    sideChanged.outputAllpass2Gain = -0.5f;
    sideChanged.outputAllpass3Ms = 12.0f;
    sideChanged.crossTapSpread = -0.7f;

    auto a = tankWith (plain);
    auto b = tankWith (sideChanged);
    auto input = Stereo::noise (seconds / 2, 0.5f, 17).left;
    auto other = input;
    renderMono (*a, input);
    renderMono (*b, other);
    EXPECT_EQ (input, other);
}

/** The record the rack's reverb hands to the tank once prepared. */
Settings rackVoicing()
{
    // The rack must be prepared before its target is read. The record is returned by value, so it
    // outlives this local rack.
    ReverbRack reverb;
    reverb.prepare ({ sampleRate, 128, 2 });
    return reverb.getTargetSettings();
}

// One scenario for the staged kernel. voice edits two records that both start as the rack's
// voicing: first is set before rendering and later is applied a third of the way in. The name
// becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct StagedCase
{
    std::string name;
    double rate;
    bool stereo;
    int blockSize;
    std::function<void (Settings& first, Settings& later)> voice;
    bool staged; // whether the delays allow the staged order at all
};

// Lets GoogleTest print a case by its name in failure messages instead of dumping the bytes of the
// struct.
std::ostream& operator<< (std::ostream& os, const StagedCase& c)
{
    return os << c.name;
}

class ReverbKernelsStaged : public ::testing::TestWithParam<StagedCase>
{
};

// The staged kernel runs each step over a chunk before the next one; wherever it is taken it must
// give the bits of the sample-by-sample order, through glides, NaN records and stages too short
// to stage, and the guard must send delays shorter than a chunk to the sample-by-sample order.
TEST_P (ReverbKernelsStaged, GivesTheBitsOfTheSampleOrder)
{
    const auto& param = GetParam();
    auto first = rackVoicing();
    auto later = first;
    param.voice (first, later);

    Tank staged, reference;

    for (auto* tank : { &staged, &reference })
    {
        tank->prepare (param.rate);
        tank->setSettings (first);
    }

    // The channel mode is a template argument, so the runtime flag has to choose between two
    // instantiations. The guard is checked on the first record, before any rendering.
    EXPECT_EQ (param.stereo ? ReverbRackKernel::canRenderStaged<true> (staged, ReverbRackKernel::fixedFor (staged))
                            : ReverbRackKernel::canRenderStaged<false> (staged, ReverbRackKernel::fixedFor (staged)),
               param.staged);

    const auto length = (int) (param.rate * 0.6);
    auto a = Stereo::noise (length, 0.5f, 23);

    // At 48 kHz the length is 28800, so samples 4800 to 14399 are silent and the change of
    // settings at 9600 falls on the tail alone.
    for (int i = length / 6; i < length / 2; ++i)
        a.left[(size_t) i] = a.right[(size_t) i] = 0.0f; // the tail alone, between two bursts

    a.left[3] = 2.0f;
    // Copied after the silence and the spike are written, so both tanks receive the same input.
    auto b = a;

    for (int start = 0; start < length; start += param.blockSize)
    {
        // True for the one block that contains the sample at a third of the length. The change
        // lands at that block's start: with blocks of 813 at 96 kHz, the target 19200 lies in the
        // block starting at 18699.
        if (start <= length / 3 && length / 3 < start + param.blockSize)
        {
            staged.setSettings (later);
            reference.setSettings (later);
        }

        const auto n = std::min (param.blockSize, length - start);
        const auto at = (size_t) start;

        if (param.stereo)
        {
            ReverbRackKernel::render<true> (staged, a.left.data() + at, a.right.data() + at, n);
            // The final false holds the reference to the sample-by-sample order, while the call
            // above may take the staged one.
            ReverbRackKernel::render<true> (reference, b.left.data() + at, b.right.data() + at, n, false);
        }
        else
        {
            ReverbRackKernel::render<false> (staged, a.left.data() + at, nullptr, n);
            ReverbRackKernel::render<false> (reference, b.left.data() + at, nullptr, n, false);
        }
    }

    // Comparing bytes lets identical NaNs match, which == would reject, and still treats zeros of
    // opposite sign as different.
    EXPECT_EQ (std::memcmp (a.left.data(), b.left.data(), sizeof (float) * a.left.size()), 0);
    EXPECT_EQ (std::memcmp (a.right.data(), b.right.data(), sizeof (float) * a.right.size()), 0);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ReverbKernelsStaged,
    ::testing::Values (
        StagedCase { "rackVoicingStereo48k", 48000.0, true, 128, [] (Settings&, Settings&) {}, true },
        StagedCase { "rackVoicingMonoOddBlocks", 44100.0, false, 13, [] (Settings&, Settings&) {}, true },
        StagedCase { "defaultRecordLongBlocks96k", 96000.0, true, 813, [] (Settings& f, Settings& l) { f = l = Settings {}; }, true },
        StagedCase { "singleSampleBlocks", 48000.0, true, 1, [] (Settings&, Settings&) {}, true },
        StagedCase { "glidingLengthsGainsAndSeed", 44100.0, true, 37,
                     [] (Settings&, Settings& l)
                     {
                         l.decay = 0.95f;
                         l.loopDelayMs = 140.0f;
                         l.lateDelayMs = 70.0f;
                         l.width = 0.4f;
                         l.dryLevel = 0.5f;
                         l.modDepth = 1.0f;
                         l.seed = 0.2f;
                         l.outputGainDb = 6.0f;
                     },
                     true },
        StagedCase { "glidingMono", 48000.0, false, 256, [] (Settings&, Settings& l) { l.decay = 0.1f; l.earlyTap5Ms = 30.0f; }, true },
        StagedCase { "stagesShorterThanAChunk", 48000.0, true, 64,
                     [] (Settings& f, Settings& l)
                     {
                         // At 48 kHz these are about 2.4, 4.8, 28.8, 24 and 4.8 samples. Short
                         // allpasses and early taps do not rule out the staged order, so the guard
                         // must still accept this record.
                         f.inputAllpass2Ms = 0.05f;
                         f.outputAllpass1Ms = 0.1f;
                         f.outputAllpass2Ms = 0.6f;
                         f.tankAllpass2Ms = 0.5f;
                         f.earlyTap1Ms = 0.1f;
                         l = f;
                     },
                     true },
        StagedCase { "nanInTheRecord", 48000.0, true, 128,
                     [] (Settings&, Settings& l) { l.tailTone = std::numeric_limits<float>::quiet_NaN(); }, true },
        StagedCase { "longPredelay", 48000.0, true, 128, [] (Settings& f, Settings& l) { f.preDelayMs = 180.0f; l.preDelayMs = 20.0f; }, true },
        StagedCase { "loopTapShorterThanAChunk", 44100.0, true, 64,
                     [] (Settings& f, Settings& l)
                     {
                         // About 22 samples at 44.1 kHz. Unlike the short allpasses above, a tap
                         // this short must make the guard refuse, and the render must then still
                         // match the reference.
                         f.outputTap1Ms = 0.5f;
                         l = f;
                     },
                     false },
        StagedCase { "crossTapShorterThanAChunkMono", 48000.0, false, 128,
                     [] (Settings& f, Settings& l)
                     {
                         f.crossTap1Ms = 0.2f;
                         l = f;
                     },
                     false }),
    [] (const auto& caseInfo) { return caseInfo.param.name; });

TEST (ReverbKernels, OneSamplePredelayAddsNoDelay)
{
    Settings none;
    none.preDelayMs = 0.0f;
    Settings oneSample;
    // 1000 / 48000 is about 0.0208 ms, exactly one sample period. It must give the same output as
    // no predelay, while 30 ms, or 1440 samples, must change it; that last check shows the setting
    // has an effect at all.
    oneSample.preDelayMs = 1000.0f / (float) sampleRate;
    Settings longer;
    longer.preDelayMs = 30.0f;

    auto a = tankWith (none);
    auto b = tankWith (oneSample);
    auto c = tankWith (longer);
    auto first = Stereo::noise (seconds / 4, 0.5f, 19);
    auto second = first;
    auto third = first;
    first.render (*a);
    second.render (*b);
    third.render (*c);
    EXPECT_EQ (first.left, second.left);
    EXPECT_NE (first.left, third.left);
}
} // namespace
