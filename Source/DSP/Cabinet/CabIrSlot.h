#pragma once

#include "DSP/Cabinet/CabConvolver.h"
#include "DSP/Cabinet/UserIRBank.h"
#include "DSP/Common/LockFreeRings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

/** One cabinet: convolves a mono block with the selected factory or user impulse response, and lets
    the selection change at any moment without a click.

    Thread contract: any thread selects (requestFactoryIndex, selectFactoryIR, selectUserIR), a
    lock-free enqueue into a 256-entry ring. The message thread services the ring: it frees what the
    audio thread retired, builds one convolver and hands it over through `published`. The audio thread
    (process) takes it, crossfades, and sends what it replaced back through two single-producer retire
    rings; it never allocates, frees, locks or waits. prepare, reset, loadInitial, serviceRequests and
    the destructor hold `lifecycleLock`, which the audio thread never takes, so a host thread preparing
    the slot never consumes the ring or frees objects at the same time as the message thread. */
class CabIrSlot
{
public:
    /** One selection request. */
    struct Request
    {
        bool isUser = false;
        int32_t factoryIndex = 1; // 1-based catalogue number, used when isUser is false
        int32_t userIndex = 0;    // 1-based bank index, used when isUser is true

        bool selectsSameAs (const Request& other) const noexcept;
    };

    static constexpr int ringSize = 256;
    static constexpr double crossfadeSeconds = 0.005;
    /** The single-precision 0.05 s widened to double: 2205 samples at 44.1 kHz, 2400 at 48 kHz. */
    static constexpr double fadeInSeconds = (double) 0.05f;

    CabIrSlot();
    ~CabIrSlot();

    /** The processor's bank; set before prepare. Any thread. */
    void setUserIRBank (const AmpCore::UserIRBank* bank) noexcept;

    /** Follows a cabinet-number change of the parameters; lock-free, any thread (the audio thread too).
        A repeated number costs nothing; while a user impulse response is selected it is only
        remembered. */
    void requestFactoryIndex (int number) noexcept;
    /** Switches back to the remembered factory cabinet. Any thread. */
    void selectFactoryIR() noexcept;
    /** Selects user impulse response n (1-based); n < 1 selects the factory cabinet. Any thread. */
    void selectUserIR (int n) noexcept;

    int getFactoryIndex() const noexcept { return factoryIndex.load (std::memory_order_relaxed); }
    /** The selected user impulse response, 0 when the factory cabinet is selected. */
    int getUserIndex() const noexcept { return userIndex.load (std::memory_order_relaxed); }
    /** The user impulse response whose build last failed (0 = none), taken once. Its selection then
        went back to what plays. Message thread. */
    int takeFailedUserIndex() noexcept { return failedUserIndex.exchange (0, std::memory_order_acq_rel); }
    /** True while anything is queued, published, flagged for a rebuild or waiting to be freed; the
        audio thread asks it at the end of each block to arm the message-thread service. */
    bool hasPendingWork() const noexcept;
    /** Prepared, and every buffer fits. Message thread. */
    bool isReady() const;

    /** Makes both convolver positions silent and builds the scratch buffers and the crossfade table,
        then resets. Audio stopped. */
    void prepare (const juce::dsp::ProcessSpec& newSpec);
    /** Drops all pending work and unloads the impulse response; the user selection survives. Audio
        stopped. */
    void reset();
    /** Loads both convolvers synchronously from the current selection (inside prepareToPlay, after
        prepare). */
    void loadInitial (int factoryNumber);
    /** Message thread: frees retired objects, then builds and publishes at most one convolver. */
    void serviceRequests();

    /** Audio thread: takes a published convolver when no crossfade runs, convolves the block in place
        and applies the fade-in or crossfade. Outputs silence while nothing is loaded. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

private:
    /** A ready convolver on its way to the audio thread; retired empty once it has been moved out. */
    struct LoadedIR
    {
        std::unique_ptr<CabConvolver> convolver;
    };

    void enqueue (const Request& request) noexcept;
    Request currentSelection() const noexcept;

    bool isReadyLocked() const;
    void resetLocked();
    std::unique_ptr<LoadedIR> build (const Request& request);
    void userBuildFailed (int n);
    std::unique_ptr<LoadedIR> buildFactory (int number);
    std::unique_ptr<LoadedIR> buildUser (int n);
    std::unique_ptr<LoadedIR> buildConvolver (const float* samples, int numSamples, double sampleRate);
    void prime (CabConvolver& convolver);
    void freeRetired() noexcept;
    void deletePublished() noexcept;
    void deleteConvolvers() noexcept;
    void clearFadeState() noexcept;

    void takePublished() noexcept;
    void applyFadeIn (juce::dsp::AudioBlock<float>& block) noexcept;
    void processCrossfade (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;
    int activePosition() const noexcept { return activeIsFirst ? 0 : 1; }

    mutable std::mutex lifecycleLock;

    // Positions swapped by the audio thread; the message thread only checks that both are filled.
    std::array<std::atomic<CabConvolver*>, 2> convolvers {};
    bool activeIsFirst = true;
    std::atomic<const AmpCore::UserIRBank*> userBank { nullptr };
    std::atomic<bool> hasIR { false };
    std::atomic<int32_t> factoryIndex { 1 };
    std::atomic<int32_t> userIndex { 0 };
    std::atomic<LoadedIR*> published { nullptr };
    bool prepared = false;
    // What the convolver last handed over (or loaded) was built from; under lifecycleLock.
    Request playing;
    std::atomic<int32_t> failedUserIndex { 0 };

    zelvox::rt::MpscRing<Request, ringSize> requests;
    std::atomic<bool> resyncPending { false };

    // A swap retires what it replaced; takePublished checks both for room first, so nothing is lost.
    zelvox::rt::RetireRing<CabConvolver, ringSize> retiredConvolvers;
    zelvox::rt::RetireRing<LoadedIR, ringSize> retiredBoxes;

    bool fadeInPending = false;
    int32_t fadeInRemaining = 0, fadeInLength = 0;
    float fadeInGain = 0.0f;
    int32_t crossfadeLength = 0;
    int32_t crossfadeSamples = 0;
    int32_t crossfadePosition = 0;
    std::vector<float> crossfadeTable;
    juce::AudioBuffer<float> wetScratch;
    juce::AudioBuffer<float> primeScratch;
    int32_t primeLength = 0;
    juce::dsp::ProcessSpec spec { 0.0, 0, 0 };

    static_assert (std::atomic<int32_t>::is_always_lock_free);
    static_assert (std::atomic<bool>::is_always_lock_free);
    static_assert (std::atomic<LoadedIR*>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE (CabIrSlot)
};
