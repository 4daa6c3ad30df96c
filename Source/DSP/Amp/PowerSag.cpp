#include "DSP/Amp/PowerSag.h"

#include "DSP/Common/FastMath.h"

#include <algorithm>

namespace
{
constexpr float depthRampSeconds = 0.025f;
constexpr float makeupRampSeconds = 0.08f;
constexpr float recoverSeconds = 0.005f;
constexpr float fallSeconds = 0.3f;
constexpr float averageSeconds = 1.8f;
constexpr float smoothSeconds = 0.05f;

constexpr float quietFrameDb = -50.0f;
constexpr float quietReturn = 0.9995f;
constexpr float smoothExponent = 0.8f;
constexpr float makeup777Min = 0.95f, makeup777Max = 1.05f;
constexpr float makeup7170Min = 0.5f, makeup7170Max = 2.0f;
constexpr float activeDepth7170 = 0.01f;
constexpr float lowestExactFloor = 0.5f; // the 7170's floor is -3 dB at the lowest

float decibels (float amplitude) noexcept
{
    return 20.0f * std::log10 (amplitude);
}

/** The 777's floor (-1.5 dB at sag 4, -4 dB at 7) and depth (0.8 at 4, 1.4 at 7). */
struct Sag777Shape
{
    float floor, depth;

    explicit Sag777Shape (float v) noexcept :
        floor (std::pow (10.0f, -(1.5f + 2.5f * (juce::jlimit (4.0f, 7.0f, v) - 4.0f) / 3.0f) / 20.0f)),
        depth (2.0f * juce::jlimit (0.0f, 1.0f, v / 10.0f))
    {
    }
};

/** The 7170's floor (0 to -3 dB over sag 0..6) and depth (0 up to 5, 0.4 at 6, 2 at 10). */
struct Sag7170Shape
{
    float floor, depth;

    explicit Sag7170Shape (float v) noexcept :
        floor (std::pow (10.0f, -(3.0f * juce::jlimit (0.0f, 6.0f, v) / 6.0f) / 20.0f)),
        depth (juce::jmax (0.0f, 4.0f * (juce::jlimit (0.0f, 1.0f, v / 10.0f) - 0.5f)))
    {
    }
};
} // namespace

void PowerSag::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto rate = spec.sampleRate;
    sagDepth.prepare (rate, depthRampSeconds, spec.maximumBlockSize);

    for (auto* v : { &smoothed, &targets, &floors })
        v->assign (spec.maximumBlockSize, 0.0f);

    prepareRamp (sagMakeup, rate, makeupRampSeconds, 1.0f);
    sagRecoverCoeff = onePoleCoefficient (recoverSeconds, rate);
    sagFallCoeff = onePoleCoefficient (fallSeconds, rate);
    // The average moves once per control frame, so its coefficient covers a frame: with the
    // per-sample coefficient the 1.8 s average would take 64 times longer.
    sagAverageCoeff = (float) std::exp (-(double) ControlFrame::length / ((double) averageSeconds * rate));
    sagSmoothCoeff = onePoleCoefficient (smoothSeconds, rate);
    reset();
}

void PowerSag::reset() noexcept
{
    sagDepth.settleAt (0.0f);
    settle (sagMakeup, 1.0f);
    sagGain = 1.0f;
    sagAverageDb = 0.0f;
    sagSmoothEnv = 0.0f;
    framePeak = peakSoFar = previousFramePeak = 0.0f;
    gainSum = floorSum = 0.0;
    sumCount = 0;
}

void PowerSag::process (juce::dsp::AudioBlock<float> block, const BlockParameters& params, bool use7170,
                        const AmpEnvelopes& envelopes, ControlFrame frame) noexcept
{
    if (frame.startsFrame())
        beginFrame (use7170);

    sagDepth.setTarget (juce::jlimit (0.0f, 10.0f, params.sagAmount));
    sagDepth.advance (block.getNumSamples());

    if (! params.ampPowerAmp6L6 || ! use7170)
    {
        const auto range = block.findMinAndMax();
        peakSoFar = juce::jmax (peakSoFar, std::abs (range.getStart()), std::abs (range.getEnd()));
    }

    if (use7170)
        process7170 (block, envelopes.sagEnvelope());
    else
        process777 (block, envelopes.sagEnvelope());
}

void PowerSag::beginFrame (bool use7170) noexcept
{
    // Over the last two frames: 128 samples hold a whole period of anything from 375 Hz up, so the
    // peak of a steady note stays put instead of following where a 64-sample frame cuts the wave.
    framePeak = juce::jmax (peakSoFar, previousFramePeak);
    previousFramePeak = peakSoFar;
    peakSoFar = 0.0f;

    if (use7170)
    {
        auto target = 1.0f;

        if (sumCount > 0)
        {
            const auto meanGain = (float) (gainSum / (double) sumCount);
            const auto meanFloor = (float) (floorSum / (double) sumCount);
            target = juce::jlimit (makeup7170Min, makeup7170Max, 1.0f / juce::jlimit (meanFloor, 1.0f, meanGain));
        }

        sagMakeup.setTargetValue (target);
    }
    else
    {
        const auto a = sagAverageCoeff;
        sagAverageDb = (1.0f - a) * decibels (juce::jmax (sagGain, 1.0e-6f)) + a * sagAverageDb;
        sagMakeup.setTargetValue (
            juce::jlimit (makeup777Min, makeup777Max, 1.0f / std::pow (10.0f, sagAverageDb / 20.0f)));
    }

    gainSum = floorSum = 0.0;
    sumCount = 0;
}

void PowerSag::process777 (juce::dsp::AudioBlock<float> block, const float* envelope) noexcept
{
    const auto n = block.getNumSamples();
    jassert (n <= smoothed.size());
    const auto quiet = decibels (framePeak + 1.0e-12f) < quietFrameDb;
    auto* x = block.getChannelPointer (0);

    // In three passes, each with its state in locals: the smoothed envelope, then every sample's
    // target and floor (the power law vectorises while the sag depth is settled), then the gain's
    // own recursion. The arithmetic is that of one pass per sample.
    auto* smoothedAt = smoothed.data();
    auto* targetAt = targets.data();
    auto* floorAt = floors.data();
    const auto c = sagSmoothCoeff;
    auto smoothEnv = sagSmoothEnv;

    for (size_t i = 0; i < n; ++i)
    {
        smoothEnv = (1.0f - c) * envelope[i] + c * smoothEnv;
        smoothedAt[i] = smoothEnv;
    }

    sagSmoothEnv = smoothEnv;

    const auto targetOf = [] (const Sag777Shape& shape, float env)
    { return juce::jlimit (shape.floor, 1.0f, 1.0f - shape.depth * FastMath::pow (env, smoothExponent)); };

    if (! sagDepth.movedInBlock())
    {
        const auto shape = Sag777Shape (sagDepth[0]);

        for (size_t i = 0; i < n; ++i)
            targetAt[i] = targetOf (shape, smoothedAt[i]);

        std::fill (floorAt, floorAt + n, shape.floor);
    }
    else
    {
        auto v = sagDepth[0];
        auto shape = Sag777Shape (v);

        for (size_t i = 0; i < n; ++i)
        {
            if (sagDepth[i] != v)
            {
                v = sagDepth[i];
                shape = Sag777Shape (v);
            }

            targetAt[i] = targetOf (shape, smoothedAt[i]);
            floorAt[i] = shape.floor;
        }
    }

    const auto recover = sagRecoverCoeff, fall = sagFallCoeff;
    auto gain = sagGain;
    auto makeup = sagMakeup;

    for (size_t i = 0; i < n; ++i)
    {
        const auto t = targetAt[i];
        const auto k = t > gain ? recover : fall;
        gain = juce::jmax (t + k * (gain - t), floorAt[i]);

        if (quiet)
            gain = 1.0f - quietReturn * (1.0f - gain);

        x[i] *= makeup.getNextValue() * gain;
    }

    sagGain = gain;
    sagMakeup = makeup;
}

void PowerSag::process7170 (juce::dsp::AudioBlock<float> block, const float* envelope) noexcept
{
    const auto n = block.getNumSamples();
    auto* x = block.getChannelPointer (0);
    auto v = sagDepth[0];
    auto shape = Sag7170Shape (v);

    if (! sagDepth.movedInBlock() && shape.floor >= lowestExactFloor)
    {
        if (v > activeDepth7170)
            scaleSettled7170 (x, envelope, n, shape.floor, shape.depth);
    }
    else
    {
        scalePerSample7170 (x, envelope, n);
    }

    // The makeup finishes its ramp even once the sag is off, or switching sag off would step the level.
    if (sagMakeup.isSmoothing() || sagMakeup.getTargetValue() != 1.0f)
        applyMakeup (block);
}

void PowerSag::scaleSettled7170 (float* x, const float* envelope, size_t n, float floor, float depth) noexcept
{
    // Every gain lies in [floor, 1] with the floor at 0.5 or above, so it is a whole number of units
    // of 2^-24, and a frame's sum of at most 64 of them is exact in whole units: counted as integers
    // it vectorises and still adds up to exactly the double sum of the per-sample loop. In [0.5, 1]
    // a float's bit pattern counts those units from an offset.
    constexpr double unitsPerOne = 16777216.0; // 2^24
    constexpr std::int32_t bitsOfZeroUnits = 0x3e800000; // the bits of 0.5 less its 2^23 units
    std::int32_t units = 0;

    for (size_t i = 0; i < n; ++i)
    {
        const auto z = juce::jlimit (floor, 1.0f, 1.0f - depth * envelope[i]);
        x[i] *= z;
        units += (std::int32_t) FastMath::bitsOf (z) - bitsOfZeroUnits;
    }

    gainSum += (double) units / unitsPerOne;
    floorSum += (double) floor * (double) n;
    sumCount += n;
}

void PowerSag::scalePerSample7170 (float* x, const float* envelope, size_t n) noexcept
{
    auto v = sagDepth[0];
    auto shape = Sag7170Shape (v);

    // Samples at (practically) no sag depth are left alone and stay out of the frame's mean, which
    // sets the next frame's makeup; with no sagging sample in a frame the makeup returns to unity.
    for (size_t i = 0; i < n; ++i)
    {
        if (sagDepth[i] <= activeDepth7170)
            continue;

        if (sagDepth[i] != v)
        {
            v = sagDepth[i];
            shape = Sag7170Shape (v);
        }

        const auto z = juce::jlimit (shape.floor, 1.0f, 1.0f - shape.depth * envelope[i]);
        x[i] *= z;
        gainSum += z;
        floorSum += shape.floor;
        ++sumCount;
    }
}

void PowerSag::applyMakeup (juce::dsp::AudioBlock<float> block) noexcept
{
    auto* x = block.getChannelPointer (0);
    auto makeup = sagMakeup; // a local copy stays in registers; the block's stores might alias the member

    for (size_t i = 0; i < block.getNumSamples(); ++i)
        x[i] *= makeup.getNextValue();

    sagMakeup = makeup;
}
