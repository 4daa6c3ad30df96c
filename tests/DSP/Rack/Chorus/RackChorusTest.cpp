#include "DSP/Rack/RackTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace rackTest;

namespace
{
BlockParameters chorusOnly (bool on = true)
{
    auto p = quietRack();
    p.chorusRackOn = on;
    p.chorusRackMix = 0.5f;
    return p;
}

std::function<float (int, int64_t)> seededNoise (double sampleRate)
{
    auto generator = std::make_shared<std::mt19937> (7);
    auto table = std::make_shared<std::vector<float>> ((size_t) (sampleRate * 4.0) * 2);
    std::uniform_real_distribution<float> amplitude (-0.5f, 0.5f);

    for (auto& v : *table)
        v = amplitude (*generator);

    return [table] (int ch, int64_t i) { return (*table)[((size_t) i * 2 + (size_t) ch) % table->size()]; };
}

size_t firstDifference (const RackRunner& r, size_t from)
{
    for (size_t i = from; i < r.out[0].size(); ++i)
        if (r.out[0][i] != r.in[0][i] || r.out[1][i] != r.in[1][i])
            return i;

    return r.out[0].size();
}

/** Rate of the delay modulation in a chorused sine: the phase of the output against the carrier
    (I/Q over one carrier period) swings with the LFO; upward crossings of its mean are one LFO
    period apart. */
double modulationRateHz (const std::vector<float>& y, double sampleRate, double carrierHz, size_t begin)
{
    const int period = (int) std::lround (sampleRate / carrierHz);
    constexpr int hop = 16;
    std::vector<double> phase;

    for (size_t k = begin; k + (size_t) period <= y.size(); k += hop)
    {
        double i = 0.0, q = 0.0;

        for (int j = 0; j < period; ++j)
        {
            const double w = 2.0 * juce::MathConstants<double>::pi * carrierHz * (double) (k + (size_t) j) / sampleRate;
            i += y[k + (size_t) j] * std::cos (w);
            q += y[k + (size_t) j] * std::sin (w);
        }

        double p = std::atan2 (q, i);

        if (! phase.empty())
            while (p - phase.back() > juce::MathConstants<double>::pi)
                p -= 2.0 * juce::MathConstants<double>::pi;

        if (! phase.empty())
            while (p - phase.back() < -juce::MathConstants<double>::pi)
                p += 2.0 * juce::MathConstants<double>::pi;

        phase.push_back (p);
    }

    double mean = 0.0;

    for (auto p : phase)
        mean += p;

    mean /= (double) phase.size();
    std::vector<double> crossings;

    for (size_t k = 1; k < phase.size(); ++k)
        if (phase[k - 1] < mean && phase[k] >= mean)
            crossings.push_back ((double) (k - 1) + (mean - phase[k - 1]) / (phase[k] - phase[k - 1]));

    if (crossings.size() < 3)
        return 0.0;

    const double seconds = (crossings.back() - crossings.front()) * hop / sampleRate;
    return (double) (crossings.size() - 1) / seconds;
}
} // namespace

// The engines fill silently for 25 + 14 ms after switch-on; meanwhile the rack hands the input on
// untouched, bit for bit. The wait counts whole blocks, so it may end up to one block late.
TEST (RackChorus, SwitchOnHoldPassesTheInputBitIdentical)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
    };

    for (const auto c : { Case { 48000.0, 128 }, Case { 44100.0, 1 }, Case { 96000.0, 13 }, Case { 48000.0, 813 } })
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, blocks of " << c.blockSize);
        RackRunner r (chorusOnly (false), c.sampleRate, c.blockSize);
        const auto noise = seededNoise (c.sampleRate);
        r.run (r.samples (0.1), noise);

        const auto onAt = nextFrameStart ((size_t) r.position);
        r.params.chorusRackOn = true;
        r.run (r.samples (0.3), noise);

        // The wait is counted down in whole control frames.
        const auto hold = (size_t) std::lround (c.sampleRate * 0.039);
        const auto differs = firstDifference (r, onAt);
        EXPECT_GE (differs, onAt + hold);
        EXPECT_LE (differs, onAt + hold + (size_t) RackFrame::rackLength + 1);
    }
}

TEST (RackChorus, LfoRatesAreDerivedPerEngineFromTheRate)
{
    struct Case
    {
        float rateHz;
        double leftHz;
        double rightHz;
        double seconds;
    };

    constexpr double sampleRate = 48000.0;
    constexpr double carrierHz = 300.0;

    for (const auto c : { Case { 5.0f, 5.5, 5.7225, 3.0 }, Case { 1.0f, 1.1, 1.1685, 6.0 }, Case { 0.1f, 0.11, 0.14385, 32.0 } })
    {
        SCOPED_TRACE (c.rateHz);
        auto p = chorusOnly();
        p.chorusRackMix = 1.0f; // wet only
        p.chorusRackDepth = 0.1f;
        p.chorusRackRate = c.rateHz;
        RackRunner r (p, sampleRate, 512);
        r.run (r.samples (c.seconds), sine (carrierHz, 0.5f, sampleRate));

        const auto settled = (size_t) r.samples (0.5);
        EXPECT_NEAR (modulationRateHz (r.out[0], sampleRate, carrierHz, settled), c.leftHz, 0.005 * c.leftHz);
        EXPECT_NEAR (modulationRateHz (r.out[1], sampleRate, carrierHz, settled), c.rightHz, 0.005 * c.rightHz);
    }
}

// Moving the chorus between "Post" and "Pre" while it sounds: the wet part fades out over 35 ms,
// the position changes only then, the output is the untouched input for the 49 ms hold (counted in
// whole blocks), and the wet part fades back in. Switching back before the fade-out ends still
// completes the switch, at the old position.
TEST (RackChorus, PositionSwitchFadesOutMovesHoldsAndFadesIn)
{
    constexpr int block = 64;
    constexpr size_t frame = (size_t) RackFrame::rackLength; // the switch's steps fall on frame starts

    for (const bool switchBack : { false, true })
    {
        SCOPED_TRACE (switchBack ? "Post to Pre and back at once" : "Post to Pre");
        auto p = chorusOnly();
        p.chorusRackPrePost = true;
        RackRunner r (p, 48000.0, block);
        const auto noise = seededNoise (48000.0);
        r.run (r.samples (0.5), noise);
        ASSERT_TRUE (r.rack.isChorusPostReverb());

        const auto switchAt = nextFrameStart ((size_t) r.position);
        const auto fadeEnd = switchAt + (size_t) r.samples (0.035);
        r.params.chorusRackPrePost = false;
        size_t movedAt = 0;
        r.run (r.samples (0.3), noise, [&] (int64_t at) {
            if (switchBack && (size_t) at == switchAt + frame)
                r.params.chorusRackPrePost = true;

            if (movedAt == 0 && ! r.rack.isChorusPostReverb())
                movedAt = (size_t) at;
        });

        EXPECT_EQ (r.rack.isChorusPostReverb(), switchBack);

        if (! switchBack)
        {
            EXPECT_GE (movedAt, fadeEnd);
        }

        size_t run = 0, longest = 0, longestStart = 0;

        for (size_t i = switchAt; i < r.out[0].size(); ++i)
        {
            run = (r.out[0][i] == r.in[0][i] && r.out[1][i] == r.in[1][i]) ? run + 1 : 0;

            if (run > longest)
            {
                longest = run;
                longestStart = i + 1 - run;
            }
        }

        const auto hold = (size_t) r.samples (0.049);
        EXPECT_GE (longestStart, fadeEnd - 1);
        EXPECT_LE (longestStart, fadeEnd + frame);
        EXPECT_GE (longest, hold - frame);
        EXPECT_LE (longest, hold + frame);
        EXPECT_LT (longestStart + longest, r.out[0].size() - (size_t) r.samples (0.1)); // it sounds again
    }
}

// A chorus that waits to start is silent, so a new position applies at once.
TEST (RackChorus, PositionAppliesAtOnceWhileWaitingToStart)
{
    RackRunner r (chorusOnly (false), 48000.0, 64);
    r.runSilence (r.samples (0.1));
    r.params.chorusRackOn = true;
    r.params.chorusRackPrePost = true;
    r.runSilence (RackFrame::rackLength);
    ASSERT_TRUE (r.rack.isChorusPostReverb());

    r.params.chorusRackPrePost = false;
    r.runSilence (RackFrame::rackLength);
    EXPECT_FALSE (r.rack.isChorusPostReverb());
}

// A transport start re-arms the start wait. Arming used to force the wet part to zero at once;
// it must fade out, wait, and fade back in.
TEST (RackChorus, TransportStartFadesInsteadOfCutting)
{
    RackRunner r (chorusOnly(), 48000.0, 128);
    const auto input = sine (220.0, 0.25f, 48000.0);
    r.run (r.samples (1.0), input);

    const auto startAt = (size_t) r.position;
    r.params.transportStarted = true;
    r.run (128, input);
    r.params.transportStarted = false;
    r.run (r.samples (1.0), input);

    for (int ch = 0; ch < 2; ++ch)
        expectNoClick (r.out[ch], startAt, (size_t) r.samples (0.1), "transport start");

    const auto late = (size_t) r.samples (1.5);
    EXPECT_NE (firstDifference (r, late), r.out[0].size()); // chorused again
}

TEST (RackChorus, MonoBlocksRunBothEnginesAndWriteTheLeftChannel)
{
    RackRunner r (chorusOnly(), 48000.0, 128, 1);
    r.run (r.samples (0.5), sine (220.0, 0.25f, 48000.0));

    EXPECT_TRUE (allFinite (r.out[0]));
    EXPECT_GT (maxStep (r.out[0], 0, r.out[0].size()), 0.0f);
    EXPECT_NE (firstDifference (r, (size_t) r.samples (0.2)), r.out[0].size());
}
