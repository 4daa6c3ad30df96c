#pragma once

#include "DSP/Common/RealFft.h"

#include <cstdint>
#include <memory>
#include <vector>

/** Zero-latency convolution of a mono stream with one impulse response.

    The first 64 taps run in direct form. The taps after them are cut into uniform partitions in
    growing stages: 64-sample partitions up to tap 1024, then 512-sample ones, and for long user
    responses 4096- and 32768-sample ones. A stage of partition length N starts at tap 2N, so its
    share of a block can be worked out during the following block: its multiply-adds are spread over
    that block's 64-sample ticks and no single callback pays for a long transform's whole work. The
    64-sample stage starts at tap 64 and answers within the tick.

    Everything runs on one grid of 64-sample ticks counted from reset, and each output sample sums
    its parts in one fixed order, so the output does not depend on how the host cuts the stream.

    Thread contract: construction allocates everything, on any thread but the audio thread; process
    and reset allocate nothing, lock nothing and belong to one thread at a time. */
class CabConvolver
{
public:
    static constexpr int32_t tickLength = 64;

    /** A convolver without taps: it outputs silence. */
    CabConvolver();
    CabConvolver (const float* impulse, int32_t numTaps);
    ~CabConvolver();

    int32_t getLength() const noexcept { return length; }

    /** Forgets the input heard so far. */
    void reset() noexcept;

    /** Replaces the samples by the convolution of the stream they continue. */
    void process (float* samples, int32_t numSamples) noexcept;

private:
    struct Stage;

    void processSegment (float* samples, int32_t count) noexcept;

    int32_t length = 0;
    std::vector<float> head;
    // The previous tick's input followed by this tick's: what the direct-form head reads.
    std::vector<float> line;
    int32_t tickPosition = 0;
    std::vector<std::unique_ptr<Stage>> stages;
};
