#include "DSP/Amp/AmpEngineTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace AmpTest;

struct Setup
{
    const char* name;
    BlockParameters params;
};

/** Busy setups with all the start-up fades, so that every block-rate decision of the engine is
    exercised. */
std::vector<Setup> busySetups()
{
    std::vector<Setup> setups;

    for (const bool use7170 : { true, false })
    {
        setups.push_back ({ use7170 ? "7170 EL84 tight bright sag" : "777 6L6 tight bright sag",
                            withoutCabinets (makeBusyParameters ({ use7170, ! use7170, true, true, true })) });
    }

    return setups;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float m = 0.0f;

    for (size_t i = 0; i < a.size(); ++i)
        m = std::max (m, std::abs (a[i] - b[i]));

    return m;
}

// The engine makes its block-rate decisions on its own 64-sample grid and advances every ramp one
// sample at a time, so the host's block size changes nothing at all: the renders agree to the bit.
TEST (AmpEngineBlockSize, OutputDoesNotDependOnHostBlockSize)
{
    constexpr double rate = 48000.0;
    const auto input = pluck (rate, 0.8);

    for (const auto& setup : busySetups())
    {
        const auto reference = render (setup.params, input, rate, 128);
        ASSERT_GT (peak (reference), 0.01f) << setup.name;

        for (const size_t blockSize : { size_t (1), size_t (13), size_t (813) })
            EXPECT_EQ (largestDifference (render (setup.params, input, rate, blockSize), reference), 0.0f)
                << setup.name << ", blocks of " << blockSize;
    }
}

// Presence and depth are designed once per 64 samples while they ramp: a long host block must give
// what feeding the same samples in pieces of 64 gives.
TEST (AmpEngineBlockSize, PresenceAndDepthRampsRunInPiecesOf64)
{
    constexpr double rate = 44100.0;
    constexpr size_t stepAt = 8192; // a multiple of both block sizes
    const auto input = pluck (rate, 0.5);

    for (const bool use7170 : { true, false })
    {
        const auto stepKnobs = [] (size_t first, BlockParameters& p)
        {
            if (first != stepAt)
                return false;

            p.ampPresence = 10.0f;
            p.ampDepth = 0.0f;
            return true;
        };

        const auto params = withoutCabinets (makeParameters ({ use7170, true, false, false, false }));
        const auto whole = render (params, input, rate, 512, stepKnobs);
        const auto pieces = render (params, input, rate, 64, stepKnobs);
        EXPECT_EQ (largestDifference (whole, pieces), 0.0f) << (use7170 ? "7170" : "777");

        // The step must have changed the sound, or the comparison shows nothing.
        const auto unchanged = render (params, input, rate, 512);
        EXPECT_GT (largestDifference (whole, unchanged), 1.0e-3f);
    }
}
} // namespace
