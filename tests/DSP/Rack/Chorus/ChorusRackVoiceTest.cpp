/*
 * Compares two hand-written DSP classes with their JUCE counterparts, sample by sample and without
 * a tolerance. Each pair gets the same seeded noise, the same settings and the same block borders,
 * because glides and state snapping can depend on where a block ends. Both sides work in place on
 * their own copy of the input, and the copies are compared once the whole signal has run.
 */
#include "DSP/Rack/Chorus/ChorusRackVoice.h"
#include "DSP/Rack/RackBiquad.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
/** True when both are the same float, or both NaN. */
bool sameSample (float a, float b)
{
    // Equality alone would accept +0 against -0, so the sign bits are compared as well. NaN never
    // equals itself and takes the second branch, where its payload is ignored.
    return a == b ? std::signbit (a) == std::signbit (b) : (std::isnan (a) && std::isnan (b));
}

std::vector<float> noise (int length, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> amplitude (-0.5f, 0.5f);
    std::vector<float> x ((size_t) length);

    for (auto& v : x)
        v = amplitude (generator);

    return x;
}

/** Settings applied to both voices at a sample position. */
struct Change
{
    // Takes effect at the first block that starts at or after this position: 3000 becomes 3003
    // with blocks of 13 and 3072 with blocks of 512. Entries must be in ascending order, because
    // the loop only moves forward through them.
    int at;
    float rate, depth, centreMs, feedback, mix;
    bool reset;
};

// The voice is JUCE's chorus algorithm rewritten inline: any change of an operation or of its
// order, of a glide or of the line's indexing shows up as a differing bit against the original.
TEST (ChorusRackVoice, MatchesJuceChorusToTheBit)
{
    const Change changes[] = {
        { 0, 0.15f, 0.25f, 25.0f, 0.25f, 1.0f, false },    { 3000, 2.5f, 0.9f, 25.9f, 0.3f, 1.0f, false },
        { 9000, 7.0f, 0.05f, 40.0f, -0.5f, 0.6f, false },  { 15000, 0.02f, 1.0f, 1.0f, 0.9f, 0.0f, false },
        { 21000, 1.1f, 0.4f, 99.0f, 0.0f, 1.0f, true },   { 26000, 3.0f, 0.7f, 12.0f, 0.2f, 0.3f, false },
    };

    for (const double sampleRate : { 44100.0, 96000.0 })
    {
        for (const int blockSize : { 1, 13, 512 })
        {
            const int maximumBlock = 512;
            juce::dsp::Chorus<float> reference;
            reference.prepare ({ sampleRate, (juce::uint32) maximumBlock, 1 });
            ChorusRackVoice voice;
            voice.prepare (sampleRate);

            auto input = noise (32000, 5);
            // Lands between the changes at 15000 and 21000, while feedback is 0.9, so it can keep
            // circulating until the reset that comes with the later change.
            input[20000] = std::numeric_limits<float>::quiet_NaN(); // both must carry it until the reset
            std::vector<float> expected (input), got (input);
            size_t next = 0;

            for (int start = 0; start < (int) input.size(); start += blockSize)
            {
                const int n = std::min (blockSize, (int) input.size() - start);

                // A loop rather than a single test, so that several changes due by the same block
                // start are all applied, in order, before its samples run.
                while (next < std::size (changes) && changes[next].at <= start)
                {
                    const auto& c = changes[next++];

                    if (c.reset)
                    {
                        reference.reset();
                        voice.reset();
                    }

                    reference.setRate (c.rate);
                    reference.setDepth (c.depth);
                    reference.setCentreDelay (c.centreMs);
                    reference.setFeedback (c.feedback);
                    reference.setMix (c.mix);
                    voice.setRate (c.rate);
                    voice.setDepth (c.depth);
                    voice.setCentreDelay (c.centreMs);
                    voice.setFeedback (c.feedback);
                    voice.setMix (c.mix);
                }

                // The block is only a view of expected and takes an array of channel pointers,
                // hence the address of this local pointer.
                float* channel = expected.data() + start;
                juce::dsp::AudioBlock<float> block (&channel, 1, (size_t) n);
                reference.process (juce::dsp::ProcessContextReplacing<float> (block));
                voice.process (got.data() + start, got.data() + start, n);
            }

            for (size_t i = 0; i < got.size(); ++i)
                ASSERT_TRUE (sameSample (got[i], expected[i]))
                    << sampleRate << " Hz, blocks of " << blockSize << ", sample " << i << ": " << got[i] << " vs "
                    << expected[i];
        }
    }
}

TEST (RackBiquad, MatchesJuceIirFilterToTheBit)
{
    const auto designs = {
        juce::dsp::IIR::Coefficients<float>::makeHighShelf (48000.0, 14000.0f, 0.707f, 0.7f),
        juce::dsp::IIR::Coefficients<float>::makeHighPass (44100.0, 60.0f, 0.707f),
        juce::dsp::IIR::Coefficients<float>::makePeakFilter (96000.0, 1000.0f, 4.0f, 3.0f),
    };

    for (const auto& design : designs)
    {
        juce::dsp::IIR::Filter<float> reference (design);
        RackBiquad biquad;
        biquad.setCoefficients (design->getRawCoefficients());

        // Blocks ending in near-silence exercise the snapping of the states to zero.
        auto signal = noise (4096, 9);

        // This scales the second half to at most 5e-10, so the filter states ring down towards
        // zero.
        for (size_t i = 2048; i < signal.size(); ++i)
            signal[i] *= 1.0e-9f;

        auto expected = signal;

        // The blocks have a fixed size of 256, so the signal length must stay a multiple of it, as
        // 4096 is, or the last block would run past the end.
        for (size_t start = 0; start < signal.size(); start += 256)
        {
            float* channel = expected.data() + start;
            juce::dsp::AudioBlock<float> block (&channel, 1, 256);
            reference.process (juce::dsp::ProcessContextReplacing<float> (block));

            for (size_t i = start; i < start + 256; ++i)
                signal[i] = biquad.process (signal[i]);

            // JUCE's filter snaps its states at the end of each process call, so the biquad must
            // do so at the same sample, or the two would drift apart in the quiet half.
            biquad.snapToZero();
        }

        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_TRUE (sameSample (signal[i], expected[i])) << "sample " << i;
    }
}
} // namespace
