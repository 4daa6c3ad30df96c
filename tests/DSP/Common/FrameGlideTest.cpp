/*
 * Checks a value that moves to its target in equal steps, one per audio frame. The first target,
 * or the first after a forget, applies at once; a later one starts a full-length glide from the
 * current value and ends exactly on the target.
 */
#include "DSP/Common/FrameGlide.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

TEST (FrameGlide, TakesTheFirstTargetAtOnceThenGlidesInEqualStepsToTheExactTarget)
{
    const int frames = FrameGlide::framesFor (rate);
    ASSERT_EQ (frames, 17); // 23 ms of 64-sample frames at 48 kHz

    FrameGlide glide;
    glide.setTarget (1000.0f, rate);
    EXPECT_FALSE (glide.isGliding());
    EXPECT_EQ (glide.advance(), 1000.0f);

    glide.setTarget (2700.0f, rate);
    float previous = glide.current();

    for (int f = 1; f <= frames; ++f)
    {
        const auto v = glide.advance();
        // (2700 - 1000) / 17 frames is 100 a frame.
        EXPECT_NEAR (v - previous, 100.0f, 0.01f) << "frame " << f;
        previous = v;
    }

    EXPECT_EQ (previous, 2700.0f);
    EXPECT_FALSE (glide.isGliding());
    EXPECT_EQ (glide.advance(), 2700.0f);
}

TEST (FrameGlide, ANewTargetRestartsFromWhereTheGlideIsAndForgetTakesTheNextAtOnce)
{
    FrameGlide glide;
    glide.setTarget (0.0f, rate);
    glide.setTarget (17.0f, rate);

    for (int f = 0; f < 5; ++f)
        glide.advance();

    // 0 to 17 over 17 frames moves 1 a frame, so five frames reach 5.
    ASSERT_NEAR (glide.current(), 5.0f, 1.0e-4f);

    // Back toward 0 from 5, not from 17: no jump.
    glide.setTarget (0.0f, rate);
    EXPECT_NEAR (glide.advance(), 5.0f - 5.0f / 17.0f, 1.0e-4f);

    glide.forget();
    glide.setTarget (42.0f, rate);
    EXPECT_FALSE (glide.isGliding());
    EXPECT_EQ (glide.advance(), 42.0f);
}
} // namespace
