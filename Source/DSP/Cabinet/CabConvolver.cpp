#include "DSP/Cabinet/CabConvolver.h"

#include "DSP/Common/WideLoops.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr int32_t headTaps = CabConvolver::tickLength;

/** Partition length, and the tap count a response needs before the stage is worth its transforms.
    The first stage always follows the head; each later one starts at twice its partition length. */
struct StageLayout
{
    int32_t partitionLength;
    int32_t usedAbove;
};

constexpr StageLayout stageLayouts[] = {
    { 64, headTaps },
    { 512, 1024 },
    { 4096, 32768 },
    { 32768, 262144 },
};

int32_t firstTapOf (size_t stageIndex) noexcept
{
    return stageIndex == 0 ? headTaps : 2 * stageLayouts[stageIndex].partitionLength;
}

int32_t orderOf (int32_t fftSize) noexcept
{
    int32_t order = 0;

    while ((1 << order) < fftSize)
        ++order;

    return order;
}

// acc += x h over split complex spectra; the bin count is a multiple of four, so it vectorises whole.
VORTANE_WIDE_LOOPS
void multiplyAdd (float* __restrict accRe, float* __restrict accIm,
                  const float* __restrict xRe, const float* __restrict xIm,
                  const float* __restrict hRe, const float* __restrict hIm, int32_t bins) noexcept
{
    for (int32_t b = 0; b < bins; ++b)
    {
        accRe[b] += xRe[b] * hRe[b] - xIm[b] * hIm[b];
        accIm[b] += xRe[b] * hIm[b] + xIm[b] * hRe[b];
    }
}

/** The same for two or four partitions in one pass over the accumulator, which then stays in
    registers; the products are added in the partitions' order, as single passes would. */
struct Product
{
    const float* xRe;
    const float* xIm;
    const float* hRe;
    const float* hIm;
};

VORTANE_WIDE_LOOPS
void multiplyAddFour (float* __restrict accRe, float* __restrict accIm, const Product (&p)[4], int32_t bins) noexcept
{
    const float* __restrict x0r = p[0].xRe; const float* __restrict x0i = p[0].xIm;
    const float* __restrict h0r = p[0].hRe; const float* __restrict h0i = p[0].hIm;
    const float* __restrict x1r = p[1].xRe; const float* __restrict x1i = p[1].xIm;
    const float* __restrict h1r = p[1].hRe; const float* __restrict h1i = p[1].hIm;
    const float* __restrict x2r = p[2].xRe; const float* __restrict x2i = p[2].xIm;
    const float* __restrict h2r = p[2].hRe; const float* __restrict h2i = p[2].hIm;
    const float* __restrict x3r = p[3].xRe; const float* __restrict x3i = p[3].xIm;
    const float* __restrict h3r = p[3].hRe; const float* __restrict h3i = p[3].hIm;

    for (int32_t b = 0; b < bins; ++b)
    {
        auto re = accRe[b];
        auto im = accIm[b];
        re += x0r[b] * h0r[b] - x0i[b] * h0i[b];
        im += x0r[b] * h0i[b] + x0i[b] * h0r[b];
        re += x1r[b] * h1r[b] - x1i[b] * h1i[b];
        im += x1r[b] * h1i[b] + x1i[b] * h1r[b];
        re += x2r[b] * h2r[b] - x2i[b] * h2i[b];
        im += x2r[b] * h2i[b] + x2i[b] * h2r[b];
        re += x3r[b] * h3r[b] - x3i[b] * h3i[b];
        im += x3r[b] * h3i[b] + x3i[b] * h3r[b];
        accRe[b] = re;
        accIm[b] = im;
    }
}
VORTANE_WIDE_LOOPS
void multiplyAddTwo (float* __restrict accRe, float* __restrict accIm, const Product (&p)[2], int32_t bins) noexcept
{
    const float* __restrict x0r = p[0].xRe; const float* __restrict x0i = p[0].xIm;
    const float* __restrict h0r = p[0].hRe; const float* __restrict h0i = p[0].hIm;
    const float* __restrict x1r = p[1].xRe; const float* __restrict x1i = p[1].xIm;
    const float* __restrict h1r = p[1].hRe; const float* __restrict h1i = p[1].hIm;

    for (int32_t b = 0; b < bins; ++b)
    {
        auto re = accRe[b];
        auto im = accIm[b];
        re += x0r[b] * h0r[b] - x0i[b] * h0i[b];
        im += x0r[b] * h0i[b] + x0i[b] * h0r[b];
        re += x1r[b] * h1r[b] - x1i[b] * h1i[b];
        im += x1r[b] * h1i[b] + x1i[b] * h1r[b];
        accRe[b] = re;
        accIm[b] = im;
    }
}

// Tap by tap, so that every output sample sums its products in the same order however the stream
// is cut; x points at the first new input sample, with the previous taps' history before it.
VORTANE_WIDE_LOOPS
void convolveHead (float* __restrict out, const float* __restrict x, const float* __restrict taps,
                   int32_t numTaps, int32_t count) noexcept
{
    std::fill (out, out + count, 0.0f);

    for (int32_t k = 0; k < numTaps; ++k)
    {
        const auto h = taps[k];
        const float* __restrict from = x - k;

        for (int32_t i = 0; i < count; ++i)
            out[i] += h * from[i];
    }
}
} // namespace

//==============================================================================
/** One uniformly partitioned stage in overlap-save form: a 2N-point transform of the last two input
    blocks, a frequency-domain delay line of their spectra, and one product per partition. */
struct CabConvolver::Stage
{
    Stage (const float* impulse, int32_t firstTap, int32_t lastTap, int32_t partition, bool answersAtOnce)
        : partitionLength (partition),
          ticksPerBlock (partition / tickLength),
          numPartitions ((lastTap - firstTap + partition - 1) / partition),
          bins ((partition + 1 + 3) / 4 * 4),
          immediate (answersAtOnce),
          fft (orderOf (2 * partition))
    {
        const auto spectraSize = (size_t) numPartitions * (size_t) bins;
        partitionsRe.assign (spectraSize, 0.0f);
        partitionsIm.assign (spectraSize, 0.0f);
        historyRe.assign (spectraSize, 0.0f);
        historyIm.assign (spectraSize, 0.0f);
        accRe.assign ((size_t) bins, 0.0f);
        accIm.assign ((size_t) bins, 0.0f);
        frame.assign ((size_t) (2 * partition), 0.0f);
        time.assign ((size_t) (2 * partition), 0.0f);
        current.assign ((size_t) partition, 0.0f);
        pending.assign ((size_t) partition, 0.0f);

        for (int32_t p = 0; p < numPartitions; ++p)
        {
            const auto start = firstTap + p * partition;
            const auto count = std::min (partition, lastTap - start);
            const auto offset = (size_t) p * (size_t) bins;
            fft.forward (impulse + start, count, partitionsRe.data() + offset, partitionsIm.data() + offset);
        }

        reset();
    }

    void reset() noexcept
    {
        std::fill (historyRe.begin(), historyRe.end(), 0.0f);
        std::fill (historyIm.begin(), historyIm.end(), 0.0f);
        std::fill (accRe.begin(), accRe.end(), 0.0f);
        std::fill (accIm.begin(), accIm.end(), 0.0f);
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::fill (current.begin(), current.end(), 0.0f);
        std::fill (pending.begin(), pending.end(), 0.0f);
        newest = 0;
        blockPosition = 0;
        workStep = ticksPerBlock;
    }

    /** Takes `count` input samples and adds the stage's output for the same instants. */
    void processSegment (const float* input, float* output, int32_t count) noexcept
    {
        const auto* out = current.data() + blockPosition;

        for (int32_t i = 0; i < count; ++i)
            output[i] += out[i];

        std::copy (input, input + count, frame.data() + partitionLength + blockPosition);
        blockPosition += count;
    }

    /** At every tick boundary: a completed block starts the next product, then one slice of it. */
    void tick() noexcept
    {
        if (blockPosition == partitionLength)
        {
            // The product finished during the last block is this block's output.
            if (! immediate)
                std::swap (current, pending);

            newest = (newest + numPartitions - 1) % numPartitions;
            const auto offset = (size_t) newest * (size_t) bins;
            fft.forward (frame.data(), 2 * partitionLength, historyRe.data() + offset, historyIm.data() + offset);
            std::copy (frame.begin() + partitionLength, frame.end(), frame.begin());
            std::fill (accRe.begin(), accRe.end(), 0.0f);
            std::fill (accIm.begin(), accIm.end(), 0.0f);
            blockPosition = 0;
            workStep = 0;
        }

        if (workStep >= ticksPerBlock)
            return;

        const auto first = workStep * numPartitions / ticksPerBlock;
        const auto last = (workStep + 1) * numPartitions / ticksPerBlock;

        auto p = first;

        for (; p + 4 <= last; p += 4)
        {
            const Product products[4] = { productOf (p), productOf (p + 1), productOf (p + 2), productOf (p + 3) };
            multiplyAddFour (accRe.data(), accIm.data(), products, bins);
        }

        if (p + 2 <= last)
        {
            const Product products[2] = { productOf (p), productOf (p + 1) };
            multiplyAddTwo (accRe.data(), accIm.data(), products, bins);
            p += 2;
        }

        if (p < last)
        {
            const auto product = productOf (p);
            multiplyAdd (accRe.data(), accIm.data(), product.xRe, product.xIm, product.hRe, product.hIm, bins);
        }

        if (++workStep == ticksPerBlock)
        {
            fft.inverse (accRe.data(), accIm.data(), time.data());
            auto& target = immediate ? current : pending;
            std::copy (time.begin() + partitionLength, time.end(), target.begin());
        }
    }

    /** Partition p and the spectrum of the frame p blocks old, which it multiplies. */
    Product productOf (int32_t p) const noexcept
    {
        const auto spectrum = (size_t) ((newest + p) % numPartitions) * (size_t) bins;
        const auto partition = (size_t) p * (size_t) bins;
        return { historyRe.data() + spectrum, historyIm.data() + spectrum,
                 partitionsRe.data() + partition, partitionsIm.data() + partition };
    }

    const int32_t partitionLength, ticksPerBlock, numPartitions, bins;
    const bool immediate;
    RealFft fft;
    std::vector<float> partitionsRe, partitionsIm;
    std::vector<float> historyRe, historyIm; // a ring of the last frames' spectra, newest first
    std::vector<float> accRe, accIm;
    std::vector<float> frame; // the previous input block, then the one filling
    std::vector<float> time;
    std::vector<float> current, pending;
    int32_t newest = 0;
    int32_t blockPosition = 0;
    int32_t workStep = 0;
};

//==============================================================================
CabConvolver::CabConvolver() : line ((size_t) (2 * tickLength), 0.0f)
{
}

CabConvolver::CabConvolver (const float* impulse, int32_t numTaps)
    : length (impulse != nullptr ? std::max (0, numTaps) : 0),
      line ((size_t) (2 * tickLength), 0.0f)
{
    head.assign (impulse, impulse + std::min (length, headTaps));

    for (size_t s = 0; s < std::size (stageLayouts); ++s)
    {
        if (length <= stageLayouts[s].usedAbove)
            break;

        const auto firstTap = firstTapOf (s);
        const auto nextUsed = s + 1 < std::size (stageLayouts) && length > stageLayouts[s + 1].usedAbove;
        const auto lastTap = nextUsed ? firstTapOf (s + 1) : length;
        stages.push_back (std::make_unique<Stage> (impulse, firstTap, lastTap, stageLayouts[s].partitionLength, s == 0));
    }
}

CabConvolver::~CabConvolver() = default;

void CabConvolver::reset() noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
    tickPosition = 0;

    for (auto& stage : stages)
        stage->reset();
}

void CabConvolver::process (float* samples, int32_t numSamples) noexcept
{
    for (int32_t done = 0; done < numSamples;)
    {
        const auto count = std::min (numSamples - done, tickLength - tickPosition);
        processSegment (samples + done, count);
        done += count;
    }
}

void CabConvolver::processSegment (float* samples, int32_t count) noexcept
{
    auto* input = line.data() + tickLength + tickPosition;
    std::copy (samples, samples + count, input);

    convolveHead (samples, input, head.data(), (int32_t) head.size(), count);

    for (auto& stage : stages)
        stage->processSegment (input, samples, count);

    tickPosition += count;

    if (tickPosition < tickLength)
        return;

    for (auto& stage : stages)
        stage->tick();

    std::copy (line.begin() + tickLength, line.end(), line.begin());
    tickPosition = 0;
}
