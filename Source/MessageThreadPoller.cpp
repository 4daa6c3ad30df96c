/*
 * Merges all sets of `pending` between two timer ticks into one callback.
 */
#include "MessageThreadPoller.h"

namespace zelvox::rt
{
MessageThreadPoller::MessageThreadPoller (std::function<void()> callbackToRun)
    : callback (std::move (callbackToRun))
{
}

MessageThreadPoller::~MessageThreadPoller()
{
    stopTimer();
    pending.store (false);
}

void MessageThreadPoller::timerCallback()
{
    // Cleared before the call, so a set during the callback causes another run.
    if (pending.exchange (false))
        callback();
}
} // namespace zelvox::rt
