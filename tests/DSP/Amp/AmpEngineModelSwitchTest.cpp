#include "DSP/Amp/AmpEngineTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace AmpTest;

constexpr double rate = 48000.0;
constexpr size_t blockSize = 128;
constexpr size_t switchAt = 188 * blockSize; // also a control-frame boundary
constexpr size_t frame = ControlFrame::length;
const auto fadeSteps = (size_t) std::floor ((double) 0.03f * rate);

/** A 7170 setup whose filters do not follow the channel switch (the input high-pass sits where
    the 777 setting would put it, the HPF switch is off), so that while the 7170 fades out its
    output is exactly the unswitched output times the fade. */
BlockParameters switchNeutral7170()
{
    auto p = makeParameters ({ true, true, false, false, false });
    p.ampHPF = false;
    p.hpfInputNew = 110.0f;
    return p;
}

/** The fade law as the engine applies it: a linear ramp of floor(0.03 x rate) steps, silence at
    or below 1e-5, unity from 0.9999. */
float applyFade (float sample, float g)
{
    return g <= 1.0e-5f ? 0.0f : (g < 0.9999f ? sample * g : sample);
}

TEST (AmpEngineModelSwitch, FadesOutLinearlyThenSilenceToTheNextFrameThenFadesIn)
{
    const auto input = pluck (rate, 1.0);
    const auto params = switchNeutral7170();
    const auto reference = render (params, input, rate, blockSize);
    const auto switched = render (params, input, rate, blockSize,
                                  [] (size_t first, BlockParameters& p)
                                  {
                                      if (first != switchAt)
                                          return false;

                                      p.channelSwitch = false;
                                      return true;
                                  });

    juce::SmoothedValue<float> fade;
    fade.reset (rate, (double) 0.03f);
    fade.setCurrentAndTargetValue (1.0f);
    fade.setTargetValue (0.0f);

    for (size_t k = 0; k < fadeSteps; ++k)
    {
        const auto i = switchAt + k;
        ASSERT_NEAR (switched[i], applyFade (reference[i], fade.getNextValue()), 1.0e-6f) << "fade-out sample " << k;
    }

    // The hand-over waits for the next control frame; until then the block stays silent.
    const auto handOver = (switchAt + fadeSteps + frame - 1) / frame * frame;

    for (size_t i = switchAt + fadeSteps - 1; i < handOver; ++i)
        ASSERT_EQ (switched[i], 0.0f) << "silence at " << i - switchAt;

    // The 777 then rises over the same 30 ms.
    const auto tenth = fadeSteps / 10;
    EXPECT_GT (rms (switched, handOver + fadeSteps - tenth, handOver + fadeSteps),
               5.0f * rms (switched, handOver, handOver + tenth));
    EXPECT_GT (rms (switched, handOver + fadeSteps, handOver + fadeSteps + 4800), 1.0e-3f);
}

TEST (AmpEngineModelSwitch, SwitchingBackDuringTheFadeOutCancelsIt)
{
    constexpr size_t backAt = switchAt + 4 * blockSize; // well inside the 30 ms fade-out
    const auto input = pluck (rate, 1.0);
    const auto params = switchNeutral7170();
    const auto reference = render (params, input, rate, blockSize);
    const auto switched = render (params, input, rate, blockSize,
                                  [] (size_t first, BlockParameters& p)
                                  {
                                      if (first != switchAt && first != backAt)
                                          return false;

                                      p.channelSwitch = first == backAt;
                                      return true;
                                  });

    // The level falls, then rises back to unity from where it was; the 7170 never stops.
    juce::SmoothedValue<float> fade;
    fade.reset (rate, (double) 0.03f);
    fade.setCurrentAndTargetValue (1.0f);
    fade.setTargetValue (0.0f);

    for (size_t i = switchAt; i < backAt + fadeSteps + 1000; ++i)
    {
        if (i == backAt)
            fade.setTargetValue (1.0f);

        ASSERT_NEAR (switched[i], applyFade (reference[i], fade.getNextValue()), 1.0e-6f) << "sample " << i - switchAt;
    }
}
} // namespace
