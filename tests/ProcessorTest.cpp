#include "Support/TestProcessor.h"

#include "DSP/Cabinet/CabIrTestHelpers.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
using ProcessorTest = ProcessorFixture;
using Set = juce::AudioChannelSet;

TEST_F (ProcessorTest, AcceptsMonoAndStereoLayoutsOnly)
{
    struct Row { const char* behaviour; Set input; Set output; bool supported; };
    const Row rows[] = {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "mono to stereo", Set::mono(), Set::stereo(), true },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "disabled input", Set::disabled(), Set::stereo(), false },
        { "disabled output", Set::stereo(), Set::disabled(), false },
        { "5.1 output", Set::create5point1(), Set::create5point1(), false },
        { "mono to 5.1", Set::mono(), Set::create5point1(), false },
    };

    for (const auto& row : rows)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.input);
        layout.outputBuses.add (row.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), row.supported) << row.behaviour;
    }
}

TEST_F (ProcessorTest, PresentsItselfToHosts)
{
    EXPECT_EQ (processor.getName(), "VORTANE");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());

    // One named program: validators reject programs without a name, and presets are not programs.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    processor.setCurrentProgram (0);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "Default");

    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

/** A tenth of a second of a 220 Hz sine at 48 kHz, then silence, block after block, through a
    prepared processor: the stereo output, both channels one after the other per block. */
std::vector<float> renderSineBurst (VortaneAudioProcessor& p, int blockSize, int blocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;
    int n = 0;

    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i, ++n)
        {
            const auto x = n < 4800 ? 0.3f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) n / 48000.0f)
                                    : 0.0f;
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        p.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
    }

    return out;
}

TEST_F (ProcessorTest, SurvivesRepeatedPrepareAndReleaseAndDestructionWhilePrepared)
{
    // Nothing designed or sized for an earlier rate or block size may outlive the next prepare.
    for (const auto& [rate, blockSize] : { std::pair (44100.0, 512), std::pair (96000.0, 64), std::pair (48000.0, 512) })
    {
        processor.prepareToPlay (rate, blockSize);
        processor.releaseResources();
    }

    processor.prepareToPlay (48000.0, 256);
    const auto repeated = renderSineBurst (processor, 256, 40);

    VortaneAudioProcessor fresh;
    fresh.prepareToPlay (48000.0, 256);
    const auto expected = renderSineBurst (fresh, 256, 40);

    ASSERT_EQ (repeated.size(), expected.size());
    float peak = 0.0f;

    for (size_t i = 0; i < repeated.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (repeated[i])) << i;
        ASSERT_EQ (repeated[i], expected[i]) << "sample " << i;
        peak = std::max (peak, std::abs (repeated[i]));
    }

    EXPECT_GT (peak, 1.0e-3f); // the comparison saw sound, not two silences

    // The processor is destroyed while prepared (the fixture), the fresh one too.
}

TEST_F (ProcessorTest, MonoInputReachesBothOutputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (Set::mono());
    layout.outputBuses.add (Set::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));

    processor.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, std::sin (0.1f * (float) i));
        buffer.setSample (1, i, 123.0f); // whatever the host left in the unused channel
    }

    processor.processBlock (buffer, midi);

    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << i;

    EXPECT_EQ (processor.getProcessedSampleCount(), 64);
}

TEST_F (ProcessorTest, CreatesAnEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->processor, &processor);
}

TEST_F (ProcessorTest, StateRoundTripsParameterValues)
{
    set ("inputGain", -7.5f);
    set ("delayRackDivision", 9.0f);
    set ("cab2Index", 17.0f);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    VortaneAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());

    for (const char* id : { "inputGain", "delayRackDivision", "cab2Index", "outputGain" })
        EXPECT_EQ (restored.getValueTreeState().getParameter (id)->getValue(), param (id).getValue()) << id;
}

TEST_F (ProcessorTest, UnreadableStateChangesNothing)
{
    set ("outputGain", 4.0f);
    const auto before = param ("outputGain").getValue();

    const char garbage[] = "not a state";
    processor.setStateInformation (garbage, (int) sizeof (garbage));
    processor.setStateInformation (nullptr, 0);

    EXPECT_EQ (param ("outputGain").getValue(), before);
}

/** A plucked, decaying guitar-like tone of the given length. */
cabtest::Signal pluckedTone (double rate, size_t length)
{
    cabtest::Signal x (length);

    for (size_t i = 0; i < length; ++i)
    {
        const auto t = (double) i / rate;
        x[i] = (float) (0.3 * std::exp (-4.0 * t) * (std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)
                                                      + 0.5 * std::sin (juce::MathConstants<double>::twoPi * 330.0 * t)));
    }

    return x;
}

/** A processor on a mono input with the short user responses in its bank and cabinet 2 off, cabinet
    1 playing user entry `entry` (0: cabinet 1 off too, the cabinets' dry path). Rendered in
    256-sample blocks with the cabinets serviced between them, as the message thread would. */
struct UserCabRig
{
    UserCabRig (double rateToUse, int entry) : rate (rateToUse)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);

        for (const auto& [id, value] : { std::pair { "cab2On", 0.0f }, std::pair { "cab1On", entry > 0 ? 1.0f : 0.0f } })
            processor.getValueTreeState().getParameter (id)->setValueNotifyingHost (value);

        processor.publishUserIRBank (cabtest::makeShortUserIRs (rate));

        if (entry > 0)
            processor.selectCabUserIr (1, entry);

        processor.prepareToPlay (rate, blockSize);
    }

    cabtest::Signal render (const cabtest::Signal& input)
    {
        cabtest::Signal output (input.size());
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (size_t start = 0; start < input.size(); start += blockSize)
        {
            const auto n = (int) std::min ((size_t) blockSize, input.size() - start);
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            buffer.copyFrom (0, 0, input.data() + start, n);
            processor.processBlock (buffer, midi);
            processor.serviceCabinetRequests();
            std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, output.begin() + (std::ptrdiff_t) start);
        }

        return output;
    }

    static constexpr int blockSize = 256;
    double rate;
    VortaneAudioProcessor processor;
};

// Through the whole chain, a user response that trims to one tap is the cabinets' dry path times
// its gain (and its sign), at every common rate; two taps are a sound of their own.
TEST (ProcessorUserCabs, OneTapResponsesScaleTheDryCabinetPath)
{
    struct Case
    {
        int entry;
        float gain; // 0: not a pure gain
    };

    const Case cases[] = { { 1, 0.125f }, { 2, -0.125f }, { 3, 0.0f } };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto input = pluckedTone (rate, (size_t) (0.4 * rate));
        const auto settled = (size_t) (0.1 * rate); // fades and parameter ramps of the start are over
        const auto dry = UserCabRig (rate, 0).render (input);
        const auto dryPeak = cabtest::largestDifference (dry, cabtest::Signal (dry.size(), 0.0f), settled);
        ASSERT_GT (dryPeak, 0.01f);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.entry);
            const auto output = UserCabRig (rate, c.entry).render (input);
            auto scaled = dry;

            for (auto& v : scaled)
                v *= c.gain != 0.0f ? c.gain : 0.125f;

            if (c.gain != 0.0f)
                EXPECT_LT (cabtest::largestDifference (output, scaled, settled), 1.0e-4f * dryPeak);
            else
                EXPECT_GT (cabtest::largestDifference (output, scaled, settled), 0.05f * dryPeak);
        }
    }
}

// Every switch between two user responses, one tap or not, changes what the processor plays.
TEST (ProcessorUserCabs, EverySwitchBetweenUserResponsesIsHeard)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        UserCabRig rig (rate, 4);
        const auto input = pluckedTone (rate, (size_t) (0.2 * rate));
        const cabtest::Signal silence ((size_t) (0.05 * rate), 0.0f);
        cabtest::Signal previous;

        for (const auto entry : cabtest::everySwitchOfFour)
        {
            SCOPED_TRACE (entry);
            rig.processor.selectCabUserIr (1, entry);
            rig.render (silence);
            ASSERT_EQ (rig.processor.getCabUserIRIndex (1), entry);
            ASSERT_EQ (rig.processor.takeFailedCabUserIr (1), 0);
            auto output = rig.render (input);

            if (! previous.empty())
            {
                EXPECT_GT (cabtest::largestDifference (output, previous), 0.01f);
            }

            previous = std::move (output);
        }
    }
}
} // namespace
