#pragma once

#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>

namespace juce::vortane_standalone
{
/** Turns SIGINT, SIGTERM and SIGHUP into a call on the message thread, so that a program stopped
    from its terminal, by `kill` or by the end of the session quits the way its close button does.

    Threads: the signal handler only writes one byte into a non-blocking pipe (async-signal-safe);
    the message thread's event loop reads the pipe and calls onQuitSignal, once per signal. A signal
    that arrives after the message loop has stopped stays in the pipe, so a second Ctrl+C while the
    program saves does not cut the save short. One instance at a time listens. */
class QuitSignals
{
public:
    /** Replaces the handlers of the three signals (JUCE's own SIGINT handler among them, which would
        quit without asking the application) and starts listening. Call on the message thread after
        the message manager exists. */
    explicit QuitSignals (std::function<void (int signalNumber)> onQuitSignal);

    /** Stops listening; later signals are swallowed by the pipe until the process ends. */
    ~QuitSignals();

    bool isListening() const noexcept { return readEnd >= 0; }

    static constexpr int handledSignals[] = { SIGINT, SIGTERM, SIGHUP };

private:
    void readPendingSignals();

    std::function<void (int)> onQuitSignal;
    int readEnd = -1;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
} // namespace juce::vortane_standalone
