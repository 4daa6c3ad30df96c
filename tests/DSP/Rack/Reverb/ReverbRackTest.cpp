/*
 * Drives the reverb module block by block at 48 kHz and checks the sound and settings that result,
 * from the switch-on wait to fault recovery, shimmer, decay time and switch-off. ReverbRig holds
 * the module with its parameters: a test changes the parameters, calls update() to pass them on,
 * then calls process() for the next stretch of one long buffer, which is rendered in place. The
 * signals are seeded noise, sines or impulses, so runs repeat. Several checks keep a copy of the
 * input to separate the wet part from the dry. ReverbRackProbe reaches inner state that the output
 * alone would not show.
 */
#include "DSP/Common/LogSkewMap.h"
#include "DSP/Rack/Reverb/ReverbRack.h"
#include "Support/AllocationCounter.h"
#include "TailLength.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

/** Reaches into the module to plant faults and read what it applied. */
struct ReverbRackProbe
{
    // Writes the level straight into the module, past the parameters, so a test can plant a NaN
    // that no knob setting would produce and take it out again after one block.
    static void setWetLevel (ReverbRack& reverb, float level) { reverb.voicing.wetLevel = level; }
    // Slot 1 of the applied shimmer values is the lower edge of the band and slot 2 the upper one.
    // They hold what is in force now, which can lag behind the parameters.
    static float appliedBandLow (const ReverbRack& reverb) { return reverb.shimmerApplied[1]; }
    static float appliedBandHigh (const ReverbRack& reverb) { return reverb.shimmerApplied[2]; }
};

namespace
{
constexpr double sampleRate = 48000.0;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float equalPowerHalf = 0.70710677f; // cos (pi / 4): the dry gain at mix 0.5

int samplesFor (double seconds)
{
    // Rounds to the nearest sample instead of cutting off, so a product that lands just below a
    // whole number is not one short: 0.023 s gives 1104.
    return (int) std::lround (seconds * sampleRate);
}

// GoogleTest accepts only letters, digits and underscores in the name of a parameterised case, so
// "predelay 22 ms to 0 ms" becomes "predelay_22_ms_to_0_ms". The cast to unsigned char is needed
// because isalnum is undefined for negative values.
std::string caseName (std::string behaviour)
{
    for (auto& c : behaviour)
        if (! std::isalnum ((unsigned char) c))
            c = '_';

    return behaviour;
}

// Fields not set here keep their defaults. The shimmer band test depends on that: its expected
// edges are worked out from a high-pass of 100 Hz and a low-pass of 6000 Hz.
BlockParameters reverbOn (float decay = 0.5f, float mix = 1.0f, float shimmer = 0.0f, float predelayMs = 0.0f)
{
    BlockParameters p;
    p.reverbRackOn = true;
    p.reverbRackDecay = decay;
    p.reverbRackMix = mix;
    p.reverbRackShimmer = shimmer;
    p.reverbRackPredelay = predelayMs;
    return p;
}

/** The reverb driven as the rack drives it: targets and parameters first, then the switch-on. */
struct ReverbRig
{
    explicit ReverbRig (const BlockParameters& parameters, int blockSize = 128, int channels = 2)
        : p (parameters), spec { sampleRate, (juce::uint32) blockSize, (juce::uint32) channels }
    {
        reverb.prepare (spec);
        update();
        // The switch-on comes last, when update() has already raised the enable target, so the
        // start wait is tested in that order.
        reverb.switchOn (p.reverbRackPredelay, sampleRate);
    }

    // Has to be called after each change to p, because the module sees the new values only through
    // these setters.
    void update()
    {
        reverb.setShimmerAmountTarget (p.reverbRackShimmer);
        reverb.updateParameters (p, spec);
        reverb.setMixTarget (p.reverbRackMix);
        reverb.setEnabled (p.reverbRackOn);
    }

    /** Processes samples [start, start + length) of the buffer in blocks, as long as the reverb is active. */
    void process (juce::AudioBuffer<float>& buffer, int start = 0, int length = -1)
    {
        // A negative length means up to the end of the buffer, counted from start. A given length
        // must keep start + length inside the buffer.
        const auto end = length < 0 ? buffer.getNumSamples() : start + length;
        juce::dsp::AudioBlock<float> whole (buffer);

        for (auto s = start; s < end; s += (int) spec.maximumBlockSize)
        {
            // The last block is shorter when the stretch is no multiple of the block size. With
            // 128, a stretch of 4800 samples ends in a block of 64.
            const auto n = std::min ((int) spec.maximumBlockSize, end - s);
            auto block = whole.getSubBlock ((size_t) s, (size_t) n);
            juce::dsp::ProcessContextReplacing<float> context (block);

            // Asked anew for each block, since the reverb can go inactive on the way. Skipped
            // blocks keep their input, which is what a bypassed module would leave.
            if (reverb.isActive())
                reverb.process (context, spec);
        }
    }

    ReverbRack reverb;
    BlockParameters p;
    juce::dsp::ProcessSpec spec;
};

// Both channels get the same samples, starting at phase zero, so the signal does not begin with a
// step.
juce::AudioBuffer<float> sine (float hz, float amplitude, int length, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, length);

    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, amplitude * std::sin (twoPi * hz * (float) i / (float) sampleRate));

    return buffer;
}

// The channels draw in turn from one generator, so they differ from each other while the same seed
// gives the same buffer. Values lie in [-amplitude, amplitude).
juce::AudioBuffer<float> noise (float amplitude, int length, juce::int64 seed, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, length);
    juce::Random random (seed);

    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return buffer;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

/** Largest |x[i] - 2 x[i-1] + x[i-2]| over [from, to): a step or a kink in the output shows here. */
float largestSecondDifference (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    auto largest = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* x = buffer.getReadPointer (ch);

        // The first two samples of the buffer have no two predecessors, hence the start at 2. For
        // a 220 Hz sine of amplitude 0.5 the result is about 0.5 * 0.0288^2 = 0.0004, so a jump of
        // 0.01 stands out 24-fold.
        for (int i = std::max (from, 2); i < to; ++i)
            largest = std::max (largest, std::abs (x[i] - 2.0f * x[i - 1] + x[i - 2]));
    }

    return largest;
}

struct GainCase
{
    float decay;
    float gainDb;
};

class ReverbRackDecayGain : public ::testing::TestWithParam<GainCase>
{
};

TEST_P (ReverbRackDecayGain, FollowsTheTableOnTheLogOfTheDecayTime)
{
    ReverbRig rig (reverbOn (GetParam().decay));
    juce::AudioBuffer<float> silence (2, samplesFor (0.2)); // past the 110 ms decay glide
    silence.clear();
    rig.process (silence);
    EXPECT_NEAR (rig.reverb.getDecayGainDb(), GetParam().gainDb, 2.0e-3f);
    // Exact on purpose: the gain reported to the outside and the one handed to the tank must be
    // one value, not two computations of it.
    EXPECT_EQ (rig.reverb.getTargetSettings().outputGainDb, rig.reverb.getDecayGainDb());
}

// 0.5 gives 3 s, between the 2.8 s and 4 s entries; 0 is bent to a 5 ms room and held at 0.1 s.
INSTANTIATE_TEST_SUITE_P (Decays, ReverbRackDecayGain,
                          ::testing::Values (GainCase { 0.0f, 12.0f }, GainCase { 0.25f, 9.9093f }, GainCase { 0.5f, 4.578f },
                                             GainCase { 1.0f, -0.29f }));

TEST (ReverbRackVoicing, LowestDecaysShrinkTowardASmallRoom)
{
    ReverbRig rig (reverbOn (0.05f));
    juce::AudioBuffer<float> silence (2, samplesFor (0.2));
    silence.clear();
    rig.process (silence);

    const auto& s = rig.reverb.getTargetSettings();
    EXPECT_NEAR (s.decay, 0.0108819f, 1.0e-6f);
    EXPECT_NEAR (s.decayMinSeconds, 0.0052973f, 1.0e-6f);
    EXPECT_NEAR (s.feedbackCeiling, 0.0180353f, 1.0e-6f);
    // The late send and level are near 2e-5 here, so they get a tolerance of 1e-9. The 1e-6 used
    // for the other fields would let them be wrong by 4 to 6 %.
    EXPECT_NEAR (s.lateSend, 2.48567e-5f, 1.0e-9f);
    EXPECT_NEAR (s.lateLevel, 1.79076e-5f, 1.0e-9f);
    EXPECT_NEAR (s.lateDecayMaxSeconds, 0.2134555f, 1.0e-6f);
    EXPECT_NEAR (s.lateDamping, 0.4193116f, 1.0e-6f);
    EXPECT_EQ (s.mode, 1);
    EXPECT_EQ (s.preDelayMs, 0.0f) << "the module's own lines do the predelay";
}

struct WaitCase
{
    float predelayMs;
    // Samples that must stay dry at 48 kHz: 200 ms gives 9600, while 0 ms is raised to the 10 ms
    // minimum, 480.
    int drySamples;
};

class ReverbRackStartWait : public ::testing::TestWithParam<WaitCase>
{
};

// Switching on from silence (after the rack has already raised the enable target) keeps the block
// dry for the predelay, at least 10 ms, then fades the wet part in over 23 ms.
TEST_P (ReverbRackStartWait, StaysDryForThePredelayThenFadesIn)
{
    // Blocks of 16 divide both waits evenly, 30 and 600 blocks, so the end of the wait falls on a
    // block border.
    ReverbRig rig (reverbOn (0.5f, 1.0f, 0.0f, GetParam().predelayMs), 16);
    const auto input = noise (0.5f, GetParam().drySamples + samplesFor (0.1), 23);
    auto output = input;
    rig.process (output);

    const auto n = GetParam().drySamples;

    // At mix 1 the output would hold no plain input once the mix runs, so exact equality shows
    // that the wait leaves the samples untouched.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ (output.getSample (0, i), input.getSample (0, i)) << i;

    EXPECT_NE (output.getSample (0, n), input.getSample (0, n));

    const auto fade = samplesFor (0.023);
    // Sums how far 64 samples of output lie from the input. A sum is steadier than single samples
    // of noise, which can be near zero by chance.
    const auto wetShare = [&] (int from)
    {
        auto difference = 0.0f;

        for (int i = from; i < from + 64; ++i)
            difference += std::abs (output.getSample (0, i) - input.getSample (0, i));

        return difference;
    };

    // Compares the start of the fade with its end, 1104 samples later. An abrupt entry would give
    // both stretches a similar share and fail the factor of 0.25.
    EXPECT_LT (wetShare (n), 0.25f * wetShare (n + fade));
}

INSTANTIATE_TEST_SUITE_P (Predelays, ReverbRackStartWait,
                          ::testing::Values (WaitCase { 200.0f, 9600 }, WaitCase { 0.0f, 480 }),
                          [] (const auto& testInfo) { return std::to_string ((int) testInfo.param.predelayMs) + "ms"; });

TEST (ReverbRack, InstancesFedAlikeAreBitIdentical)
{
    ReverbRig a (reverbOn (0.68f, 0.4f, 0.5f, 22.0f));
    ReverbRig b (reverbOn (0.68f, 0.4f, 0.5f, 22.0f));
    auto first = noise (0.3f, samplesFor (3.0), 29);
    auto second = first;

    for (auto* rig : { &a, &b })
    {
        // The rigs run one after the other, not in turns, so state shared between instances would
        // reach the second rig changed and show as a difference.
        auto& buffer = rig == &a ? first : second;
        rig->process (buffer, 0, samplesFor (1.0));
        // The changes fall at 1 s and 2 s and cover predelay, high-pass, shimmer and decay, so the
        // glides and fades they start must repeat exactly as well.
        rig->p.reverbRackPredelay = 120.0f;
        rig->p.reverbRackHpf = 400.0f;
        rig->update();
        rig->process (buffer, samplesFor (1.0), samplesFor (1.0));
        rig->p.reverbRackShimmer = 1.0f;
        rig->p.reverbRackDecay = 0.9f;
        rig->update();
        rig->process (buffer, samplesFor (2.0), samplesFor (1.0));
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < first.getNumSamples(); ++i)
            ASSERT_EQ (first.getSample (ch, i), second.getSample (ch, i)) << ch << " " << i;
}

TEST (ReverbRack, NonFiniteInputNeitherReachesTheOutputNorSilencesTheReverb)
{
    ReverbRig rig (reverbOn (0.5f, 0.5f, 0.5f));
    auto buffer = noise (0.3f, samplesFor (1.5), 31);

    // Two neighbouring samples and a later one, at 24000, 24001 and 33600, with NaN on one channel
    // and infinity on the other. This covers faults in a row and a fault after a break.
    for (auto at : { samplesFor (0.5), samplesFor (0.5) + 1, samplesFor (0.7) })
    {
        buffer.setSample (0, at, std::numeric_limits<float>::quiet_NaN());
        buffer.setSample (1, at, std::numeric_limits<float>::infinity());
    }

    // Copied after the faults are planted, so it holds them too. The sum below starts at 0.8 s,
    // behind the last one at 0.7 s, and stays finite.
    auto dry = buffer;
    rig.process (buffer);
    ASSERT_TRUE (allFinite (buffer));

    // The wet part keeps sounding: no recovery hold was started.
    auto wet = 0.0;

    // A recovery hold lasts 0.9 s, so one begun at 0.5 s would blank this window up to 1.4 s, and
    // one begun at 0.7 s would blank it whole.
    for (int i = samplesFor (0.8); i < samplesFor (1.5); ++i)
        wet += std::abs (buffer.getSample (0, i) - equalPowerHalf * dry.getSample (0, i));

    EXPECT_GT (wet / samplesFor (0.7), 0.01);
}

// A non-finite wet sample born inside the tank: that block's wet part is zeroed, the reverb is
// reset and stays silent for 0.9 s, then fades back in over 120 ms; nothing non-finite leaves.
TEST (ReverbRack, FaultInTheTankHoldsSilenceThenFadesBackIn)
{
    ReverbRig rig (reverbOn (0.5f, 0.5f, 0.5f));
    const auto length = samplesFor (3.0);
    const auto input = sine (220.0f, 0.5f, length);
    auto output = input;
    const auto block = 128;
    const auto faultAt = 375 * block; // 1 s, on a block boundary

    rig.process (output, 0, faultAt);
    ReverbRackProbe::setWetLevel (rig.reverb, std::numeric_limits<float>::quiet_NaN());
    rig.process (output, faultAt, block);
    // Put back before the next block, so there is exactly one fault. If the NaN stayed, later
    // blocks would be faulty as well and the end of the hold could not be timed.
    ReverbRackProbe::setWetLevel (rig.reverb, 1.0f);
    rig.process (output, faultAt + block, length - faultAt - block);

    ASSERT_TRUE (allFinite (output));

    // Takes the dry part, at its gain for mix 0.5, out of the output. What remains is the reverb
    // alone.
    const auto wetPart = [&] (int i) { return output.getSample (0, i) - equalPowerHalf * input.getSample (0, i); };
    // The hold is counted in whole blocks, the faulty one included: 43200 samples are 337.5
    // blocks, rounded up to 338, so it ends 43264 samples after the fault.
    const auto holdBlocks = (samplesFor (0.9) + block - 1) / block;
    const auto holdEnd = faultAt + holdBlocks * block; // the block that counts the hold out fades in

    // A tolerance is needed because the dry part is subtracted in single precision and the
    // rounding can leave a tiny rest.
    for (int i = faultAt; i < holdEnd; ++i)
        ASSERT_NEAR (wetPart (i), 0.0f, 1.0e-6f) << "sample " << i - faultAt << " after the fault";

    const auto rms = [&] (int from, int count)
    {
        auto sum = 0.0;

        for (int i = from; i < from + count; ++i)
            sum += (double) wetPart (i) * wetPart (i);

        return std::sqrt (sum / count);
    };

    // Ten milliseconds hold about two periods of the 220 Hz sine, enough for a level that does not
    // hang on the phase.
    const auto window = samplesFor (0.01);
    // The later window runs from 110 to 120 ms, the end of the fade, so the level at its start
    // must be below half of that.
    EXPECT_LT (rms (holdEnd, window), 0.5 * rms (holdEnd + samplesFor (0.11), window)) << "the wet part fades in";
    EXPECT_GT (rms (holdEnd + samplesFor (0.3), window), 0.01) << "the wet part is back";

    // Two largest sample-to-sample steps of the wet part: one around its return, from 10 ms before
    // to 150 ms after the hold, the other over the 0.3 s before the fault. The second is the
    // sine's own slope and serves as the measure.
    auto largestStep = 0.0f;
    auto steadyStep = 0.0f;

    for (int i = holdEnd - window; i < holdEnd + samplesFor (0.15); ++i)
        largestStep = std::max (largestStep, std::abs (wetPart (i) - wetPart (i - 1)));

    for (int i = faultAt - samplesFor (0.3); i < faultAt; ++i)
        steadyStep = std::max (steadyStep, std::abs (wetPart (i) - wetPart (i - 1)));

    EXPECT_LT (largestStep, 1.5f * steadyStep) << "no step where the wet part comes back";
}

struct ShimmerCase
{
    float shimmer;
    bool octave;
};

class ReverbRackShimmer : public ::testing::TestWithParam<ShimmerCase>
{
};

TEST_P (ReverbRackShimmer, AddsTheOctaveOfA440HzSine)
{
    // Mix 1 leaves out the dry sine, so the levels below compare parts of the reverb with each
    // other.
    ReverbRig rig (reverbOn (0.5f, 1.0f, GetParam().shimmer));
    const auto length = samplesFor (4.0);
    auto buffer = sine (440.0f, 0.5f, length);
    rig.process (buffer);

    constexpr int order = 16;
    constexpr int size = 1 << order;
    juce::dsp::FFT fft (order);
    // JUCE's frequency-only transform works in place and needs room for twice the transform size;
    // the magnitudes end up at the front.
    std::vector<float> data (2 * size, 0.0f);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    // Takes the last 65536 samples, from about 2.6 s on, when the build-up of the reverb is over.
    std::copy_n (buffer.getReadPointer (0) + length - size, size, data.begin());
    window.multiplyWithWindowingTable (data.data(), size);
    fft.performFrequencyOnlyForwardTransform (data.data());

    const auto binHz = sampleRate / size;
    // Largest magnitude between two frequencies. A bin is 48000 / 65536 = 0.73 Hz wide, so 435 to
    // 445 Hz reads bins 593 to 607. The small addend keeps the logarithm finite for an empty range
    // of the spectrum. The window is not normalised, so only differences between two results mean
    // something.
    const auto peakDb = [&] (double lo, double hi)
    {
        auto peak = 0.0f;

        for (auto k = (int) (lo / binHz); k <= (int) (hi / binHz); ++k)
            peak = std::max (peak, data[(size_t) k]);

        return 20.0f * std::log10 (peak + 1.0e-30f);
    };

    const auto fundamental = peakDb (435.0, 445.0);
    const auto octave = peakDb (875.0, 885.0);
    // The grains (26 ms) put sidebands around the octave; measured 61.5 dB at 880 Hz against 56 dB
    // at 905 Hz and 83 dB at 440 Hz; without shimmer 880 Hz sits 92 dB below 440 Hz.
    const auto around = std::max (peakDb (820.0, 860.0), peakDb (900.0, 940.0));

    // Grains of 26 ms repeat at about 38 Hz, which puts sidebands near 842 and 918 Hz. The ranges
    // in around catch both and leave out the octave itself.
    if (GetParam().octave)
    {
        EXPECT_GT (octave, fundamental - 30.0f);
        EXPECT_GT (octave, around + 3.0f) << "a peak above the grain sidebands at 880 +- 38 Hz";
    }
    else
    {
        EXPECT_LT (octave, fundamental - 70.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Amounts, ReverbRackShimmer,
                          ::testing::Values (ShimmerCase { 1.0f, true }, ShimmerCase { 0.0f, false }),
                          [] (const auto& testInfo) { return testInfo.param.octave ? std::string ("full") : std::string ("off"); });

struct ChangeCase
{
    const char* behaviour;
    float shimmer;
    // Applies the change to a running rig. A change of parameters has to end with update(), while
    // the transport case calls the module directly.
    std::function<void (ReverbRig&)> change;
    double windowStartSeconds; // after the glide of the parameter itself
    float bound;               // largest second difference after / before
};

// GoogleTest finds this overload through the type's namespace and prints the case by its text
// instead of its raw bytes.
void PrintTo (const ChangeCase& c, std::ostream* os)
{
    *os << c.behaviour;
}

class ReverbRackDiscreteChange : public ::testing::TestWithParam<ChangeCase>
{
};

// A steady 220 Hz sine through the reverb at mix 0.5; the change comes after 6 s. The output's
// largest second difference over the 0.5 s after the change may exceed the largest over the 0.5 s
// before by the case's bound (measured: 1.3 .. 1.5 for predelay and transport, 0.7 .. 1.0 for the
// shimmer band; a cut or a jump gives 10 .. 250).
TEST_P (ReverbRackDiscreteChange, FadesOutAppliesAndFadesInWithoutAClick)
{
    ReverbRig rig (reverbOn (0.5f, 0.5f, GetParam().shimmer, 22.0f));
    const auto changeAt = samplesFor (6.0);
    const auto half = samplesFor (0.5);
    // Leaves one second after the change. The latest window starts 0.1 s into it and ends at 0.6
    // s, inside the buffer.
    auto buffer = sine (220.0f, 0.5f, changeAt + 2 * half);

    rig.process (buffer, 0, changeAt);
    GetParam().change (rig);
    rig.process (buffer, changeAt, 2 * half);

    const auto from = changeAt + samplesFor (GetParam().windowStartSeconds);
    // The measure is the same rig's output just before the change, so the bound needs no absolute
    // level.
    const auto before = largestSecondDifference (buffer, changeAt - half, changeAt);
    const auto after = largestSecondDifference (buffer, from, from + half);
    EXPECT_LT (after, GetParam().bound * before) << "before " << before << ", after " << after;
}

INSTANTIATE_TEST_SUITE_P (
    Changes, ReverbRackDiscreteChange,
    ::testing::Values (
        ChangeCase { "predelay 22 ms to 200 ms", 0.0f, [] (ReverbRig& r) { r.p.reverbRackPredelay = 200.0f; r.update(); }, 0.0, 2.0f },
        ChangeCase { "predelay 22 ms to 0 ms", 0.0f, [] (ReverbRig& r) { r.p.reverbRackPredelay = 0.0f; r.update(); }, 0.0, 2.0f },
        ChangeCase { "transport restart", 0.0f, [] (ReverbRig& r) { r.reverb.restartForTransport (sampleRate); }, 0.0, 2.0f },
        ChangeCase { "shimmer band after a high-pass move", 1.0f,
                     [] (ReverbRig& r)
                     {
                         r.p.reverbRackHpf = 1000.0f;
                         r.update();
                     },
                     0.1, 1.5f },
        ChangeCase { "shimmer band after a low-pass move", 1.0f,
                     [] (ReverbRig& r)
                     {
                         r.p.reverbRackLpf = 1000.0f;
                         r.update();
                     },
                     0.1, 1.5f }),
    [] (const auto& testInfo) { return caseName (testInfo.param.behaviour); });

TEST (ReverbRack, ShimmerBandChangeIsAppliedOnceTheGateHasClosed)
{
    ReverbRig rig (reverbOn (0.5f, 0.5f, 1.0f));
    auto buffer = sine (220.0f, 0.5f, samplesFor (1.5));
    rig.process (buffer, 0, samplesFor (0.5));
    // With the default high-pass the lower edge is 1.1 * 100 + 140 = 250 Hz.
    EXPECT_NEAR (ReverbRackProbe::appliedBandLow (rig.reverb), 1.1f * 100.0f + 140.0f, 1.0f);

    rig.p.reverbRackHpf = 1000.0f;
    rig.update();
    // Only 0.2 s after the move the old edge must still be in force. Applying the new one at once
    // would jump the filter while it can be heard.
    rig.process (buffer, samplesFor (0.5), samplesFor (0.2));
    EXPECT_NEAR (ReverbRackProbe::appliedBandLow (rig.reverb), 250.0f, 1.0f) << "held while the band settles and the gate closes";

    rig.process (buffer, samplesFor (0.7), samplesFor (0.8));
    // At 1.5 s the new lower edge is 1.1 * 1000 + 140 = 1240 Hz. The upper one stays at 0.62 *
    // 6000 = 3720 Hz, as the low-pass was not moved.
    EXPECT_NEAR (ReverbRackProbe::appliedBandLow (rig.reverb), 1.1f * 1000.0f + 140.0f, 1.0f);
    EXPECT_NEAR (ReverbRackProbe::appliedBandHigh (rig.reverb), 0.62f * 6000.0f, 1.0f);
}

struct TailCase
{
    float decay;
};

class ReverbRackTail : public ::testing::TestWithParam<TailCase>
{
};

// A second of full-scale noise with the longest predelay and full shimmer: the output falls below
// -100 dBFS for good before the reverb's share of the processor's tail length has passed.
// Measured: 4.2 of 9.6 s at decay 0 (the shimmer's diffusion stage rings longest there), 10.3 of
// 19.9 s at 0.5, 45.2 of 45.6 s at 1 (the low band of the longest decay falls about 60 dB in 2.5
// times the decay text's seconds).
TEST_P (ReverbRackTail, EndsWithinTheReportedTail)
{
    TailInputs tailInputs;
    // The rig below runs at full shimmer, but the tail inputs are given only the switch, the decay
    // and the predelay.
    tailInputs.reverbOn = 1.0f;
    tailInputs.reverbDecay = GetParam().decay;
    tailInputs.reverbPredelayMs = 200.0f;
    const auto tailSeconds = computeTailLengthSeconds (tailInputs, sampleRate);

    ReverbRig rig (reverbOn (GetParam().decay, 1.0f, 1.0f, 200.0f));
    const auto burst = samplesFor (1.0);
    auto buffer = noise (1.0f, burst + samplesFor (tailSeconds), 37);
    buffer.clear (burst, buffer.getNumSamples() - burst);
    rig.process (buffer);

    auto lastLoud = burst;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = burst; i < buffer.getNumSamples(); ++i)
            if (std::abs (buffer.getSample (ch, i)) > 1.0e-5f)
                lastLoud = std::max (lastLoud, i);

    const auto ringSeconds = (lastLoud - burst) / sampleRate;
    EXPECT_LT (ringSeconds, tailSeconds) << "reported " << tailSeconds << " s";
    EXPECT_GT (ringSeconds, 0.1) << "the reverb did ring";
}

INSTANTIATE_TEST_SUITE_P (Decays, ReverbRackTail, ::testing::Values (TailCase { 0.0f }, TailCase { 0.5f }, TailCase { 1.0f }),
                          [] (const auto& testInfo) { return "decay" + std::to_string ((int) (testInfo.param.decay * 100)); });

/** Mid-band (0.5 .. 2 kHz) reverberation time from the -5 .. -25 dB slope of the backward
    integrated energy. */
double midBandRt60 (const juce::AudioBuffer<float>& response)
{
    using Filter = juce::dsp::IIR::Filter<float>;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    // Two second-order filters in a row per edge make both slopes steeper. Each of the four keeps
    // its own state, while the two of a pair share one set of coefficients.
    Filter bandPass[4];
    bandPass[0].coefficients = bandPass[1].coefficients = Coefficients::makeHighPass (sampleRate, 500.0f);
    bandPass[2].coefficients = bandPass[3].coefficients = Coefficients::makeLowPass (sampleRate, 2000.0f);

    const auto n = response.getNumSamples();
    std::vector<double> energy ((size_t) n);

    for (int i = 0; i < n; ++i)
    {
        auto x = 0.5f * (response.getSample (0, i) + response.getSample (1, i));

        for (auto& f : bandPass)
            x = f.processSample (x);

        energy[(size_t) i] = (double) x * x;
    }

    std::vector<double> remaining ((size_t) n);
    auto sum = 0.0;

    // Sums from the end, so each slot holds the energy still to come and the curve never rises,
    // however uneven the response is. Testing before the decrement lets the unsigned index reach 0
    // without wrapping.
    for (auto i = (size_t) n; i-- > 0;)
        remaining[i] = sum += energy[i];

    // Index of the first sample at which the remaining energy has fallen to the given level below
    // the total, or the length if it never does. A silent response divides zero by zero, compares
    // false throughout and so yields a time of 0.
    const auto firstBelow = [&] (double db)
    {
        for (size_t i = 0; i < remaining.size(); ++i)
            if (10.0 * std::log10 (remaining[i] / remaining[0]) <= db)
                return (double) i;

        return (double) remaining.size();
    };

    // The slope covers 20 dB, a third of 60, hence the factor 3: a fall from -5 to -25 dB in 0.5 s
    // reads as 1.5 s.
    return 3.0 * (firstBelow (-25.0) - firstBelow (-5.0)) / sampleRate;
}

// The decay knob's text shows logSkewMap (decay, 0.1, 3, 10) seconds with two decimals. Measured
// T20 against that text: +33 % at 0.25, +27 % at 0.5 and +7 % at 0.9 (the low band rings up to
// 1.6 times longer and reaches into the lower half of the band).
TEST (ReverbRack, MidBandDecayRisesWithTheKnobAndTracksItsText)
{
    std::vector<double> measured;

    // Each decay comes with the seconds to render. They exceed the decay time, since a response
    // cut short would make the remaining energy drop too early.
    for (const auto& [decay, seconds] : { std::pair { 0.25f, 4.0 }, std::pair { 0.5f, 8.0 }, std::pair { 0.9f, 16.0 } })
    {
        ReverbRig rig (reverbOn (decay));
        const auto start = samplesFor (0.1); // past the start wait and the wet fade-in
        juce::AudioBuffer<float> buffer (2, start + samplesFor (seconds));
        buffer.clear();
        buffer.setSample (0, start, 1.0f);
        buffer.setSample (1, start, 1.0f);
        rig.process (buffer);

        // Refers to the samples of buffer from the impulse on without copying them, so buffer must
        // outlive it.
        juce::AudioBuffer<float> response (buffer.getArrayOfWritePointers(), 2, start, buffer.getNumSamples() - start);
        const auto rt60 = midBandRt60 (response);
        // Rounded as the knob's text is: 1.233 s becomes 1.23.
        const auto text = std::round (100.0 * logSkewMap (decay, 0.1f, 3.0f, 10.0f)) / 100.0;
        EXPECT_GT (rt60, 0.9 * text) << "decay " << decay;
        EXPECT_LT (rt60, 1.45 * text) << "decay " << decay;
        measured.push_back (rt60);
    }

    EXPECT_TRUE (std::is_sorted (measured.begin(), measured.end()) && measured[0] < measured[1] && measured[1] < measured[2]);
}

TEST (ReverbRack, SwitchedOffItReturnsToDryAndEnds)
{
    ReverbRig rig (reverbOn (0.9f, 0.5f, 0.5f));
    auto buffer = noise (0.3f, samplesFor (1.5), 41);
    const auto input = buffer;
    rig.process (buffer, 0, samplesFor (1.0));

    rig.reverb.switchOff();
    rig.reverb.setEnabled (false);
    rig.process (buffer, samplesFor (1.0), samplesFor (0.5));

    // The dry signal must be back exactly 10 ms plus one block after the switch-off, so from
    // sample 48608 on no trace of the wet part or of the dry gain is allowed.
    for (int i = samplesFor (1.0) + samplesFor (0.01) + 128; i < buffer.getNumSamples(); ++i)
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i)) << i;

    EXPECT_FALSE (rig.reverb.isActive()) << "the output gate closes within 120 ms";
}

TEST (ReverbRack, MonoModuleRendersOnItsOneChannel)
{
    ReverbRig rig (reverbOn (0.5f, 1.0f, 0.5f), 128, 1);
    juce::AudioBuffer<float> buffer (1, samplesFor (1.0));
    buffer.clear();
    // At 0.1 s the start wait of 10 ms and the wet fade-in are over, so the impulse meets a reverb
    // that is fully on.
    buffer.setSample (0, samplesFor (0.1), 1.0f);
    rig.process (buffer);
    ASSERT_TRUE (allFinite (buffer));

    auto energy = 0.0;

    // Begins 0.1 s behind the impulse, so what is summed is reverb and not the impulse.
    for (int i = samplesFor (0.2); i < buffer.getNumSamples(); ++i)
        energy += (double) buffer.getSample (0, i) * buffer.getSample (0, i);

    EXPECT_GT (energy, 1.0e-4);
}

// The tank's lines are sized in prepare; nothing on the audio path allocates, whatever changes.
TEST (ReverbRack, ProcessingNeverAllocates)
{
    ReverbRig rig (reverbOn (0.5f, 0.5f, 0.5f, 22.0f));
    auto buffer = noise (0.3f, samplesFor (3.0), 43);

    // Created after the rig and the noise, whose own allocations would otherwise be counted.
    ScopedAllocationCounter counter;
    rig.process (buffer, 0, samplesFor (0.5));
    rig.p.reverbRackPredelay = 180.0f;
    rig.p.reverbRackHpf = 700.0f;
    rig.p.reverbRackDecay = 0.05f;
    rig.p.reverbRackShimmer = 1.0f;
    rig.update();
    rig.process (buffer, samplesFor (0.5), samplesFor (0.5));
    rig.reverb.restartForTransport (sampleRate);
    // Repeats the fault injection of the hold test for one block, so that the NaN is met under the
    // counter too.
    ReverbRackProbe::setWetLevel (rig.reverb, std::numeric_limits<float>::quiet_NaN());
    rig.process (buffer, samplesFor (1.0), 128);
    ReverbRackProbe::setWetLevel (rig.reverb, 1.0f);
    rig.process (buffer, samplesFor (1.0) + 128, samplesFor (0.5));
    rig.reverb.switchOff();
    rig.reverb.setEnabled (false);
    rig.process (buffer, samplesFor (1.6), samplesFor (0.4));
    // Switches on again in the rig's order, enable target first, so a second start on a used
    // module is covered as well.
    rig.reverb.setEnabled (true);
    rig.reverb.switchOn (180.0f, sampleRate);
    rig.process (buffer, samplesFor (2.0), samplesFor (1.0));
    EXPECT_EQ (counter.count(), 0u);
}
} // namespace
