#include "Standalone/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace juce::vortane_standalone
{
namespace
{
// One pipe for the whole process, never closed: a handler may run at any moment, on any thread, and
// a write into a pipe whose reader is gone would raise SIGPIPE.
std::atomic<int> signalWriteEnd { -1 };
static_assert (std::atomic<int>::is_always_lock_free);

extern "C" void noteQuitSignal (int signalNumber)
{
    const auto savedErrno = errno;
    const auto fd = signalWriteEnd.load (std::memory_order_relaxed);

    if (fd >= 0)
    {
        const auto byte = (unsigned char) signalNumber;
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }

    errno = savedErrno;
}

/** The read end of the process's signal pipe, made on first use; -1 when no pipe could be made. */
int getSignalReadEnd()
{
    static const int readEnd = []
    {
        int fds[2] = { -1, -1 };

        if (::pipe (fds) != 0)
            return -1;

        for (auto fd : fds)
        {
            ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
            ::fcntl (fd, F_SETFD, FD_CLOEXEC);
        }

        signalWriteEnd.store (fds[1]);
        return fds[0];
    }();

    return readEnd;
}
} // namespace

QuitSignals::QuitSignals (std::function<void (int)> callback)
    : onQuitSignal (std::move (callback))
{
    readEnd = getSignalReadEnd();

    if (readEnd < 0)
        return;

    // What arrived while nobody listened belongs to no one.
    unsigned char stale[16];

    while (::read (readEnd, stale, sizeof (stale)) > 0)
    {
    }

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { readPendingSignals(); });

    struct sigaction action {};
    action.sa_handler = noteQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (auto signalNumber : handledSignals)
        ::sigaction (signalNumber, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    readEnd = -1;
}

void QuitSignals::readPendingSignals()
{
    unsigned char received[16];

    for (;;)
    {
        const auto got = ::read (readEnd, received, sizeof (received));

        if (got <= 0)
            return;

        for (ssize_t i = 0; i < got; ++i)
            if (onQuitSignal != nullptr)
                onQuitSignal ((int) received[i]);
    }
}
} // namespace juce::vortane_standalone
