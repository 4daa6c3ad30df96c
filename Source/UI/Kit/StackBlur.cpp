#include "UI/Kit/StackBlur.h"

#include <array>
#include <vector>

namespace zelvox::ui
{
namespace stackblur
{
namespace
{
// For each radius the smallest shift whose multiplier ceil (2^shift / (R + 1)^2) exceeds 256: the
// classic stack-blur tables (512, 512, 456, 512, 328, 456, ... with shifts 9, 11, 12, 13, 13, 14, ...).
struct DivideTables
{
    std::array<std::uint32_t, maxRadius + 1> mul{};
    std::array<int, maxRadius + 1> shr{};

    DivideTables()
    {
        for (int r = 0; r <= maxRadius; ++r)
        {
            const auto divisor = (std::uint64_t) (r + 1) * (std::uint64_t) (r + 1);
            int s = 0;

            while (((std::uint64_t) 1 << s) <= 256 * divisor)
                ++s;

            shr[(size_t) r] = s;
            mul[(size_t) r] = (std::uint32_t) ((((std::uint64_t) 1 << s) + divisor - 1) / divisor);
        }
    }
};

const DivideTables& tables()
{
    static const DivideTables t;
    return t;
}
} // namespace

std::uint32_t multiplier (int radius) noexcept
{
    return tables().mul[(size_t) juce::jlimit (0, maxRadius, radius)];
}

int shift (int radius) noexcept
{
    return tables().shr[(size_t) juce::jlimit (0, maxRadius, radius)];
}

namespace
{
// Running sums per lane. With a fixed lane count they are locals whose address never escapes, so the
// byte stores into the image (which may alias anything) do not force them back to memory.
template <int FixedLanes>
struct LaneSums
{
    explicit LaneSums (size_t) {}
    std::array<std::uint32_t, (size_t) FixedLanes> sum{}, in{}, out{};
};

template <>
struct LaneSums<0>
{
    explicit LaneSums (size_t lanes) : sum (lanes), in (lanes), out (lanes) {}
    std::vector<std::uint32_t> sum, in, out;
};

// FixedLanes > 0 fixes the lane count at compile time (the pixel's channels in a row pass); 0 takes
// it from the argument (every byte of a row in a column pass).
template <int FixedLanes>
void blurLanesImpl (std::uint8_t* first, int n, size_t step, int lanes, int radius)
{
    if (n <= 0 || lanes <= 0)
        return;

    const int r = juce::jlimit (0, maxRadius, radius);
    const int stackSize = 2 * r + 1;
    // sum <= 255 (R + 1)^2 and mul < 2^shr / (R + 1)^2 + 1 with shr <= 24, so sum * mul stays below
    // 255 (2^24 + 65025) < 2^32: the divide needs no 64-bit product.
    const std::uint32_t mul = multiplier (r);
    const int shr = shift (r);
    const auto numLanes = FixedLanes > 0 ? (size_t) FixedLanes : (size_t) lanes;

    // Per-lane running sums and the circular stacks, one row of lanes per stack entry: the inner loops
    // run over contiguous lanes, so a vertical pass walks the image row by row.
    LaneSums<FixedLanes> sums (numLanes);
    auto& sum = sums.sum;
    auto& sumIn = sums.in;
    auto& sumOut = sums.out;
    std::vector<std::uint8_t> stack ((size_t) stackSize * numLanes);
    auto entryAt = [&stack, numLanes] (int i) { return stack.data() + (size_t) i * numLanes; };
    auto line = [first, step] (int i) { return first + (size_t) i * step; };

    {
        const auto* p0 = line (0);
        const auto firstWeight = (std::uint32_t) ((r + 1) * (r + 2) / 2);

        for (size_t l = 0; l < numLanes; ++l)
        {
            sumOut[l] = (std::uint32_t) (r + 1) * p0[l];
            sumIn[l] = 0;
            sum[l] = p0[l] * firstWeight;
        }

        for (int i = 0; i <= r; ++i)
            std::copy (p0, p0 + numLanes, entryAt (i));

        for (int i = 1; i <= r; ++i)
        {
            const auto* v = line (juce::jmin (i, n - 1));
            const auto weight = (std::uint32_t) (r + 1 - i);
            std::copy (v, v + numLanes, entryAt (r + i));

            for (size_t l = 0; l < numLanes; ++l)
            {
                sumIn[l] += v[l];
                sum[l] += v[l] * weight;
            }
        }
    }

    int sp = r;
    int xp = juce::jmin (r, n - 1);

    for (int x = 0; x < n; ++x)
    {
        auto* out = line (x);

        for (size_t l = 0; l < numLanes; ++l)
            out[l] = (std::uint8_t) ((sum[l] * mul) >> shr);

        int entry = sp + r + 1;
        if (entry >= stackSize)
            entry -= stackSize;

        if (xp < n - 1)
            ++xp;

        auto* leaving = entryAt (entry);
        const auto* entering = line (xp);

        if (++sp >= stackSize)
            sp = 0;

        const auto* centre = entryAt (sp);

        for (size_t l = 0; l < numLanes; ++l)
        {
            sum[l] -= sumOut[l];
            sumOut[l] -= leaving[l];
            leaving[l] = entering[l];
            sumIn[l] += entering[l];
            sum[l] += sumIn[l]; // the running sum gains the whole entering half, not just the new pixel
        }

        // (when the stack is one entry long, the centre is the entry just written)
        for (size_t l = 0; l < numLanes; ++l)
        {
            sumOut[l] += centre[l];
            sumIn[l] -= centre[l];
        }
    }
}

} // namespace

void blurLanes (std::uint8_t* first, int n, size_t step, int lanes, int radius)
{
    switch (lanes)
    {
        case 1:
            blurLanesImpl<1> (first, n, step, 1, radius);
            break;
        case 3:
            blurLanesImpl<3> (first, n, step, 3, radius);
            break;
        case 4:
            blurLanesImpl<4> (first, n, step, 4, radius);
            break;
        default:
            blurLanesImpl<0> (first, n, step, lanes, radius);
            break;
    }
}

void blurLine (std::uint8_t* first, int n, int stride, int radius)
{
    blurLanes (first, n, (size_t) stride, 1, radius);
}
} // namespace stackblur

namespace
{
// dst (w x h, row-major) = transpose of src (h x w), in cache-sized tiles.
void transpose (const std::uint8_t* src, int w, int h, std::uint8_t* dst)
{
    constexpr int tile = 64;

    for (int y0 = 0; y0 < h; y0 += tile)
        for (int x0 = 0; x0 < w; x0 += tile)
        {
            const int y1 = juce::jmin (h, y0 + tile), x1 = juce::jmin (w, x0 + tile);

            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    dst[(size_t) x * (size_t) h + (size_t) y] = src[(size_t) y * (size_t) w + (size_t) x];
        }
}

// Rows, then columns, of one contiguous w x h plane. Both passes run as column passes, whose lanes are
// contiguous bytes: the rows through a transposed copy.
void blurPlane (std::uint8_t* plane, int w, int h, int radius, std::vector<std::uint8_t>& scratch)
{
    scratch.resize ((size_t) w * (size_t) h);
    transpose (plane, w, h, scratch.data());
    stackblur::blurLanes (scratch.data(), w, (size_t) h, h, radius);
    transpose (scratch.data(), h, w, plane);
    stackblur::blurLanes (plane, h, (size_t) w, w, radius);
}

void blurImage (juce::Image& image, int radius, int channels)
{
    if (!image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
        return;

    radius = juce::jlimit (stackblur::minRadius, stackblur::maxRadius, radius);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const int w = data.width, h = data.height;
    jassert (data.pixelStride == channels);

    // A channel that is zero everywhere blurs to zero (a black shadow's colour channels): skip it.
    std::uint8_t anySet[4] = {};

    for (int y = 0; y < h; ++y)
    {
        const auto* line = data.getLinePointer (y);

        for (int x = 0; x < w * channels; x += channels)
            for (int c = 0; c < channels; ++c)
                anySet[c] |= line[x + c];
    }

    std::vector<std::uint8_t> plane ((size_t) w * (size_t) h), scratch;

    for (int c = 0; c < channels; ++c)
    {
        if (anySet[c] == 0)
            continue;

        for (int y = 0; y < h; ++y)
        {
            const auto* src = data.getLinePointer (y) + c;
            auto* dst = plane.data() + (size_t) y * (size_t) w;

            for (int x = 0; x < w; ++x)
                dst[x] = src[(size_t) x * (size_t) channels];
        }

        blurPlane (plane.data(), w, h, radius, scratch);

        for (int y = 0; y < h; ++y)
        {
            auto* dst = data.getLinePointer (y) + c;
            const auto* src = plane.data() + (size_t) y * (size_t) w;

            for (int x = 0; x < w; ++x)
                dst[(size_t) x * (size_t) channels] = src[x];
        }
    }
}
} // namespace

void stackBlurSingleChannel (juce::Image& image, int radius)
{
    blurImage (image, radius, 1);
}

void stackBlurRGB (juce::Image& image, int radius)
{
    blurImage (image, radius, 3);
}

void stackBlurARGB (juce::Image& image, int radius)
{
    blurImage (image, radius, 4);
}
} // namespace zelvox::ui
