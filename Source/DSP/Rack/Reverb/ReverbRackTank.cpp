/*
 * Sizes a reverb tank's delay lines and turns user settings into the delays, gains and filter
 * coefficients that its audio loop runs on. Preparing for a sample rate allocates the lines, rolls
 * the seeded variation, clears the signal state and then derives the parameters, in that order,
 * because each derived tap time needs both the rate and the variation. New settings repeat just
 * the last part, with a fresh roll when the seed lands on another step. Most results become
 * targets of smoothed ramps, while the rest are plain members. The delay lengths in samples are
 * also kept as members, so that a reset can jump the delay ramps straight to them.
 */
#include "DSP/Rack/Reverb/ReverbRackTank.h"

#include "DSP/Rack/Reverb/ReverbRackKernel.h"

#include "DSP/Common/LogSkewMap.h"

#include <algorithm>
#include <cmath>

using reverbPrimitives::clampTo;

namespace
{
// Gains and coefficients glide over 20 ms; the output and loop-input gains over 50 ms so that a
// new decay never pumps the level.
constexpr float shortRampSeconds = 0.02f;
constexpr float longRampSeconds = 0.05f;

// Longest delays the clamps allow, with room for interpolation and modulation.
constexpr float preDelayLineSeconds = 0.26f;
constexpr float earlyLineSeconds = 0.1f;
constexpr float loopLineSeconds = 10.5f;
constexpr float lateLineSeconds = 12.5f;
constexpr float inputAllpassSeconds = 0.03f;
constexpr float earlyAllpassSeconds = 0.018f;
// Each is 8 ms longer than the matching 180, 220 or 260 ms clamp in configure(). Raising a clamp
// there means raising the length here too.
constexpr float tankAllpassSeconds[3] { 0.188f, 0.228f, 0.268f };
constexpr float sideAllpassSeconds[3] { 0.024f, 0.012f, 0.024f };
// configure() asks for at most 66 and 92 ms here, before scaling and modulation.
constexpr float lateAllpassSeconds[2] { 0.14f, 0.18f };
constexpr int lineGuard = 16;
constexpr int allpassGuard = 24;
constexpr int shortestAllpassLine = 16;

// The left and right sets share no length, so the two sides build different echo patterns from the
// same input.
constexpr float tapStageMsLeft[4] { 13.1f, 23.7f, 37.3f, 53.9f };
constexpr float tapStageMsRight[4] { 15.7f, 27.1f, 41.9f, 61.3f };
constexpr float tapWeights[4] { 0.55f, 0.48f, 0.42f, 0.36f };
// Long decays push the computed coefficient towards 1, where a stage would ring on its own. The
// limit holds it well inside the stable range.
constexpr float tapStageCoefficientLimit = 0.55f;
constexpr float preparedTapDecaySeconds = 2.0f;

constexpr float smearStageMsLeft[3] { 0.71f, 1.31f, 2.39f };
constexpr float smearStageMsRight[3] { 0.83f, 1.13f, 2.71f };
// Alternating signs; the right side uses the same values negated.
constexpr float smearStageGains[3] { 0.5f, -0.5f, 0.5f };
constexpr float smearLowpassRadians = 56548.668f; // 2 pi x 9 kHz

constexpr float ln1000 = 6.907755f; // 60 dB of decay as a natural exponent
// Floor for decay times that are used as divisors, so a zero or tiny decay gives a very small gain
// and not a division by zero.
constexpr float shortestDecaySeconds = 0.02f;

// Seeded variation: hash offsets and depths of the 13 length multipliers, then the 4 signs.
constexpr uint32_t variationHashOffset = 4609;
// Lies past the last length hash, 4609 + 12 = 4621, so for a given seed the signs and the length
// multipliers draw on different hash inputs.
constexpr uint32_t polarityHashOffset = 4625;
// The order is fixed by the indices in configure(): 0 to 3 scale the output taps, 4 to 8 the early
// taps and 9 to 12 the cross taps. A depth of 0.05 means up to 5 percent either way.
constexpr float variationDepths[ReverbRackTank::numVariations] { 0.05f,  0.05f, 0.06f, 0.06f, 0.09f, 0.09f, 0.09f,
                                                                 0.09f,  0.09f, 0.08f, 0.08f, 0.045f, 0.045f };
// The seed knob is quantised to the indices 0 to 1023, so tiny changes of the float do not reroll
// the tank.
constexpr uint32_t seedSteps = 1023;

constexpr double driftSeconds = 0.11;
constexpr int shortestDriftInterval = 64;

// At least one sample, even at very low rates. For example 13.1 ms at 48 kHz is 628.8 samples and
// becomes 629.
int roundedStageLength (float ms, double sampleRate)
{
    return (int) std::max (1L, std::lround ((double) ms * 0.001 * sampleRate));
}

void resizeStage (std::vector<float>& stage, int length)
{
    // One slot more than the delay: a stage reads the slot after its write position, which in a
    // ring of length + 1 was written exactly `length` samples ago. Swapping in a new vector zeroes
    // the contents and also gives back the old capacity.
    std::vector<float> (size_t (length + 1), 0.0f).swap (stage);
}

/** 10^(-3 t / T): the gain that brings a path of t seconds 60 dB down in T seconds. */
float sixtyDbGain (float pathSeconds, float decaySeconds)
{
    // A path of 0.5 s with a decay of 2 s gives 10^-0.75, about 0.178. The decay must be above
    // zero, so callers apply a floor first.
    return std::pow (10.0f, -3.0f * pathSeconds / decaySeconds);
}
} // namespace

void ReverbRackTank::DelayBuffer::resize (int n)
{
    // A negative size becomes an empty line. This allocates, unlike clear(), which keeps the size
    // and just zeroes the samples.
    std::vector<float> (size_t (std::max (0, n)), 0.0f).swap (data);
    size = std::max (0, n);
    writeIndex = 0;
}

void ReverbRackTank::DelayBuffer::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
    writeIndex = 0;
}

// Lengths and signs must be in place before setDecay(), which reads both. The lengths are kept as
// floats because they go straight into its exponents.
void ReverbRackTank::TapDiffuser::prepare (double newSampleRate, bool rightSide)
{
    sampleRate = newSampleRate;
    const auto* ms = rightSide ? tapStageMsRight : tapStageMsLeft;
    const auto sign = rightSide ? -1.0f : 1.0f;

    for (int i = 0; i < numStages; ++i)
    {
        const auto length = roundedStageLength (ms[i], sampleRate);
        lengths[i] = (float) length;
        resizeStage (stages[i], length);
        positions[i] = 0;
        // The left side gets + - + - and the right side - + - +, so matching stages have opposite
        // signs.
        polarities[i] = (i % 2 == 0 ? 1.0f : -1.0f) * sign;
    }

    // A starting value that gives the coefficients and tap gains something valid until configure()
    // passes the real decay.
    setDecay (preparedTapDecaySeconds);
}

void ReverbRackTank::TapDiffuser::setDecay (float decaySeconds) noexcept
{
    const auto sr = (float) sampleRate;
    // The stages are tuned to die away in half the decay time, the taps in the whole of it, so
    // recirculation inside a stage does not outlast the tail.
    const auto stageScale = std::max (0.5f * decaySeconds, shortestDecaySeconds) * sr;
    const auto tapScale = std::max (decaySeconds, shortestDecaySeconds) * sr;
    auto pathLength = 0.0f;

    for (int i = 0; i < numStages; ++i)
    {
        // At a 2 s decay the scale is 1 s, so a 13.1 ms stage gives exp (-0.09), about 0.91, and
        // is cut to 0.55. The sign is applied after the limit, so the limit works on the
        // magnitude.
        coefficients[i] = std::min (std::exp (-ln1000 * lengths[i] / stageScale), tapStageCoefficientLimit) * polarities[i];
        pathLength += lengths[i];
        // A tap sits after all the stages up to its own, so its loss follows the summed length.
        // The last left tap lies at 128 ms; with a 2 s decay its gain is 0.36 x 10^-0.192, about
        // 0.23.
        tapGains[i] = tapWeights[i] * std::pow (10.0f, -3.0f * pathLength / tapScale);
    }
}

void ReverbRackTank::TapDiffuser::clear() noexcept
{
    for (int i = 0; i < numStages; ++i)
    {
        std::fill (stages[i].begin(), stages[i].end(), 0.0f);
        positions[i] = 0;
    }
}

void ReverbRackTank::SmearDiffuser::prepare (double sampleRate, bool rightSide)
{
    const auto* ms = rightSide ? smearStageMsRight : smearStageMsLeft;
    const auto sign = rightSide ? -1.0f : 1.0f;

    for (int i = 0; i < numStages; ++i)
    {
        resizeStage (stages[i], roundedStageLength (ms[i], sampleRate));
        gains[i] = smearStageGains[i] * sign;
        positions[i] = 0;
    }

    // Step size of a one-pole lowpass, always between 0 and 1 whatever the rate. At 48 kHz it is 1
    // - exp (-1.178), about 0.69.
    lowpassCoefficient = 1.0f - std::exp (-smearLowpassRadians / (float) sampleRate);
    lowpassState = 0.0f;
}

void ReverbRackTank::SmearDiffuser::clear() noexcept
{
    for (int i = 0; i < numStages; ++i)
    {
        std::fill (stages[i].begin(), stages[i].end(), 0.0f);
        positions[i] = 0;
    }

    lowpassState = 0.0f;
}

ReverbRackTank::ReverbRackTank() : kernelScratch (std::make_unique<ReverbRackKernelScratch>())
{
    // Gives the object allocated lines and a valid rate before the settings are applied, since
    // configure() converts milliseconds with that rate.
    prepare (44100.0);
    setSettings (Settings {});
}

ReverbRackTank::~ReverbRackTank() = default;

uint32_t ReverbRackTank::seedIndex (float seed) noexcept
{
    // A seed of 0.5 gives 511.5, which rounds to 512.
    const auto steps = std::nearbyint (clampTo (seed, 0.0f, 1.0f) * (float) seedSteps); // halves to even

    if (! (steps >= 0.0f)) // also catches a NaN seed
        return 0;

    return std::min ((uint32_t) steps, seedSteps);
}

float ReverbRackTank::hashToUnit (uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    // Keeps the low 24 bits, which a float holds exactly, so the result runs from 0 up to but not
    // including 1.
    return (float) (x & 0xFFFFFFu) * (1.0f / 16777216.0f);
}

float ReverbRackTank::computeDecayShape (float decay) noexcept
{
    // The shape follows the loop-gain curve of a 0.7 .. 0.98 gain sweep, normalised so that the
    // centre of the knob (gain 0.84) sits at 0.5.
    const auto lengthFor = [] (float g) { return -3.0f / std::log10 (g); };
    // lengthFor gives the number of passes at gain g that add up to a 60 dB loss: about 19.4 at
    // 0.7, 39.6 at 0.84 and 342 at 0.98. Since it climbs so steeply near 1, the raw curve must be
    // normalised and bent before use.
    const auto s = clampTo (decay, 0.0f, 1.0f);
    const auto g = clampTo (0.7f + 0.28f * s, 0.0001f, 0.9999f);
    const auto span = lengthFor (0.98f) - lengthFor (0.7f);
    const auto d = clampTo ((lengthFor (g) - lengthFor (0.7f)) / span, 0.0f, 1.0f);
    // Comes to about 0.063. Clamping it away from 0 and 1 keeps both divisions below valid.
    const auto c = clampTo ((lengthFor (0.84f) - lengthFor (0.7f)) / span, 0.0001f, 0.9999f);

    // Both branches give 0.5 at d == c, so the curve is continuous. At the ends of the knob it
    // reaches exactly 0 and 1.
    if (d <= c)
        return 0.5f * std::pow (d / c, 0.82f);

    return 0.5f + 0.5f * std::pow ((d - c) / (1.0f - c), 1.2f);
}

ReverbRackTank::Layout ReverbRackTank::getLayout() const noexcept
{
    Layout layout;
    layout.preDelay = preDelayBuffer.size;
    layout.early = earlyBuffer.size;
    layout.loop = loopBuffer.size;
    layout.late = lateBuffer.size;
    layout.earlyAllpass = earlyAllpass.buffer.size;

    for (int i = 0; i < 3; ++i)
    {
        layout.inputAllpass[i] = inputAllpass[i].buffer.size;
        layout.tankAllpass[i] = tankAllpass[i].buffer.size;
        layout.sideAllpass[i] = sideAllpass[i].buffer.size;
    }

    for (int i = 0; i < 2; ++i)
        layout.lateAllpass[i] = lateAllpass[i].buffer.size;

    for (int i = 0; i < TapDiffuser::numStages; ++i)
    {
        layout.tapStagesLeft[i] = (int) tapDiffuserLeft.lengths[i];
        layout.tapStagesRight[i] = (int) tapDiffuserRight.lengths[i];
    }

    for (int i = 0; i < SmearDiffuser::numStages; ++i)
    {
        // Takes off the extra slot that resizeStage() added, so the layout reports the delay and
        // not the ring size.
        layout.smearStagesLeft[i] = (int) smearDiffuserLeft.stages[i].size() - 1;
        layout.smearStagesRight[i] = (int) smearDiffuserRight.stages[i].size() - 1;
    }

    return layout;
}

void ReverbRackTank::prepare (double newSampleRate)
{
    // A floor of 1 Hz keeps the inverse finite when a host passes zero or a negative rate.
    sampleRate = std::max (newSampleRate, 1.0);
    inverseSampleRate = 1.0f / (float) sampleRate;

    for (auto* s : { &dryLevelRamp,   &wetLevelRamp,       &highLoopGain,       &lowLoopGain,       &dampingCoef,
                     &preDelaySamples, &widthRamp,         &earlyDistanceRamp,  &inputDiffusionRamp, &tankDiffusionRamp,
                     &modRateRamp,    &modScale,           &crossoverRamp,      &inputBandwidthRamp, &tailToneRamp,
                     &ambienceRamp,   &earlyMix,           &crossMix,           &spread,             &sideToneMix,
                     &outputToneMix,  &presenceAmount,     &inputGainRamp,      &decayShape,         &lateSendRamp,
                     &lateLevelRamp,  &lateFeedback,       &loopDelay,          &lateDelay,          &lateTap1,
                     &lateTap2 })
        s->reset (sampleRate, shortRampSeconds);

    // The arrays decay to pointers in this list and lose their lengths, so the count is chosen by
    // comparing addresses: five early taps, four of the others.
    for (auto* group : { outputTap, earlyTap, crossTap })
        for (int i = 0; i < (group == earlyTap ? 5 : 4); ++i)
            group[i].reset (sampleRate, shortRampSeconds);

    outputGain.reset (sampleRate, longRampSeconds);
    loopInputGain.reset (sampleRate, longRampSeconds);

    allocateBuffers();
    // Must come before configure(), which multiplies tap times by these values. It runs here
    // regardless of the seed, because updateVariation() rolls again only on a change.
    rollVariation();
    reset();
    configure();
}

void ReverbRackTank::allocateBuffers()
{
    const auto sr = (float) sampleRate;
    const auto n = [sr] (float seconds) { return (int) std::ceil (sr * seconds); };
    // The guard adds samples beyond the nominal time. The 30 ms input lines at 48 kHz take 1440 +
    // 24 = 1464 samples.
    const auto allpassSize = [&n] (float seconds) { return std::max (shortestAllpassLine, n (seconds) + allpassGuard); };

    tapDiffuserLeft.prepare (sampleRate, false);
    tapDiffuserRight.prepare (sampleRate, true);
    smearDiffuserLeft.prepare (sampleRate, false);
    smearDiffuserRight.prepare (sampleRate, true);

    preDelayBuffer.resize (n (preDelayLineSeconds) + lineGuard);
    earlyBuffer.resize (n (earlyLineSeconds) + lineGuard);

    for (auto& line : inputAllpass)
        line.buffer.resize (allpassSize (inputAllpassSeconds));

    earlyAllpass.buffer.resize (allpassSize (earlyAllpassSeconds));
    loopBuffer.resize (n (loopLineSeconds) + lineGuard);
    lateBuffer.resize (n (lateLineSeconds) + lineGuard);

    for (int i = 0; i < 3; ++i)
    {
        tankAllpass[i].buffer.resize (allpassSize (tankAllpassSeconds[i]));
        sideAllpass[i].buffer.resize (allpassSize (sideAllpassSeconds[i]));
    }

    for (int i = 0; i < 2; ++i)
        lateAllpass[i].buffer.resize (allpassSize (lateAllpassSeconds[i]));
}

// Returns the tank to silence without touching settings, line sizes or seeded variation. It does
// not allocate.
void ReverbRackTank::reset() noexcept
{
    tapDiffuserLeft.clear();
    tapDiffuserRight.clear();
    smearDiffuserLeft.clear();
    smearDiffuserRight.clear();

    // Jumps to the target, so the first block after a reset does not start with a 50 ms fade from
    // an old level.
    outputGain.setCurrentAndTargetValue (outputGain.getTargetValue());
    loopInputGain.setCurrentAndTargetValue (loopInputGain.getTargetValue());

    for (auto* buffer : { &preDelayBuffer, &earlyBuffer, &loopBuffer, &lateBuffer })
        buffer->clear();

    // Clears just the samples; the delays and gains that configure() gave these allpasses stay
    // valid.
    for (auto* line : { &inputAllpass[0], &inputAllpass[1], &inputAllpass[2], &earlyAllpass, &tankAllpass[0],
                        &tankAllpass[1], &tankAllpass[2], &lateAllpass[0], &lateAllpass[1], &sideAllpass[0],
                        &sideAllpass[1], &sideAllpass[2] })
        line->buffer.clear();

    inputDc = {};
    inputLowpassState = 0.0f;
    loopLowpassState = 0.0f;
    loopSplitState = 0.0f;
    loopDc = {};
    lateLowpassState = 0.0f;
    lateDc = {};
    sideLowpassState = 0.0f;

    for (int ch = 0; ch < 2; ++ch)
    {
        outputLowpassState[ch] = 0.0f;
        presenceState[ch] = 0.0f;
    }

    lfoPhase1 = 0.0f;
    lfoPhase2 = 0.23f; // the two oscillators start apart so their sum never starts at a peak
    drift = 0.0f;
    driftTarget = 0.0f;
    driftCounter = 0;
    // At 44.1 kHz this is 4851 samples.
    driftInterval = std::max (shortestDriftInterval, (int) std::lround (driftSeconds * sampleRate));

    // The delays jump as well, because a gliding read position would bend the pitch of the first
    // sound after a reset. The values come from the last configure().
    loopDelay.setCurrentAndTargetValue (loopDelaySamples);

    for (int i = 0; i < 4; ++i)
    {
        outputTap[i].setCurrentAndTargetValue (outputTapSamples[i]);
        crossTap[i].setCurrentAndTargetValue (crossTapSamples[i]);
    }

    for (int i = 0; i < 5; ++i)
        earlyTap[i].setCurrentAndTargetValue (earlyTapSamples[i]);

    lateDelay.setCurrentAndTargetValue (lateDelaySamples);
    lateTap1.setCurrentAndTargetValue (lateTap1Samples);
    lateTap2.setCurrentAndTargetValue (lateTap2Samples);
}

void ReverbRackTank::setSettings (const Settings& newSettings) noexcept
{
    // Must be saved before the assignment, as the old seed is needed to tell whether the variation
    // changes.
    const auto previousSeed = settings.seed;
    settings = newSettings;
    updateVariation (previousSeed);
    configure();
}

// Maps a hash u in 0 .. 1 to 1 + depth x (2u - 1), so u = 0.75 at a depth of 0.05 gives 1.025. A
// sign is positive when its hash is at least 0.5. The same seed step always gives the same tank.
void ReverbRackTank::rollVariation() noexcept
{
    const auto index = seedIndex (settings.seed);

    for (uint32_t i = 0; i < (uint32_t) numVariations; ++i)
        variation[i] = 1.0f + variationDepths[i] * (2.0f * hashToUnit (index + variationHashOffset + i) - 1.0f);

    for (uint32_t i = 0; i < (uint32_t) numPolarities; ++i)
        polarity[i] = 2.0f * hashToUnit (index + polarityHashOffset + i) >= 1.0f ? 1.0f : -1.0f;
}

void ReverbRackTank::updateVariation (float previousSeed) noexcept
{
    // Compares steps, not floats: 0.5 and 0.5002 both fall on step 512 and keep the current
    // variation.
    if (seedIndex (previousSeed) != seedIndex (settings.seed))
        rollVariation();
}

float onePoleCoefficient (float frequencyHz, float sampleRate) noexcept
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;
    const auto f = clampTo (frequencyHz, 20.0f, 20000.0f);
    // 2500 Hz at 48 kHz gives 1 - exp (-0.327), about 0.28. The clamp keeps the filter from
    // freezing at 0 or passing its input straight through at 1.
    return clampTo (1.0f - std::exp (-twoPi * f / std::max (sampleRate, 1.0f)), 0.001f, 0.999f);
}

// Recomputes every derived value from the settings and the sample rate. It neither allocates nor
// clears audio, so a tail that is sounding carries on while the ramps move to their new targets.
void ReverbRackTank::configure() noexcept
{
    const auto& p = settings;
    const auto sr = (float) sampleRate;
    const bool mode1 = p.mode == 1;

    const auto s = clampTo (p.decay, 0.0f, 1.0f);
    const auto shape = computeDecayShape (p.decay);
    const auto x = 0.65f * clampTo (p.modDepth, 0.0f, 1.0f);
    const auto y = clampTo (p.inputDiffusion, 0.0f, 1.0f);
    const auto r = clampTo (p.lateSize, 0.0f, 1.0f);
    const auto a = clampTo (p.ambience, 0.0f, 1.0f);

    dryLevelRamp.setTargetValue (clampTo (p.dryLevel, 0.0f, 1.0f));
    wetLevelRamp.setTargetValue (clampTo (p.wetLevel, 0.0f, 1.0f));
    // A NaN gain turns into silence; the clamp limits other values to about 0.063 .. 15.8.
    outputGain.setTargetValue (std::isnan (p.outputGainDb) ? 0.0f
                                                           : std::pow (10.0f, clampTo (p.outputGainDb, -24.0f, 24.0f) / 20.0f));
    widthRamp.setTargetValue (clampTo (p.width, 0.0f, 2.0f));
    earlyDistanceRamp.setTargetValue (clampTo (p.earlyDistance, 0.0f, 1.0f));
    inputDiffusionRamp.setTargetValue (y);
    tankDiffusionRamp.setTargetValue (clampTo (p.tankDiffusion, 0.0f, 1.0f));
    modRateRamp.setTargetValue (clampTo (p.modRate, 0.0f, 1.0f));
    modScale.setTargetValue (x);
    crossoverRamp.setTargetValue (clampTo (p.crossover, 0.0f, 1.0f));
    inputBandwidthRamp.setTargetValue (clampTo (p.inputBandwidth, 0.0f, 1.0f));
    tailToneRamp.setTargetValue (clampTo (p.tailTone, 0.0f, 1.0f));
    ambienceRamp.setTargetValue (a);
    presenceAmount.setTargetValue (clampTo (p.presence, 0.0f, 1.0f));
    inputGainRamp.setTargetValue (clampTo (p.inputGain, 0.5f, 2.0f));

    loopDelaySamples = msToSamples (clampTo (p.loopDelayMs, 20.0f, 500.0f));
    loopDelay.setTargetValue (loopDelaySamples);

    decayShape.setTargetValue (std::pow (shape, 1.1f));

    const auto decaySeconds = logSkewMap (s, p.decayMinSeconds, p.decayMidSeconds, p.decayMaxSeconds);
    const auto decayFloor = std::max (decaySeconds, shortestDecaySeconds);

    const float allpassMs[3] { clampTo (p.tankAllpass1Ms, 0.5f, 180.0f),
                               clampTo (p.tankAllpass2Ms, 0.5f, 220.0f),
                               clampTo (p.tankAllpass3Ms, 0.5f, 260.0f) };
    // One trip round the loop: the loop delay plus the three allpasses at their nominal delays.
    // The loop gains below are computed from this time, so longer delays get a lower gain and the
    // decay time holds.
    const auto loopSeconds = std::max (0.001f, (msToSamples (allpassMs[0]) + loopDelaySamples + msToSamples (allpassMs[1])
                                                + msToSamples (allpassMs[2]))
                                                   / sr);
    // The bass multiplier fades in with decay. At s = 0 it has no effect, at s = 1 it applies in
    // full, and a multiplier of 2 at s = 0.25 gives about 1.41.
    const auto bassStretch = clampTo (1.0f + std::pow (s, 0.65f) * (clampTo (p.bassMultiplier, 0.25f, 4.0f) - 1.0f), 0.25f, 4.0f);

    earlyDiffuserMix = 0.5f;

    const auto shortestTapMs = std::min ({ p.outputTap1Ms, p.outputTap2Ms, p.outputTap3Ms, p.outputTap4Ms });
    // The loss over the shortest way through the three allpasses to an output tap. A path of 100
    // ms with a 2 s decay gives 10^-0.15, about 0.71.
    loopInputGain.setTargetValue (
        std::pow (10.0f, -3.0f * 0.001f * (allpassMs[0] + allpassMs[1] + allpassMs[2] + shortestTapMs) / decayFloor));

    tapDiffuserLeft.setDecay (decaySeconds);
    tapDiffuserRight.setDecay (decaySeconds);

    // No loop allpass may ring longer on its own than the loop does at half the decay time.
    {
        const auto halfDecay = std::max (0.5f * decaySeconds, shortestDecaySeconds);
        const float rawMs[3] { p.tankAllpass1Ms, p.tankAllpass2Ms, p.tankAllpass3Ms };
        const float rawGain[3] { p.tankAllpass1Gain, p.tankAllpass2Gain, p.tankAllpass3Gain };

        // The cap is a factor on the allpass gain. For 60 ms and a 1 s decay the permitted gain is
        // about 0.44, so a set gain of 0.6 gets a cap of 0.73, while 0.4 is already low enough and
        // gets 1. The 0.0001 guards against a zero gain.
        for (int k = 0; k < 3; ++k)
            tankAllpassCap[k] = std::min (1.0f, std::exp (-ln1000 * 0.001f * rawMs[k] / halfDecay)
                                                    / std::max (std::abs (rawGain[k]), 0.0001f));
    }

    {
        const auto gHigh = sixtyDbGain (loopSeconds, decayFloor);
        // Lows get their own, slightly longer decay: 2 to 14 percent beyond the bass stretch,
        // growing with the shape.
        const auto gLow = sixtyDbGain (loopSeconds, std::max (0.05f, bassStretch * decaySeconds * (1.02f + 0.12f * shape)));
        const auto floorGain = clampTo (p.feedbackFloor, 0.0f, 0.95f);
        // The ceiling stays at least 0.01 above the floor, even if the settings cross over;
        // otherwise it is held to 0.992.
        const auto ceiling = floorGain + 0.01f > p.feedbackCeiling ? floorGain + 0.01f : std::min (0.992f, p.feedbackCeiling);
        // Lows may go up to 0.006 above the ceiling, but not past 0.996. A ceiling of 0.98 at full
        // shape gives 0.986. Both loop gain targets thus stay below 1.
        const auto lowCeiling = std::max (ceiling, std::min (0.996f, ceiling + 0.006f * shape));

        // The floor wins over a smaller computed gain, so with a raised floor the tail can last
        // longer than the decay setting asks.
        highLoopGain.setTargetValue (floorGain > gHigh ? floorGain : std::min (ceiling, gHigh));
        lowLoopGain.setTargetValue (floorGain > gLow ? floorGain : std::min (lowCeiling, gLow));
    }

    dampingCoef.setTargetValue (0.97f - 0.72f * clampTo (p.damping, 0.0f, 1.0f));
    preDelaySamples.setTargetValue (msToSamples (clampTo (p.preDelayMs, 0.0f, 250.0f)));

    {
        // In mode 1 the late loop is fed and heard less. With decay, send and level all at 1, the
        // send reaches 0.72 and the level 0.88, cut to 0.75; in the other modes both reach 1.
        const auto sendScale = mode1 ? 0.4f + 0.6f * s : 0.7f + 0.3f * s;
        const auto k1 = mode1 ? 0.58f + 0.14f * shape : 0.9f + 0.1f * shape;
        const auto cap1 = mode1 ? 0.72f : 1.0f;
        const auto k2 = mode1 ? 0.7f + 0.18f * shape : 0.92f + 0.08f * shape;
        const auto cap2 = mode1 ? 0.75f : 1.0f;
        lateSendRamp.setTargetValue (clampTo (sendScale * clampTo (p.lateSend, 0.0f, 1.0f) * k1, 0.0f, cap1));
        lateLevelRamp.setTargetValue (clampTo (sendScale * clampTo (p.lateLevel, 0.0f, 1.0f) * k2, 0.0f, cap2));
    }

    lateDelaySamples = msToSamples (clampTo (p.lateDelayMs, 60.0f, 480.0f));
    // Both taps are fractions of the delay, so they keep their proportions when it changes: 300 ms
    // puts them at 186 and 252 ms.
    lateTap1Samples = 0.62f * lateDelaySamples;
    lateTap2Samples = 0.84f * lateDelaySamples;
    lateDelay.setTargetValue (lateDelaySamples);
    lateTap1.setTargetValue (lateTap1Samples);
    lateTap2.setTargetValue (lateTap2Samples);

    {
        // 95 + 63 r is the sum of the two late allpass delays set below, 38 + 28 r and 57 + 35 r.
        // Changing either of those means changing this, or the feedback no longer matches the
        // decay time.
        const auto latePathSeconds = std::max (0.001f, (msToSamples (95.0f + 63.0f * r) + lateDelaySamples) / sr);
        // The late loop gets at most 60 percent of the main decay time, and no more than its own
        // limit.
        const auto lateDecay = std::max (shortestDecaySeconds,
                                         std::min (0.6f * decaySeconds, clampTo (p.lateDecayMaxSeconds, 0.4f, 20.0f)));
        // The late loop only thickens the tail: in the rack's voicing it never rings on by itself.
        const auto cap = mode1 ? 0.28f : 0.95f;
        lateFeedback.setTargetValue (clampTo (sixtyDbGain (latePathSeconds, lateDecay), 0.0f, cap));
    }

    lateAllpass[0].configure (std::max (1.0f, msToSamples (38.0f + 28.0f * r)), clampTo (0.48f + 0.3f * r, -0.999f, 0.999f));
    lateAllpass[1].configure (std::max (1.0f, msToSamples (57.0f + 35.0f * r)), clampTo (0.42f + 0.31f * r, -0.999f, 0.999f));
    lateAllpass1Scale = 0.9f + 0.18f * r;
    lateAllpass2Scale = 0.88f + 0.18f * r;

    lateModSamples = msToSamples (0.02f + 0.08f * x);
    lateDampingCoef = clampTo ((0.08f + 0.2f * clampTo (p.lateDamping, 0.0f, 1.0f)) * (1.0f + 0.18f * shape), 0.03f, 0.45f);

    inputLowpassBase = clampTo (p.inputBandwidthBase, 0.22f, 0.995f);

    {
        const float ms[3] { p.inputAllpass1Ms, p.inputAllpass2Ms, p.inputAllpass3Ms };
        const float gain[3] { p.inputAllpass1Gain, p.inputAllpass2Gain, p.inputAllpass3Gain };

        for (int k = 0; k < 3; ++k)
            inputAllpass[k].configure (std::max (1.0f, msToSamples (clampTo (ms[k], 0.05f, 30.0f))),
                                       clampTo (gain[k], -0.95f, 0.95f));
    }

    earlyAllpass.configure (std::max (1.0f, msToSamples (1.3f + 3.9f * y)), clampTo (0.2f + 0.42f * y, -0.999f, 0.999f));
    earlyAllpassModSamples = msToSamples (0.1f + 0.48f * x);

    {
        const float ms[4] { p.outputTap1Ms, p.outputTap2Ms, p.outputTap3Ms, p.outputTap4Ms };

        for (int i = 0; i < 4; ++i)
        {
            // The variation is applied before the clamp, so a varied tap cannot leave the 1 to 350
            // ms range. A 100 ms tap with a multiplier of 1.05 moves to 105 ms.
            outputTapSamples[i] = msToSamples (clampTo (ms[i] * variation[i], 1.0f, 350.0f));
            outputTap[i].setTargetValue (outputTapSamples[i]);
        }
    }

    {
        const float gain[3] { p.tankAllpass1Gain, p.tankAllpass2Gain, p.tankAllpass3Gain };

        for (int k = 0; k < 3; ++k)
            tankAllpass[k].configure (std::max (1.0f, msToSamples (allpassMs[k])), clampTo (gain[k], -0.95f, 0.95f));
    }

    // Some movement remains at zero modulation depth, 0.2 ms times the allpass's own depth
    // setting, which can still turn it off.
    tankAllpass1ModSamples = msToSamples ((0.2f + 1.1f * x) * p.tankAllpass1ModDepth);
    tankAllpass3ModSamples = mode1 ? msToSamples ((0.2f + 1.15f * x) * p.tankAllpass3ModDepth)
                                   : msToSamples ((0.28f + 1.27f * x) * p.tankAllpass3ModDepth);
    sideAllpassModSamples = msToSamples (0.05f + 0.2f * x);

    sideAllpass[0].configure (std::max (1.0f, msToSamples (clampTo (p.outputAllpass1Ms, 0.1f, 24.0f))),
                              clampTo (p.outputAllpass1Gain, -0.95f, 0.95f));
    sideAllpass[1].configure (std::max (1.0f, msToSamples (clampTo (p.outputAllpass2Ms, 0.1f, 12.0f))),
                              clampTo (p.outputAllpass2Gain, -0.9f, 0.9f));
    sideAllpass[2].configure (std::max (1.0f, msToSamples (clampTo (p.outputAllpass3Ms, 0.1f, 20.0f))),
                              clampTo (p.outputAllpass3Gain, -0.9f, 0.9f));
    sideAllpass1Scale = 0.95f + 0.13f * a;
    sideAllpass2Scale = 0.92f + 0.18f * a;

    {
        const float ms[5] { p.earlyTap1Ms, p.earlyTap2Ms, p.earlyTap3Ms, p.earlyTap4Ms, p.earlyTap5Ms };
        const float gain[5] { p.earlyTap1Gain, p.earlyTap2Gain, p.earlyTap3Gain, p.earlyTap4Gain, p.earlyTap5Gain };

        for (int i = 0; i < 5; ++i)
        {
            earlyTapSamples[i] = msToSamples (clampTo (variation[4 + i] * ms[i], 0.1f, 40.0f));
            earlyTap[i].setTargetValue (earlyTapSamples[i]);
        }

        // Ambience shifts the level around the setting: nothing at 0.2, 0.02 less at 0 and 0.08
        // more at 1.
        earlyMix.setTargetValue (clampTo (0.1f * a - 0.02f + p.earlyLevel, 0.0f, 1.0f));

        for (int i = 0; i < 5; ++i)
            earlyTapGains[i] = clampTo (gain[i], 0.0f, 1.0f);

        earlyCrossGain = clampTo (p.earlyCross, -1.0f, 1.0f);
    }

    {
        // The third and fourth taps are derived from the first two, so they follow those settings.
        // A first tap of 60 ms puts the third at 43.3 ms before variation.
        const float crossMs[4] { clampTo (p.crossTap1Ms * variation[9], 0.5f, 220.0f),
                                 clampTo (p.crossTap2Ms * variation[10], 0.5f, 220.0f),
                                 clampTo ((0.63f * p.crossTap1Ms + 5.5f) * variation[11], 0.5f, 220.0f),
                                 clampTo ((0.57f * p.crossTap2Ms + 7.1f) * variation[12], 0.5f, 220.0f) };

        for (int i = 0; i < 4; ++i)
        {
            crossTapSamples[i] = msToSamples (crossMs[i]);
            crossTap[i].setTargetValue (crossTapSamples[i]);
        }
    }

    crossTapGains[0] = clampTo (p.crossTap1Gain, 0.0f, 0.9f);
    crossTapGains[1] = clampTo (p.crossTap2Gain, 0.0f, 0.9f);

    // Scales both gains by the same factor, which keeps their balance while the sum drops to 0.95.
    // Gains of 0.6 and 0.6 become 0.475 each. The sum is taken before either one changes.
    if (const auto sum = crossTapGains[0] + crossTapGains[1]; sum > 0.95f)
    {
        crossTapGains[0] *= 0.95f / sum;
        crossTapGains[1] *= 0.95f / sum;
    }

    crossTap2Weight = clampTo (p.crossTap2Polarity, -1.0f, 1.0f);
    // Here ambience is neutral at 0.25, takes off 0.04 at 0 and adds 0.12 at 1.
    crossMix.setTargetValue (clampTo (0.16f * a - 0.04f + p.crossTapLevel, 0.0f, 1.0f));
    spread.setTargetValue (clampTo (p.crossTapSpread, -1.0f, 1.0f));

    const auto sideBlend = clampTo (0.08f * a + 0.02f + p.sideTone, 0.0f, 1.0f);
    const auto outputBlend = clampTo (0.08f * a + p.outputTone, 0.0f, 1.0f);
    sideToneMix.setTargetValue (sideBlend);
    outputToneMix.setTargetValue (outputBlend);

    {
        // The tail tone can take away up to 0.45 of the cutoff range and the blend up to 0.55,
        // together exactly 1. The side cutoff therefore bottoms out at 9800 - 8700 = 1100 Hz and
        // the output cutoff at 1700 Hz, before longer decays open them again.
        const auto darkening = 0.45f * (1.0f - clampTo (p.tailTone, 0.0f, 1.0f));
        const auto opening = std::pow (shape, 1.2f);
        sideLowpassCoef = onePoleCoefficient (clampTo (9800.0f - 8700.0f * (0.55f * sideBlend + darkening) + 1200.0f * opening, 20.0f, 20000.0f), sr);
        outputLowpassCoef = onePoleCoefficient (clampTo (14500.0f - 12800.0f * (0.55f * outputBlend + darkening) + 2200.0f * opening, 20.0f, 20000.0f), sr);
        // The corner moves from 2500 Hz with no presence to 5500 Hz at full.
        presenceCoef = onePoleCoefficient (2500.0f + 3000.0f * clampTo (p.presence, 0.0f, 1.0f), sr);
    }
}
