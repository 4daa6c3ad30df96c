#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace zelvox::rt
{
/** A message-thread timer that runs its callback only on ticks after `pending` was set.

    Thread contract: any thread (the audio thread included) arms it by storing true into `pending`,
    one lock-free atomic store. The callback runs on the message thread only. The owner starts the
    timer (startTimer (16)) when it is ready. */
class MessageThreadPoller : public juce::Timer
{
public:
    explicit MessageThreadPoller (std::function<void()> callbackToRun);
    ~MessageThreadPoller() override;

    void timerCallback() override;

    std::function<void()> callback;
    std::atomic<bool> pending { false };
    static_assert (std::atomic<bool>::is_always_lock_free);
};
} // namespace zelvox::rt
