/*
 * Computes real-input transforms through one complex transform of half the size. A forward call
 * packs even and odd samples as real and imaginary parts, stores them in bit-reversed order, runs
 * the stages in place and splits the result into bins 0 to half. The inverse undoes the split,
 * runs the same stages with negated sines and unpacks the samples. Every transform overwrites the
 * shared work arrays, and the tables built in the constructor are only read afterwards.
 */
#include "TunerFft.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr int minOrder = 2;

// One stage's butterflies over two halves of a block; the halves never overlap, which lets the
// compiler vectorise the loop.
void butterflies (float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                  const float* __restrict c, const float* __restrict s, int32_t count) noexcept
{
    for (int32_t j = 0; j < count; ++j)
    {
        const auto tr = br[j] * c[j] - bi[j] * s[j];
        const auto ti = br[j] * s[j] + bi[j] * c[j];
        // The b half must be written before the a half, because both results need the old ar and
        // ai.
        br[j] = ar[j] - tr;
        bi[j] = ai[j] - ti;
        ar[j] += tr;
        ai[j] += ti;
    }
}
} // namespace

TunerFft::TunerFft (int order)
{
    // Orders below 2 are raised, so the smallest transform has size 4 and half 2.
    order = std::max (minOrder, order);
    size = 1 << order;
    half = size / 2;
    const auto halfBits = order - 1;

    bitReversed.resize ((size_t) half);

    for (int32_t n = 0; n < half; ++n)
    {
        int32_t reversed = 0;

        // Mirrors the low halfBits bits of n. With order 4, half is 8 and n = 3 (011) maps to 6
        // (110). Loading in this order lets the stages run in place and finish in natural order.
        for (int bit = 0; bit < halfBits; ++bit)
            reversed |= ((n >> bit) & 1) << (halfBits - 1 - bit);

        bitReversed[(size_t) n] = reversed;
    }

    // Appends length / 2 twiddles per stage, shortest stage first; transformHalf finds its place
    // by counting the entries of earlier stages, so this order must match its loop.
    for (int32_t length = 2; length <= half; length <<= 1)
    {
        for (int32_t j = 0; j < length / 2; ++j)
        {
            const auto angle = -twoPi * j / length;
            stageCos.push_back ((float) std::cos (angle));
            stageSin.push_back ((float) std::sin (angle));
            stageSinInverse.push_back ((float) -std::sin (angle));
        }
    }

    splitCos.resize ((size_t) half);
    splitSin.resize ((size_t) half);

    for (int32_t k = 0; k < half; ++k)
    {
        splitCos[(size_t) k] = (float) std::cos (twoPi * k / size);
        splitSin[(size_t) k] = (float) -std::sin (twoPi * k / size);
    }

    workRe.assign ((size_t) half, 0.0f);
    workIm.assign ((size_t) half, 0.0f);
    spectrumWork.assign ((size_t) size + 2, 0.0f);
}

void TunerFft::transformHalf (bool inverse) noexcept
{
    auto* re = workRe.data();
    auto* im = workIm.data();
    const auto& sines = inverse ? stageSinInverse : stageSin;

    // The first two stages have the twiddles 1 and -i (+i inverse): one pass without multiplications.
    if (half >= 4)
    {
        const auto rotation = inverse ? -1.0f : 1.0f;

        for (int32_t n = 0; n < half; n += 4)
        {
            const auto ar = re[n] + re[n + 1], ai = im[n] + im[n + 1];
            const auto br = re[n] - re[n + 1], bi = im[n] - im[n + 1];
            const auto cr = re[n + 2] + re[n + 3], ci = im[n + 2] + im[n + 3];
            const auto dr = re[n + 2] - re[n + 3], di = im[n + 2] - im[n + 3];
            const auto tr = rotation * di, ti = -rotation * dr;
            re[n] = ar + cr;
            im[n] = ai + ci;
            re[n + 2] = ar - cr;
            im[n + 2] = ai - ci;
            re[n + 1] = br + tr;
            im[n + 1] = bi + ti;
            re[n + 3] = br - tr;
            im[n + 3] = bi - ti;
        }
    }

    const auto firstLength = half >= 4 ? 8 : 2;
    // Starting at length 8 gives offset 3, skipping one twiddle of stage 2 and two of stage 4.
    // With half = 2 the fast pass did not run and the offset is 0.
    auto offset = firstLength / 2 - 1; // twiddles of the stages already done

    for (auto length = firstLength; length <= half; length <<= 1)
    {
        const auto span = length / 2;
        const auto* c = stageCos.data() + offset;
        const auto* s = sines.data() + offset;

        for (int32_t start = 0; start < half; start += length)
            butterflies (re + start, im + start, re + start + span, im + start + span, c, s, span);

        offset += span;
    }
}

void TunerFft::forward (const float* input, int32_t count, float* spectrum) noexcept
{
    // Even samples go into the real parts, odd ones into the imaginary parts.
    count = std::clamp (count, 0, size);
    const auto pairs = count / 2;

    for (int32_t n = 0; n < pairs; ++n)
    {
        workRe[(size_t) bitReversed[(size_t) n]] = input[2 * n];
        workIm[(size_t) bitReversed[(size_t) n]] = input[2 * n + 1];
    }

    // Fills the rest with zeros, except that an odd count leaves one last even sample. With size 8
    // and count 5, pairs is 2, so n = 2 still takes input[4] and n = 3 is zero.
    for (auto n = pairs; n < half; ++n)
    {
        workRe[(size_t) bitReversed[(size_t) n]] = 2 * n < count ? input[2 * n] : 0.0f;
        workIm[(size_t) bitReversed[(size_t) n]] = 0.0f;
    }

    transformHalf (false);

    // Split the transform of the packed halves into the spectrum of the real sequence:
    // X[k] = E[k] + W^k O[k], E and O being the transforms of the even and odd samples.
    spectrum[0] = workRe[0] + workIm[0];
    spectrum[1] = 0.0f;
    // Bin half has W^half = -1, so it is E[0] - O[0]. Both end bins are real and use only element
    // 0, which is why the loop starts at 1.
    spectrum[2 * half] = workRe[0] - workIm[0];
    spectrum[2 * half + 1] = 0.0f;

    for (int32_t k = 1; k < half; ++k)
    {
        const auto zr = workRe[(size_t) k];
        const auto zi = workIm[(size_t) k];
        // c is the conjugate of Z[half - k], which equals E[k] - i O[k] for real samples. Half the
        // sum with Z[k] gives E[k], and half the difference divided by i gives O[k].
        const auto cr = workRe[(size_t) (half - k)];
        const auto ci = -workIm[(size_t) (half - k)];
        const auto er = 0.5f * (zr + cr);
        const auto ei = 0.5f * (zi + ci);
        const auto odr = 0.5f * (zi - ci);
        const auto odi = -0.5f * (zr - cr);
        const auto wc = splitCos[(size_t) k];
        const auto ws = splitSin[(size_t) k];
        spectrum[2 * k] = er + wc * odr - ws * odi;
        spectrum[2 * k + 1] = ei + wc * odi + ws * odr;
    }
}

void TunerFft::inverse (const float* spectrum, float* output) noexcept
{
    // Rebuild the transform of the packed halves, Z[k] = E[k] + i O[k], then invert it.
    for (int32_t k = 0; k < half; ++k)
    {
        const auto xr = spectrum[2 * k];
        const auto xi = spectrum[2 * k + 1];
        // The conjugate of X[half - k] equals E[k] - W^k O[k], so the half difference is W^k O[k];
        // multiplying by the conjugate twiddle removes W^k. At k = 0 the partner is bin half, so
        // that bin must be filled in too.
        const auto yr = spectrum[2 * (half - k)];
        const auto yi = -spectrum[2 * (half - k) + 1];
        const auto er = 0.5f * (xr + yr);
        const auto ei = 0.5f * (xi + yi);
        const auto dr = 0.5f * (xr - yr);
        const auto di = 0.5f * (xi - yi);
        const auto wc = splitCos[(size_t) k];
        const auto ws = splitSin[(size_t) k];
        const auto odr = dr * wc + di * ws;
        const auto odi = di * wc - dr * ws;
        workRe[(size_t) bitReversed[(size_t) k]] = er - odi;
        workIm[(size_t) bitReversed[(size_t) k]] = ei + odr;
    }

    transformHalf (true);

    // The stages scale by half, not size, because only half as many complex points are
    // transformed.
    const auto scale = 1.0f / (float) half;

    for (int32_t n = 0; n < half; ++n)
    {
        output[2 * n] = workRe[(size_t) n] * scale;
        output[2 * n + 1] = workIm[(size_t) n] * scale;
    }
}

void TunerFft::magnitudes (const float* input, int32_t count, float* output) noexcept
{
    forward (input, count, spectrumWork.data());

    // Includes bin half, so output needs half + 1 floats.
    for (int32_t k = 0; k <= half; ++k)
    {
        const auto re = spectrumWork[(size_t) (2 * k)];
        const auto im = spectrumWork[(size_t) (2 * k + 1)];
        output[k] = std::sqrt (re * re + im * im);
    }
}
