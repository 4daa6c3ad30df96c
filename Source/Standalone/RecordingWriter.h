#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace juce::vortane_standalone
{
/** One recording file fed from the audio thread: a lock-free queue of samples that a background
    thread drains into an AudioFormatWriter.

    Threads: one producer (the audio callback) calls push(); the writer thread given to the
    constructor drains the queue by polling, so push() neither allocates, locks nor wakes a thread.
    The queue is allocated in the constructor. The destructor (on the thread that owns the writer,
    after the producer has stopped) unregisters from the thread, writes out what is still queued and
    closes the file. */
class RecordingWriter final : private juce::TimeSliceClient
{
public:
    RecordingWriter (std::unique_ptr<juce::AudioFormatWriter> writer,
                     juce::TimeSliceThread& thread,
                     int queueSamplesPerChannel);
    ~RecordingWriter() override;

    int getNumChannels() const noexcept { return queue.getNumChannels(); }

    /** Queues one block: channel i of the file receives channels[i] when i < numSourceChannels and
        that pointer is set, else silence. A block that does not fit is dropped whole and counted.
        Audio thread. */
    bool push (const float* const* channels, int numSourceChannels, int numSamples) noexcept;

    /** Blocks dropped because the queue was full. */
    int getNumDroppedBlocks() const noexcept { return droppedBlocks.load (std::memory_order_relaxed); }

private:
    int useTimeSlice() override;

    /** Writes what is queued; false when the file refused it. */
    bool drain();

    static constexpr int pollIntervalMs = 10;

    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::TimeSliceThread& thread;
    juce::AudioBuffer<float> queue;
    juce::AbstractFifo fifo;
    float* const* queueChannels; // taken once: the buffer's own accessors touch its clear flag
    std::atomic<int> droppedBlocks { 0 };
    const float* drainPointers[64] {};
};
} // namespace juce::vortane_standalone
