#pragma once

#include "DSP/Common/FastMath.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <tuple>
#include <type_traits>

/** Second-order filters for the amp engine. Designs come from JUCE's array makers (no allocation
    when a design changes on the audio thread), with gains in decibels turned into the linear factor
    10^(dB/20) and design frequencies held below 0.45 x the sample rate, so that a design never folds
    over Nyquist at low sample rates. */
namespace FilterDesign
{
/** b0, b1, b2, a0, a1, a2 as JUCE's makers return them (not yet normalised). */
using Design = std::array<float, 6>;

/** A biquad in transposed direct form II with the normalisation by a0 of juce::dsp::IIR::Filter's
    coefficient object, but inline: the engine runs about forty of them per sample, many chained
    sample by sample, which JUCE's out-of-line per-sample call and filter-at-a-time block loop make
    too slow for the engine's budget. */
class Biquad
{
public:
    /** Takes a design, normalised by its a0. The state is kept. */
    void setDesign (const Design& design) noexcept
    {
        // Multiplying by the reciprocal of a0 matches JUCE's coefficient object to the last bit.
        const auto a0Inverse = design[3] != 0.0f ? 1.0f / design[3] : 0.0f;
        setCoefficients ({ design[0] * a0Inverse, design[1] * a0Inverse, design[2] * a0Inverse,
                           design[4] * a0Inverse, design[5] * a0Inverse });
    }

    /** Takes coefficients already normalised: b0, b1, b2, a1, a2. The state is kept. */
    void setCoefficients (const std::array<float, 5>& c) noexcept
    {
        b0 = c[0];
        b1 = c[1];
        b2 = c[2];
        a1 = c[3];
        a2 = c[4];
    }

    /** The normalised coefficients b0, b1, b2, a1, a2. */
    std::array<float, 5> getCoefficients() const noexcept { return { b0, b1, b2, a1, a2 }; }

    void reset() noexcept { s1 = s2 = 0.0f; }

    float processSample (float x) noexcept
    {
        const auto y = x * b0 + s1;

        s1 = (x * b1 + s2) - y * a1;

        s2 = x * b2 - y * a2;
        return y;
    }

    void process (juce::dsp::AudioBlock<float> block) noexcept;

    /** Sets state values within 1e-8 of zero (and NaNs) to zero, as JUCE's filters do after each
        block; the engine does it at the end of every control frame. */
    void snapToZero() noexcept
    {
        s1 = FastMath::zeroUnlessAbove (s1, snapLevel);
        s2 = FastMath::zeroUnlessAbove (s2, snapLevel);
    }

private:
    template <typename, size_t>
    friend class Cascade;

    static constexpr float snapLevel = 1.0e-8f;

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
};

template <typename FilterType, size_t numFilters>
class Cascade;

using Filter = Biquad;

/** Q written as 0.707 in the voicing tables; its reciprocal is 1.4144272 in single precision. */
constexpr float butterworthQ = 0.707f;

/** b0 = a0 = 1, every other coefficient 0: passes the signal unchanged. */
Design identity() noexcept;

Design highPass (double sampleRate, float hz, float q) noexcept;
Design lowPass (double sampleRate, float hz, float q) noexcept;
Design bandPass (double sampleRate, float hz, float q) noexcept;
Design lowShelf (double sampleRate, float hz, float q, float gainDb) noexcept;
Design highShelf (double sampleRate, float hz, float q, float gainDb) noexcept;
Design peak (double sampleRate, float hz, float q, float gainDb) noexcept;

/** A peak or shelf whose frequency and Q stay put while its gain moves, as in the tone stacks,
    which redesign per sample while a knob ramps. The trigonometry is done once, so a redesign costs
    a power and a square root; the designs equal those of peak, lowShelf and highShelf. */
class FixedCorner
{
public:
    void setup (double sampleRate, float hz, float q) noexcept;

    Design peak (float gainDb) const noexcept;
    Design lowShelf (float gainDb) const noexcept;
    Design highShelf (float gainDb) const noexcept;

private:
    Design shelf (float gainDb, float cosine) const noexcept;

    float sinOmega = 0.0f, cosOmega = 1.0f, q = 1.0f;
};

inline void assign (Filter& filter, const Design& design) noexcept
{
    filter.setDesign (design);
}

/** Gives the filter the identity design and clears its state. */
void prepare (Filter& filter, const juce::dsp::ProcessSpec& spec) noexcept;

/** Runs a filter over a one-channel block in place. */
inline void run (Filter& filter, juce::dsp::AudioBlock<float> block) noexcept
{
    filter.process (block);
}

/** Runs a one-channel block through a chain of filters one sample at a time, so that the filters'
    recursions overlap in the processor instead of each waiting for its own previous sample. Gives
    the same result as running the filters over the block one after another. */
template <typename... Filters>
void runChain ([[maybe_unused]] juce::dsp::AudioBlock<float> block, Filters&... filters) noexcept
{
    // A store to the block might alias a filter's state for all the compiler knows, which would send
    // every state through memory on every sample. Up to four filters fit the registers as local
    // copies; longer chains run side by side in SIMD lanes.
    if constexpr (sizeof... (Filters) == 0)
    {
        return;
    }
    else if constexpr (sizeof... (Filters) <= 4)
    {
        auto* x = block.getChannelPointer (0);
        const auto n = block.getNumSamples();
        std::tuple<Filters...> local { filters... };

        for (size_t i = 0; i < n; ++i)
        {
            auto s = x[i];
            std::apply ([&s] (auto&... f) { ((s = f.processSample (s)), ...); }, local);
            x[i] = s;
        }

        std::tie (filters...) = local;
    }
    else
    {
        using First = std::tuple_element_t<0, std::tuple<Filters...>>;
        static_assert ((std::is_same_v<First, Filters> && ...), "one filter type per chain");
        First* const chain[] = { &filters... };
        Cascade<First, sizeof... (Filters)>::run (block, chain);
    }
}

inline void Biquad::process (juce::dsp::AudioBlock<float> block) noexcept
{
    runChain (block, *this);
}

/** True when a redesign is due: the cached input moved by more than the cache tolerance. */
inline bool moved (float cached, float value) noexcept
{
    constexpr float cacheTolerance = 1.0e-4f;
    return std::abs (value - cached) > cacheTolerance;
}

/** The value every coefficient cache holds when no design has been made yet. */
constexpr float cacheUnset = 1.0e9f;
} // namespace FilterDesign

#include "DSP/Common/BiquadCascade.h"
