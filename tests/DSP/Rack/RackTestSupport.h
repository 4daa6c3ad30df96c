#pragma once

#include "BlockParameters.h"
#include "DSP/Rack/SfxRack.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace rackTest
{
/** A snapshot with every rack module off and the delay and chorus set to plain, measurable values. */
inline BlockParameters quietRack()
{
    BlockParameters p;
    p.delayRackOn = p.reverbRackOn = p.chorusRackOn = false;
    p.tabBypassSfx = false;
    p.transportStarted = false;
    return p;
}

/** The delay alone, running free at the given time, feedback and mix. */
inline BlockParameters runningDelay (float timeMs, float feedback, float mix)
{
    auto p = quietRack();
    p.delayRackOn = true;
    p.delayRackTime = timeMs;
    p.delayRackFeedback = feedback;
    p.delayRackMix = mix;
    return p;
}

/** A delay that answers an impulse with one clean echo: wet only, no feedback, no modulation. */
inline BlockParameters cleanEcho()
{
    auto p = quietRack();
    p.delayRackOn = true;
    p.delayRackMix = 1.0f;
    p.delayRackFeedback = 0.0f;
    p.delayRackModDepth = 0.0f;
    p.delayRackStereoMode = false;
    p.delayRackLevel = 0.0f;
    return p;
}

/** Drives an SfxRack the way the processor does: per block, when the rack is active, update then
    process, else skip. `beforeBlock` may change `params` at block boundaries; `input` gives the dry signal. */
class RackRunner
{
public:
    explicit RackRunner (BlockParameters initial, double sampleRate = 48000.0, int blockSize = 128, int channels = 2) :
        params (initial),
        spec { sampleRate, (juce::uint32) blockSize, 2 },
        numChannels (channels),
        buffer (channels, blockSize)
    {
        rack.prepare (spec);
        rack.updateParameters (params, spec);
    }

    using Input = std::function<float (int channel, int64_t index)>;
    using Hook = std::function<void (int64_t index)>;

    void run (int64_t numSamples, const Input& input, const Hook& beforeBlock = {})
    {
        for (int64_t done = 0; done < numSamples;)
        {
            if (beforeBlock)
                beforeBlock (position);

            const int n = (int) std::min<int64_t> ((int64_t) spec.maximumBlockSize, numSamples - done);

            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, input (ch, position + i));

            for (int ch = 0; ch < numChannels; ++ch)
                in[ch].insert (in[ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);

            if (rack.isActive (params))
            {
                rack.updateParameters (params, spec);
                juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) n);
                rack.process (juce::dsp::ProcessContextReplacing<float> (block), spec, params);
                ++activeBlocks;
            }
            else
            {
                rack.skip (n);
            }

            for (int ch = 0; ch < numChannels; ++ch)
                out[ch].insert (out[ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);

            position += n;
            done += n;
        }
    }

    /** Runs silence. */
    void runSilence (int64_t numSamples) { run (numSamples, [] (int, int64_t) { return 0.0f; }); }

    int samples (double seconds) const { return (int) std::lround (seconds * spec.sampleRate); }

    BlockParameters params;
    juce::dsp::ProcessSpec spec;
    int numChannels;
    SfxRack rack;
    juce::AudioBuffer<float> buffer;
    std::vector<float> in[2];
    std::vector<float> out[2];
    int64_t position = 0;
    int activeBlocks = 0;
};

/** The first start of a rack control frame at or after sample i (the frames count from prepare):
    where a snapshot handed to the rack at sample i takes effect. */
inline size_t nextFrameStart (size_t i)
{
    constexpr size_t length = (size_t) RackFrame::rackLength;
    return (i + length - 1) / length * length;
}

inline std::function<float (int, int64_t)> sine (double hz, float amplitude, double sampleRate)
{
    return [=] (int, int64_t i) { return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / sampleRate); };
}

/** Largest sample-to-sample change of x over [begin, end). */
inline float maxStep (const std::vector<float>& x, size_t begin, size_t end)
{
    float worst = 0.0f;

    for (size_t i = std::max<size_t> (begin, 1); i < std::min (end, x.size()); ++i)
        worst = std::max (worst, std::abs (x[i] - x[i - 1]));

    return worst;
}

inline float peak (const std::vector<float>& x, size_t begin, size_t end)
{
    float worst = 0.0f;

    for (size_t i = begin; i < std::min (end, x.size()); ++i)
        worst = std::max (worst, std::abs (x[i]));

    return worst;
}

inline size_t argPeak (const std::vector<float>& x, size_t begin, size_t end)
{
    size_t best = begin;

    for (size_t i = begin; i < std::min (end, x.size()); ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;

    return best;
}

inline bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

/** The click bound used by every stepped-parameter test: while a discrete change is applied, no
    sample-to-sample step may exceed 1.6 x the largest step of the steady signal before and after
    the change, plus 0.002 (-54 dBFS) for the ramps themselves. A snap of any audible part of the
    signal breaks it by far. */
inline void expectNoClick (const std::vector<float>& x, size_t changeAt, size_t settleSamples, const char* what)
{
    const size_t window = settleSamples;
    const float before = maxStep (x, changeAt - window, changeAt);
    const float after = maxStep (x, changeAt + 2 * window, changeAt + 3 * window);
    const float during = maxStep (x, changeAt, changeAt + 2 * window);
    const float bound = 1.6f * std::max (before, after) + 0.002f;

    EXPECT_LE (during, bound) << what << ": steady steps " << before << " / " << after;
}
} // namespace rackTest
