/*
 * Checks the stack blur against a slow, direct triangle convolution. The tests work outwards: the
 * multiply-and-shift constants that stand in for a division, then a single line, then whole images
 * with one, three and four channels, and last a radius of zero and an empty image. The random
 * pixels come from fixed seeds, so a failure can be repeated.
 */
#include "UI/Kit/StackBlur.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using namespace zelvox::ui;

// Direct convolution of one line with the triangle kernel R + 1 - |k|, ends extended, divided by
// (R + 1)^2 and truncated: the blur the stack algorithm computes with running sums.
std::vector<int> triangleBlur (const std::vector<int>& line, int r)
{
    const int n = (int) line.size();
    std::vector<int> out ((size_t) n);

    for (int x = 0; x < n; ++x)
    {
        long long sum = 0;

        // For r = 2 the weights are 1, 2, 3, 2, 1, which add up to 9 = (2 + 1)^2. Clamping the
        // index repeats the end pixels, so the weights keep that sum at the borders too.
        for (int k = -r; k <= r; ++k)
            sum += (long long) (r + 1 - std::abs (k)) * line[(size_t) juce::jlimit (0, n - 1, x + k)];

        out[(size_t) x] = (int) (sum / ((long long) (r + 1) * (r + 1)));
    }

    return out;
}

TEST (StackBlur, DivideTablesStartAsPublished)
{
    // multiplier / 2^shift approximates 1 / (r + 1)^2. Radius 1 is exact, 512 / 2048 = 1 / 4;
    // radius 2 is slightly high, 456 / 4096 = 0.1113 against 1 / 9 = 0.1111.
    const std::uint32_t mul[] = {512, 512, 456, 512, 328, 456};
    const int shr[] = {9, 11, 12, 13, 13, 14};

    for (int r = 0; r < 6; ++r)
    {
        EXPECT_EQ (stackblur::multiplier (r), mul[r]) << r;
        EXPECT_EQ (stackblur::shift (r), shr[r]) << r;
    }

    // A line of full-scale pixels stays at 255 for every radius: no entry rounds up past a byte.
    for (int r = 0; r <= stackblur::maxRadius; ++r)
    {
        // Kept in 64 bits because the sum is multiplied before it is shifted; at radius 254 the
        // sum alone is 255 * 65025 = 16,581,375.
        const auto divisor = (std::uint64_t) (r + 1) * (std::uint64_t) (r + 1);
        const std::uint64_t top = 255 * divisor;
        // For r = 2: 255 * 9 * 456 = 1,046,520, and shifting by 12 gives 255.
        EXPECT_EQ ((top * stackblur::multiplier (r)) >> stackblur::shift (r), 255u) << r;
    }
}

TEST (StackBlur, LineMatchesTheTriangleConvolution)
{
    std::mt19937 rng (18);
    std::uniform_int_distribution<int> byte (0, 255);

    // Several lines are shorter than the kernel: 1 px against 5 taps, 5 px against 19, 300 px
    // against 509. There the window hangs over both ends at once.
    const struct
    {
        int length, radius;
    } cases[] = {{1, 2}, {2, 2}, {5, 9}, {13, 2}, {64, 3}, {100, 52}, {300, 254}, {813, 32}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.length) + " px, radius " + juce::String (c.radius));
        std::vector<int> line ((size_t) c.length);

        for (auto& v : line)
            v = byte (rng);

        std::vector<std::uint8_t> bytes (line.begin(), line.end());
        // The bytes are blurred in place, so the reference is worked out from the untouched int
        // copy.
        stackblur::blurLine (bytes.data(), c.length, 1, c.radius);
        const auto expected = triangleBlur (line, c.radius);

        int worst = 0;

        for (int x = 0; x < c.length; ++x)
            worst = juce::jmax (worst, std::abs ((int) bytes[(size_t) x] - expected[(size_t) x]));

        // One level is allowed because the multiplier only approximates the exact division of the
        // reference.
        EXPECT_LE (worst, 1);
    }
}

TEST (StackBlur, ImagesBlurEachChannelRowsThenColumns)
{
    std::mt19937 rng (19);
    std::uniform_int_distribution<int> byte (0, 255);

    const struct
    {
        juce::Image::PixelFormat format;
        int channels;
        void (*blur) (juce::Image&, int);
    } cases[] = {{juce::Image::SingleChannel, 1, stackBlurSingleChannel},
                 {juce::Image::RGB, 3, stackBlurRGB},
                 {juce::Image::ARGB, 4, stackBlurARGB}};

    // Width and height differ, so mixing up rows and columns would show.
    const int w = 23, h = 17, radius = 4;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        juce::Image image (c.format, w, h, true, juce::SoftwareImageType());
        std::vector<std::vector<int>> planes ((size_t) c.channels, std::vector<int> ((size_t) (w * h)));

        {
            // The block ends this write access before the blur opens the image.
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int ch = 0; ch < c.channels; ++ch)
                    {
                        const int v = byte (rng);
                        // Bytes are written raw in memory order, with no regard to premultiplied
                        // alpha, as each channel is expected to blur independently of the others.
                        data.getPixelPointer (x, y)[ch] = (std::uint8_t) v;
                        planes[(size_t) ch][(size_t) (y * w + x)] = v;
                    }
        }

        c.blur (image, radius);

        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        int worst = 0;

        for (int ch = 0; ch < c.channels; ++ch)
        {
            // A copy that the row pass overwrites, so the column pass below reads rows that are
            // already blurred and truncated, in the same order as the code under test.
            auto plane = planes[(size_t) ch];

            for (int y = 0; y < h; ++y)
            {
                std::vector<int> row (plane.begin() + y * w, plane.begin() + (y + 1) * w);
                row = triangleBlur (row, radius);
                std::copy (row.begin(), row.end(), plane.begin() + y * w);
            }

            for (int x = 0; x < w; ++x)
            {
                std::vector<int> column ((size_t) h);

                for (int y = 0; y < h; ++y)
                    column[(size_t) y] = plane[(size_t) (y * w + x)];

                column = triangleBlur (column, radius);

                for (int y = 0; y < h; ++y)
                    worst = juce::jmax (worst, std::abs ((int) data.getPixelPointer (x, y)[ch] - column[(size_t) y]));
            }
        }

        // One step of rounding per pass.
        EXPECT_LE (worst, 2);
    }
}

TEST (StackBlur, RadiusIsClampedAndEmptyImagesAreLeftAlone)
{
    std::vector<std::uint8_t> impulse (41, 0);
    impulse[20] = 255;

    juce::Image a (juce::Image::SingleChannel, 41, 1, true, juce::SoftwareImageType());
    juce::Image b (juce::Image::SingleChannel, 41, 1, true, juce::SoftwareImageType());
    a.setPixelAt (20, 0, juce::Colours::white);
    b.setPixelAt (20, 0, juce::Colours::white);
    // Radius 0 must give the picture of radius 2: the centre drops to 3 * 255 / 9 = 85 instead of
    // staying at 255. The images are one pixel high, so the column pass changes nothing.
    stackBlurSingleChannel (a, 0);
    stackBlurSingleChannel (b, 2);

    for (int x = 0; x < 41; ++x)
        EXPECT_EQ (a.getPixelAt (x, 0).getAlpha(), b.getPixelAt (x, 0).getAlpha()) << x;

    juce::Image empty;
    stackBlurARGB (empty, 10);
    EXPECT_FALSE (empty.isValid());
}
} // namespace
