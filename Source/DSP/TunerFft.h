#pragma once

#include <cstdint>
#include <vector>

/** A real-input FFT for the tuner's analysis: one complex transform of half the size, radix 2, with
    per-stage twiddle tables laid out so that the butterflies vectorise. The tuner runs up to three
    4096-point transforms every 5.3 ms, which the general-purpose JUCE transform makes several times
    too expensive for its 2 % budget.

    Spectra hold bins 0..size / 2 as interleaved (re, im) pairs, size + 2 floats, in the sign and
    scaling convention of juce::dsp::FFT: the forward transform is unscaled, the inverse divides by
    the size, so inverse (forward (x)) = x.

    Thread contract: the constructor allocates; the transforms allocate nothing and use the object's
    work buffers, so one object serves one thread. */
class TunerFft
{
public:
    /** A transform of 2^order points; order is at least 2. */
    explicit TunerFft (int order);

    int32_t getSize() const noexcept { return size; }

    /** Transforms `count` real samples followed by zeros up to the size. */
    void forward (const float* input, int32_t count, float* spectrum) noexcept;

    /** Real samples (size of them) of a spectrum with conjugate symmetry. */
    void inverse (const float* spectrum, float* output) noexcept;

    /** Magnitudes of bins 0..size / 2 of `count` real samples followed by zeros. */
    void magnitudes (const float* input, int32_t count, float* output) noexcept;

private:
    void transformHalf (bool inverse) noexcept;

    int32_t size = 0;
    int32_t half = 0;
    std::vector<int32_t> bitReversed;
    std::vector<float> stageCos, stageSin, stageSinInverse; // per stage, its butterflies' twiddles in order
    std::vector<float> splitCos, splitSin; // e^(-2 pi i k / size), k < half, to split the halves
    std::vector<float> workRe, workIm;
    std::vector<float> spectrumWork;
};
