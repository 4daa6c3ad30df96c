#include "DSP/Common/RealFft.h"

#include "DSP/Common/WideLoops.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr int minOrder = 2;

// One stage's butterflies over two halves of a block; the halves never overlap, which lets the
// compiler vectorise the loop.
VORTANE_WIDE_LOOPS
void butterflies (float* __restrict ar, float* __restrict ai, float* __restrict br, float* __restrict bi,
                  const float* __restrict c, const float* __restrict s, int32_t count) noexcept
{
    for (int32_t j = 0; j < count; ++j)
    {
        const auto tr = br[j] * c[j] - bi[j] * s[j];
        const auto ti = br[j] * s[j] + bi[j] * c[j];
        br[j] = ar[j] - tr;
        bi[j] = ai[j] - ti;
        ar[j] += tr;
        ai[j] += ti;
    }
}
// X[k] = E[k] + W^k O[k] for k in 1..half - 1, from Z = E + i O and its mirror M[k] = Z[half - k].
template <int stride>
VORTANE_WIDE_LOOPS
void splitForward (const float* __restrict zRe, const float* __restrict zIm,
                   const float* __restrict mRe, const float* __restrict mIm,
                   const float* __restrict wCos, const float* __restrict wSin,
                   float* __restrict re, float* __restrict im, int32_t half) noexcept
{
    for (int32_t k = 1; k < half; ++k)
    {
        const auto zr = zRe[k];
        const auto zi = zIm[k];
        const auto cr = mRe[k];
        const auto ci = -mIm[k];
        const auto er = 0.5f * (zr + cr);
        const auto ei = 0.5f * (zi + ci);
        const auto odr = 0.5f * (zi - ci);
        const auto odi = -0.5f * (zr - cr);
        const auto wc = wCos[k];
        const auto ws = wSin[k];
        re[stride * k] = er + wc * odr - ws * odi;
        im[stride * k] = ei + wc * odi + ws * odr;
    }
}

// Z[k] = E[k] + i O[k] for k in 0..half - 1, from the spectrum X and its mirror M[k] = X[half - k].
template <int stride>
VORTANE_WIDE_LOOPS
void splitInverse (const float* __restrict re, const float* __restrict im,
                   const float* __restrict mRe, const float* __restrict mIm,
                   const float* __restrict wCos, const float* __restrict wSin,
                   float* __restrict zRe, float* __restrict zIm, int32_t half) noexcept
{
    for (int32_t k = 0; k < half; ++k)
    {
        const auto xr = re[stride * k];
        const auto xi = im[stride * k];
        const auto yr = mRe[k];
        const auto yi = -mIm[k];
        const auto er = 0.5f * (xr + yr);
        const auto ei = 0.5f * (xi + yi);
        const auto dr = 0.5f * (xr - yr);
        const auto di = 0.5f * (xi - yi);
        const auto wc = wCos[k];
        const auto ws = wSin[k];
        const auto odr = dr * wc + di * ws;
        const auto odi = di * wc - dr * ws;
        zRe[k] = er - odi;
        zIm[k] = ei + odr;
    }
}
} // namespace

RealFft::RealFft (int order)
{
    order = std::max (minOrder, order);
    size = 1 << order;
    half = size / 2;
    const auto halfBits = order - 1;

    bitReversed.resize ((size_t) half);

    for (int32_t n = 0; n < half; ++n)
    {
        int32_t reversed = 0;

        for (int bit = 0; bit < halfBits; ++bit)
            reversed |= ((n >> bit) & 1) << (halfBits - 1 - bit);

        bitReversed[(size_t) n] = reversed;
    }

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
    mirrorRe.assign ((size_t) half, 0.0f);
    mirrorIm.assign ((size_t) half, 0.0f);
}

void RealFft::transformHalf (bool inverse) noexcept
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

void RealFft::forward (const float* input, int32_t count, float* spectrum) noexcept
{
    forwardInto<2> (input, count, spectrum, spectrum + 1);
}

void RealFft::forward (const float* input, int32_t count, float* re, float* im) noexcept
{
    forwardInto<1> (input, count, re, im);
}

void RealFft::inverse (const float* spectrum, float* output) noexcept
{
    inverseFrom<2> (spectrum, spectrum + 1, output);
}

void RealFft::inverse (const float* re, const float* im, float* output) noexcept
{
    inverseFrom<1> (re, im, output);
}

template <int stride>
void RealFft::forwardInto (const float* input, int32_t count, float* outRe, float* outIm) noexcept
{
    // Even samples go into the real parts, odd ones into the imaginary parts.
    count = std::clamp (count, 0, size);
    const auto pairs = count / 2;

    for (int32_t n = 0; n < pairs; ++n)
    {
        workRe[(size_t) bitReversed[(size_t) n]] = input[2 * n];
        workIm[(size_t) bitReversed[(size_t) n]] = input[2 * n + 1];
    }

    for (auto n = pairs; n < half; ++n)
    {
        workRe[(size_t) bitReversed[(size_t) n]] = 2 * n < count ? input[2 * n] : 0.0f;
        workIm[(size_t) bitReversed[(size_t) n]] = 0.0f;
    }

    transformHalf (false);

    // Split the transform of the packed halves into the spectrum of the real sequence:
    // X[k] = E[k] + W^k O[k], E and O being the transforms of the even and odd samples.
    const float* __restrict zRe = workRe.data();
    const float* __restrict zIm = workIm.data();
    const float* __restrict wCos = splitCos.data();
    const float* __restrict wSin = splitSin.data();
    float* __restrict re = outRe;
    float* __restrict im = outIm;
    float* __restrict mRe = mirrorRe.data();
    float* __restrict mIm = mirrorIm.data();

    // Each bin pairs with its mirror half - k; a reversed copy first keeps the main loop in
    // forward order, which the compiler vectorises.
    for (int32_t k = 1; k < half; ++k)
    {
        mRe[k] = zRe[half - k];
        mIm[k] = zIm[half - k];
    }

    re[0] = zRe[0] + zIm[0];
    im[0] = 0.0f;
    re[stride * half] = zRe[0] - zIm[0];
    im[stride * half] = 0.0f;

    splitForward<stride> (zRe, zIm, mRe, mIm, wCos, wSin, re, im, half);
}

template <int stride>
void RealFft::inverseFrom (const float* inRe, const float* inIm, float* output) noexcept
{
    // Rebuild the transform of the packed halves, Z[k] = E[k] + i O[k], in natural order first so
    // that the loop vectorises, then invert it.
    const float* __restrict re = inRe;
    const float* __restrict im = inIm;
    const float* __restrict wCos = splitCos.data();
    const float* __restrict wSin = splitSin.data();
    float* __restrict zRe = spectrumWork.data();
    float* __restrict zIm = spectrumWork.data() + half;
    float* __restrict mRe = mirrorRe.data();
    float* __restrict mIm = mirrorIm.data();

    for (int32_t k = 0; k < half; ++k)
    {
        mRe[k] = re[stride * (half - k)];
        mIm[k] = im[stride * (half - k)];
    }

    splitInverse<stride> (re, im, mRe, mIm, wCos, wSin, zRe, zIm, half);

    for (int32_t k = 0; k < half; ++k)
    {
        workRe[(size_t) bitReversed[(size_t) k]] = zRe[k];
        workIm[(size_t) bitReversed[(size_t) k]] = zIm[k];
    }

    transformHalf (true);

    const auto scale = 1.0f / (float) half;

    for (int32_t n = 0; n < half; ++n)
    {
        output[2 * n] = workRe[(size_t) n] * scale;
        output[2 * n + 1] = workIm[(size_t) n] * scale;
    }
}

void RealFft::magnitudes (const float* input, int32_t count, float* output) noexcept
{
    forward (input, count, spectrumWork.data());

    for (int32_t k = 0; k <= half; ++k)
    {
        const auto re = spectrumWork[(size_t) (2 * k)];
        const auto im = spectrumWork[(size_t) (2 * k + 1)];
        output[k] = std::sqrt (re * re + im * im);
    }
}
