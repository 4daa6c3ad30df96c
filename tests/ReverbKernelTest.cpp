/*
 * Drives the reverb tank with silence, noise and non-finite samples and checks its output for
 * exact repeatability, a level bound and the effect of single settings. Tests that render take a
 * settled tank from tankWith, fill buffers and render them in place, so a buffer is the input
 * before the call and the output after it. A tank carries its state from one render to the next,
 * so where one tank gets two renders their order counts. Comparisons between tanks are exact,
 * which needs the same settling, input and block size on both sides.
 */
#include "DSP/ReverbRack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using Settings = ReverbRackSettings;
using Tank = ReverbRackTank;

constexpr double sampleRate = 48000.0;
constexpr int seconds = 48000;

/** A tank whose gains and lengths have finished gliding to the record, with silent lines. */
std::unique_ptr<Tank> tankWith (const Settings& settings = {})
{
    auto tank = std::make_unique<Tank>();
    tank->prepare (sampleRate);
    tank->setSettings (settings);

    // Settings glide while samples are rendered, so 48000 / 10 = 4800 samples of silence pass
    // before the reset. Without them the start of each test would still hear the glide.
    std::vector<float> left ((size_t) sampleRate / 10, 0.0f), right (left);
    ReverbRack::renderStereo (*tank, left.data(), right.data(), (int) left.size());
    tank->reset();
    return tank;
}

struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (int n) : left ((size_t) n, 0.0f), right ((size_t) n, 0.0f) {}

    // Left and right take turns drawing from one generator, so the channels differ while the same
    // seed and length give the same signal again. nextFloat lies in [0, 1), which maps to
    // [-amplitude, amplitude).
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

    // Overwrites both channels block by block. The last block may be shorter: 12000 samples at 128
    // are 93 full blocks and one of 96.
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

    // Both sines get the argument already rounded to float, so the difference measures the sine
    // alone and not the rounding of x.
    for (auto x = -40.0; x < 40.0; x += 1.0e-4)
        worst = std::max (worst, std::abs ((double) reverbPrimitives::sine ((float) x) - (double) std::sin ((float) x)));

    // Just above 2^-23, about 1.19e-7, the spacing of floats at 1.
    EXPECT_LT (worst, 1.2e-7);
}

TEST (ReverbKernels, SilenceAfterResetStaysExactlySilent)
{
    auto tank = tankWith();
    Stereo stereo (seconds);
    stereo.render (*tank);
    std::vector<float> mono ((size_t) seconds, 0.0f);
    // The mono render continues on the tank the stereo render has used, so it also shows that a
    // second of silence left nothing behind.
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
    // The tank still holds the loud noise here, so rendering silence puts the tail under the same
    // bound as the driven part.
    Stereo silence (seconds / 2);
    silence.render (*tank);

    // 0 dB gives 1 and 12 dB gives 10^0.6, about 3.98, both far below the input amplitude of 100.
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

    // Two neighbouring faults and a lone one. The clean input gets zeros at the same places, so
    // both tanks should end up with the same state.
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

        // A NaN compares unequal even to itself, so one that entered the state and came back out
        // later would fail here.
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

    // Both buffers start from the same signal, and the tanks still hold the stereo tail, so this
    // also compares the state that the stereo render left in them.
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
    // The two input channels hold different noise, so equal outputs cannot simply come from equal
    // inputs.
    auto stereo = Stereo::noise (seconds / 2, 0.5f, 13);
    stereo.render (*tank);

    auto differing = 0;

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

    // The mean absolute difference per sample must exceed 0.001, so a few stray differing samples
    // are not enough.
    EXPECT_GT (difference / (double) stereo.left.size(), 1.0e-3);
}

TEST (ReverbKernels, MonoIgnoresTheSideNetwork)
{
    Settings plain;
    Settings sideChanged;
    // Each of these differs from the plain record. The outputs are compared exactly, so none may
    // touch the mono path, not even by a rounding step.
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

TEST (ReverbKernels, OneSamplePredelayAddsNoDelay)
{
    Settings none;
    none.preDelayMs = 0.0f;
    Settings oneSample;
    // 1000 / 48000 is about 0.0208 ms, the length of one sample.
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
    // The 30 ms tank is the control: 1440 samples of delay must show within the 12000 rendered. If
    // the predelay were ignored altogether, the equality above would hold as well.
    EXPECT_NE (first.left, third.left);
}
} // namespace
