/*
 * Holds the shimmer voice to two references, bit for bit. The first part feeds the voice's filter
 * and a JUCE filter the same settings and the same random samples. The second renders two voices
 * together in short blocks and compares each with a twin that ran alone over the whole signal. The
 * random streams are seeded, so a failure repeats. Since the comparisons allow no tolerance, even
 * a reordering of the arithmetic in the voice can fail them.
 */
#include "DSP/Rack/Reverb/ReverbRackShimmerVoice.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
struct FilterCase
{
    double sampleRate;
    float cutoffHz;
    float resonance;
    bool highPass;
};

class ReverbRackShimmerVoiceFilter : public ::testing::TestWithParam<FilterCase>
{
};

// JUCE's state-variable filter is the oracle: the voice's own filter must give its bits for both
// responses, across cutoffs and rates, through a change of cutoff and a reset.
TEST_P (ReverbRackShimmerVoiceFilter, GivesTheBitsOfJuceStateVariableFilter)
{
    const auto& param = GetParam();
    ReverbRackShimmerVoice::Filter filter;
    juce::dsp::StateVariableTPTFilter<float> reference;
    filter.setHighPass (param.highPass);
    reference.setType (param.highPass ? juce::dsp::StateVariableTPTFilterType::highpass
                                      : juce::dsp::StateVariableTPTFilterType::lowpass);
    filter.setResonance (param.resonance);
    reference.setResonance (param.resonance);
    filter.prepare (param.sampleRate);
    reference.prepare ({param.sampleRate, 512, 1});
    filter.setCutoffFrequency (param.cutoffHz);
    reference.setCutoffFrequency (param.cutoffHz);

    juce::Random random (43);
    std::vector<float> output, expected;

    for (int i = 0; i < 6000; ++i)
    {
        if (i == 2000)
        {
            filter.setCutoffFrequency (0.5f * param.cutoffHz);
            reference.setCutoffFrequency (0.5f * param.cutoffHz);
        }

        if (i == 4000)
        {
            filter.reset();
            reference.reset();
        }

        const auto x = random.nextFloat() - 0.5f;
        output.push_back (filter.processSample (x));
        expected.push_back (reference.processSample (0, x));
    }

    // Vector equality fails on a NaN even where both sides hold one, so passing also means that
    // neither filter ran into NaN.
    EXPECT_EQ (output, expected);
}

INSTANTIATE_TEST_SUITE_P (Cases, ReverbRackShimmerVoiceFilter,
                          ::testing::Values (FilterCase{48000.0, 220.0f, 0.7071f, true},
                                             FilterCase{48000.0, 4800.0f, 0.7071f, false},
                                             FilterCase{44100.0, 2975.0f, 0.7071f, false},
                                             FilterCase{96000.0, 90.0f, 2.0f, true},
                                             FilterCase{22050.0, 9000.0f, 0.3f, false}));

// Two voices run side by side must each give what they give alone, also when they shift apart
// (one up, one down), run with different windows, one of them is silent, or an input is not finite.
TEST (ReverbRackShimmerVoicePair, MatchesEachVoiceAlone)
{
    struct Voicing
    {
        float semitones, windowMs, mix;
    };

    const Voicing pairs[][2]{{{12.0f, 26.0f, 1.0f}, {12.0f, 27.04f, 1.0f}},
                             {{12.0f, 16.0f, 1.0f}, {-12.0f, 90.0f, 0.7f}},
                             {{5.0f, 30.0f, 1.0f}, {12.0f, 26.0f, 0.0f}}};

    for (const auto& voicing : pairs)
    {
        ReverbRackShimmerVoice pair[2], alone[2];
        const auto length = 20000;
        std::vector<float> input[2], expected[2], output[2];
        juce::Random random (37);

        for (int v = 0; v < 2; ++v)
        {
            // Both copies get the same calls in the same order, so a difference in output can come
            // only from the way they are rendered.
            for (auto* voice : {&pair[v], &alone[v]})
            {
                voice->prepare (48000.0);
                voice->setSemitones (voicing[v].semitones);
                voice->setWindowMs (voicing[v].windowMs);
                // The first argument is 200 for the first voice and 300 for the second, so
                // settings mixed up between the two would show.
                voice->setBand (200.0f + 100.0f * (float) v, 4800.0f);
                voice->setMix (voicing[v].mix);
            }

            input[v].resize ((size_t) length);

            for (auto& x : input[v])
                x = random.nextFloat() - 0.5f;

            // The NaN sits at sample 10000 for the first voice and 10001 for the second: the same
            // block below, but not the same sample pair, so each voice meets it while its
            // partner's input is finite.
            input[v][(size_t) length / 2 + (size_t) v] = std::numeric_limits<float>::quiet_NaN();

            expected[v] = output[v] = input[v];
            alone[v].process (expected[v].data(), expected[v].data(), length);
        }

        // Blocks of 100 stand against the single call of 20000 above, so the voices' state has to
        // carry over block borders exactly.
        for (int start = 0; start < length; start += 100)
            ReverbRackShimmerVoice::processPair (pair[0], pair[1], output[0].data() + start, output[1].data() + start,
                                                 output[0].data() + start, output[1].data() + start,
                                                 std::min (100, length - start));

        // As NaN never equals itself, this also demands that the planted NaN leaves none in the
        // output.
        EXPECT_EQ (output[0], expected[0]);
        EXPECT_EQ (output[1], expected[1]);
    }
}
} // namespace
