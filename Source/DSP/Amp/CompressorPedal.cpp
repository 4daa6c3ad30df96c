/*
 * Reduces peaks above a threshold, then applies makeup, output level and saturation in place. In
 * process, one knob value sets both the threshold ramp and the makeup, and compress turns the
 * detected level into a gain per sample. The work sits between compMix.begin and compMix.end,
 * which fade the pedal against its input. The scratch buffers are sized in prepare, so a block
 * must not exceed the maximum block size given there.
 */
#include "DSP/Amp/CompressorPedal.h"

#include "DSP/Common/DspHelpers.h"
#include "DSP/Common/FastMath.h"

#include <algorithm>

namespace
{
constexpr float rampSeconds = 0.023f;
constexpr float thresholdAtZeroDb = -10.0f;
constexpr float thresholdPerStepDb = -3.0f;
constexpr float makeupAtZeroDb = 3.0f;
constexpr float makeupPerStepDb = 0.9f;
constexpr float slopeOfSixToOne = 0.8333333f; // 1 - 1/6 of the excess is taken away
constexpr float fullReductionDb = 100.0f;
constexpr float saturationDrive = 1.8f;
constexpr float outputTrim = 0.63095737f; // -4 dB
constexpr float knobMin = 0.0f;
constexpr float knobMax = 10.0f;
constexpr float detectorAttackMs = 1.0f;   // the ballistics defaults of JUCE's detector
constexpr float detectorReleaseMs = 100.0f;
} // namespace

void CompressorPedal::prepare (const juce::dsp::ProcessSpec& spec)
{
    compDetector.prepare (spec.sampleRate, detectorAttackMs, detectorReleaseMs);

    for (auto* g : { &compMakeup, &compLevel })
    {
        g->setRampDurationSeconds (rampSeconds);
        g->prepare (spec);
    }

    compMix.prepare (spec.sampleRate, rampSeconds, spec.maximumBlockSize, 0.0f);
    prepareRamp (compression, spec.sampleRate, rampSeconds, 0.0f);
    // Without a remembered target, the next knob value is taken at once instead of being ramped to
    // from zero.
    compression.forgetTarget();
    detected.assign (spec.maximumBlockSize, 0.0f);
    thresholds.assign (spec.maximumBlockSize, 0.0f);
}

void CompressorPedal::reset() noexcept
{
    compDetector.reset();
    compMakeup.reset();
    compLevel.reset();
    compMix.reset (0.0f);
    compression.forgetTarget();
}

void CompressorPedal::process (juce::dsp::AudioBlock<float> block, const BlockParameters& params) noexcept
{
    compression.follow (juce::jlimit (knobMin, knobMax, params.compPedalCompression));
    compMix.setOn (params.dynaCompMode);

    if (! compMix.begin (block))
    {
        // The knob ramp keeps running in time while the pedal is off, so switching on does not
        // resume an old sweep.
        advance (compression, block.getNumSamples());
        return;
    }

    // The target is enough here because compMakeup ramps by itself. At knob 5 the makeup is 3 +
    // 4.5 = 7.5 dB and the threshold -25 dB.
    compMakeup.setTargetDecibels (makeupAtZeroDb + makeupPerStepDb * compression.getTargetValue());
    compress (block);
    compMakeup.process (block);
    compLevel.setTargetDecibels (params.compPedalOutput);
    compLevel.process (block);

    auto* x = block.getChannelPointer (0);

    // Comes after the output level, so that level also sets how hard the tanh is driven. An input
    // of 1 gives about 0.947 * 0.631 = 0.6.
    for (size_t i = 0; i < block.getNumSamples(); ++i)
        x[i] = FastMath::tanh (saturationDrive * x[i]) * outputTrim;

    compMix.end (block);
}

void CompressorPedal::compress (juce::dsp::AudioBlock<float> block) noexcept
{
    constexpr float decibelsPerOctave = 6.0205999f;  // 20 log10 (2)
    constexpr float octavesPerDecibel = 0.16609640f; // log2 (10) / 20
    const auto n = block.getNumSamples();
    auto* x = block.getChannelPointer (0);
    auto* e = detected.data();
    auto* threshold = thresholds.data();

    // The detector and the threshold ramp run sample by sample; the gain law then runs as one
    // branch-free loop over the block.
    compDetector.process (x, e, n);

    if (compression.isSmoothing())
    {
        for (size_t i = 0; i < n; ++i)
            threshold[i] = thresholdAtZeroDb + thresholdPerStepDb * compression.getNextValue();
    }
    else
    {
        std::fill (threshold, threshold + n, thresholdAtZeroDb + thresholdPerStepDb * compression.getTargetValue());
    }

    // The small offset keeps the logarithm finite on silence. For a level of -13 dB and a
    // threshold of -25 dB the excess is 12 dB, the reduction 10 dB and the gain about 0.316.
    for (size_t i = 0; i < n; ++i)
    {
        // The level floor of -100 dB lies below every threshold, so it never changes the result.
        const auto level = decibelsPerOctave * FastMath::log2 (e[i] + 1.0e-9f);
        const auto reductionDb = FastMath::positivePart (level - threshold[i]) * slopeOfSixToOne;
        const auto gain = FastMath::exp2 (-reductionDb * octavesPerDecibel);
        x[i] *= FastMath::keepWhereLess (reductionDb, fullReductionDb, gain);
    }
}

void CompressorPedal::snapToZero() noexcept
{
    compDetector.snapToZero();
}
