#pragma once

#include <cstddef>

/** Where a piece of audio sits on the engine's fixed control grid.

    Everything the engine decides once per block (the snapshot a frame runs on, block peaks, sag
    averages, filter designs and their glides, the model hand-over, the cabinet delay steps) is
    decided once per control frame of 64 samples, counted from prepare or reset. The engine cuts every host block at frame boundaries, so
    no piece is longer than a frame and the output does not depend on how the host cuts its blocks. */
struct ControlFrame
{
    static constexpr size_t length = 64;

    /** Samples of the frame already processed before this piece. */
    size_t offset = 0;

    /** Samples in this piece; offset + samples never exceeds the frame length. */
    size_t samples = 0;

    bool startsFrame() const noexcept { return offset == 0; }
    bool endsFrame() const noexcept { return offset + samples == length; }
};
