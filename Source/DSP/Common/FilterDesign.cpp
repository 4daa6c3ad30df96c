/*
 * Turns a corner frequency, Q and decibel gain into biquad coefficients by two routes. The free
 * functions go through JUCE's makers on each call, while FixedCorner stores the sine, cosine and Q
 * in setup and its const design methods then need only the gain. Setup therefore comes first, and
 * again whenever the sample rate, frequency or Q changes. Both routes share one frequency cap and
 * one gain conversion, and their designs still carry a0, which Biquad::setDesign divides out.
 */
#include "DSP/Common/FilterDesign.h"

namespace FilterDesign
{
namespace
{
using Makers = juce::dsp::IIR::ArrayCoefficients<float>;

constexpr double maximumDesignFraction = 0.45;

float limited (double sampleRate, float hz) noexcept
{
    // At 44100 Hz the cap is 19845 Hz, so a request for 20000 Hz is designed at 19845 Hz.
    return juce::jmin (hz, (float) (maximumDesignFraction * sampleRate));
}

float linear (float gainDb) noexcept
{
    return std::pow (10.0f, gainDb / 20.0f);
}

/** JUCE's makers' angle, computed as they compute it so that the designs agree to the last bit. */
float omegaOf (double sampleRate, float hz) noexcept
{
    // The 2 Hz floor keeps the angle above zero even for a zero or negative frequency.
    return (2 * juce::MathConstants<float>::pi * juce::jmax (hz, 2.0f)) / (float) sampleRate;
}
} // namespace

void FixedCorner::setup (double sampleRate, float hz, float newQ) noexcept
{
    const auto omega = omegaOf (sampleRate, limited (sampleRate, hz));
    sinOmega = std::sin (omega);
    cosOmega = std::cos (omega);
    q = newQ;
}

Design FixedCorner::peak (float gainDb) const noexcept
{
    // The root makes a equal 10^(dB/40), because the gain at the centre is a squared: +12 dB gives
    // a of about 2 and a peak of about 4. At 0 dB, a is 1 and numerator and denominator match.
    const auto a = juce::jmax (0.0f, std::sqrt (linear (gainDb)));
    const auto alpha = sinOmega / (q * 2);
    const auto c2 = -2 * cosOmega;
    const auto alphaTimesA = alpha * a;
    const auto alphaOverA = alpha / a;
    return { 1 + alphaTimesA, c2, 1 - alphaTimesA, 1 + alphaOverA, c2, 1 - alphaOverA };
}

Design FixedCorner::lowShelf (float gainDb) const noexcept
{
    return shelf (gainDb, cosOmega);
}

Design FixedCorner::highShelf (float gainDb) const noexcept
{
    // The high shelf is the low shelf mirrored about a quarter of the sample rate: the cosine and
    // the two middle coefficients change sign. Negation is exact, so this stays JUCE's design.
    auto d = shelf (gainDb, -cosOmega);
    d[1] = -d[1];
    d[4] = -d[4];
    return d;
}

Design FixedCorner::shelf (float gainDb, float cosine) const noexcept
{
    // As in peak, a is the root of the shelf's linear gain; at 0 dB the b and a coefficients
    // coincide.
    const auto a = juce::jmax (0.0f, std::sqrt (linear (gainDb)));
    const auto aMinus1 = a - 1;
    const auto aPlus1 = a + 1;
    const auto beta = sinOmega * std::sqrt (a) / q;
    const auto aMinus1TimesCos = aMinus1 * cosine;
    return { a * (aPlus1 - aMinus1TimesCos + beta), a * 2 * (aMinus1 - aPlus1 * cosine),
             a * (aPlus1 - aMinus1TimesCos - beta), aPlus1 + aMinus1TimesCos + beta,
             -2 * (aMinus1 + aPlus1 * cosine),      aPlus1 + aMinus1TimesCos - beta };
}

Design identity() noexcept
{
    return { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
}

Design highPass (double sampleRate, float hz, float q) noexcept
{
    return Makers::makeHighPass (sampleRate, limited (sampleRate, hz), q);
}

Design lowPass (double sampleRate, float hz, float q) noexcept
{
    return Makers::makeLowPass (sampleRate, limited (sampleRate, hz), q);
}

Design bandPass (double sampleRate, float hz, float q) noexcept
{
    return Makers::makeBandPass (sampleRate, limited (sampleRate, hz), q);
}

Design lowShelf (double sampleRate, float hz, float q, float gainDb) noexcept
{
    return Makers::makeLowShelf (sampleRate, limited (sampleRate, hz), q, linear (gainDb));
}

Design highShelf (double sampleRate, float hz, float q, float gainDb) noexcept
{
    return Makers::makeHighShelf (sampleRate, limited (sampleRate, hz), q, linear (gainDb));
}

Design peak (double sampleRate, float hz, float q, float gainDb) noexcept
{
    return Makers::makePeakFilter (sampleRate, limited (sampleRate, hz), q, linear (gainDb));
}

void prepare (Filter& filter, const juce::dsp::ProcessSpec&) noexcept
{
    filter.setDesign (identity());
    // Setting a design keeps the state, so old samples would leak into the output without this.
    filter.reset();
}
} // namespace FilterDesign
