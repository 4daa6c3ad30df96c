/*
 * Raises real signals in the test process and checks which of them reach a QuitSignals listener,
 * in what order and on which thread. A raised signal is only noted at first;
 * deliverPostedMessages() then lets the listener's function run, which records it in the fixture.
 */
#include "Standalone/StandaloneTestSupport.h"

#include "Standalone/QuitSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace
{
using juce::vortane_standalone::QuitSignals;

/** Puts the default handlers back, so that the rest of the test run can be interrupted. */
class QuitSignalsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (auto signalNumber : QuitSignals::handledSignals)
            std::signal (signalNumber, SIG_DFL);
    }

    std::vector<int> received;
    std::vector<bool> onMessageThread;

    std::unique_ptr<QuitSignals> listen()
    {
        // The function writes to the fixture's vectors, so the listener must not outlive the test;
        // each test holds it in a local.
        return std::make_unique<QuitSignals> ([this] (int signalNumber)
                                              {
                                                  received.push_back (signalNumber);
                                                  onMessageThread.push_back (juce::MessageManager::existsAndIsCurrentThread());
                                              });
    }
};
} // namespace

TEST_F (QuitSignalsTest, EachSignalReachesTheMessageThreadOnceAndInOrder)
{
    auto signals = listen();
    ASSERT_TRUE (signals->isListening());

    // SIGINT is raised twice to show that a repeated signal is delivered again and not merged with
    // the first.
    for (auto signalNumber : { SIGTERM, SIGINT, SIGHUP, SIGINT })
        std::raise (signalNumber);

    EXPECT_TRUE (received.empty()) << "the handler itself only notes the signal";
    deliverPostedMessages();

    EXPECT_EQ (received, (std::vector<int> { SIGTERM, SIGINT, SIGHUP, SIGINT }));
    EXPECT_EQ (onMessageThread, (std::vector<bool> (4, true)));
}

TEST_F (QuitSignalsTest, ASignalNobodyListensForIsSwallowedAndForgotten)
{
    // Creates a listener and destroys it at once, which leaves the handlers installed with nobody
    // to tell.
    listen().reset();

    std::raise (SIGTERM); // the process lives on
    deliverPostedMessages();

    auto signals = listen();
    deliverPostedMessages();
    EXPECT_TRUE (received.empty()) << "a later listener heard a signal from before its time";

    std::raise (SIGHUP);
    deliverPostedMessages();
    EXPECT_EQ (received, (std::vector<int> { SIGHUP }));
}
