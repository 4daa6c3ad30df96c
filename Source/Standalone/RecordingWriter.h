#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <vector>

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

    /** True when a block of this length fits into the queue now. The room only grows until the
        producer's next push. Audio thread. */
    bool hasRoomFor (int numSamples) const noexcept { return fifo.getFreeSpace() >= numSamples; }

    /** Queues one block: channel i of the file receives channels[i] when i < numSourceChannels and
        that pointer is set, else silence. A block that does not fit is dropped whole (false).
        Audio thread. */
    bool push (const float* const* channels, int numSourceChannels, int numSamples) noexcept;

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
    std::vector<const float*> drainPointers;
};
} // namespace juce::vortane_standalone
