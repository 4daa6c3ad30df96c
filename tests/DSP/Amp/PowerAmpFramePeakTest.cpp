// The power stage's dynamic high-pass (tight, EL84) and the sag detector follow the peak of the
// signal before them, read on the engine's 64-sample control grid. A 64-sample frame holds less
// than a period of a low note, so a peak of one frame rises and falls with where the frame cuts
// the wave: the high-pass cutoff then moves at the 750 Hz frame rate and puts sidebands on the
// note. The peak over two frames (128 samples) covers a whole period of anything from 375 Hz up
// and keeps the cutoff still.

#include "DSP/Amp/AmpEngineTestSupport.h"
#include "Support/ToneLevel.h"

#include <gtest/gtest.h>

namespace
{
using namespace AmpTest;

constexpr double sampleRate = 48000.0;

/** Level of the hz component of x[from, from + length) in dB (a full-scale sine reads 0 dB). */
double toneDb (const std::vector<float>& x, size_t from, size_t length, double hz)
{
    return 20.0 * std::log10 (testTones::amplitude (x.data() + from, length, hz, sampleRate) + 1.0e-30);
}

// 440 Hz at -54 dBFS through each model with tight on and the EL84: the 130 Hz product of the
// note's second harmonic and the 750 Hz frame rate stays far below the note, at every host block.
TEST (PowerAmpFramePeak, TheDynamicHighPassPutsNoFrameRateSidebandOnANote)
{
    struct Case
    {
        const char* name;
        bool use7170;
    };

    for (const auto& c : { Case { "7170", true }, Case { "777", false } })
    {
        auto params = withoutCabinets (makeParameters ({ c.use7170, false, true, false, false }));
        const auto input = sine (sampleRate, 1.5, 440.0, std::pow (10.0f, -54.0f / 20.0f));

        for (const size_t blockSize : { 64u, 128u, 1024u })
        {
            SCOPED_TRACE (testing::Message() << c.name << ", blocks of " << blockSize);
            const auto out = render (params, input, sampleRate, blockSize);
            const auto from = (size_t) (0.5 * sampleRate);
            const auto length = (size_t) sampleRate;
            const auto note = toneDb (out, from, length, 440.0);
            const auto sideband = toneDb (out, from, length, 130.0) - note;
            std::cout << c.name << " blocks of " << blockSize << ": 440 Hz at " << juce::String (note, 1)
                      << " dB, 130 Hz at " << juce::String (sideband, 1) << " dBc\n";

            EXPECT_GT (note, -80.0) << "the note must come through";
            EXPECT_LT (sideband, -85.0);
        }
    }
}
} // namespace
