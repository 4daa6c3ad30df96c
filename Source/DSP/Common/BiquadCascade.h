#pragma once

#include "DSP/Common/FilterDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

#if JUCE_USE_SSE_INTRINSICS
 #include <emmintrin.h>
#endif

namespace FilterDesign
{
/** Runs a block through a series of biquads (of either state order) with the same arithmetic as
    running them one after another, bit for bit, but with the filters side by side in the four
    lanes of SSE registers.

    One sample through a chain of biquads is a long chain of dependent operations, and each filter
    waits for its own previous sample: a long series runs at the speed of that latency rather than
    at the speed of the arithmetic. Here lane j holds filter j and works on sample t - j at step t,
    taking its input from lane j - 1's output of the step before. All lanes then compute the same
    operations at once, so that each step advances every filter by one sample at the latency of one.
    The first and last steps of a block, where some lanes have no sample yet or no more, keep those
    lanes' states as they are. Without SSE the filters run one sample at a time. */
template <typename FilterType, size_t numFilters>
class Cascade
{
public:
    static_assert (numFilters >= 1 && numFilters <= 16, "four registers of four lanes at most");

    static void run (juce::dsp::AudioBlock<float> block, FilterType* const (&filters)[numFilters]) noexcept
    {
        auto* x = block.getChannelPointer (0);
        const auto n = block.getNumSamples();

#if JUCE_USE_SSE_INTRINSICS
        Lanes lanes (filters);
        lanes.run (x, n);
        lanes.storeStates (filters);
#else
        for (size_t i = 0; i < n; ++i)
        {
            auto s = x[i];

            for (auto* f : filters)
                s = f->processSample (s);

            x[i] = s;
        }
#endif
    }

private:
#if JUCE_USE_SSE_INTRINSICS
    static constexpr size_t numRegisters = (numFilters + 3) / 4;
    static constexpr size_t outputLane = numFilters - 1;

    struct Lanes
    {
        __m128 b0[numRegisters], b1[numRegisters], b2[numRegisters], a1[numRegisters], a2[numRegisters];
        __m128 s1[numRegisters], s2[numRegisters];
        __m128 y[numRegisters];
        __m128i laneIndex[numRegisters];

        explicit Lanes (FilterType* const (&filters)[numFilters]) noexcept
        {
            // Lanes past the last filter pass their input on; nothing reads them.
            const FilterType identity {};

            for (size_t r = 0; r < numRegisters; ++r)
            {
                alignas (16) float c[7][4];

                for (size_t lane = 0; lane < 4; ++lane)
                {
                    const auto j = 4 * r + lane;
                    const auto& f = j < numFilters ? *filters[j] : identity;
                    c[0][lane] = f.b0;
                    c[1][lane] = f.b1;
                    c[2][lane] = f.b2;
                    c[3][lane] = f.a1;
                    c[4][lane] = f.a2;
                    c[5][lane] = f.s1;
                    c[6][lane] = f.s2;
                }

                b0[r] = _mm_load_ps (c[0]);
                b1[r] = _mm_load_ps (c[1]);
                b2[r] = _mm_load_ps (c[2]);
                a1[r] = _mm_load_ps (c[3]);
                a2[r] = _mm_load_ps (c[4]);
                s1[r] = _mm_load_ps (c[5]);
                s2[r] = _mm_load_ps (c[6]);
                y[r] = _mm_setzero_ps();
                laneIndex[r] = _mm_setr_epi32 ((int) (4 * r), (int) (4 * r + 1), (int) (4 * r + 2), (int) (4 * r + 3));
            }
        }

        void storeStates (FilterType* const (&filters)[numFilters]) const noexcept
        {
            for (size_t r = 0; r < numRegisters; ++r)
            {
                alignas (16) float c[2][4];
                _mm_store_ps (c[0], s1[r]);
                _mm_store_ps (c[1], s2[r]);

                for (size_t lane = 0; lane < 4 && 4 * r + lane < numFilters; ++lane)
                {
                    filters[4 * r + lane]->s1 = c[0][lane];
                    filters[4 * r + lane]->s2 = c[1][lane];
                }
            }
        }

        /** One step: every lane takes the output of the lane before it (lane 0 the new sample) and
            runs Biquad::processSample's three lines on it. Masked, a lane changes its state only when
            its sample t - j lies inside the block, that is when t - n < j <= t. */
        template <bool masked>
        void step (float input, int t, int n) noexcept
        {
            __m128 in[numRegisters];

            // [input, y0, y1, y2] from [y0, y1, y2, y3]; later registers take the carry from lane 3
            // of the register before.
            const auto first = _mm_shuffle_ps (_mm_set_ss (input), y[0], _MM_SHUFFLE (0, 0, 0, 0));
            in[0] = _mm_shuffle_ps (first, y[0], _MM_SHUFFLE (2, 1, 2, 0));

            for (size_t r = 1; r < numRegisters; ++r)
            {
                const auto carry = _mm_shuffle_ps (y[r - 1], y[r], _MM_SHUFFLE (0, 0, 3, 3));
                in[r] = _mm_shuffle_ps (carry, y[r], _MM_SHUFFLE (2, 1, 2, 0));
            }

            for (size_t r = 0; r < numRegisters; ++r)
            {
                const auto out = _mm_add_ps (_mm_mul_ps (in[r], b0[r]), s1[r]);
                const auto next1 = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (in[r], b1[r]), s2[r]), _mm_mul_ps (out, a1[r]));
                const auto next2 = _mm_sub_ps (_mm_mul_ps (in[r], b2[r]), _mm_mul_ps (out, a2[r]));

                if constexpr (masked)
                {
                    const auto active = _mm_castsi128_ps (
                        _mm_and_si128 (_mm_cmpgt_epi32 (_mm_set1_epi32 (t + 1), laneIndex[r]),
                                       _mm_cmpgt_epi32 (laneIndex[r], _mm_set1_epi32 (t - n))));
                    s1[r] = _mm_or_ps (_mm_and_ps (active, next1), _mm_andnot_ps (active, s1[r]));
                    s2[r] = _mm_or_ps (_mm_and_ps (active, next2), _mm_andnot_ps (active, s2[r]));
                }
                else
                {
                    s1[r] = next1;
                    s2[r] = next2;
                }

                y[r] = out;
            }
        }

        float output() const noexcept
        {
            constexpr int lane = (int) (outputLane % 4);
            const auto v = y[outputLane / 4];
            return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (lane, lane, lane, lane)));
        }

        void run (float* x, size_t numSamples) noexcept
        {
            // The lanes run on copies: a store to the block might alias them for all the compiler
            // knows, which would send every state through memory on every step.
            auto local = *this;
            const auto n = (int) numSamples;
            const auto last = (int) outputLane;
            const auto steadyEnd = n; // from step `last` on until here every lane has a sample
            int t = 0;

            for (; t < juce::jmin (last, n); ++t)
                local.template step<true> (x[t], t, n);

            for (; t < steadyEnd; ++t)
            {
                local.template step<false> (x[t], t, n);
                x[t - last] = local.output();
            }

            for (; t < n + last; ++t)
            {
                local.template step<true> (0.0f, t, n);

                if (t >= last)
                    x[t - last] = local.output();
            }

            for (size_t r = 0; r < numRegisters; ++r)
            {
                s1[r] = local.s1[r];
                s2[r] = local.s2[r];
            }
        }
    };
#endif
};
} // namespace FilterDesign
