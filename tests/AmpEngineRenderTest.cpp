/*
 * Plays one plucked note per sample rate through the amp engine in each of 32 voicings, in blocks
 * of 128. A render is judged for finite samples first, then for peak, then for level window by
 * window.
 */
#include "AmpEngineTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace AmpTest;

// The engine's own output (before any sanitiser): every amp setup must stay finite, audible and
// well inside the chain's +-4 clamp for a plucked note.
TEST (AmpEngineRender, EveryVoicingRendersAPluckFiniteAudibleAndBelowFour)
{
    constexpr double seconds = 1.2;
    constexpr float ceiling = 4.0f;
    constexpr float audibleRms = 1.0e-3f; // -60 dBFS
    constexpr size_t windows = 6;

    for (const double rate : { 44100.0, 96000.0 })
    {
        const auto input = pluck (rate, seconds);

        for (int combo = 0; combo < 32; ++combo)
        {
            // The five low bits of combo are the five switches: 5 = 1 + 4 gives a tight 7170 with
            // the EL84.
            const Voicing v { (combo & 1) != 0, (combo & 2) != 0, (combo & 4) != 0, (combo & 8) != 0,
                              (combo & 16) != 0 };
            const auto out = render (makeParameters (v), input, rate, 128);
            const auto label = ::testing::Message() << "rate " << rate << (v.use7170 ? " 7170" : " 777")
                                                    << (v.sixL6 ? " 6L6" : " EL84") << (v.tight ? " tight" : "")
                                                    << (v.bright ? " bright" : "") << (v.sag ? " sag" : "");

            ASSERT_TRUE (allFinite (out)) << label;
            EXPECT_LT (peak (out), ceiling) << label;

            // Judging sixths of the render separately keeps a loud attack from hiding a tail that
            // has died away.
            const auto window = out.size() / windows;

            for (size_t w = 0; w < windows; ++w)
                EXPECT_GT (rms (out, w * window, (w + 1) * window), audibleRms) << label << " window " << w;
        }
    }
}
} // namespace
