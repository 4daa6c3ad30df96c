/*
 * Runs the signal through a high-pass, eight peak bands and a low-pass, with settings that glide.
 * process decides whether the chain works on the signal itself, on a copy while bypass is settled,
 * or on both for a crossfade; filterPass cuts the block into short pieces and has
 * updateCoefficients advance the ramps and redesign what moved before each one. prepare must run
 * first, since it sizes the copy buffer that bounds how many samples process handles.
 */
#include "PostCabEq.h"

namespace
{
constexpr float rampSeconds = 0.023f;
constexpr int maxPieceSamples = 64;       // coefficients follow the ramps at most this often
constexpr float butterworthDamping = 1.4144272f; // 1 / 0.707
// A filter is redesigned only once its ramp has moved further than this from the value last
// designed, which saves work; it may therefore rest that far from its setting.
constexpr float cutoffThresholdHz = 0.25f;
constexpr float bandThresholdDb = 0.02f;
constexpr float targetThreshold = 0.0001f;
// So far from a real band gain that the first comparison after a fill triggers a design.
constexpr float noCachedGain = -9999.0f;
constexpr double fallbackSampleRate = 48000.0;

// Whole samples, rounded down: 1104 at 48 kHz, 1014 at 44.1 kHz.
int rampLength (double sampleRate)
{
    return (int) std::floor (sampleRate * (double) rampSeconds);
}

const std::array<float, 6> passThrough { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
} // namespace

// At 0 dB the blend is 0 and both sides give the base Q, so the width does not jump when the gain
// changes sign. Band 0 at +6 dB: 0.707 + (0.6 - 0.707) * 0.5 = 0.6535. Beyond 12 dB either way the
// blend stays at 1.
float PostCabEq::bandQ (int band, float gainDb) noexcept
{
    const auto& b = bands[(size_t) band];
    const auto blend = juce::jlimit (0.0f, 1.0f, std::abs (gainDb) / 12.0f);
    const auto side = gainDb >= 0.0f ? b.boostQ : b.cutQ;
    return b.baseQ + (side - b.baseQ) * blend;
}

// The floor is tested first and so wins over the rate limit. At 48 kHz the 18 kHz ceiling applies,
// since 0.45 fs is 21.6 kHz; at 32 kHz the limit is 14.4 kHz.
float PostCabEq::clampLowPass (float requestedHz, double sampleRate) noexcept
{
    if (requestedHz < 1000.0f)
        return 1000.0f;

    return juce::jmin (18000.0f, (float) sampleRate * 0.5f * 0.9f, requestedHz);
}

// Expects b0, b1, b2, a0, a1, a2, the order JUCE's ArrayCoefficients return, with a nonzero a0.
// The filter takes five values with a0 divided out.
void PostCabEq::setCoefficients (Filter& filter, const std::array<float, 6>& c) noexcept
{
    const auto a0 = c[3];
    filter.setCoefficients ({ c[0] / a0, c[1] / a0, c[2] / a0, c[4] / a0, c[5] / a0 });
}

// The pointer to member names one section, so a single call reaches it in both stereo sets and the
// mono set. Keeping them equal lets the channel count change between blocks without a redesign.
void PostCabEq::assign (Filter FilterSet::*filter, const std::array<float, 6>& c) noexcept
{
    for (auto& set : stereo)
        setCoefficients (set.*filter, c);

    setCoefficients (mono.*filter, c);
}

// Separate from assign because a pointer to member cannot name one element of the bands array.
void PostCabEq::assignBand (int band, const std::array<float, 6>& c) noexcept
{
    for (auto& set : stereo)
        setCoefficients (set.bands[(size_t) band], c);

    setCoefficients (mono.bands[(size_t) band], c);
}

// Only moves the target (0 is dry, 1 is wet); process performs the fade. A reversal in mid-fade
// starts from the present value and takes a full ramp length again.
void PostCabEq::setBypassed (bool shouldBeBypassed) noexcept
{
    wetFade.setTargetValue (shouldBeBypassed ? 0.0f : 1.0f);
}

void PostCabEq::prepare (double sampleRate, int maximumBlockSize, const Controls& controls, bool bypassed)
{
    preparedSampleRate = sampleRate;

    auto preparePassThrough = [] (Filter& f)
    {
        f.setDesign (FilterDesign::identity());
        f.reset();
    };

    for (auto* set : { &stereo[0], &stereo[1], &mono })
    {
        preparePassThrough (set->highPass);
        preparePassThrough (set->lowPass);

        for (auto& band : set->bands)
            preparePassThrough (band);
    }

    // Matching the prepared rate keeps the next updateCoefficients out of its rate-change branch.
    // A rate of zero or less still enters it, because the fallback rate then differs, and the
    // ramps get their length from that.
    lastSampleRate = sampleRate;
    // No real cutoff is negative, so the next update finds both cutoffs moved and designs them.
    lastHighPassHz = lastLowPassHz = -1.0f;
    bandLastGains.fill (noCachedGain);

    const auto length = rampLength (sampleRate);
    highPassCutoff.reset (length);
    highPassCutoff.setCurrentAndTargetValue (controls.highPassHz);
    lowPassCutoff.reset (length);
    lowPassCutoff.setCurrentAndTargetValue (controls.lowPassHz);

    for (int b = 0; b < numBands; ++b)
    {
        bandGains[(size_t) b].reset (length);
        bandGains[(size_t) b].setCurrentAndTargetValue (controls.bandDb[(size_t) b]);
    }

    bandTargets = controls.bandDb;

    wetFade.reset (length);
    wetFade.setCurrentAndTargetValue (bypassed ? 0.0f : 1.0f);

    // Room for both channels, allocated here so that process can copy without allocating.
    dry.setSize (2, juce::jmax (1, maximumBlockSize), false, true, false);
}

// The stereo and mono sets are both cleared, whichever ran last, so a later change of channel
// count does not start from states older than the reset.
void PostCabEq::reset() noexcept
{
    for (auto* set : { &stereo[0], &stereo[1], &mono })
    {
        set->highPass.reset();
        set->lowPass.reset();

        for (auto& band : set->bands)
            band.reset();
    }
}

// Call it once per piece, with m the length of that piece: each call that gets past the early
// return moves the ramps by m samples, and the coefficients belong to the piece's first sample.
// New targets are taken over before the early return is decided, so a changed control is noticed
// even when the dirty flag was not set.
void PostCabEq::updateCoefficients (int m, bool force, const Controls& controls, std::atomic<bool>& dirty) noexcept
{
    const auto fs = preparedSampleRate > 0.0 ? preparedSampleRate : fallbackSampleRate;

    // Ramp lengths depend on the rate, so the ramps are rebuilt and jump to their goals, and the
    // emptied caches and force make every filter below be designed anew.
    if (fs != lastSampleRate)
    {
        lastSampleRate = fs;
        const auto length = rampLength (fs);

        for (auto& ramp : bandGains)
        {
            ramp.reset (length);
            ramp.setCurrentAndTargetValue (ramp.getTargetValue());
        }

        highPassCutoff.reset (length);
        highPassCutoff.setCurrentAndTargetValue (controls.highPassHz);
        lowPassCutoff.reset (length);
        lowPassCutoff.setCurrentAndTargetValue (controls.lowPassHz);
        lastHighPassHz = lastLowPassHz = -1.0f;
        bandLastGains.fill (noCachedGain);
        force = true;
    }

    bool targetsMoved = false;

    if (std::abs (controls.highPassHz - highPassCutoff.getTargetValue()) > targetThreshold)
    {
        highPassCutoff.setTargetValue (controls.highPassHz);
        targetsMoved = true;
    }

    if (std::abs (controls.lowPassHz - lowPassCutoff.getTargetValue()) > targetThreshold)
    {
        lowPassCutoff.setTargetValue (controls.lowPassHz);
        targetsMoved = true;
    }

    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        if (std::abs (controls.bandDb[b] - bandTargets[b]) > targetThreshold)
        {
            bandGains[b].setTargetValue (controls.bandDb[b]);
            bandTargets[b] = controls.bandDb[b];
            targetsMoved = true;
        }
    }

    if (! force)
    {
        // Reading and clearing in one step means that a flag set just afterwards stays for the
        // next call. A forced call leaves the flag alone.
        const bool wasDirty = dirty.exchange (false);
        bool ramping = highPassCutoff.isSmoothing() || lowPassCutoff.isSmoothing();

        for (auto& ramp : bandGains)
            ramping = ramping || ramp.isSmoothing();

        if (! wasDirty && ! targetsMoved && ! ramping)
            return;
    }

    // getNextValue has taken one step already, so m - 1 remain: 63 for a full piece of 64.
    const auto skip = [m] (juce::SmoothedValue<float>& ramp)
    {
        if (m > 1)
            ramp.skip (m - 1);
    };

    const auto highPassHz = highPassCutoff.getNextValue();
    const auto lowPassRaw = lowPassCutoff.getNextValue();
    skip (highPassCutoff);
    skip (lowPassCutoff);
    const auto lowPassHz = clampLowPass (lowPassRaw, fs);

    constexpr float pi = 3.1415927f;
    const auto fsFloat = (float) fs;

    if (force || std::abs (highPassHz - lastHighPassHz) > cutoffThresholdHz)
    {
        // Bilinear transform with the cutoff prewarped by the tangent. At 80 Hz and 48 kHz k is
        // about 0.00524 and norm about 0.9926; the 1, -2, 1 numerator puts a double zero at DC.
        const auto k = std::tan (pi * highPassHz / fsFloat);
        const auto norm = 1.0f / (1.0f + butterworthDamping * k + k * k);
        assign (&FilterSet::highPass, { norm, -2.0f * norm, norm, 1.0f, 2.0f * norm * (k * k - 1.0f),
                                        norm * (1.0f - butterworthDamping * k + k * k) });
        lastHighPassHz = highPassHz;
    }

    // Compares and caches the cutoff before clamping, while the design uses the clamped one.
    if (force || std::abs (lowPassRaw - lastLowPassHz) > cutoffThresholdHz)
    {
        // k is the reciprocal of the high-pass's tangent form: about 1.497 for 9 kHz at 48 kHz.
        // The coefficients give unity gain at DC and a double zero at Nyquist.
        const auto k = 1.0f / std::tan (pi * lowPassHz / fsFloat);
        const auto norm = 1.0f / (1.0f + butterworthDamping * k + k * k);
        assign (&FilterSet::lowPass, { norm, 2.0f * norm, norm, 1.0f, 2.0f * norm * (1.0f - k * k),
                                       norm * (1.0f - butterworthDamping * k + k * k) });
        lastLowPassHz = lowPassRaw;
    }

    for (int b = 0; b < numBands; ++b)
    {
        auto& ramp = bandGains[(size_t) b];
        const auto gain = ramp.getNextValue();

        // The cache holds the gain last designed, not the last ramp value, so slow glides add up:
        // at 0.015 dB per piece every second piece brings a new design.
        if (force || std::abs (gain - bandLastGains[(size_t) b]) > bandThresholdDb)
        {
            // Decibels to linear amplitude: +6 dB gives about 1.995. At -100 dB and below the
            // factor is taken as zero.
            const auto gainFactor = gain > -100.0f ? std::pow (10.0f, gain * 0.05f) : 0.0f;
            assignBand (b, juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (fs, bands[(size_t) b].centreHz,
                                                                                     bandQ (b, gain), gainFactor));
            bandLastGains[(size_t) b] = gain;
        }

        // Outside the condition, so the ramp keeps time even when no design was needed.
        skip (ramp);
    }
}

// Pieces are counted from the start of the block: 100 samples run as 64 and 36.
void PostCabEq::filterPass (juce::AudioBuffer<float>& buffer, int n, int channels, const Controls& controls,
                            std::atomic<bool>& dirty) noexcept
{
    const auto numChannels = channels == 2 ? 2 : 1;

    for (int start = 0; start < n; start += maxPieceSamples)
    {
        const auto m = juce::jmin (maxPieceSamples, n - start);
        // Before the channel loop, not inside it: a call per channel would advance the ramps twice
        // as fast in stereo and give the two sides different coefficients.
        updateCoefficients (m, false, controls, dirty);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& set = channels == 2 ? stereo[(size_t) ch] : mono;
            auto* data = buffer.getWritePointer (ch, start);
            juce::dsp::AudioBlock<float> block (&data, 1, (size_t) m);
            auto& b = set.bands;

            FilterDesign::runChain (block, set.highPass, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], set.lowPass);

            // As JUCE's filters do at the end of every block they process.
            set.highPass.snapToZero();
            set.lowPass.snapToZero();

            for (auto& band : b)
                band.snapToZero();
        }
    }
}

void PostCabEq::process (juce::AudioBuffer<float>& buffer, int n, int channels, const Controls& controls,
                         std::atomic<bool>& dirty) noexcept
{
    if (n <= 0)
        return;

    const auto numChannels = channels == 2 ? 2 : 1;
    // Blocks should not exceed the size given to prepare, because the copy holds no more than
    // that.
    n = juce::jmin (n, dry.getNumSamples(), buffer.getNumSamples());

    const auto copyDry = [&]
    {
        for (int ch = 0; ch < numChannels; ++ch)
            dry.copyFrom (ch, 0, buffer, ch, 0, n);
    };

    if (! wetFade.isSmoothing())
    {
        // A settled fade is at 0 or 1, so 0.5 tells the two apart.
        if (wetFade.getTargetValue() <= 0.5f)
        {
            // Bypassed and settled: keep the filters current on a copy, leave the signal alone.
            copyDry();
            filterPass (dry, n, channels, controls, dirty);
        }
        else
        {
            filterPass (buffer, n, channels, controls, dirty);
        }

        return;
    }

    // The copy has to come first, since filterPass overwrites the buffer that the fade needs as
    // its dry side.
    copyDry();
    filterPass (buffer, n, channels, controls, dirty);

    for (int i = 0; i < n; ++i)
    {
        // One step per sample, shared by the channels, keeps the fade at its full length in
        // stereo. With dry 0.4, wet 0.8 and g 0.25 the output is 0.5; if the ramp ends within the
        // block, the rest stays at its target.
        const auto g = wetFade.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto d = dry.getSample (ch, i);
            buffer.setSample (ch, i, d + (buffer.getSample (ch, i) - d) * g);
        }
    }
}
