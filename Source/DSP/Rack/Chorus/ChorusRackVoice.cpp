/*
 * Produces a chorus for one channel by reading a ring buffer at a delay that a sine LFO sweeps
 * around the centre delay. The setters store a value and mostly pass it to smoothers through
 * update, and process advances those smoothers sample by sample. Phase, ring positions and the
 * last feedback value persist between calls, so a stream can be cut into blocks of any length.
 * prepare must run before process, because the ring is empty until then.
 */
#include "DSP/Rack/Chorus/ChorusRackVoice.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double glideSeconds = 0.05;
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float twoPi = juce::MathConstants<float>::twoPi;
} // namespace

void ChorusRackVoice::setRate (float hz) noexcept
{
    rate = hz;
    update();
}

void ChorusRackVoice::setDepth (float newDepth) noexcept
{
    depth = newDepth;
    update();
}

// There is no smoother for this value, so a change moves the delay in one step at the next process
// call.
void ChorusRackVoice::setCentreDelay (float ms) noexcept
{
    centreDelay = juce::jlimit (1.0f, maxCentreDelayMs, ms);
}

void ChorusRackVoice::setFeedback (float newFeedback) noexcept
{
    feedback = newFeedback;
    update();
}

void ChorusRackVoice::setMix (float newMix) noexcept
{
    mix = newMix;
    update();
}

void ChorusRackVoice::update() noexcept
{
    frequency.setTargetValue (rate);
    // Halving the depth limits the sweep: depth 0.675 becomes 0.3375, which times 20 ms swings the
    // delay by 6.75 ms to either side.
    oscVolume.setTargetValue (depth * oscVolumeMultiplier);

    const auto wetShare = juce::jlimit (0.0f, 1.0f, mix);
    dryVolume.setTargetValue (1.0f - wetShare);
    wetVolume.setTargetValue (wetShare);
    feedbackVolume.setTargetValue (feedback);
}

void ChorusRackVoice::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    oscillatorRate = (float) newSampleRate;

    // The longest delay the LFO can ask for, as juce::dsp::Chorus sizes its line.
    const auto maxPossibleDelay =
        std::ceil ((maximumDelayModulation * maxDepth * oscVolumeMultiplier + maxCentreDelayMs) * sampleRate / 1000.0);
    // At 48 kHz, (10 + 100) ms is 5280 samples, so the ring has 5281 slots and the longest delay
    // still has a valid index.
    totalSize = juce::jmax (4, (int) maxPossibleDelay + 1);
    line.assign ((size_t) totalSize, 0.0f);

    // The targets must be set before reset, which jumps the smoothers to them; the voice then
    // starts at its settings without a glide.
    update();
    reset();
}

// Both positions restart at the same slot and move in step from there. Settings are kept, and
// glides in progress end at their targets.
void ChorusRackVoice::reset() noexcept
{
    lastOutput = 0.0f;
    std::fill (line.begin(), line.end(), 0.0f);
    writePos = readPos = 0;
    phase = 0.0f;

    frequency.reset ((double) oscillatorRate, glideSeconds);

    for (auto* smoother : { &dryVolume, &wetVolume, &oscVolume, &feedbackVolume })
        smoother->reset (sampleRate, glideSeconds);
}

forcedinline float ChorusRackVoice::advancePhase (float increment) noexcept
{
    const auto last = phase;
    auto next = last + increment;

    // Subtracting repeatedly also covers a step longer than a full turn.
    while (next >= twoPi)
        next -= twoPi;

    phase = next;
    return last;
}

void ChorusRackVoice::process (const float* input, float* output, int n) noexcept
{
    const auto baseIncrement = twoPi / oscillatorRate;
    // Whether a value glides is decided once per call. If the glide ends partway, its smoother
    // goes on returning the target, so the remaining samples are still right.
    const bool frequencyGlides = frequency.isSmoothing();
    const auto steadyIncrement = frequencyGlides ? 0.0f : baseIncrement * frequency.getNextValue();
    const bool depthGlides = oscVolume.isSmoothing();
    const auto steadyVolume = oscVolume.getTargetValue();
    const bool wetGlides = wetVolume.isSmoothing(), dryGlides = dryVolume.isSmoothing();
    const auto steadyWet = wetVolume.getTargetValue(), steadyDry = dryVolume.getTargetValue();
    const bool feedbackGlides = feedbackVolume.isSmoothing();
    const auto steadyFeedback = feedbackVolume.getTargetValue();
    const auto upperLimit = (float) (totalSize - 1);
    auto* ring = line.data();

    // The LFO's delay times for a chunk first, then the line: the sine calls run in a tight loop
    // of their own instead of splitting the line's loop, as in the JUCE chorus.
    constexpr int chunkSamples = 64;
    float delayTimes[chunkSamples];

    for (int done = 0; done < n; done += chunkSamples)
    {
        const int length = std::min (chunkSamples, n - done);

        for (int k = 0; k < length; ++k)
        {
            // 0 + sin, scaled by the depth, as the oscillator adds into a cleared buffer.
            const auto increment = frequencyGlides ? baseIncrement * frequency.getNextValue() : steadyIncrement;
            auto modulation = 0.0f + std::sin (advancePhase (increment) - pi);
            modulation *= depthGlides ? oscVolume.getNextValue() : steadyVolume;

            // The floor of 1 ms keeps a deep sweep from asking for a negative delay: centre 7 ms
            // with a 10 ms swing would reach -3 ms.
            const auto lfo = juce::jmax (1.0f, maximumDelayModulation * modulation + centreDelay);
            delayTimes[k] = (float) (lfo * sampleRate / 1000.0);
        }

        for (int k = 0; k < length; ++k)
        {
            // Taken before the output is written, as both may be the same memory.
            const auto dry = input[done + k];
            // The feedback is subtracted, so a positive setting returns the delayed signal
            // inverted.
            auto delayed = dry - lastOutput;

            ring[writePos] = delayed;
            // Writing moves downwards, so older samples lie at higher indices and the read adds
            // the delay to its position.
            writePos = writePos == 0 ? totalSize - 1 : writePos - 1;

            // The delay is finite and at least 0 here, so truncation is the line's floor.
            const auto clamped = juce::jlimit (0.0f, upperLimit, delayTimes[k]);
            const auto delayInt = (int) clamped;
            const auto delayFrac = clamped - (float) delayInt;

            auto index1 = readPos + delayInt;
            auto index2 = index1 + 1;

            // One subtraction is enough, as position and delay are each below totalSize. With 5281
            // slots, position 4500 and delay 1200 give 5700 and 5701, which wrap to 419 and 420.
            // If just the second index passes the end, the first stays.
            if (index2 >= totalSize)
            {
                if (index1 >= totalSize)
                    index1 -= totalSize;

                index2 -= totalSize;
            }

            const auto value1 = ring[index1];
            const auto value2 = ring[index2];
            // A delay of 1200.25 samples takes three quarters of the sample 1200 back and one
            // quarter of the one before it.
            delayed = value1 + delayFrac * (value2 - value1);
            readPos = readPos == 0 ? totalSize - 1 : readPos - 1;

            // Taken before the wet gain, so the mix setting does not change the feedback; it
            // enters the ring with the next sample.
            lastOutput = delayed * (feedbackGlides ? feedbackVolume.getNextValue() : steadyFeedback);

            const auto wet = delayed * (wetGlides ? wetVolume.getNextValue() : steadyWet);
            output[done + k] = wet + dry * (dryGlides ? dryVolume.getNextValue() : steadyDry);
        }
    }
}
