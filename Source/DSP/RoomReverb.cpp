/*
 * Runs a mono buffer in place through eight parallel damped combs, sends their sum through four
 * allpasses in series and mixes the result with the dry input. setSampleRate scales the delay
 * lengths and clears them, while setParameters only sets the input gain and the targets of the
 * ramps that processMono follows sample by sample. processMono works on local copies of positions,
 * damping states and ramps and stores them back at the end, so no other call may run during it.
 */
#include "RoomReverb.h"

#include <algorithm>

namespace
{
// juce::Reverb's constants.
constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44.1 kHz
constexpr short allPassTunings[] = { 556, 441, 341, 225 };
constexpr int tuningRate = 44100;
constexpr double smoothSeconds = 0.01;
constexpr float wetScale = 3.0f, dryScale = 2.0f;
constexpr float inputGain = 0.015f;
constexpr float roomScale = 0.28f, roomOffset = 0.7f, dampScale = 0.4f;
constexpr float allPassFeedback = 0.5f;

bool isFrozen (float freezeMode) noexcept
{
    return freezeMode >= 0.5f;
}

/** JUCE_UNDENORMALISE, which on Intel loses a tiny value in the rounding of an addition. */
inline float undenormalised (float x) noexcept
{
    JUCE_UNDENORMALISE (x);
    return x;
}

inline int nextIndex (int index, int size) noexcept
{
    return index + 1 >= size ? 0 : index + 1;
}
} // namespace

void RoomReverb::DelayLine::setSize (int size)
{
    // An unchanged size keeps the allocation and the index; the contents are cleared either way.
    if (size != (int) buffer.size())
    {
        index = 0;
        buffer.assign ((size_t) size, 0.0f);
    }

    clear();
}

void RoomReverb::CombBank::setLengths (const std::array<int, numCombs>& newLengths)
{
    if (newLengths != lengths)
    {
        lengths = newLengths;
        const auto longest = *std::max_element (lengths.begin(), lengths.end());
        // One row more than the longest comb, rounded up so that a mask can wrap it: 1617 needs
        // 1618 rows and gets 2048, with a rowMask of 2047.
        const auto numRows = juce::nextPowerOfTwo (longest + 1);
        rows.assign ((size_t) (numRows * numCombs), 0.0f);
        rowMask = numRows - 1;
        time = 0;
    }

    clear();
}

void RoomReverb::CombBank::clear() noexcept
{
    // time can stay where it is, since with every row at 0 the starting row makes no difference.
    std::fill (rows.begin(), rows.end(), 0.0f);
    last.fill (0.0f);
}

RoomReverb::RoomReverb()
{
    // Sets the targets first, so that the ramp reset in setSampleRate starts from them.
    setParameters (Parameters());
    setSampleRate (tuningRate);
}

void RoomReverb::setParameters (const Parameters& newParameters) noexcept
{
    const auto wet = newParameters.wetLevel * wetScale;
    dryGain.setTargetValue (newParameters.dryLevel * dryScale);
    wetGain.setTargetValue (0.5f * wet * (1.0f + newParameters.width));

    // Unlike the ramped values, the input gain changes at once. Frozen, it is 0: nothing new
    // enters the combs.
    gain = isFrozen (newParameters.freezeMode) ? 0.0f : inputGain;
    parameters = newParameters;

    if (isFrozen (parameters.freezeMode))
    {
        // No damping and a feedback of 1 let the combs repeat their contents without decay.
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * dampScale);
        // Room sizes from 0 to 1 give a feedback from 0.7 to 0.98, below 1, so the tail dies away;
        // 0.5 gives 0.84.
        feedback.setTargetValue (parameters.roomSize * roomScale + roomOffset);
    }
}

void RoomReverb::setSampleRate (double sampleRate)
{
    const auto rate = (int) sampleRate;

    // Integer division drops the fraction: at 48 kHz the first comb gets 48000 * 1116 / 44100 =
    // 1214 samples.
    std::array<int, numCombs> lengths;

    for (int i = 0; i < numCombs; ++i)
        lengths[(size_t) i] = (rate * combTunings[i]) / tuningRate;

    combs.setLengths (lengths);

    for (int i = 0; i < numAllPasses; ++i)
        allPasses[(size_t) i].setSize ((rate * allPassTunings[i]) / tuningRate);

    // SmoothedValue's reset also jumps to the target, so a glide in progress ends here.
    for (auto* ramp : { &damping, &feedback, &dryGain, &wetGain })
        ramp->reset (sampleRate, smoothSeconds);
}

void RoomReverb::reset() noexcept
{
    combs.clear();

    for (auto& allPass : allPasses)
        allPass.clear();
}

void RoomReverb::processMono (float* samples, int numSamples) noexcept
{
    struct AllPassState
    {
        float* buffer;
        int size, index;
    };

    // Everything that changes per sample runs in locals, which no store to the samples can alias.
    std::array<AllPassState, numAllPasses> a;

    for (size_t j = 0; j < a.size(); ++j)
        a[j] = { allPasses[j].buffer.data(), (int) allPasses[j].buffer.size(), allPasses[j].index };

    auto* rows = combs.rows.data();
    const auto lengths = combs.lengths;
    const auto rowMask = combs.rowMask;
    auto time = combs.time;
    auto last = combs.last;

    auto dampingRamp = damping;
    auto feedbackRamp = feedback;
    auto dryRamp = dryGain;
    auto wetRamp = wetGain;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto input = samples[i] * gain;
        const auto damp = dampingRamp.getNextValue();
        const auto feedbackLevel = feedbackRamp.getNextValue();

        // All eight old values are read before the row is written. The mask also wraps negative
        // times: time 0 and length 1116 with mask 2047 read row 932.
        std::array<float, numCombs> delayed;

        for (size_t j = 0; j < (size_t) numCombs; ++j)
            delayed[j] = rows[(size_t) ((time - lengths[j]) & rowMask) * numCombs + j];

        auto* row = rows + (size_t) time * numCombs;

        for (size_t j = 0; j < (size_t) numCombs; ++j)
        {
            // The damping lowpass sits inside the feedback loop: it shapes what is written back,
            // while the comb's output is the undamped delayed value.
            last[j] = undenormalised ((delayed[j] * (1.0f - damp)) + (last[j] * damp));
            row[j] = undenormalised (input + (last[j] * feedbackLevel));
        }

        time = (time + 1) & rowMask;

        // Summed in comb order, as the combs' outputs are accumulated one by one.
        float output = 0;

        for (const auto d : delayed)
            output += d;

        for (auto& allPass : a)
        {
            // The cell takes the input plus half its old value, and the old value minus the input
            // goes on to the next allpass. output must be replaced last, because the store still
            // needs it.
            const auto d = allPass.buffer[allPass.index];
            allPass.buffer[allPass.index] = undenormalised (output + (d * allPassFeedback));
            allPass.index = nextIndex (allPass.index, allPass.size);
            output = d - output;
        }

        const auto dry = dryRamp.getNextValue();
        const auto wet = wetRamp.getNextValue();

        samples[i] = output * wet + samples[i] * dry;
    }

    // Without these stores the next block would begin at old positions and repeat the glides.
    combs.time = time;
    combs.last = last;

    for (size_t j = 0; j < a.size(); ++j)
        allPasses[j].index = a[j].index;

    damping = dampingRamp;
    feedback = feedbackRamp;
    dryGain = dryRamp;
    wetGain = wetRamp;
}
