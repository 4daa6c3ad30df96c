#pragma once

#include <cstdint>
#include <vector>

/** A real-input FFT: one complex transform of half the size, radix 2, with per-stage twiddle tables
    laid out so that the butterflies vectorise. The tuner runs up to three 4096-point transforms every
    5.3 ms and the cabinet convolvers several small ones per millisecond, which the general-purpose
    JUCE transform makes several times too expensive.

    Spectra hold bins 0..size / 2, either as interleaved (re, im) pairs, size + 2 floats, or split into
    two arrays of size / 2 + 1 floats, in the sign and scaling convention of juce::dsp::FFT: the
    forward transform is unscaled, the inverse divides by the size, so inverse (forward (x)) = x.

    Thread contract: the constructor allocates; the transforms allocate nothing and use the object's
    work buffers, so one object serves one thread. */
class RealFft
{
public:
    /** A transform of 2^order points; order is at least 2. */
    explicit RealFft (int order);

    int32_t getSize() const noexcept { return size; }

    /** Transforms `count` real samples followed by zeros up to the size. */
    void forward (const float* input, int32_t count, float* spectrum) noexcept;

    /** Real samples (size of them) of a spectrum with conjugate symmetry. */
    void inverse (const float* spectrum, float* output) noexcept;

    /** The forward transform into split real and imaginary parts, size / 2 + 1 of each. */
    void forward (const float* input, int32_t count, float* re, float* im) noexcept;

    /** The inverse of a spectrum in split real and imaginary parts. */
    void inverse (const float* re, const float* im, float* output) noexcept;

    /** Magnitudes of bins 0..size / 2 of `count` real samples followed by zeros. */
    void magnitudes (const float* input, int32_t count, float* output) noexcept;

private:
    void transformHalf (bool inverse) noexcept;
    template <int stride>
    void forwardInto (const float* input, int32_t count, float* re, float* im) noexcept;
    template <int stride>
    void inverseFrom (const float* re, const float* im, float* output) noexcept;

    int32_t size = 0;
    int32_t half = 0;
    std::vector<int32_t> bitReversed;
    std::vector<float> stageCos, stageSin, stageSinInverse; // per stage, its butterflies' twiddles in order
    std::vector<float> splitCos, splitSin; // e^(-2 pi i k / size), k < half, to split the halves
    std::vector<float> workRe, workIm;
    std::vector<float> spectrumWork;
    std::vector<float> mirrorRe, mirrorIm; // bins half - k, to split in forward order
};
