/*
 * Carries recorded audio from the audio callback to a file through a ring buffer. push() copies a
 * block into the queue and the fifo's write scope publishes it on return; the thread's
 * useTimeSlice() calls drain it into the writer. The destructor drains once more, so push() must
 * have stopped by then.
 */
#include "Standalone/RecordingWriter.h"

namespace juce::vortane_standalone
{
// The writer is initialised first because the queue takes its channel count from it. The fifo
// keeps one slot empty, so a queue of 1024 samples holds at most 1023.
RecordingWriter::RecordingWriter (std::unique_ptr<juce::AudioFormatWriter> writerToUse,
                                  juce::TimeSliceThread& threadToUse,
                                  int queueSamplesPerChannel)
    : writer (std::move (writerToUse)),
      thread (threadToUse),
      queue (juce::jmax (1, (int) writer->getNumChannels()),
             juce::jmax (1, queueSamplesPerChannel)),
      fifo (queue.getNumSamples()),
      queueChannels (queue.getArrayOfWritePointers()),
      drainPointers ((size_t) queue.getNumChannels() + 1, nullptr)
{
    queue.clear();
    thread.addTimeSliceClient (this);
}

RecordingWriter::~RecordingWriter()
{
    // Waits for a running slice to end, so the drain below is the fifo's sole reader.
    thread.removeTimeSliceClient (this);
    drain();
    writer.reset(); // finishes the header and closes the file
}

bool RecordingWriter::push (const float* const* channels, int numSourceChannels, int numSamples) noexcept
{
    if (numSamples <= 0)
        return true;

    if (! hasRoomFor (numSamples))
        return false;

    // A block may wrap: with 8 slots and the write position at 6, 5 samples split into 2 at index
    // 6 and 3 at index 0.
    const auto scope = fifo.write (numSamples);

    for (int ch = 0; ch < queue.getNumChannels(); ++ch)
    {
        const auto* source = (channels != nullptr && ch < numSourceChannels) ? channels[ch] : nullptr;

        auto* destination = queueChannels[ch];

        if (source != nullptr)
        {
            juce::FloatVectorOperations::copy (destination + scope.startIndex1, source, scope.blockSize1);
            juce::FloatVectorOperations::copy (destination + scope.startIndex2, source + scope.blockSize1, scope.blockSize2);
        }
        else
        {
            juce::FloatVectorOperations::clear (destination + scope.startIndex1, scope.blockSize1);
            juce::FloatVectorOperations::clear (destination + scope.startIndex2, scope.blockSize2);
        }
    }

    return true;
}

int RecordingWriter::useTimeSlice()
{
    drain();
    return pollIntervalMs;
}

bool RecordingWriter::drain()
{
    auto ok = true;
    // The scope frees the space on leaving, even after a failed write.
    const auto scope = fifo.read (fifo.getNumReady());

    const auto writePart = [&] (int start, int length)
    {
        if (length <= 0 || ! ok)
            return;

        for (int ch = 0; ch < queue.getNumChannels(); ++ch)
            drainPointers[(size_t) ch] = queueChannels[ch] + start;

        ok = writer->writeFromFloatArrays (drainPointers.data(), queue.getNumChannels(), length);
    };

    writePart (scope.startIndex1, scope.blockSize1);
    writePart (scope.startIndex2, scope.blockSize2);
    return ok;
}
} // namespace juce::vortane_standalone
