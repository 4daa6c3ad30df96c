/*
 * Feeds the summed input into eight parallel feedback combs per channel, sends their sum through
 * four allpasses in series and mixes the result with the dry signal. Blocks are cut into chunks no
 * longer than the shortest delay line for the vector path; without SSE, or with a line under four
 * samples, the samples run one by one. Both paths work on the same rings, ring positions, comb
 * filter states and smoothers, so either can carry on where the other stopped. Parameter changes
 * only move smoother targets, apart from the input gain, while a new sample rate resizes and
 * clears the lines.
 */
#include "DSP/Rack/Reverb/CombAllpassReverb.h"

#include "DSP/Rack/Reverb/ReverbRackSimd.h"

#include <algorithm>

namespace
{
// The tunings of juce::Reverb (at 44.1 kHz), which this stage reproduces.
constexpr int combTunings[]{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int allpassTunings[]{556, 441, 341, 225};
// Lengthens every line of the second channel, so both channels ring differently although they get
// the same input: the first combs are 1116 and 1139 samples long.
constexpr int stereoSpread = 23;
constexpr double smoothingSeconds = 0.01;
constexpr float wetScale = 3.0f;
constexpr float dryScale = 2.0f;
constexpr float inputGain = 0.015f;
constexpr float roomScale = 0.28f;
constexpr float roomOffset = 0.7f;
constexpr float dampScale = 0.4f;
constexpr float allpassFeedback = 0.5f;
constexpr float undenormalOffset = 0.1f; // what JUCE_UNDENORMALISE adds and takes away on x86, where the lanes run

bool isFrozen (float freezeMode) noexcept
{
    return freezeMode >= 0.5f;
}

float undenormalise (float x) noexcept
{
    JUCE_UNDENORMALISE (x);
    return x;
}
} // namespace

// Leaves the line silent whether or not its length changes. At least one cell is kept, because the
// ring position is wrapped with a modulo by size and zero would divide by zero. An unchanged
// length skips the allocation and keeps the position.
void CombAllpassReverb::Line::setSize (int newSize)
{
    if (newSize != size)
    {
        index = 0;
        buffer.assign ((size_t) std::max (newSize, 1), 0.0f);
        size = std::max (newSize, 1);
    }

    clear();
}

CombAllpassReverb::CombAllpassReverb()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

void CombAllpassReverb::setParameters (const Parameters& newParameters) noexcept
{
    const auto wetLevel = newParameters.wetLevel * wetScale;
    dryGain.setTargetValue (newParameters.dryLevel * dryScale);
    // Width splits the wet level between a channel's own output and the opposite one. With a wet
    // level of 1 (3 after scaling), width 1 gives 3 and 0, and width 0 gives 1.5 and 1.5, which is
    // mono.
    wetGain1.setTargetValue (0.5f * wetLevel * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wetLevel * (1.0f - newParameters.width));

    // The input gain has no smoother: freezing shuts the combs' input at the next sample.
    gain = isFrozen (newParameters.freezeMode) ? 0.0f : inputGain;
    parameters = newParameters;

    if (isFrozen (parameters.freezeMode))
    {
        // No damping and a feedback of one make each comb write back what it reads, so the frozen
        // tail neither darkens nor decays.
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * dampScale);
        // Room sizes from 0 to 1 map to feedback from 0.7 to 0.98, below one, so the tail dies
        // away; 0.5 gives 0.84.
        feedback.setTargetValue (parameters.roomSize * roomScale + roomOffset);
    }
}

void CombAllpassReverb::setSampleRate (double sampleRate)
{
    const auto rate = (int) sampleRate;

    for (int i = 0; i < numCombs; ++i)
    {
        // Integer arithmetic truncates the length: at 48 kHz the 1116 comb gets 1214 samples
        // (1214.7 before truncation). The largest product, rate times 1640, fits an int up to
        // about 1.3 MHz.
        comb[0][i].setSize ((rate * combTunings[i]) / 44100);
        comb[1][i].setSize ((rate * (combTunings[i] + stereoSpread)) / 44100);
        combLast[0][i] = combLast[1][i] = 0.0f;
    }

    for (int i = 0; i < numAllpasses; ++i)
    {
        allpass[0][i].setSize ((rate * allpassTunings[i]) / 44100);
        allpass[1][i].setSize ((rate * (allpassTunings[i] + stereoSpread)) / 44100);
    }

    // Resetting a smoother also jumps it to its target, so no glide survives a change of rate.
    for (auto* smoother : {&damping, &feedback, &dryGain, &wetGain1, &wetGain2})
        smoother->reset (sampleRate, smoothingSeconds);
}

// Silences the sound but keeps the ring positions, which make no difference in an all-zero ring,
// and the smoothers, whose glides go on.
void CombAllpassReverb::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < numCombs; ++i)
        {
            comb[ch][i].clear();
            combLast[ch][i] = 0.0f;
        }

        for (auto& line : allpass[ch])
            line.clear();
    }
}

void CombAllpassReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    process<2> (left, right, numSamples);
}

void CombAllpassReverb::processMono (float* samples, int numSamples) noexcept
{
    process<1> (samples, nullptr, numSamples);
}

// Starts from chunkSize, so the result also never exceeds the working rows. At 44.1 kHz the
// shortest line has 225 samples and 64 wins; at 8 kHz it has 40, and 40 becomes the chunk. Mono
// looks at the first channel's lines only, the ones it runs.
int CombAllpassReverb::shortestLine (int channels) const noexcept
{
    auto shortest = chunkSize;

    for (int ch = 0; ch < channels; ++ch)
    {
        for (auto& line : comb[ch])
            shortest = std::min (shortest, line.size);

        for (auto& line : allpass[ch])
            shortest = std::min (shortest, line.size);
    }

    return shortest;
}

template <int channels>
void CombAllpassReverb::process (float* left, float* right, int numSamples) noexcept
{
    // Within a chunk no shorter than any line, every line reads only what it held before the chunk.
    const auto chunk = shortestLine (channels);

    if (! REVERB_PRIMITIVES_USE_SSE || chunk < 4)
    {
        for (int i = 0; i < numSamples; ++i)
            processSample<channels> (left[i], channels == 2 ? right + i : nullptr);

        return;
    }

    // The last chunk takes what is left: 100 samples run as 64 and 36.
    for (int start = 0; start < numSamples; start += chunk)
        processChunk<channels> (left + start, channels == 2 ? right + start : nullptr,
                                std::min (chunk, numSamples - start));
}

template <int channels>
void CombAllpassReverb::processSample (float& left, float* right) noexcept
{
    // Both channels' combs get this same sum; the stereo image comes from their different lengths.
    const auto in = (channels == 2 ? left + *right : left) * gain;
    float out[2]{};
    const auto damp = damping.getNextValue();
    const auto feedbackLevel = feedback.getNextValue();

    for (int j = 0; j < numCombs; ++j)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& line = comb[ch][j];
            auto& last = combLast[ch][j];
            const auto output = line.buffer[(size_t) line.index];
            // A one-pole low-pass inside the loop: a higher damp keeps more of the previous state,
            // so highs fade faster than lows. The comb's output is the value read before this
            // filter and before the cell is overwritten, hence a delay of exactly line.size
            // samples.
            last = undenormalise ((output * (1.0f - damp)) + (last * damp));
            line.buffer[(size_t) line.index] = undenormalise (in + (last * feedbackLevel));
            line.index = (line.index + 1) % line.size;
            out[ch] += output;
        }
    }

    for (int j = 0; j < numAllpasses; ++j)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& line = allpass[ch][j];
            const auto buffered = line.buffer[(size_t) line.index];
            // Must precede the update of out[ch], since the cell stores the allpass input plus
            // half the old content, while the output is the old content minus that same input.
            line.buffer[(size_t) line.index] = undenormalise (out[ch] + (buffered * allpassFeedback));
            line.index = (line.index + 1) % line.size;
            out[ch] = buffered - out[ch];
        }
    }

    const auto dry = dryGain.getNextValue();
    const auto wet1 = wetGain1.getNextValue();

    if constexpr (channels == 2)
    {
        const auto wet2 = wetGain2.getNextValue();
        left = out[0] * wet1 + out[1] * wet2 + left * dry;
        *right = out[1] * wet1 + out[0] * wet2 + *right * dry;
    }
    else
    {
        left = out[0] * wet1 + left * dry;
    }
}

#if REVERB_PRIMITIVES_USE_SSE

// Does the work of n processSample calls stage by stage: all comb reads, the comb recurrence, all
// comb writes, then each allpass in turn and the mix. This reordering holds only while n is at
// most the length of every line in use, as process ensures; otherwise a line would have to read a
// sample that this same chunk has yet to write.
template <int channels>
void CombAllpassReverb::processChunk (float* left, float* right, int n) noexcept
{
    namespace simd = reverbSimd;
    using simd::add;
    using simd::load;
    using simd::mul;
    using simd::splat;
    using simd::store;
    using simd::sub;

    constexpr int lines = channels * numCombs;
    const auto offset = splat (undenormalOffset);
    const auto undenormaliseAll = [offset] (simd::Vec x) { return sub (add (x, offset), offset); };

    // A settled smoother gives its target at every step: one value serves the chunk.
    const bool steadyCombs = ! damping.isSmoothing() && ! feedback.isSmoothing();
    const bool steadyOutput = ! dryGain.isSmoothing() && ! wetGain1.isSmoothing() && ! wetGain2.isSmoothing();
    int k = 0;

    for (; k + 4 <= n; k += 4)
        store (input + k,
               mul (channels == 2 ? add (load (left + k), load (right + k)) : load (left + k), splat (gain)));

    for (; k < n; ++k)
        input[k] = (channels == 2 ? left[k] + right[k] : left[k]) * gain;

    // With settled smoothers only element 0 is filled, and the step below then reads no other.
    for (k = 0; k < (steadyCombs ? 1 : n); ++k)
    {
        dampingValues[k] = damping.getNextValue();
        feedbackValues[k] = feedback.getNextValue();
    }

    for (int c = 0; c < lines; ++c)
    {
        auto& line = comb[c / numCombs][c % numCombs];
        simd::copyFromRing (line.buffer.data(), line.size, line.index, combOut[c], n);
    }

    // Four combs to a register, all of them side by side; each comb's state follows its samples
    // in order.
    {
        constexpr int groups = lines / 4;
        simd::Vec state[(size_t) groups];

        // Groups 0 and 1 are the first channel's combs 0 to 3 and 4 to 7, groups 2 and 3 the
        // second channel's.
        for (int group = 0; group < groups; ++group)
            state[group] = load (combLast[group / 2] + (group % 2) * 4);

        const auto steadyDamp = splat (dampingValues[0]);
        const auto steadyKeep = sub (splat (1.0f), steadyDamp);
        const auto steadyFeedback = splat (feedbackValues[0]);
        // Advances four combs by one sample: updates their filter states in last and returns what
        // their lines store.
        const auto step = [&] (simd::Vec& last, simd::Vec out, int i)
        {
            const auto damp = steadyCombs ? steadyDamp : splat (dampingValues[i]);
            const auto keep = steadyCombs ? steadyKeep : sub (splat (1.0f), damp);
            const auto feedbackLevel = steadyCombs ? steadyFeedback : splat (feedbackValues[i]);
            last = undenormaliseAll (add (mul (out, keep), mul (last, damp)));
            return undenormaliseAll (add (splat (input[i]), mul (last, feedbackLevel)));
        };
        k = 0;

        for (; k + 4 <= n; k += 4)
        {
            for (int group = 0; group < groups; ++group)
            {
                const auto c = group * 4;
                auto o0 = load (combOut[c] + k), o1 = load (combOut[c + 1] + k), o2 = load (combOut[c + 2] + k),
                     o3 = load (combOut[c + 3] + k);
                // Turns four samples of one comb per register into one sample of four combs per
                // register, so o0 holds sample k of combs c to c + 3. The steps that follow must
                // run in this order, as each needs the state left by the one before.
                _MM_TRANSPOSE4_PS (o0, o1, o2, o3);
                auto t0 = step (state[group], o0, k);
                auto t1 = step (state[group], o1, k + 1);
                auto t2 = step (state[group], o2, k + 2);
                auto t3 = step (state[group], o3, k + 3);
                _MM_TRANSPOSE4_PS (t0, t1, t2, t3);
                store (combIn[c] + k, t0);
                store (combIn[c + 1] + k, t1);
                store (combIn[c + 2] + k, t2);
                store (combIn[c + 3] + k, t3);
            }
        }

        // The last n % 4 samples go singly: a full group of four would push the filter states past
        // the end of the chunk.
        for (; k < n; ++k)
        {
            for (int group = 0; group < groups; ++group)
            {
                const auto c = group * 4;
                alignas (16) float stored[4];
                store (stored,
                       step (state[group],
                             _mm_setr_ps (combOut[c][k], combOut[c + 1][k], combOut[c + 2][k], combOut[c + 3][k]), k));

                for (int i = 0; i < 4; ++i)
                    combIn[c + i][k] = stored[i];
            }
        }

        for (int group = 0; group < groups; ++group)
            store (combLast[group / 2] + (group % 2) * 4, state[group]);
    }

    for (int c = 0; c < lines; ++c)
    {
        auto& line = comb[c / numCombs][c % numCombs];
        simd::copyToRing (line.buffer.data(), line.size, line.index, combIn[c], n);
        // The position moves only after the write, so the new values land on the cells that were
        // read. With size 1116, position 1100 and 64 samples it wraps to 48.
        line.index = (line.index + n) % line.size;
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* out = wet[ch];

        // Rounds up to whole registers: 38 samples touch 40 elements, which the four spare
        // elements of each row allow. The surplus goes no further, as only n samples reach the
        // rings and the output.
        for (k = 0; k < n; k += 4)
        {
            auto sum = _mm_setzero_ps();

            // Adds the combs in processSample's order, because float sums depend on order and the
            // results must match.
            for (int j = 0; j < numCombs; ++j)
                sum = add (sum, load (combOut[ch * numCombs + j] + k));

            store (out + k, sum);
        }

        for (auto& line : allpass[ch])
        {
            simd::copyFromRing (line.buffer.data(), line.size, line.index, ring, n);

            // Four samples can run at once since the delayed values all date from before the
            // chunk, so no sample depends on its neighbour.
            for (k = 0; k < n; k += 4)
            {
                const auto buffered = load (ring + k);
                const auto x = load (out + k);
                store (ring + k, undenormaliseAll (add (x, mul (buffered, splat (allpassFeedback)))));
                store (out + k, sub (buffered, x));
            }

            simd::copyToRing (line.buffer.data(), line.size, line.index, ring, n);
            line.index = (line.index + n) % line.size;
        }
    }

    k = 0;

    // Reading a settled smoother leaves it unchanged, so one value serves the chunk. The scalar
    // loop below finishes the last n % 4 samples, or takes the whole chunk from k = 0 while a gain
    // still glides and needs a step per sample.
    if (steadyOutput)
    {
        const auto dry = splat (dryGain.getNextValue());
        const auto wet1 = splat (wetGain1.getNextValue());
        const auto wet2 = splat (channels == 2 ? wetGain2.getNextValue() : 0.0f);

        for (; k + 4 <= n; k += 4)
        {
            const auto outL = load (wet[0] + k);

            if constexpr (channels == 2)
            {
                const auto outR = load (wet[1] + k);
                store (left + k, add (add (mul (outL, wet1), mul (outR, wet2)), mul (load (left + k), dry)));
                store (right + k, add (add (mul (outR, wet1), mul (outL, wet2)), mul (load (right + k), dry)));
            }
            else
            {
                store (left + k, add (mul (outL, wet1), mul (load (left + k), dry)));
            }
        }
    }

    for (; k < n; ++k)
    {
        const auto dry = dryGain.getNextValue();
        const auto wet1 = wetGain1.getNextValue();

        if constexpr (channels == 2)
        {
            const auto wet2 = wetGain2.getNextValue();
            left[k] = wet[0][k] * wet1 + wet[1][k] * wet2 + left[k] * dry;
            right[k] = wet[1][k] * wet1 + wet[0][k] * wet2 + right[k] * dry;
        }
        else
        {
            left[k] = wet[0][k] * wet1 + left[k] * dry;
        }
    }
}

#else

// Lets process compile and link without SSE, where its call remains in the code but its early
// return keeps it from running.
template <int channels>
void CombAllpassReverb::processChunk (float*, float*, int) noexcept
{
}

#endif
