/*
 * Drives the amp engine to its limits: all voicings, no preparation, pure silence, a reset after a
 * loud note, broken input samples and a run that counts allocations. Most tests go through render;
 * those about call order or engine state hold their own AmpEngine and pass parameters through
 * updateParameters before process. Samples are processed in place, so each test reads its result
 * from the buffer it handed in.
 */
#include "DSP/Amp/AmpEngineTestSupport.h"
#include "Support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>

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
            const Voicing v { (combo & 1) != 0, (combo & 2) != 0, (combo & 4) != 0, (combo & 8) != 0,
                              (combo & 16) != 0 };
            const auto out = render (makeParameters (v), input, rate, 128);
            const auto label = ::testing::Message()
                               << "rate " << rate << (v.use7170 ? " 7170" : " 777") << (v.sixL6 ? " 6L6" : " EL84")
                               << (v.tight ? " tight" : "") << (v.bright ? " bright" : "") << (v.sag ? " sag" : "");

            // Stops here on a bad sample, since a peak or RMS taken over NaN proves nothing.
            ASSERT_TRUE (allFinite (out)) << label;
            EXPECT_LT (peak (out), ceiling) << label;

            // Rounds down, so up to five samples at the end of the render stay outside the
            // windows.
            const auto window = out.size() / windows;

            for (size_t w = 0; w < windows; ++w)
                EXPECT_GT (rms (out, w * window, (w + 1) * window), audibleRms) << label << " window " << w;
        }
    }
}
} // namespace

namespace
{
using namespace AmpTest;

// The false picks the EL84; tight, bright and sag are on for either model.
BlockParameters everythingOn (bool use7170)
{
    return makeBusyParameters ({ use7170, false, true, true, true });
}

TEST (AmpEngineRender, AnUnpreparedEngineOutputsSilence)
{
    AmpEngine engine;
    // Filled with 0.5 so that a zero peak proves process overwrote the buffer; a zeroed one would
    // pass even if process did nothing.
    std::vector<float> x (300, 0.5f);
    float* channels[] = { x.data() };
    juce::dsp::AudioBlock<float> block (channels, 1, x.size());
    engine.updateParameters (everythingOn (true), 48000.0);
    engine.process (juce::dsp::ProcessContextReplacing<float> (block), everythingOn (true));
    EXPECT_EQ (peak (x), 0.0f);
}

TEST (AmpEngineRender, SilenceStaysExactlySilent)
{
    for (const bool use7170 : { true, false })
    {
        const auto out = render (everythingOn (use7170), std::vector<float> (48000, 0.0f), 48000.0, 128);
        EXPECT_EQ (peak (out), 0.0f) << (use7170 ? "7170" : "777");
    }
}

// Reset forgets everything that sounded before: silence after a reset comes out as silence, with
// no tail of the room, the cabinet delays or any filter.
TEST (AmpEngineRender, ResetLeavesNoTailBehind)
{
    for (const bool use7170 : { true, false })
    {
        AmpEngine engine;
        const auto params = everythingOn (use7170);
        // The engine is passed in so that its state outlives the render and there is something for
        // reset to clear.
        render (engine, params, pluck (48000.0, 0.3, 110.0, 0.9f), 48000.0, 128);

        engine.reset();
        engine.updateParameters (params, 48000.0);
        std::vector<float> silence (4800, 0.0f);
        float* channels[] = { silence.data() };
        juce::dsp::AudioBlock<float> block (channels, 1, silence.size());
        engine.process (juce::dsp::ProcessContextReplacing<float> (block), params);

        EXPECT_EQ (peak (silence), 0.0f) << (use7170 ? "7170" : "777");
    }
}

// NaN, infinity and runaway input samples are taken out where they enter, so the engine stays
// finite and plays on as if a few samples had been silent.
TEST (AmpEngineRender, NonFiniteInputIsScrubbedAndTheEngineRecovers)
{
    constexpr double rate = 48000.0;
    const auto clean = pluck (rate, 1.0);
    auto dirty = clean;

    // The neighbours 4800 and 4801 test two bad samples in a row, the others single ones.
    for (const size_t at : { size_t (4800), size_t (4801), size_t (9000), size_t (12000) })
        dirty[at] = std::numeric_limits<float>::quiet_NaN();

    dirty[15000] = std::numeric_limits<float>::infinity();
    // Finite but huge, so a check for NaN and infinity alone would let it through.
    dirty[15001] = -1.0e30f;

    for (const bool use7170 : { true, false })
    {
        const auto params = everythingOn (use7170);
        const auto reference = render (params, clean, rate, 128);
        const auto out = render (params, dirty, rate, 128);

        ASSERT_TRUE (allFinite (out));
        // About sample 33600, some 0.39 s after the last bad sample at 15001, which gives the
        // engine time to settle before its level is compared within 10 %.
        const auto later = (size_t) (0.7 * rate);
        EXPECT_NEAR (rms (out, later, out.size()), rms (reference, later, reference.size()),
                     0.1f * rms (reference, later, reference.size()));
    }
}

// process and updateParameters run on the audio thread: through switches, knob ramps, model
// switches and pedals they allocate nothing.
TEST (AmpEngineRender, ProcessAndParameterUpdatesAllocateNothing)
{
    constexpr double rate = 44100.0;
    AmpEngine engine;
    auto params = everythingOn (true);
    // Preparation, cabinet loading and the test signal come before the counter starts, so their
    // allocations are not counted.
    engine.prepare ({ rate, 512, 1 });
    engine.loadInitialIRs (params.cab1Index, params.cab2Index);
    engine.updateParameters (params, rate);
    auto signal = pluck (rate, 2.0);
    // Declared outside the counter's scope so that the check runs after counting has ended and the
    // test framework's own allocations stay out of it.
    std::size_t allocations = 0;

    {
        ScopedAllocationCounter counter;

        // Blocks of 300 are no multiple of the engine's 64-sample grid (300 = 4 x 64 + 44), so the
        // grid falls at shifting places within them.
        for (size_t start = 0, block = 0; start + 300 <= signal.size(); start += 300, ++block)
        {
            // Changes at blocks 5, 25, 45 and so on lie 6000 samples (136 ms) apart, so a 30 ms
            // model fade can finish before the next one.
            if (block % 20 == 5)
            {
                params.channelSwitch = ! params.channelSwitch;
                params.ampBass = params.ampBass > 5.0f ? 1.0f : 9.0f;
                params.ampPresence = params.ampPresence > 5.0f ? 2.0f : 8.0f;
                params.ampPowerAmp6L6 = ! params.ampPowerAmp6L6;
                // The different periods mix the bypasses: both on at block 5, neither at 25, amp
                // only at 45, cabinets only at 65.
                params.tabBypassAmp = block % 40 == 5;
                params.cabBypass = block % 60 == 5;
                params.dynaCompMode = ! params.dynaCompMode;
                engine.updateParameters (params, rate);
            }

            float* channels[] = { signal.data() + start };
            juce::dsp::AudioBlock<float> audio (channels, 1, 300);
            engine.process (juce::dsp::ProcessContextReplacing<float> (audio), params);
        }

        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0u);
}
} // namespace
