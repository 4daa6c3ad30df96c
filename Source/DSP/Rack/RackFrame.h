#pragma once

/** Where a piece of audio sits on the rack's fixed control frame.

    Everything the rack and its modules decide once per block (ramps, engine settings, gates, holds,
    filter updates) is decided once per frame of `length` samples, counted from prepare or reset, so
    that the output does not depend on how the host cuts its blocks. The rack cuts every host block
    at frame boundaries: a piece never crosses one. A module called on its own with a whole block
    treats that block as one frame (`whole`). */
struct RackFrame
{
    /** The rack's frame: with the most common host block of 128 the frames are the host blocks. */
    static constexpr int rackLength = 128;

    /** Samples in the whole frame. */
    int length = rackLength;

    /** Samples of the frame already processed before this piece. */
    int offset = 0;

    /** Samples in this piece; offset + samples never exceeds length. */
    int samples = 0;

    static RackFrame whole (int n) noexcept { return { n, 0, n }; }

    bool startsFrame() const noexcept { return offset == 0; }
    bool endsFrame() const noexcept { return offset + samples == length; }

    /** Interpolation position of sample i of this piece within the frame: (offset + i) / (length - 1). */
    float position (int i) const noexcept { return length > 1 ? (float) (offset + i) / (float) (length - 1) : 0.0f; }
};
