/*
 * Each benchmark sets up its processor once, then hands measure a callback that works on a stereo
 * buffer in place. measure feeds that callback consecutive slices of a looping synthetic source,
 * first untimed and then in the benchmark loop, and derives its counters from its own wall clock.
 * The processors outlive the calls, so whatever state they hold carries over from block to block.
 */
#include "DSP/Post/OutputStage.h"
#include "DSP/Post/PostCabEq.h"
#include "DSP/Post/UnmudProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

// The stages between the cabinets and the rack, and the output guards, on the dual-mono route:
// stereo at 48 kHz in blocks of 128, as nanoseconds per sample frame.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/** A guitar-like test signal: a decaying chord, loud enough for UNMUD to cut. */
juce::AudioBuffer<float> makeSource()
{
    // A whole number of blocks (64 x 128 = 8192 frames) lets measure wrap its read offset without
    // a copy running past the end.
    juce::AudioBuffer<float> source (2, blockSize * 64);

    for (int i = 0; i < source.getNumSamples(); ++i)
    {
        const auto t = (double) i / sampleRate;
        const auto x = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)
                       + 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 165.0 * t)
                       + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 1320.0 * t);
        source.setSample (0, i, (float) x);
        source.setSample (1, i, (float) (0.9 * x));
    }

    return source;
}

/** Runs process (buffer) over successive blocks of the source and reports ns per frame. */
template <typename Process>
void measure (benchmark::State& state, Process&& process)
{
    const auto source = makeSource();
    juce::AudioBuffer<float> buffer (2, blockSize);
    int offset = 0;

    const auto next = [&]
    {
        // Refilled before every call, because process overwrites the buffer and would otherwise be
        // fed its own output. The copy is therefore part of the measured time.
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, source, ch, offset, blockSize);

        offset = (offset + blockSize) % source.getNumSamples();
        process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    };

    // 200 blocks are 25600 frames, about 0.53 s of audio, run before the clock starts so that
    // start-up behaviour weighs less on the result.
    for (int i = 0; i < 200; ++i)
        next();

    const auto started = std::chrono::steady_clock::now();

    for (auto _ : state)
        next();

    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - started;
    const double nsPerFrame = elapsed.count() / ((double) state.iterations() * blockSize);
    state.counters["ns_per_sample"] = nsPerFrame;
    // Share of real time: 12800 ns per block is 100 ns per frame, times 48000 frames a second is
    // 4.8 ms of work per second, or 0.48 %.
    state.counters["core_percent"] = nsPerFrame * sampleRate * 1.0e-9 * 100.0;
}

void postCabEq (benchmark::State& state, bool shaped)
{
    PostCabEq::Controls controls;

    if (shaped)
        controls.bandDb = { 3.0f, -2.0f, 4.5f, -6.0f, 1.5f, 2.0f, -3.0f, 5.0f };

    PostCabEq eq;
    std::atomic<bool> dirty { true };
    eq.prepare (sampleRate, blockSize, controls, false);
    eq.updateCoefficients (1, true, controls, dirty);

    measure (state, [&] (juce::AudioBuffer<float>& buffer) { eq.process (buffer, blockSize, 2, controls, dirty); });
}
} // namespace

static void postCabEqFlat (benchmark::State& state)
{
    postCabEq (state, false);
}

static void postCabEqShaped (benchmark::State& state)
{
    postCabEq (state, true);
}

static void unmudStereo (benchmark::State& state)
{
    // One instance per channel, since each is given a mono block and must keep its own history.
    UnmudProcessor unmud[2];

    for (auto& u : unmud)
    {
        u.prepare (sampleRate);
        u.targetThresholdDb = -18.0f;
        u.targetRangeDb = 12.0f;
        u.targetLink = 0.0f;
    }

    measure (state, [&] (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            // The block wraps the channel's own samples, so results land in buffer. It refers to
            // the local pointer data, which has to outlive it.
            juce::dsp::AudioBlock<float> block (&data, 1, (size_t) blockSize);
            unmud[ch].process (juce::dsp::ProcessContextReplacing<float> (block));
        }
    });
}

static void outputGuards (benchmark::State& state)
{
    SafeLimiter limiter;
    limiter.prepare (sampleRate, 2, blockSize, true);

    measure (state, [&] (juce::AudioBuffer<float>& buffer)
    {
        // Doubling lifts possible peaks from 1.0 to 2.0, giving the limiter something to do; the
        // gain is timed too.
        buffer.applyGain (2.0f);
        sanitiseBuffer (buffer, 2, blockSize);
        limiter.process (buffer, 2, blockSize, true);
        sanitiseBuffer (buffer, 2, blockSize);
        sanitiseBuffer (buffer, 2, blockSize);
    });
}

BENCHMARK (postCabEqFlat)->Unit (benchmark::kMicrosecond);
BENCHMARK (postCabEqShaped)->Unit (benchmark::kMicrosecond);
BENCHMARK (unmudStereo)->Unit (benchmark::kMicrosecond);
BENCHMARK (outputGuards)->Unit (benchmark::kMicrosecond);
