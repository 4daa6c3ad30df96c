/*
 * Checks the reverb tank on its own, mainly through its getters: the default settings and their
 * comparison, buffer sizes at two rates, limits on delays and gains, the variation drawn from the
 * seed and the glide after a change of rate. Most tests fill a settings record, build a tank with
 * tankAt() and read what it made of the record. Loop gains are read as targets, since the current
 * value of a smoothed quantity may still be on its way. The table of defaults serves twice, for
 * the values and for the order of the fields.
 */
#include "DSP/Common/LogSkewMap.h"
#include "DSP/Rack/Reverb/ReverbRack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Settings = ReverbRackSettings;
using Tank = ReverbRackTank;

// Compares unequal to everything, itself included, which the equality cases below build on.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

std::string caseName (std::string behaviour)
{
    for (auto& c : behaviour)
        if (! std::isalnum ((unsigned char) c))
            c = '_';

    return behaviour;
}

// Prepares first and applies the settings afterwards, so the record is worked out at the wanted
// rate. Without a record the tank gets the defaults, which it already holds from its constructor.
std::unique_ptr<Tank> tankAt (double sampleRate, const Settings& settings = {})
{
    auto tank = std::make_unique<Tank>();
    tank->prepare (sampleRate);
    tank->setSettings (settings);
    return tank;
}

struct FieldDefault
{
    const char* name;
    // A pointer to member, so one loop can read or change a field in whichever record it is
    // applied to.
    Settings::FloatField field;
    float value;
};

// The record's defaults, field by field in record order.
const std::vector<FieldDefault> fieldDefaults {
    { "decay", &Settings::decay, 0.68f }, { "damping", &Settings::damping, 0.3f },
    { "wetLevel", &Settings::wetLevel, 1.0f }, { "dryLevel", &Settings::dryLevel, 0.0f },
    { "preDelayMs", &Settings::preDelayMs, 22.0f }, { "width", &Settings::width, 1.8f },
    { "earlyDistance", &Settings::earlyDistance, 0.5f }, { "inputDiffusion", &Settings::inputDiffusion, 0.72f },
    { "tankDiffusion", &Settings::tankDiffusion, 1.0f }, { "modRate", &Settings::modRate, 0.23f },
    { "modDepth", &Settings::modDepth, 0.6f }, { "bassMultiplier", &Settings::bassMultiplier, 1.6f },
    { "crossover", &Settings::crossover, 0.34f }, { "inputBandwidth", &Settings::inputBandwidth, 0.62f },
    { "tailTone", &Settings::tailTone, 0.54f }, { "ambience", &Settings::ambience, 0.5f },
    { "seed", &Settings::seed, 1.0f }, { "decayMinSeconds", &Settings::decayMinSeconds, 0.1f },
    { "decayMidSeconds", &Settings::decayMidSeconds, 3.0f }, { "decayMaxSeconds", &Settings::decayMaxSeconds, 10.0f },
    { "feedbackFloor", &Settings::feedbackFloor, 0.0f }, { "feedbackCeiling", &Settings::feedbackCeiling, 0.85f },
    { "inputBandwidthBase", &Settings::inputBandwidthBase, 0.8f }, { "inputAllpass1Ms", &Settings::inputAllpass1Ms, 3.15f },
    { "inputAllpass1Gain", &Settings::inputAllpass1Gain, 0.74f }, { "inputAllpass2Ms", &Settings::inputAllpass2Ms, 5.55f },
    { "inputAllpass2Gain", &Settings::inputAllpass2Gain, 0.71f }, { "inputAllpass3Ms", &Settings::inputAllpass3Ms, 8.25f },
    { "inputAllpass3Gain", &Settings::inputAllpass3Gain, 0.62f }, { "loopDelayMs", &Settings::loopDelayMs, 57.0f },
    { "outputTap1Ms", &Settings::outputTap1Ms, 57.0f }, { "outputTap2Ms", &Settings::outputTap2Ms, 127.0f },
    { "outputTap3Ms", &Settings::outputTap3Ms, 88.0f }, { "outputTap4Ms", &Settings::outputTap4Ms, 151.0f },
    { "tankAllpass1Ms", &Settings::tankAllpass1Ms, 36.5f }, { "tankAllpass1Gain", &Settings::tankAllpass1Gain, -0.67f },
    { "tankAllpass2Ms", &Settings::tankAllpass2Ms, 30.0f }, { "tankAllpass2Gain", &Settings::tankAllpass2Gain, 0.56f },
    { "tankAllpass3Ms", &Settings::tankAllpass3Ms, 73.0f }, { "tankAllpass3Gain", &Settings::tankAllpass3Gain, -0.3f },
    { "reserved", &Settings::reserved, 1.5f }, { "tankAllpass1ModDepth", &Settings::tankAllpass1ModDepth, 1.0556f },
    { "tankAllpass3ModDepth", &Settings::tankAllpass3ModDepth, 0.6667f }, { "outputAllpass1Ms", &Settings::outputAllpass1Ms, 2.25f },
    { "outputAllpass1Gain", &Settings::outputAllpass1Gain, 0.44f }, { "outputAllpass2Ms", &Settings::outputAllpass2Ms, 1.2f },
    { "outputAllpass2Gain", &Settings::outputAllpass2Gain, 0.31f }, { "outputAllpass3Ms", &Settings::outputAllpass3Ms, 4.1f },
    { "outputAllpass3Gain", &Settings::outputAllpass3Gain, 0.27f }, { "earlyTap1Ms", &Settings::earlyTap1Ms, 1.75f },
    { "earlyTap2Ms", &Settings::earlyTap2Ms, 3.95f }, { "earlyTap3Ms", &Settings::earlyTap3Ms, 6.4f },
    { "earlyTap4Ms", &Settings::earlyTap4Ms, 8.9f }, { "earlyTap5Ms", &Settings::earlyTap5Ms, 12.4f },
    { "earlyLevel", &Settings::earlyLevel, 0.24f }, { "earlyTap1Gain", &Settings::earlyTap1Gain, 0.56f },
    { "earlyTap2Gain", &Settings::earlyTap2Gain, 0.38f }, { "earlyTap3Gain", &Settings::earlyTap3Gain, 0.27f },
    { "earlyTap4Gain", &Settings::earlyTap4Gain, 0.21f }, { "earlyTap5Gain", &Settings::earlyTap5Gain, 0.14f },
    { "earlyCross", &Settings::earlyCross, -0.3f }, { "crossTap1Ms", &Settings::crossTap1Ms, 29.0f },
    { "crossTap2Ms", &Settings::crossTap2Ms, 47.5f }, { "crossTap1Gain", &Settings::crossTap1Gain, 0.12f },
    { "crossTap2Gain", &Settings::crossTap2Gain, 0.07f }, { "crossTap2Polarity", &Settings::crossTap2Polarity, -0.25f },
    { "crossTapLevel", &Settings::crossTapLevel, 1.0f }, { "crossTapSpread", &Settings::crossTapSpread, 0.08f },
    { "sideTone", &Settings::sideTone, 0.15f }, { "outputTone", &Settings::outputTone, 0.1f },
    { "presence", &Settings::presence, 1.0f }, { "inputGain", &Settings::inputGain, 1.3f },
    { "lateSend", &Settings::lateSend, 0.9f }, { "lateLevel", &Settings::lateLevel, 0.34f },
    { "lateDecayMaxSeconds", &Settings::lateDecayMaxSeconds, 10.0f }, { "lateDamping", &Settings::lateDamping, 0.18f },
    { "lateDelayMs", &Settings::lateDelayMs, 230.0f }, { "lateSize", &Settings::lateSize, 1.0f },
    { "variant", &Settings::variant, 1.0f }, { "variantDrive", &Settings::variantDrive, 0.7f },
    { "variantSaturation", &Settings::variantSaturation, 0.45f }, { "outputGainDb", &Settings::outputGainDb, 0.0f },
};

TEST (ReverbTankSettings, DefaultsAreTheRecordOfTheConstructedTank)
{
    const Settings defaults;
    // Stops here if the lengths differ, as a field without an entry would go unchecked. The
    // comparison test also indexes this table by the slots of the field list.
    ASSERT_EQ (fieldDefaults.size(), (size_t) Settings::numFloatFields);

    for (const auto& f : fieldDefaults)
        EXPECT_EQ (defaults.*(f.field), f.value) << f.name;

    EXPECT_EQ (defaults.mode, 0);
    // A tank that was only constructed, with no prepare and no settings, must already report the
    // defaults.
    EXPECT_TRUE (Tank().getSettings() == defaults);
}

// The comparison walks the field list: a field missing from it would let a change slip past the
// tank, and a field listed out of order would hide one.
TEST (ReverbTankSettings, ComparisonCoversEveryFloatFieldInRecordOrder)
{
    // Compares pointers to members, not values: two fields with the same default, such as
    // decayMaxSeconds and lateDecayMaxSeconds at 10, are still told apart.
    for (size_t i = 0; i < Settings::floatFields.size(); ++i)
        EXPECT_EQ (Settings::floatFields[i], fieldDefaults[i].field) << "slot " << i << " should be " << fieldDefaults[i].name;

    for (size_t i = 0; i < Settings::floatFields.size(); ++i)
    {
        Settings changed;
        // One field changes per round, on a fresh record. At the largest default, 230 ms,
        // neighbouring floats are about 0.000015 apart, so 0.001 gives a different value in every
        // slot.
        changed.*(Settings::floatFields[i]) += 0.001f;
        EXPECT_FALSE (changed == Settings {}) << fieldDefaults[i].name;
        EXPECT_TRUE (changed != Settings {}) << fieldDefaults[i].name;
    }

    // The mode is not in the list of float fields, so it needs a check of its own.
    Settings otherMode;
    otherMode.mode = 1;
    EXPECT_FALSE (otherMode == Settings {});
}

struct EqualityCase
{
    const char* behaviour;
    float left;
    float right;
    bool equal;
};

class ReverbTankSettingsEquality : public ::testing::TestWithParam<EqualityCase>
{
};

TEST_P (ReverbTankSettingsEquality, IsAnOrderedComparisonOfEveryField)
{
    // The first and the last field of the list and one in between, so a comparison that stops
    // early or starts late would fail.
    for (auto field : { &Settings::decay, &Settings::outputGainDb, &Settings::reserved })
    {
        Settings a, b;
        a.*field = GetParam().left;
        b.*field = GetParam().right;
        // The comparison is by value, not by bytes: comparing memory would call 0 and -0 different
        // and two copies of the same NaN equal.
        EXPECT_EQ (a == b, GetParam().equal);
        EXPECT_EQ (a == a, ! std::isnan (GetParam().left)) << "a record holding a NaN is unequal even to itself";
    }
}

// The last case differs by one float step, 2^-25 or about 3e-8 at 0.25, so the comparison has no
// tolerance.
INSTANTIATE_TEST_SUITE_P (Cases, ReverbTankSettingsEquality,
                          ::testing::Values (EqualityCase { "identical finite values", 0.25f, 0.25f, true },
                                             EqualityCase { "signed zeros compare equal", 0.0f, -0.0f, true },
                                             EqualityCase { "one NaN", nan, 0.25f, false },
                                             EqualityCase { "the same NaN on both sides", nan, nan, false },
                                             EqualityCase { "neighbouring floats", 0.25f, std::nextafter (0.25f, 1.0f), false }),
                          [] (const auto& testInfo) { return caseName (testInfo.param.behaviour); });

struct LayoutCase
{
    double sampleRate;
    // Expected sizes in samples. The three input allpasses are of equal size, so one number stands
    // for them.
    int preDelay, early, loop, late, inputAllpass, earlyAllpass;
    int tankAllpass[3], sideAllpass[3], lateAllpass[2];
    // Left and right have their own stage counts, and in both rates below they differ in every
    // slot.
    int tapLeft[4], tapRight[4], smearLeft[3], smearRight[3];
    // 0.11 s in samples at both rates: 4851 at 44.1 kHz and 5280 at 48 kHz.
    int driftInterval;
};

class ReverbTankLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (ReverbTankLayout, BuffersAndStagesHoldTheLongestDelaysAtTheRate)
{
    const auto& expected = GetParam();
    const auto tank = tankAt (expected.sampleRate);
    const auto layout = tank->getLayout();

    EXPECT_EQ (layout.preDelay, expected.preDelay);
    EXPECT_EQ (layout.early, expected.early);
    EXPECT_EQ (layout.loop, expected.loop);
    EXPECT_EQ (layout.late, expected.late);
    EXPECT_EQ (layout.earlyAllpass, expected.earlyAllpass);

    // The index is printed with each failure, as the loop would otherwise hide which of the three
    // stages is off.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (layout.inputAllpass[i], expected.inputAllpass) << i;
        EXPECT_EQ (layout.tankAllpass[i], expected.tankAllpass[i]) << i;
        EXPECT_EQ (layout.sideAllpass[i], expected.sideAllpass[i]) << i;
        EXPECT_EQ (layout.smearStagesLeft[i], expected.smearLeft[i]) << i;
        EXPECT_EQ (layout.smearStagesRight[i], expected.smearRight[i]) << i;
    }

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (layout.lateAllpass[i], expected.lateAllpass[i]) << i;

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (layout.tapStagesLeft[i], expected.tapLeft[i]) << i;
        EXPECT_EQ (layout.tapStagesRight[i], expected.tapRight[i]) << i;
    }

    EXPECT_EQ (tank->getDriftInterval(), expected.driftInterval);
}

// Sizes are ceil of the single-precision product of rate and seconds: 0.18 s at 44.1 kHz gives
// 7939, one more than the exact product.
INSTANTIATE_TEST_SUITE_P (Rates, ReverbTankLayout,
                          ::testing::Values (LayoutCase { 44100.0, 11482, 4426, 463066, 551266, 1347, 818,
                                                          { 8315, 10079, 11843 }, { 1083, 554, 1083 }, { 6198, 7963 },
                                                          { 578, 1045, 1645, 2377 }, { 692, 1195, 1848, 2703 },
                                                          { 31, 58, 105 }, { 37, 50, 120 }, 4851 },
                                             LayoutCase { 48000.0, 12496, 4816, 504016, 600016, 1464, 888,
                                                          { 9048, 10968, 12888 }, { 1176, 600, 1176 }, { 6744, 8664 },
                                                          { 629, 1138, 1790, 2587 }, { 754, 1301, 2011, 2942 },
                                                          { 34, 63, 115 }, { 40, 54, 130 }, 5280 }),
                          [] (const auto& testInfo) { return std::to_string ((int) testInfo.param.sampleRate); });

struct DecayCase
{
    float decay;
    float seconds;
    float shape;
};

class ReverbTankDecay : public ::testing::TestWithParam<DecayCase>
{
};

TEST_P (ReverbTankDecay, TimeAndShapeFollowTheDecayAmount)
{
    // Uses the same three anchors as the default record: 0.1 s at 0, 3 s at 0.5 and 10 s at 1.
    EXPECT_NEAR (logSkewMap (GetParam().decay, 0.1f, 3.0f, 10.0f), GetParam().seconds, 1.0e-3f);
    // The shape is nearly flat past the middle, 0.5 at 0.5 and 0.519 at 0.68, and steep at the
    // end, from 0.917 at 0.99 to 1.
    EXPECT_NEAR (Tank::computeDecayShape (GetParam().decay), GetParam().shape, 1.0e-3f);
}

INSTANTIATE_TEST_SUITE_P (Amounts, ReverbTankDecay,
                          ::testing::Values (DecayCase { 0.0f, 0.1f, 0.0f }, DecayCase { 0.25f, 1.233f, 0.211f },
                                             DecayCase { 0.5f, 3.0f, 0.5f }, DecayCase { 0.68f, 4.894f, 0.519f },
                                             DecayCase { 0.9f, 8.128f, 0.634f }, DecayCase { 0.99f, 9.8f, 0.917f },
                                             DecayCase { 1.0f, 10.0f, 1.0f }));

TEST (ReverbTankConfiguration, LoopDelayOfTheDefaultRecordAt48k)
{
    // 57 ms at 48 kHz is 2736 samples; single precision lands one float step, 2^-12, above. The
    // exact comparison pins that rounding, so rearranging the product can fail here.
    EXPECT_EQ (tankAt (48000.0)->getLoopDelaySamples(), 2736.000244140625f);
}

TEST (ReverbTankConfiguration, OutOfRangeLoopAndLateDelaysAreClamped)
{
    Settings s;
    // 1000 ms is above the late delay's limit of 480 ms and becomes 23040 samples. The loop's 5 ms
    // is below its minimum of 20 ms and becomes 960.
    s.lateDelayMs = 1000.0f;
    s.loopDelayMs = 5.0f;
    const auto tank = tankAt (48000.0, s);
    EXPECT_FLOAT_EQ (tank->getLateDelaySamples(), 480.0f * 48.0f);
    EXPECT_FLOAT_EQ (tank->getLoopDelaySamples(), 20.0f * 48.0f);
}

TEST (ReverbTankConfiguration, CrossTapGainsAreScaledToTheirSumLimit)
{
    Settings s;
    // The gains add up to 1.8, over the limit of 0.95. Both are scaled by 0.95 / 1.8, which keeps
    // their ratio and gives 0.475 each.
    s.crossTap1Gain = 0.9f;
    s.crossTap2Gain = 0.9f;
    const auto tank = tankAt (48000.0, s);
    EXPECT_FLOAT_EQ (tank->getCrossTapGain (0), 0.475f);
    EXPECT_FLOAT_EQ (tank->getCrossTapGain (1), 0.475f);
}

struct FloorCase
{
    float floor;
    float ceiling;
    // Gain that both loops must be aimed at when the decay itself asks for less.
    float lowestGain;
};

class ReverbTankFeedbackFloor : public ::testing::TestWithParam<FloorCase>
{
};

TEST_P (ReverbTankFeedbackFloor, HoldsBothLoopGainsUp)
{
    Settings s;
    s.feedbackFloor = GetParam().floor;
    s.feedbackCeiling = GetParam().ceiling;
    s.decay = 0.0f; // the shortest decay wants the lowest loop gain
    const auto tank = tankAt (48000.0, s);
    // The low and high parts of the loop have gains of their own, so a floor applied to one of
    // them only would pass one check and fail the other.
    EXPECT_FLOAT_EQ (tank->getHighLoopGain().getTargetValue(), GetParam().lowestGain);
    EXPECT_FLOAT_EQ (tank->getLowLoopGain().getTargetValue(), GetParam().lowestGain);
}

// A floor of 0.9 wins over the lower ceiling of 0.85. A floor of 0.99 is itself cut to 0.95, which
// keeps the loop gain away from 1, where it would not die out.
INSTANTIATE_TEST_SUITE_P (Floors, ReverbTankFeedbackFloor,
                          ::testing::Values (FloorCase { 0.9f, 0.85f, 0.9f }, FloorCase { 0.99f, 0.85f, 0.95f }));

TEST (ReverbTankConfiguration, CeilingBelowTheFloorIsRaisedAboveIt)
{
    Settings s;
    s.feedbackFloor = 0.9f;
    s.feedbackCeiling = 0.85f;
    s.decay = 1.0f;
    s.decayMaxSeconds = 20.0f; // a loop gain of 0.934 is wanted, more than the raised ceiling
    const auto tank = tankAt (48000.0, s);
    // The ceiling of 0.85 is lifted to 0.01 above the floor of 0.9, and the wanted 0.934 is then
    // cut to 0.91.
    EXPECT_FLOAT_EQ (tank->getHighLoopGain().getTargetValue(), 0.91f);
}

TEST (ReverbTankConfiguration, LoopAllpassNeverRingsLongerThanHalfTheDecay)
{
    Settings s;
    // Left alone, an allpass of 180 ms with gain 0.95 would take about 24 s to fall by 60 dB,
    // against a decay of 0.2 s in this record.
    s.tankAllpass1Gain = 0.95f;
    s.tankAllpass1Ms = 180.0f;
    s.decay = 0.0f;
    s.decayMinSeconds = 0.2f;
    const auto tank = tankAt (48000.0, s);
    // The cap is a factor on the gain. Half the decay is 0.1 s, and a fall of 60 dB in that time
    // allows a gain of 10^-5.4, about 4e-6, per pass of 0.18 s. The tolerance is small enough to
    // resolve that.
    EXPECT_NEAR (0.95f * tank->getTankAllpassCap (0), std::pow (10.0f, -3.0f * 0.18f / 0.1f), 1.0e-8f);
}

struct VariationCase
{
    float seed;
    // Values scattered around 1, between about 0.91 and 1.09 in the cases below.
    float variation[Tank::numVariations];
    // Signs, either -1 or 1, so they are compared exactly.
    float polarity[Tank::numPolarities];
};

class ReverbTankVariation : public ::testing::TestWithParam<VariationCase>
{
};

// The numbers pin the hash itself: a different hash would change the values for every stored seed,
// though the tank would still run.
TEST_P (ReverbTankVariation, IsTheHashOfTheSeedStep)
{
    Settings s;
    s.seed = GetParam().seed;
    const auto tank = tankAt (44100.0, s);

    for (int i = 0; i < Tank::numVariations; ++i)
        EXPECT_NEAR (tank->getVariation (i), GetParam().variation[i], 1.0e-6f) << i;

    for (int i = 0; i < Tank::numPolarities; ++i)
        EXPECT_EQ (tank->getPolarity (i), GetParam().polarity[i]) << i;
}

// Seed 0.5 is step 511.5, which rounds to the even step 512.
INSTANTIATE_TEST_SUITE_P (Seeds, ReverbTankVariation,
                          ::testing::Values (VariationCase { 1.0f,
                                                             { 0.9532410f, 0.9696420f, 0.9952953f, 1.0106667f, 0.9814228f,
                                                               1.0349258f, 0.9446914f, 1.0754154f, 0.9451412f, 0.9802881f,
                                                               1.0104464f, 0.9824054f, 1.0438561f },
                                                             { -1.0f, 1.0f, 1.0f, -1.0f } },
                                             VariationCase { 0.5f,
                                                             { 0.9928180f, 0.9896196f, 1.0038391f, 0.9726412f, 1.0445069f,
                                                               1.0171605f, 0.9706113f, 0.9124350f, 1.0876989f, 0.9480347f,
                                                               1.0045142f, 0.9950145f, 0.9873665f },
                                             { -1.0f, 1.0f, -1.0f, 1.0f } },
                                             VariationCase { 0.0f,
                                                             { 1.0213095f, 0.9651580f, 1.0200071f, 1.0259448f, 0.9910620f,
                                                               1.0144101f, 0.9573838f, 0.9693100f, 1.0072296f, 1.0724804f,
                                                               0.9209585f, 0.9978773f, 1.0160640f },
                                             { 1.0f, -1.0f, 1.0f, -1.0f } }));

TEST (ReverbTankVariation, ASeedWithinHalfAStepKeepsTheVariation)
{
    auto tank = tankAt (44100.0);
    const auto before = tank->getVariation (0);

    Settings s;
    // Seeds are rounded to one of 1024 steps, 0 to 1023. This one is step 1022.6 and rounds back
    // to 1023, the step of seed 1.
    s.seed = 1.0f - 0.4f / 1023.0f;
    tank->setSettings (s);
    EXPECT_EQ (tank->getVariation (0), before);

    // A whole step lower, 1022, so the variation has to be drawn again on the same tank.
    s.seed = 1.0f - 1.0f / 1023.0f;
    tank->setSettings (s);
    EXPECT_NE (tank->getVariation (0), before);
}

TEST (ReverbTankVariation, ANonFiniteSeedActsAsTheFirstStep)
{
    // NaN lands on step 0, as does a seed below the range, while positive infinity takes the last
    // step, 1023. So the index stays within the steps for these inputs.
    EXPECT_EQ (Tank::seedIndex (nan), 0u);
    EXPECT_EQ (Tank::seedIndex (std::numeric_limits<float>::infinity()), 1023u);
    EXPECT_EQ (Tank::seedIndex (-1.0f), 0u);
}

TEST (ReverbTankPrepare, LengthsGlideFromThePreviousRate)
{
    Tank tank; // configured at 44.1 kHz by its constructor
    tank.prepare (48000.0);

    // Held by reference, so the check after rendering sees the moved state and not a copy from
    // before.
    const auto& loop = tank.getLoopDelay();
    // Still the length for 44.1 kHz, 57 * 44.1 = 2513.7 samples. Jumping to the 2736 of the new
    // rate would shift the read position by 222 samples at once.
    EXPECT_FLOAT_EQ (loop.getCurrentValue(), 2513.7002f);
    EXPECT_EQ (loop.getTargetValue(), 2736.000244140625f);
    EXPECT_TRUE (loop.isSmoothing());

    // 960 samples are 0.02 s at 48 kHz, exactly the length of the glide, so it ends with this one
    // call and no sooner than the buffer does.
    std::vector<float> left (960, 0.0f), right (960, 0.0f);
    // An impulse gives the tank something to render while the lengths move; on silence the finite
    // check would show little.
    left[0] = right[0] = 1.0f;
    ReverbRack::renderStereo (tank, left.data(), right.data(), (int) left.size());

    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << i;

    EXPECT_FALSE (loop.isSmoothing()) << "floor (0.02 x 48000) steps have passed";
}
} // namespace
