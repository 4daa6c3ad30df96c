/*
 * Compares a real-input FFT with JUCE's on seeded noise, over several sizes and fill levels. Each
 * case runs the forward transform, feeds its spectrum to the inverse to get the input back, and
 * then takes the magnitudes directly from the samples. A last test counts heap allocations during
 * the three calls.
 */
#include "DSP/Common/RealFft.h"
#include "Support/AllocationCounter.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

// JUCE's own transform is the oracle: the tuner's transform must agree with it bin for bin.

namespace
{
std::vector<float> noise (int n, uint32_t seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> v ((size_t) n);

    for (auto& x : v)
        x = uniform (random);

    return v;
}

float largestMagnitude (const std::vector<float>& v)
{
    float peak = 0.0f;

    for (const auto x : v)
        peak = std::max (peak, std::abs (x));

    return peak;
}
} // namespace

// The parameters are the FFT order and the percentage of the frame filled with input.
class RealFftAgainstJuce : public ::testing::TestWithParam<std::tuple<int, int>>
{
};

TEST_P (RealFftAgainstJuce, ForwardInverseAndMagnitudesMatch)
{
    const auto [order, countPercent] = GetParam();
    const auto size = 1 << order;
    // Order 5 at 37 percent gives 32 * 37 / 100 = 11, plus 1 = 12 samples; 0 percent still leaves
    // one sample, and 100 percent gives the full size.
    const auto count = size * countPercent / 100 + (countPercent < 100 ? 1 : 0); // odd counts too
    const auto input = noise (count, (uint32_t) (order * 100 + countPercent));

    juce::dsp::FFT reference (order);
    // JUCE transforms in place and needs room for twice the size; the zeros after the input are
    // its padding.
    std::vector<float> expected ((size_t) size * 2, 0.0f);
    std::copy (input.begin(), input.end(), expected.begin());
    reference.performRealOnlyForwardTransform (expected.data(), true);

    RealFft fft (order);
    ASSERT_EQ (fft.getSize(), size);
    // size / 2 + 1 complex bins, from DC to Nyquist, take size + 2 floats.
    std::vector<float> spectrum ((size_t) size + 2, 0.0f);
    fft.forward (input.data(), count, spectrum.data());

    // Float rounding scales with the largest bin, so one absolute tolerance from the peak also
    // suits bins near zero.
    const auto tolerance = 1.0e-5f * largestMagnitude (expected);

    for (int i = 0; i < size + 2; ++i)
        ASSERT_NEAR (spectrum[(size_t) i], expected[(size_t) i], tolerance) << "float " << i;

    // Filled with 1 so that an output sample the inverse fails to write shows up, above all past
    // count, where zeros are expected.
    std::vector<float> roundTrip ((size_t) size, 1.0f);
    fft.inverse (spectrum.data(), roundTrip.data());

    for (int i = 0; i < size; ++i)
        ASSERT_NEAR (roundTrip[(size_t) i], i < count ? input[(size_t) i] : 0.0f, 1.0e-5f) << "sample " << i;

    std::vector<float> magnitudes ((size_t) size / 2 + 1, 0.0f);
    fft.magnitudes (input.data(), count, magnitudes.data());
    std::vector<float> expectedMagnitudes ((size_t) size * 2, 0.0f);
    std::copy (input.begin(), input.end(), expectedMagnitudes.begin());
    reference.performFrequencyOnlyForwardTransform (expectedMagnitudes.data(), true);

    for (int k = 0; k <= size / 2; ++k)
        ASSERT_NEAR (magnitudes[(size_t) k], expectedMagnitudes[(size_t) k], tolerance) << "bin " << k;
}

INSTANTIATE_TEST_SUITE_P (OrdersAndFills, RealFftAgainstJuce,
                          ::testing::Combine (::testing::Values (2, 3, 5, 12, 13), ::testing::Values (0, 37, 62, 100)),
                          [] (const auto& testInfo)
                          {
                              return "Order" + std::to_string (std::get<0> (testInfo.param)) + "_Fill"
                                     + std::to_string (std::get<1> (testInfo.param));
                          });

TEST (RealFft, TransformsAllocateNothing)
{
    RealFft fft (12);
    const auto input = noise (3000, 1u);
    std::vector<float> spectrum (4098), output (4096), magnitudes (2049);

    // Counting starts here, after the FFT and the buffers have made their own allocations.
    const ScopedAllocationCounter allocations;
    fft.forward (input.data(), 3000, spectrum.data());
    fft.inverse (spectrum.data(), output.data());
    fft.magnitudes (input.data(), 3000, magnitudes.data());
    EXPECT_EQ (allocations.count(), 0u);
}
