/*
 * Shapes one channel in place, with process fixing the order: high-pass, power curves with
 * presence and depth, trim, post filters, output level. The peak and power type taken at a control
 * frame's start set the high-pass corner, the presence and depth update and the trim, while tight,
 * master and the blend of the two curves move per sample. The high-pass and the curve blend borrow
 * the same scratch buffer one after the other, so neither may leave anything in it for later.
 * prepare has to run first: it sizes that buffer and stores the sample rate that later designs
 * use.
 */
#include "DSP/Amp/PowerAmp.h"

#include "DSP/Amp/Waveshapers.h"

namespace
{
constexpr float rampSeconds = 0.023f;
constexpr float knobMax = 10.0f;

constexpr float dynamicHpfLowHz = 40.0f;  // at -40 dBFS and below
constexpr float dynamicHpfSpanHz = 50.0f; // up to 90 Hz at 0 dBFS
constexpr float dynamicHpfFloorDb = -40.0f;

// Drive added to 1 at a master value of 10: 1 + 5 = 6 on the 7170, 1 + 3 = 4 on the 777.
constexpr float driveSpan7170 = 5.0f, driveSpan777 = 3.0f;
constexpr float el84GainDb = 3.0f;
constexpr float peak6L6Hz = 4000.0f, peak6L6Q = 0.4f, peak6L6Db = 3.4f;

constexpr float trim7170Db = -8.0f, trim777Db = -7.0f, trimDbPer6L6 = -0.7f;
constexpr float outputOffset7170Db = -3.5f, outputOffset777Db = -2.0f;

struct PeakSetting
{
    float hz, q, gainDb;
};

// These two cuts run on the 7170 only, in one chain with presence and depth rather than with the
// nine post filters below.
constexpr PeakSetting cut280 { 280.0f, 1.0f, -1.5f };
constexpr PeakSetting cut4440 { 4440.0f, 4.0f, -2.0f };

// The 7170's fixed post filters; the last one is a high shelf.
constexpr std::array<PeakSetting, 9> postEq7170Designs { { { 105.0f, 2.0f, 6.0f },
                                                           { 95.0f, 5.0f, 3.6f },
                                                           { 144.0f, 5.0f, -1.0f },
                                                           { 1500.0f, FilterDesign::butterworthQ, 4.0f },
                                                           { 955.0f, 1.5f, -1.0f },
                                                           { 655.0f, 1.0f, -1.0f },
                                                           { 3150.0f, 3.5f, -2.0f },
                                                           { 6820.0f, 3.5f, -2.0f },
                                                           { 12000.0f, 0.6f, 9.0f } } };

FilterDesign::Design peakOf (double sampleRate, const PeakSetting& s) noexcept
{
    return FilterDesign::peak (sampleRate, s.hz, s.q, s.gainDb);
}

} // namespace

// Also stores the rate, which process hands to the presence and depth update and to the dynamic
// high-pass, so a new rate has to come through here. The dynamic high-pass is not designed here,
// since its corner depends on the signal.
void PowerAmp::designFixedFilters (double rate) noexcept
{
    sampleRate = rate;
    FilterDesign::assign (powerPeak6L6, FilterDesign::peak (rate, peak6L6Hz, peak6L6Q, peak6L6Db));
    FilterDesign::assign (post7170Cut280, peakOf (rate, cut280));
    FilterDesign::assign (post7170Cut4440, peakOf (rate, cut4440));

    for (size_t i = 0; i < postEq7170.size(); ++i)
    {
        const auto& d = postEq7170Designs[i];
        // The last index, 8 of 9, becomes the shelf, so an entry appended to the table would take
        // over that role from the 12 kHz one.
        FilterDesign::assign (postEq7170[i], i + 1 < postEq7170.size()
                                                 ? peakOf (rate, d)
                                                 : FilterDesign::highShelf (rate, d.hz, d.q, d.gainDb));
    }
}

// The fixed filters depend on the sample rate alone and the dynamic high-pass is marked for
// redesign at the next frame start, so neither has a cache to drop.
void PowerAmp::invalidateCaches() noexcept
{
    presenceDepth.invalidateCaches();
}

void PowerAmp::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto* f : { &powerDynamicHpf, &powerPeak6L6, &post7170Cut280, &post7170Cut4440 })
        FilterDesign::prepare (*f, spec);

    for (auto& f : postEq7170)
        FilterDesign::prepare (f, spec);

    designFixedFilters (spec.sampleRate);
    presenceDepth.prepare (spec);

    for (auto* g : { &el84Gain, &powerTrim, &ampOutputGain })
    {
        g->setRampDurationSeconds (rampSeconds);
        g->prepare (spec);
    }

    // This target is set once; process applies the EL84 gain without touching it, unlike the trim
    // and output gains.
    el84Gain.setTargetDecibels (el84GainDb);
    el84Gain.reset();
    // One channel is enough because processing works on channel 0. A block longer than
    // maximumBlockSize would not fit the sub-blocks taken from this buffer.
    scratch.setSize (1, (int) spec.maximumBlockSize);
}

// The high-pass peak and its designed flag stay as they are, because the next frame start
// overwrites both.
void PowerAmp::reset() noexcept
{
    for (auto* f : { &powerDynamicHpf, &powerPeak6L6, &post7170Cut280, &post7170Cut4440 })
        f->reset();

    for (auto& f : postEq7170)
        f.reset();

    presenceDepth.reset();

    for (auto* g : { &el84Gain, &powerTrim, &ampOutputGain })
        g->reset();
}

void PowerAmp::process (juce::dsp::AudioBlock<float> block, const BlockParameters& params, bool use7170,
                        const AmpEnvelopes& envelopes, ToneStack7170& toneStack, float framePeak,
                        ControlFrame frame) noexcept
{
    const auto p = envelopes.powerTypeAtFrameStart();

    if (frame.startsFrame())
    {
        // The dynamic high-pass follows this peak for the whole frame; it is designed when the frame
        // first needs it, which most frames (tight off, or the 6L6) never do.
        dynamicHpfPeak = framePeak;
        dynamicHpfDesigned = false;
        presenceDepth.update (envelopes.presence(), envelopes.depth(), p, use7170, sampleRate);
    }

    applyDynamicHighPass (block, envelopes);
    applyPowerCurvesAndPresence (block, use7170, envelopes);

    powerTrim.setTargetDecibels ((use7170 ? trim7170Db : trim777Db) + trimDbPer6L6 * p);
    powerTrim.process (block);

    if (use7170)
    {
        auto& eq = postEq7170;
        toneStack.processBack (block,
                               { envelopes.bass(), envelopes.mid(), envelopes.treble(), envelopes.isToneStackRamping() },
                               eq[0], eq[1], eq[2], eq[3], eq[4], eq[5], eq[6], eq[7], eq[8]);
    }

    ampOutputGain.setTargetDecibels (use7170 ? params.amp7170Output + outputOffset7170Db
                                             : params.ampKleanOutput + outputOffset777Db);
    ampOutputGain.process (block);
}

void PowerAmp::applyDynamicHighPass (juce::dsp::AudioBlock<float> block, const AmpEnvelopes& envelopes) noexcept
{
    const auto& tight = envelopes.tight();
    const auto p = envelopes.powerTypeAtFrameStart();

    // With tight settled off, or the 6L6 settled in, the blend leaves every sample as it is.
    if ((! tight.movedInBlock() && tight[0] == 0.0f) || p >= 1.0f)
        return;

    if (! dynamicHpfDesigned)
    {
        // Maps the peak's level to 0..1 over 40 dB: a peak of 0.1 is -20 dB, giving u = 0.5 and a
        // corner of 65 Hz. The tiny addend keeps the logarithm finite on silence, which then
        // clamps to 40 Hz.
        const auto u = juce::jlimit (
            0.0f, 1.0f, (20.0f * std::log10 (dynamicHpfPeak + 1.0e-12f) - dynamicHpfFloorDb) / -dynamicHpfFloorDb);
        FilterDesign::assign (
            powerDynamicHpf,
            FilterDesign::highPass (sampleRate, dynamicHpfLowHz + dynamicHpfSpanHz * u, FilterDesign::butterworthQ));
        dynamicHpfDesigned = true;
    }

    // The filter runs on a copy because the blend below still needs the unfiltered samples.
    auto copy = juce::dsp::AudioBlock<float> (scratch).getSubBlock (0, block.getNumSamples());
    copy.copyFrom (block);
    FilterDesign::run (powerDynamicHpf, copy);

    auto* x = block.getChannelPointer (0);
    const auto* h = copy.getChannelPointer (0);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        const auto t = tight[i];
        // The two lines together give the filtered signal a weight of (1 - p) * t * (1 - p * t):
        // all of t at p = 0, nothing at p = 1, and a quarter at p = 0.5 with t = 1.
        const auto z = x[i] + (h[i] - x[i]) * (1.0f - p) * t;
        x[i] = z + (x[i] - z) * p * t;
    }
}

void PowerAmp::applyPowerCurvesAndPresence (juce::dsp::AudioBlock<float> block, bool use7170,
                                            const AmpEnvelopes& envelopes) noexcept
{
    const auto& q = envelopes.powerType();
    const auto* master = envelopes.master().data();
    const auto n = block.getNumSamples();
    // The first sample speaks for the block only while the power type is settled; during a fade
    // both shares are computed, even if q[0] is 0 or 1.
    const auto onlyEl84 = ! q.movedInBlock() && q[0] <= 0.0f;
    const auto only6L6 = ! q.movedInBlock() && q[0] >= 1.0f;
    const auto drivePerStep = (use7170 ? driveSpan7170 : driveSpan777) / knobMax;

    auto* x = block.getChannelPointer (0);

    // The 7170's post filters and the presence and depth filters follow the blend of the shares;
    // they join the chain of whatever filters come before them, so that they run as one.
    const auto postFiltersAndPresence = [&] (auto&... before)
    {
        if (use7170)
            presenceDepth.process (block, before..., post7170Cut280, post7170Cut4440);
        else
            presenceDepth.process (block, before...);
    };

    // Settled on the 6L6, its share alone is heard, and its filters run straight on into the rest.
    if (only6L6)
    {
        for (size_t i = 0; i < n; ++i)
            x[i] = FastMath::tanh ((1.0f + drivePerStep * master[i]) * x[i]);

        if (use7170)
            presenceDepth.processSixL6 (block, powerPeak6L6, post7170Cut280, post7170Cut4440);
        else
            presenceDepth.processSixL6 (block, powerPeak6L6);

        return;
    }

    // A share with no weight is not computed; its filters pick up again when the power type fades.
    auto sixL6 = juce::dsp::AudioBlock<float> (scratch).getSubBlock (0, n);
    auto* s = sixL6.getChannelPointer (0);

    // Has to come before the EL84 loop, which overwrites the input that both curves start from.
    if (! onlyEl84)
        for (size_t i = 0; i < n; ++i)
            s[i] = FastMath::tanh ((1.0f + drivePerStep * master[i]) * x[i]);

    for (size_t i = 0; i < n; ++i)
        x[i] = Waveshapers::el84 (x[i], 1.0f + drivePerStep * master[i]);

    // Applied before the crossfade so that the 3 dB lift the EL84 share alone.
    el84Gain.process (block);

    if (! onlyEl84)
    {
        // The 6L6 peak runs while its share is still separate; after the crossfade it would colour
        // the EL84 as well.
        presenceDepth.processDepthPeak (sixL6, powerPeak6L6);

        for (size_t i = 0; i < n; ++i)
            x[i] = crossfade (x[i], s[i], q[i]);
    }

    postFiltersAndPresence();
}

// A decaying filter state can shrink into denormal numbers, which many processors handle slowly.
// Filters that were skipped in this frame are included, since they keep their state until they run
// again.
void PowerAmp::snapToZero() noexcept
{
    for (auto* f : { &powerDynamicHpf, &powerPeak6L6, &post7170Cut280, &post7170Cut4440 })
        f->snapToZero();

    for (auto& f : postEq7170)
        f.snapToZero();

    presenceDepth.snapToZero();
}
