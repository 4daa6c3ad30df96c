#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

/** Stands in for a cabinet impulse-response slot until the convolving slot is wired in: it offers
    the slot calls the cabinet stage and the engine's forwarding make, and passes the signal through
    as the slot would with a one-sample unit impulse loaded. The slot normalises every impulse
    response to an energy of 0.125^2, which turns a unit impulse into a gain of 0.125, so the engine's
    output level is already the one a flat cabinet gives.

    Thread contract: prepare and reset run while audio is stopped; process runs on the audio thread;
    the selection calls may come from any thread and only store atomics. */
class CabinetStandIn
{
public:
    /** Follows a cabinet-number change; numbers below 1 mean cabinet 1. */
    void requestFactoryIndex (int number) noexcept;

    /** Loads the initial cabinet while audio is stopped. */
    void loadInitial (int number) noexcept { requestFactoryIndex (number); }

    void selectFactoryIR() noexcept { userIndex.store (0); }
    void selectUserIR (int index) noexcept { userIndex.store (index < 1 ? 0 : index); }

    /** Nothing is ever queued: the stand-in builds no convolvers. */
    bool hasPendingWork() const noexcept { return false; }
    void serviceRequests() noexcept {}

    int getFactoryIndex() const noexcept { return factoryIndex.load(); }
    int getUserIndex() const noexcept { return userIndex.load(); }

    /** True once prepared: the pass-through acts as a loaded unit impulse. */
    bool hasImpulseResponse() const noexcept { return prepared; }

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept;
    void reset() noexcept {}

    /** Scales the one-channel block by the normalised unit impulse's gain. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

private:
    std::atomic<int> factoryIndex { 1 };
    std::atomic<int> userIndex { 0 };
    bool prepared = false;

    static_assert (std::atomic<int>::is_always_lock_free);
};
