/*
 * Checks the conversion between parameter values and text in both directions. The fixture tests go
 * through the processor's real parameters: stored value to display, typed text to stored value,
 * and finally a sweep that feeds displayed text back in. The remaining tests call the decibel
 * form, the number parser and the log-skew curve directly, without a processor. Many rows pin down
 * edge cases such as ties, clamping and unreadable text, so a change to one form can show up in
 * several tables.
 */
#include "DSP/Common/LogSkewMap.h"
#include "ParameterForms.h"
#include "Support/TestProcessor.h"

namespace
{
using FormsTest = ProcessorFixture;

TEST_F (FormsTest, ValuesShowTheirUnits)
{
    struct Row { const char* id; float value; const char* text; };
    // Stored and shown values can differ. The gate shows -100 minus its value, so -60 reads -40.0
    // dB, while 0 reads OFF. Percentages round ties to even: 12.5 gives 12 % but 37.5 gives 38 %.
    // reverbRackDecay stores a position from 0 to 1, with 0.5 reading 3.00 s. cabEqBypass reads
    // Off at 1, since its text describes the EQ and not the bypass.
    const Row rows[] = {
        { "inputGain", 0.0f, "0.00 dB" },          { "inputGain", -3.0f, "-3.00 dB" },
        { "gateThreshold", 0.0f, "OFF" },          { "gateThreshold", -0.1f, "-99.9 dB" },
        { "gateThreshold", -100.0f, "0.0 dB" },    { "gateThreshold", -60.0f, "-40.0 dB" },
        { "kleanBass", 5.0f, "50 %" },
        { "kleanBass", 0.0f, "0 %" },              { "kleanBass", 10.0f, "100 %" },
        { "kleanBass", 1.25f, "12 %" },            { "delayRackMix", 0.25f, "25 %" },
        { "vorAmount", 0.125f, "12 %" },           { "vorAmount", 0.375f, "38 %" },
        { "delayRackFeedback", 1.5f, "150 %" },    { "delayRackTime", 250.0f, "250 ms" },
        { "cab1Delay", 1.5f, "1.500 ms" },         { "reverbRackHpf", 100.0f, "100 Hz" },
        { "reverbRackHpf", 20000.0f, "20000 Hz" }, { "vorFreq", 1000.0f, "1000 Hz" },
        { "chorusRackRate", 0.15f, "0.15 Hz" },    { "reverbRackDecay", 0.0f, "0.10 s" },
        { "reverbRackDecay", 0.25f, "1.23 s" },    { "reverbRackDecay", 0.5f, "3.00 s" },
        { "reverbRackDecay", 1.0f, "10.00 s" },    { "channelSwitch", 1.0f, "7170" },
        { "channelSwitch", 0.0f, "777" },          { "kleanPowerAmp6L6", 0.0f, "EL84" },
        { "cab1PhaseFlip", 1.0f, "Flip" },         { "cabEqBypass", 1.0f, "Off" },
        { "cabEqBypass", 0.0f, "On" },             { "tabBypassAmp", 1.0f, "On" },
        { "delayRackDivision", 0.0f, "1/1" },      { "monoStereoMode", 1.0f, "Stereo" },
        { "hpfInputNew", 140.0f, "140" },          { "cab1Index", 24.0f, "24" },
    };

    for (const auto& row : rows)
        EXPECT_EQ (textOf (row.id, row.value), row.text) << row.id << " at " << row.value;
}

TEST (DecibelForm, TinyValuesNeverShowAMinusSign)
{
    EXPECT_EQ (ParameterForms::decibelForm.toText (0.004f), "0.00 dB");
    // Rounding -0.004 to two decimals would print -0.00 with ordinary formatting, so the sign has
    // to be dropped after rounding.
    EXPECT_EQ (ParameterForms::decibelForm.toText (-0.004f), "0.00 dB");
}

TEST_F (FormsTest, TypedTextReadsAsDocumented)
{
    struct Row { const char* id; const char* text; float value; };
    // A bare number on kleanBass is ambiguous: up to 10 it is the knob value, so 7 stays 7, and
    // above that it is a percentage, so 50 becomes 5. With a % sign it is a percentage at any
    // size, so 7.5 % becomes 0.75. Results are clamped to the range: 150 ends at 10. Seconds are
    // not scaled for delayRackTime, so 1 s reads as 1 and is raised to 20. Unreadable gate text
    // gives OFF, whereas a typed 0 gives -100.
    const Row rows[] = {
        { "inputGain", "-3 dB", -3.0f },           { "inputGain", "-3db", -3.0f },
        { "inputGain", "-3", -3.0f },              { "inputGain", "  -3.00 dB  ", -3.0f },
        { "gateThreshold", "OFF", 0.0f },          { "gateThreshold", "off", 0.0f },
        { "gateThreshold", "  Off ", 0.0f },       { "gateThreshold", "-40 dB", -60.0f },
        { "gateThreshold", "-40 dBFS", -60.0f },   { "gateThreshold", "0", -100.0f },
        { "gateThreshold", "loud", 0.0f },         { "kleanBass", "50 %", 5.0f },
        { "kleanBass", "50", 5.0f },               { "kleanBass", "7", 7.0f },
        { "kleanBass", "10", 10.0f },              { "kleanBass", "7.5 %", 0.75f },
        { "kleanBass", "150", 10.0f },             { "kleanBass", "-5", 0.0f },
        { "delayRackMix", "25 %", 0.25f },         { "delayRackMix", "25", 0.25f },
        { "vorAmount", "50", 0.5f },               { "delayRackFeedback", "0", 0.01f },
        { "delayRackFeedback", "200", 1.5f },      { "cabBlend", "120", 1.0f },
        { "cabBlend", "-10", 0.0f },               { "delayRackTime", "250ms", 250.0f },
        { "delayRackTime", "250 MS", 250.0f },     { "delayRackTime", "250", 250.0f },
        { "delayRackTime", "1 s", 20.0f },         { "reverbRackHpf", "2 kHz", 2000.0f },
        { "reverbRackHpf", "2KHZ", 2000.0f },      { "reverbRackHpf", "2khz", 2000.0f },
        { "reverbRackHpf", "800 Hz", 800.0f },     { "reverbRackHpf", "800", 800.0f },
        { "reverbRackHpf", "2k", 20.0f },          { "vorFreq", "1000", 1000.0f },
        { "chorusRackRate", "0.15", 0.15f },       { "reverbRackDecay", "3 s", 0.5f },
        { "reverbRackDecay", "3", 0.5f },          { "reverbRackDecay", "3 sec", 0.5f },
        { "reverbRackDecay", "20 s", 1.0f },       { "reverbRackDecay", "0.05", 0.0f },
        { "tabBypassAmp", "yes", 1.0f },           { "tabBypassAmp", "off", 0.0f },
        { "delayRackDivision", "1/8T", 9.0f },     { "cab2Index", "7", 7.0f },
    };

    for (const auto& row : rows)
        EXPECT_NEAR (valueForText (row.id, row.text), row.value, 1.0e-4f) << row.id << " typed '" << row.text << "'";
}

// The hertz and rate read-outs carry a unit, so typing them back must work.
TEST_F (FormsTest, HertzTextsWithUnitsReadBack)
{
    struct Row { const char* id; const char* text; float value; };
    const Row rows[] = {
        { "vorFreq", "1000 Hz", 1000.0f },  { "cabEqHPF", "80 Hz", 80.0f },      { "cabEqLPF", "9000 hz", 9000.0f },
        { "cabEqLPF", "12 kHz", 12000.0f }, { "chorusRackRate", "0.15 Hz", 0.15f }, { "chorusRackRate", "2.5hz", 2.5f },
    };

    for (const auto& row : rows)
        EXPECT_NEAR (valueForText (row.id, row.text), row.value, 1.0e-4f) << row.id << " typed '" << row.text << "'";
}

// A switch's own words select that state; JUCE's on/off/yes/no and numbers still work.
TEST_F (FormsTest, WordSwitchesSelectTheTypedWord)
{
    struct Row { const char* id; const char* text; bool value; };
    // The switch's own words must be tried before JUCE's general reading. That would take 777 as a
    // non-zero number and turn channelSwitch on, and would take Off as false although it means
    // true for cabEqBypass. Matching ignores case and surrounding spaces, as el84 and " normal "
    // show.
    const Row rows[] = {
        { "channelSwitch", "7170", true },               { "channelSwitch", "777", false },
        { "kleanPowerAmp6L6", "6L6", true },             { "kleanPowerAmp6L6", "el84", false },
        { "amp7170PowerAmp6L6", "EL84", false },         { "delayRackModMode", "Vibrato", true },
        { "delayRackModMode", "Chorus", false },         { "delayRackStereoMode", "Stereo", true },
        { "delayRackStereoMode", "Mono", false },        { "chorusRackPrePost", "Post", true },
        { "chorusRackPrePost", "Pre", false },           { "overdrivePedalVintageMode", "Vintage", true },
        { "overdrivePedalVintageMode", "Modern", false },{ "cab1PhaseFlip", "Flip", true },
        { "cab2PhaseFlip", " normal ", false },          { "cabEqBypass", "Off", true },
        { "cabEqBypass", "On", false },                  { "cab1PhaseFlip", "yes", true },
        { "cab1PhaseFlip", "1", true },                  { "delayRackStereoMode", "false", false },
    };

    for (const auto& row : rows)
        EXPECT_EQ (param (row.id).getValueForText (row.text) >= 0.5f, row.value) << row.id << " typed '" << row.text << "'";
}

// Whatever a host shows, typing it back must land on a value that shows the same text.
TEST_F (FormsTest, EveryDisplayedTextReadsBackToTheSameDisplay)
{
    // 400 steps give 401 positions, so both ends of the range are included.
    constexpr int steps = 400;

    for (auto* p : processor.getParameters())
    {
        for (int k = 0; k <= steps; ++k)
        {
            const auto normalised = (float) k / (float) steps;
            const auto shown = p->getText (normalised, 1024);
            const auto readBack = p->getValueForText (shown);

            // Texts are compared, not values, because the display rounds: 1.25 on kleanBass shows
            // 12 %, which reads back as 1.2 and shows 12 % again.
            ASSERT_EQ (p->getText (readBack, 1024), shown) << p->getName (100) << " at normalised " << normalised;
        }
    }
}

TEST (ParseParameterText, AcceptsOnlyPlainNumbersWithOneUnit)
{
    struct Row { const char* text; float value; };
    // Rejected text yields 0, the same as a typed zero, so a caller that must tell them apart has
    // to do so itself. An accepted unit is dropped without scaling: 2 ms and 2 s both give 2.
    // Decimal commas, exponents, inner spaces and a second unit are refused, and so is 1Hz, which
    // means that the hertz forms need handling beyond this parser.
    const Row rows[] = {
        { "2,5", 0.0f },   { "1e3", 0.0f },  { "1 000", 0.0f }, { "--3", 0.0f },   { "1.2.3", 0.0f },
        { "50 %%", 0.0f }, { "5 ms s", 0.0f }, { "", 0.0f },    { "-", 0.0f },     { "+", 0.0f },
        { "+5", 5.0f },    { ".5", 0.5f },   { "2 x", 2.0f },   { "2 sec", 2.0f }, { "2 ms", 2.0f },
        { "2 s", 2.0f },   { "2S", 2.0f },   { " 12.5 % ", 12.5f }, { "3-", 0.0f }, { "1Hz", 0.0f },
    };

    for (const auto& row : rows)
        EXPECT_FLOAT_EQ (ParameterForms::parseParameterText (row.text), row.value) << "'" << row.text << "'";
}

TEST (LogSkewMap, SpansItsRangeWithMidAtTheCentre)
{
    EXPECT_NEAR (logSkewMap (0.5f, 0.1f, 3.0f, 10.0f), 3.0f, 1.0e-5f);
    EXPECT_NEAR (logSkewMap (0.0f, 0.1f, 3.0f, 10.0f), 0.1f, 1.0e-7f);
    EXPECT_NEAR (logSkewMap (1.0f, 0.1f, 3.0f, 10.0f), 10.0f, 1.0e-5f);
    // Positions outside 0 to 1 are held at the ends, so -1 gives the lower bound and 2 the upper.
    EXPECT_NEAR (logSkewMap (-1.0f, 0.1f, 3.0f, 10.0f), 0.1f, 1.0e-7f);
    EXPECT_NEAR (logSkewMap (2.0f, 0.1f, 3.0f, 10.0f), 10.0f, 1.0e-5f);

    // Degenerate ranges stay finite and start at the floored lower bound.
    EXPECT_FLOAT_EQ (logSkewMap (0.0f, 2.0f, 2.0f, 2.0f), 2.0f);
    // The lower bound has a floor of 0.025, which replaces the 0.001 passed in.
    EXPECT_FLOAT_EQ (logSkewMap (0.0f, 0.001f, 0.001f, 0.001f), 0.025f);
    EXPECT_TRUE (std::isfinite (logSkewMap (0.7f, 2.0f, 2.0f, 2.0f)));

    // A mid outside the range is pulled just inside it.
    EXPECT_FLOAT_EQ (logSkewMap (0.3f, 1.0f, 0.5f, 10.0f), logSkewMap (0.3f, 1.0f, 1.01f, 10.0f));
    // The pull is 0.01 from either end: in a range of 1 to 10, a mid of 0.5 acts as 1.01 and a mid
    // of 50 as 9.99.
    EXPECT_FLOAT_EQ (logSkewMap (0.3f, 1.0f, 50.0f, 10.0f), logSkewMap (0.3f, 1.0f, 9.99f, 10.0f));
}
} // namespace
