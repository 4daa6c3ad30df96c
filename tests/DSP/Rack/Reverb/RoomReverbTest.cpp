/*
 * Runs CombAllpassReverb beside juce::Reverb on the same random audio and requires each output
 * block to match byte for byte. Every script plays two phases of 200 blocks and sets the sample
 * rate before each on the same two objects, so whatever survives a rate change is tested too. One
 * seeded generator supplies parameters, block lengths and samples in turn, and both reverbs get
 * equal input.
 */
#include "DSP/Rack/Reverb/CombAllpassReverb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
// The short room's reverb must stay juce::Reverb's mono path to the last bit: the room's sound is
// defined by it. Both run the same script of blocks, parameter changes, resets and rate changes.
struct Script
{
    const char* name;
    double firstRate, secondRate;
    bool freezeOnce;
};

const Script scripts[] = {
    { "44.1 kHz then 48 kHz", 44100.0, 48000.0, false },
    { "96 kHz then 22.05 kHz", 96000.0, 22050.0, false },
    { "48 kHz with a frozen stretch, then 48 kHz again", 48000.0, 48000.0, true },
};

juce::Reverb::Parameters randomParameters (std::mt19937& rng, bool frozen)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    juce::Reverb::Parameters p;
    p.roomSize = unit (rng);
    p.damping = unit (rng);
    p.wetLevel = unit (rng);
    p.dryLevel = unit (rng);
    p.width = unit (rng);
    p.freezeMode = frozen ? 1.0f : 0.0f;
    return p;
}

TEST (RoomReverb, MatchesJuceReverbMonoBitForBit)
{
    for (const auto& script : scripts)
    {
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> signal (-1.0f, 1.0f);
        std::uniform_int_distribution<int> blockSize (1, 300);

        juce::Reverb reference;
        CombAllpassReverb room;
        size_t compared = 0;

        for (int phase = 0; phase < 2; ++phase)
        {
            const auto rate = phase == 0 ? script.firstRate : script.secondRate;
            reference.setSampleRate (rate);
            room.setSampleRate (rate);

            for (int block = 0; block < 200; ++block)
            {
                // Updates land on blocks 0, 37, 74, 111, 148 and 185, so a freeze set at block 74
                // lasts 37 blocks, until the next draw.
                if (block % 37 == 0)
                {
                    const auto p = randomParameters (rng, script.freezeOnce && block == 74);
                    reference.setParameters (p);
                    room.setParameters (p);
                }

                if (block == 150)
                {
                    reference.reset();
                    room.reset();
                }

                std::vector<float> x ((size_t) blockSize (rng));

                for (auto& v : x)
                    v = 0.5f * signal (rng);

                // Both calls work in place, so the copy must be taken before the reference
                // overwrites x.
                auto y = x;
                reference.processMono (x.data(), (int) x.size());
                room.processMono (y.data(), (int) y.size());

                // Comparing bytes is stricter than ==, which would accept 0.0f against -0.0f.
                ASSERT_EQ (std::memcmp (x.data(), y.data(), x.size() * sizeof (float)), 0)
                    << script.name << ", phase " << phase << ", block " << block;
                compared += x.size();
            }
        }

        // Shows that the loops did real work: 400 blocks come to about 60000 samples.
        EXPECT_GT (compared, 10000u) << script.name;
    }
}
} // namespace
