#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/** In-place stack blur: a horizontal then a vertical pass of a triangle kernel of radius R (weights
    R + 1 - |k|), with the ends of each line extended by copies of their end pixels. Each channel is
    blurred on its own, as stored (ARGB stays premultiplied). The cost per pixel does not grow with
    the radius: running integer sums and a table-driven divide by (R + 1)^2. Radii are clamped to
    2 .. 254. */
namespace zelvox::ui
{
void stackBlurSingleChannel (juce::Image& image, int radius);
void stackBlurRGB (juce::Image& image, int radius);
void stackBlurARGB (juce::Image& image, int radius);

namespace stackblur
{
constexpr int minRadius = 2;
constexpr int maxRadius = 254;

/** The divide by (R + 1)^2 as (sum * multiplier (R)) >> shift (R). */
std::uint32_t multiplier (int radius) noexcept;
int shift (int radius) noexcept;

/** Blurs `lanes` lines side by side in place: value i of lane l is first[i * step + l]. */
void blurLanes (std::uint8_t* first, int n, size_t step, int lanes, int radius);

/** Blurs one line of n values, each `stride` bytes apart, in place. */
void blurLine (std::uint8_t* first, int n, int stride, int radius);
} // namespace stackblur
} // namespace zelvox::ui
