/*
 * Pins down the parameter list a host sees, so that a renamed, moved or re-ranged parameter fails
 * here. One test walks the processor's parameters and the expected table side by side by index;
 * the others check the group tree, the number of parameters of each JUCE type, the range curves,
 * the cabinet numbers and the choice lists. The expected values are written out rather than taken
 * from the processor, so a deliberate change to a parameter needs a matching edit on the test
 * side.
 */
#include "Support/ParameterTable.h"
#include "Support/TestProcessor.h"

#include <set>

namespace
{
using CatalogueTest = ProcessorFixture;

TEST_F (CatalogueTest, HostsSeeTheCatalogueInIndexOrder)
{
    const auto& params = processor.getParameters();
    // Fatal on purpose: the loop pairs both lists by one index, so with different lengths the
    // row-by-row results would mean nothing.
    ASSERT_EQ (params.size(), (int) expected::parameters.size());

    std::set<juce::String> ids;

    for (size_t i = 0; i < expected::parameters.size(); ++i)
    {
        const auto& want = expected::parameters[i];
        SCOPED_TRACE (want.id);

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
        ASSERT_NE (ranged, nullptr);

        EXPECT_EQ (ranged->getParameterID(), want.id);
        EXPECT_EQ (ranged->getName (1024), want.name);
        EXPECT_EQ (ranged->getLabel(), juce::String());
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_FALSE (ranged->isOrientationInverted());
        EXPECT_EQ (ranged->isAutomatable(), want.automatable);
        // JUCE uses the version hint to order parameters for Audio Unit hosts, so it is part of
        // the contract: 1 for gateThreshold and 0 for the rest.
        EXPECT_EQ (ranged->getVersionHint(), juce::String (want.id) == "gateThreshold" ? 1 : 0);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, want.minimum);
        EXPECT_FLOAT_EQ (range.end, want.maximum);
        // JUCE reports the default normalised, so it is mapped back to real units before the
        // comparison; the tolerance absorbs float rounding on the way.
        EXPECT_NEAR (ranged->convertFrom0to1 (ranged->getDefaultValue()), want.defaultValue, 1.0e-4f);
        EXPECT_EQ (ranged->getText (ranged->getDefaultValue(), 1024), want.defaultText);

        switch (want.kind)
        {
            case expected::Kind::Float:  EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr); break;
            case expected::Kind::Bool:   EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr); break;
            case expected::Kind::Choice: EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (ranged), nullptr); break;
            case expected::Kind::Int:    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (ranged), nullptr); break;
        }

        ids.insert (ranged->getParameterID());
    }

    // A set drops repeats, so a smaller size means that two parameters share an ID, even if each
    // one matched its own table row.
    EXPECT_EQ (ids.size(), expected::parameters.size());
}

TEST_F (CatalogueTest, NineFlatGroupsHoldTheParametersInTableOrder)
{
    struct GroupRow { const char* id; const char* name; int first; int count; };
    // Each first index is the previous first plus the previous count: amps start at 7 and hold 29,
    // so delay starts at 36. The last group ends at 97 + 5 = 102. A parameter added to one group
    // raises that count and shifts the first index of the groups after it.
    const GroupRow groups[] = {
        { "general", "General", 0, 7 },   { "amps", "Amps", 7, 29 },      { "delay", "Delay", 36, 10 },
        { "reverb", "Reverb", 46, 7 },    { "chorus", "Chorus", 53, 5 },  { "pedals", "Pedals", 58, 13 },
        { "cabs", "Cabs", 71, 13 },       { "eq", "EQ", 84, 13 },         { "advanced", "Advanced", 97, 5 },
    };

    // Passing false returns direct children only; the isEmpty check in the loop is what catches a
    // group nested deeper.
    const auto subgroups = processor.getParameterTree().getSubgroups (false);
    ASSERT_EQ (subgroups.size(), 9);

    for (int g = 0; g < 9; ++g)
    {
        const auto& want = groups[g];
        const auto* group = subgroups[g];
        SCOPED_TRACE (want.id);

        EXPECT_EQ (group->getID(), want.id);
        EXPECT_EQ (group->getName(), want.name);
        EXPECT_EQ (group->getSeparator(), "/");
        EXPECT_TRUE (group->getSubgroups (false).isEmpty());

        const auto members = group->getParameters (false);
        ASSERT_EQ (members.size(), want.count);

        for (int i = 0; i < want.count; ++i)
            EXPECT_EQ (members[i]->getParameterIndex(), want.first + i);
    }
}

TEST_F (CatalogueTest, KindCountsMatchTheCatalogue)
{
    int floats = 0, bools = 0, choices = 0, ints = 0;

    for (auto* p : processor.getParameters())
    {
        // Each comparison adds 1 or 0. The four JUCE classes do not derive from one another, so a
        // parameter is counted at most once, and the expected counts add up to 102, like the group
        // table.
        floats += dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr;
        bools += dynamic_cast<juce::AudioParameterBool*> (p) != nullptr;
        choices += dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr;
        ints += dynamic_cast<juce::AudioParameterInt*> (p) != nullptr;
    }

    EXPECT_EQ (floats, 64);
    EXPECT_EQ (bools, 34);
    EXPECT_EQ (choices, 2);
    EXPECT_EQ (ints, 2);
}

TEST_F (CatalogueTest, SkewedRangesPutTheirCentresWhereExpected)
{
    struct Row { const char* id; float value; float normalised; };
    // Most curves are a plain power: 100 Hz lies 80/19980 along 20 to 20000 Hz, and 0.004004 to
    // the power 0.185895 is about 0.358. The chorus rate instead fits two straight halves meeting
    // at 0.5 Hz: 2.75 is halfway from 0.5 to 5, giving 0.75, and 0.15 is an eighth of the way from
    // 0.1 to 0.5, giving 0.0625.
    const Row rows[] = {
        { "delayRackTime", 500.0f, 0.5f },         { "delayRackTime", 250.0f, 0.348885f },
        { "vorFreq", 1000.0f, 0.5f },              { "reverbRackHpf", 100.0f, 0.358357f },
        { "reverbRackLpf", 6000.0f, 0.644404f },   { "cabEqHPF", 80.0f, 0.574791f },
        { "cabEqLPF", 9000.0f, 0.771438f },        { "kleanBass", 5.0f, 0.5f },
        { "amp7170Gain", 5.0f, 0.5f },             { "reverbRackPredelay", 100.0f, 0.5f },
        { "chorusRackRate", 0.15f, 0.0625f },      { "chorusRackRate", 0.5f, 0.5f },
        { "chorusRackRate", 2.75f, 0.75f },        { "chorusRackRate", 5.0f, 1.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " " + juce::String (row.value));
        auto& p = param (row.id);
        EXPECT_NEAR (p.convertTo0to1 (row.value), row.normalised, 2.0e-6f);
        // The tolerance scales with the value because the rows run from 0.15 to 9000; 6000 Hz may
        // be off by 0.06.
        EXPECT_NEAR (p.convertFrom0to1 (row.normalised), row.value, row.value * 1.0e-5f);
    }

    struct Skew { const char* id; float skew; };
    const Skew skews[] = {
        { "delayRackTime", 0.489142f }, { "reverbRackHpf", 0.185895f }, { "reverbRackLpf", 0.364276f },
        { "vorFreq", 0.424234f },       { "kleanMid", 1.0f },           { "reverbRackPredelay", 1.0f },
        { "cabEqHPF", 0.3f },           { "cabEqLPF", 0.3f },
    };

    for (const auto& row : skews)
        EXPECT_NEAR (param (row.id).getNormalisableRange().skew, row.skew, 1.0e-6f) << row.id;
}

TEST_F (CatalogueTest, ChorusRateSnapsToHundredthsOfAHertz)
{
    auto& rate = param ("chorusRackRate");
    EXPECT_NEAR (rate.getNormalisableRange().snapToLegalValue (0.123f), 0.12f, 1.0e-6f);
    // 0.125 is exact in binary, so this is a true tie, and it must round up.
    EXPECT_NEAR (rate.getNormalisableRange().snapToLegalValue (0.125f), 0.13f, 1.0e-6f);
}

TEST_F (CatalogueTest, CabinetNumbersSpanTheFactoryCatalogue)
{
    auto* cab1 = dynamic_cast<juce::AudioParameterInt*> (&param ("cab1Index"));
    auto* cab2 = dynamic_cast<juce::AudioParameterInt*> (&param ("cab2Index"));
    ASSERT_NE (cab1, nullptr);
    ASSERT_NE (cab2, nullptr);

    EXPECT_EQ (cab1->getRange(), juce::Range<int> (1, 24));
    EXPECT_EQ (cab2->getRange(), juce::Range<int> (1, 24));
    EXPECT_EQ (cab1->convertFrom0to1 (param ("cab1Index").getDefaultValue()), 1.0f);
    EXPECT_EQ (cab2->convertFrom0to1 (param ("cab2Index").getDefaultValue()), 2.0f);
}

TEST_F (CatalogueTest, ChoiceListsAreLiteral)
{
    auto* division = dynamic_cast<juce::AudioParameterChoice*> (&param ("delayRackDivision"));
    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (&param ("monoStereoMode"));
    ASSERT_NE (division, nullptr);
    ASSERT_NE (mode, nullptr);

    // The order matters as much as the words: JUCE normalises a choice as its index over the last
    // index, so the default 1/4 is 5/13. Adding or removing an entry would move the normalised
    // values already held by hosts.
    EXPECT_EQ (division->choices, juce::StringArray ({ "1/1", "1/2D", "1/2", "1/2T", "1/4D", "1/4", "1/4T",
                                                       "1/8D", "1/8", "1/8T", "1/16D", "1/16", "1/16T", "1/32" }));
    EXPECT_EQ (division->getIndex(), 5);
    EXPECT_EQ (mode->choices, juce::StringArray ({ "Dual Mono", "Stereo" }));
    EXPECT_EQ (mode->getIndex(), 0);
}
} // namespace
