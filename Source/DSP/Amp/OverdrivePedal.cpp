/*
 * Shapes channel 0 with a high-pass, a drive gain and a tanh, then with mid, tone and bite
 * filters, level and trim. The drive knob acts twice, as gain ahead of the tanh and as the
 * steepness of the curve. Filter designs follow their knobs in updateCoefficients, which has to
 * run after prepare or reset and before process. The methods odMix.begin and odMix.end bracket the
 * stage and fade it against its input.
 */
#include "DSP/Amp/OverdrivePedal.h"

#include "DSP/Common/DspHelpers.h"
#include "DSP/Common/FastMath.h"

namespace
{
constexpr float rampSeconds = 0.023f;
constexpr float knobMin = 0.0f;
constexpr float knobMax = 10.0f;

constexpr float preHpfVintageHz = 180.0f;
constexpr float preHpfModernHz = 300.0f;
constexpr float preHpfQ = 0.7f;
constexpr float midPeakHz = 1200.0f, midPeakQ = 0.8f, midPeakDb = 1.5f;
constexpr float toneBaseHz = 300.0f, toneHzPerStep = 870.0f;
constexpr float toneBaseQ = 0.7f, toneQPerStep = 0.05f;
constexpr float biteHz = 2300.0f, biteQ = 0.7f, biteDbPerStep = 0.6f;

constexpr float driveBaseDb = 2.0f, driveDbPerStep = 2.8f;
constexpr float trimDb = -10.0f;

// tanh steepness: 2 to 3.5 over the lower half of the drive knob, 3.5 to 6 over the upper half.
float steepness (float g) noexcept
{
    // The halves meet at 3.5 for g = 5, so a turned knob causes no jump: g = 2 gives 2.6 and g = 8
    // gives 5.
    return g <= 5.0f ? 2.0f + 0.3f * g : 3.5f + 0.5f * (g - 5.0f);
}
} // namespace

bool OverdrivePedal::updateCoefficients (const BlockParameters& params, double sampleRate) noexcept
{
    preHpfGlide.setTarget (params.overdrivePedalVintageMode ? preHpfVintageHz : preHpfModernHz, sampleRate);
    // The glide runs on the knob value, not on the frequency, so cutoff and Q are derived from the
    // same position and stay matched.
    toneGlide.setTarget (juce::jlimit (knobMin, knobMax, params.overdrivePedalTone), sampleRate);
    biteGlide.setTarget (juce::jlimit (knobMin, knobMax, params.overdrivePedalBite), sampleRate);
    const auto preHz = preHpfGlide.advance();

    if (FilterDesign::moved (preHpfCache, preHz))
    {
        preHpfCache = preHz;
        FilterDesign::assign (odPreHpf, FilterDesign::highPass (sampleRate, preHz, preHpfQ));
    }

    const auto t = toneGlide.advance();

    // At t = 5 the low-pass sits at 300 + 4350 = 4650 Hz with Q 0.95; at t = 10 it reaches 9000 Hz
    // with Q 1.2.
    if (FilterDesign::moved (toneCache, t))
    {
        toneCache = t;
        FilterDesign::assign (odToneLpf, FilterDesign::lowPass (sampleRate, toneBaseHz + toneHzPerStep * t,
                                                                toneBaseQ + toneQPerStep * t));
    }

    const auto b = biteGlide.advance();

    // Bite scales the gain of a fixed peak at 2300 Hz: 0 leaves it flat and 10 gives 6 dB.
    if (FilterDesign::moved (biteCache, b))
    {
        biteCache = b;
        FilterDesign::assign (odBitePeak, FilterDesign::peak (sampleRate, biteHz, biteQ, biteDbPerStep * b));
    }

    // All three glides have already advanced, so the short-circuit here cannot hold one back.
    return preHpfGlide.isGliding() || toneGlide.isGliding() || biteGlide.isGliding();
}

void OverdrivePedal::designFixedFilters (double sampleRate) noexcept
{
    FilterDesign::assign (odMidPeak, FilterDesign::peak (sampleRate, midPeakHz, midPeakQ, midPeakDb));
}

void OverdrivePedal::invalidateCaches() noexcept
{
    preHpfCache = toneCache = biteCache = FilterDesign::cacheUnset;

    for (auto* glide : { &preHpfGlide, &toneGlide, &biteGlide })
        glide->forget();
}

void OverdrivePedal::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto* f : { &odPreHpf, &odMidPeak, &odToneLpf, &odBitePeak })
        FilterDesign::prepare (*f, spec);

    designFixedFilters (spec.sampleRate);

    for (auto* g : { &odDrive, &odTrim, &odLevel })
    {
        g->setRampDurationSeconds (rampSeconds);
        g->prepare (spec);
    }

    // The trim is constant and process never sets it, so its target has to be given here.
    odTrim.setTargetDecibels (trimDb);
    odTrim.reset();
    odMix.prepare (spec.sampleRate, rampSeconds, spec.maximumBlockSize, 0.0f);
    prepareRamp (drive, spec.sampleRate, rampSeconds, 0.0f);
    drive.forgetTarget();
    invalidateCaches();
}

void OverdrivePedal::reset() noexcept
{
    for (auto* f : { &odPreHpf, &odMidPeak, &odToneLpf, &odBitePeak })
        f->reset();

    for (auto* g : { &odDrive, &odTrim, &odLevel })
        g->reset();

    odMix.reset (0.0f);
    // The next block takes the knob's value directly instead of sweeping from the one before the
    // reset.
    drive.forgetTarget();
    invalidateCaches();
}

void OverdrivePedal::process (juce::dsp::AudioBlock<float> block, const BlockParameters& params) noexcept
{
    const auto g = juce::jlimit (knobMin, knobMax, params.overdrivePedalDrive);

    // Followed even while the pedal is off, together with the advance below, so switching on finds
    // the steepness near the knob's position.
    drive.follow (g);
    odMix.setOn (params.tsDriveMode);

    if (! odMix.begin (block))
    {
        advance (drive, block.getNumSamples());
        return;
    }

    // The knob spans 2 to 30 dB of gain: 5 gives 2 + 14 = 16 dB.
    odDrive.setTargetDecibels (driveBaseDb + driveDbPerStep * g);
    odLevel.setTargetDecibels (params.overdrivePedalVolume);

    FilterDesign::run (odPreHpf, block);
    odDrive.process (block);

    auto* x = block.getChannelPointer (0);

    // While the knob moves, the steepness is recomputed for each sample to avoid steps between
    // blocks; once settled, one factor serves the block.
    if (drive.isSmoothing())
    {
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            x[i] = FastMath::tanh (steepness (drive.getNextValue()) * x[i]);
    }
    else
    {
        const auto k = steepness (drive.getTargetValue());

        for (size_t i = 0; i < block.getNumSamples(); ++i)
            x[i] = FastMath::tanh (k * x[i]);
    }

    // These filters come after the tanh, so they also shape the harmonics it creates, whereas
    // odPreHpf limits the bass that reaches it.
    FilterDesign::runChain (block, odMidPeak, odToneLpf, odBitePeak);
    odLevel.process (block);
    odTrim.process (block);
    odMix.end (block);
}

void OverdrivePedal::snapToZero() noexcept
{
    for (auto* f : { &odPreHpf, &odMidPeak, &odToneLpf, &odBitePeak })
        f->snapToZero();
}
