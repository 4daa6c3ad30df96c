/*
 * Checks the reported tail length at two levels: through a whole processor whose parameters are
 * set by ID, and through computeTailLengthSeconds with inputs a parameter couldn't supply. The
 * expected values come from arithmetic on the room, delay and reverb shares, which add up.
 */
#include "Support/TestProcessor.h"
#include "TailLength.h"

#include <limits>

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();

// Parameters absent from settings keep their defaults, which the expected seconds rely on: the
// unity feedback case needs the default time of 250 ms.
struct TailCase
{
    const char* behaviour;
    std::vector<std::pair<const char*, float>> settings;
    double seconds;
};

void PrintTo (const TailCase& c, std::ostream* os)
{
    *os << c.behaviour;
}

class TailLengthTest : public ProcessorFixture, public ::testing::WithParamInterface<TailCase>
{
};

TEST_P (TailLengthTest, FollowsRoomDelayAndReverb)
{
    for (const auto& [id, value] : GetParam().settings)
        set (id, value);

    const auto tail = processor.getTailLengthSeconds();

    // Infinity needs its own branch because the difference of two infinities is NaN, which no
    // tolerance accepts.
    if (std::isinf (GetParam().seconds))
        EXPECT_TRUE (std::isinf (tail) && tail > 0.0) << tail;
    else
        EXPECT_NEAR (tail, GetParam().seconds, 1.0e-5);
}

// The delay figures fit (time + 0.012) * repeats + 0.25. With 250 ms, 18 repeats at half feedback
// give 0.262 * 18 + 0.25 = 4.966, and 4 at minimum feedback give 1.298. The synced case is the
// first with 2 s in place of 250 ms: 2.012 * 18 + 0.25 = 36.466.
INSTANTIATE_TEST_SUITE_P (Cases, TailLengthTest, ::testing::Values (
    TailCase { "silent rig", {}, 0.0 },
    TailCase { "room only", { { "shortRoomMix", 0.3f } }, 1.0 },
    TailCase { "free delay at half feedback", { { "delayRackOn", 1.0f }, { "delayRackSync", 0.0f }, { "delayRackTime", 250.0f }, { "delayRackFeedback", 0.5f } }, 4.966 },
    TailCase { "free delay at minimum feedback", { { "delayRackOn", 1.0f }, { "delayRackSync", 0.0f }, { "delayRackFeedback", 0.01f } }, 1.298 },
    TailCase { "free delay at unity feedback", { { "delayRackOn", 1.0f }, { "delayRackSync", 0.0f }, { "delayRackFeedback", 1.0f } }, 149.852 },
    TailCase { "synced delay counts the longest division", { { "delayRackOn", 1.0f }, { "delayRackSync", 1.0f } }, 36.466 },
    TailCase { "self-oscillating delay never ends", { { "delayRackOn", 1.0f }, { "delayRackFeedback", 1.01f } }, inf },
    TailCase { "feedback without power adds nothing", { { "delayRackFeedback", 1.5f } }, 0.0 },
    TailCase { "reverb at its centre decay", { { "reverbRackOn", 1.0f }, { "reverbRackDecay", 0.5f }, { "reverbRackPredelay", 22.0f } }, 3.0 * 1.5 * 2.424 + 0.022 + 9.0 },
    TailCase { "reverb and room add up", { { "reverbRackOn", 1.0f }, { "reverbRackDecay", 0.0f }, { "reverbRackPredelay", 0.0f }, { "shortRoomMix", 1.0f } },
               1.0 + 0.1 * 1.5 * 2.424 + 9.0 }),
    [] (const ::testing::TestParamInfo<TailCase>& testInfo)
    {
        // Test names may hold only letters, digits and underscores, so the hyphen of
        // "self-oscillating" is dropped.
        return juce::String (testInfo.param.behaviour).replaceCharacter (' ', '_').retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_").toStdString();
    });

TEST (TailLength, NonFiniteDelaySettingsNeverEnd)
{
    TailInputs in;
    in.delayOn = 1.0f;
    in.delayFeedback = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (computeTailLengthSeconds (in, 48000.0), inf);

    in.delayFeedback = 0.5f;
    in.delayTimeMs = std::numeric_limits<float>::infinity();
    EXPECT_EQ (computeTailLengthSeconds (in, 48000.0), inf);
}

TEST (TailLength, TailsTooLongToCountInSamplesAreInfinite)
{
    TailInputs in;
    in.delayOn = 1.0f;
    in.delayFeedback = 1.0f;
    in.delayTimeMs = 2000.0f;

    // Unity feedback counts 571 repeats, giving 1149.102 s.
    const auto seconds = (2.0 + 0.012) * 571.0 + 0.25;
    EXPECT_NEAR (computeTailLengthSeconds (in, 44100.0), seconds, 1.0e-6);
    EXPECT_NEAR (computeTailLengthSeconds (in, std::numeric_limits<double>::quiet_NaN()), seconds, 1.0e-6);
    // At 1.0e7 Hz that is about 1.1e10 samples, more than a 32-bit int holds; at 44100 Hz it is
    // about 5.1e7. A NaN rate leaves the seconds unchanged.
    EXPECT_EQ (computeTailLengthSeconds (in, 1.0e7), inf);
}
} // namespace
