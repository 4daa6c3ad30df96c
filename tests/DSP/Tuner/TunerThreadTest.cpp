#include "DSP/Tuner/TunerTestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <random>
#include <thread>

// These tests run the tuner thread against a real producer and reader; run them under ThreadSanitizer
// (VORTANE_TSAN) to check the ring's and the estimate's synchronisation.

namespace
{
constexpr double rate = 48000.0;
const auto fifoCapacity = (int32_t) std::lround (rate * 0.45);

/** Aborts the test binary when a scope does not finish in time, so a deadlock fails instead of hanging. */
class Watchdog
{
public:
    explicit Watchdog (std::chrono::seconds limit)
        : thread ([this, limit]
                  {
                      std::unique_lock<std::mutex> lock (mutex);

                      if (! finished.wait_for (lock, limit, [this] { return done; }))
                      {
                          std::fprintf (stderr, "deadlock: the tuner test did not finish in time\n");
                          std::abort();
                      }
                  })
    {
    }

    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }

        finished.notify_all();
        thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread thread;
};

/** An audio-thread stand-in: pushes a steady A2 in small blocks while `enabled` is set. */
class Producer
{
public:
    Producer (TunerFifo& fifoToFill, std::atomic<bool>& enabledFlag, bool realTime)
        : fifo (fifoToFill), enabled (enabledFlag), paced (realTime)
    {
        tunertest::StringTone tone (rate, 99u);
        tone.append (signal, 110.0, 1.0, 0.1f, 1000.0);
        thread = std::thread ([this] { run(); });
    }

    ~Producer()
    {
        quit.store (true);
        thread.join();
    }

    int64_t getPushed() const noexcept { return pushed.load(); }

    /** Stops pushing once `total` samples have gone in. */
    void limitTo (int64_t total) noexcept { limit.store (total); }

private:
    void run()
    {
        constexpr int blockSize = 64;
        const auto blockDuration = std::chrono::microseconds ((int) (1.0e6 * blockSize / rate));
        auto next = std::chrono::steady_clock::now();
        size_t position = 0;

        while (! quit.load())
        {
            if (enabled.load() && pushed.load() < limit.load())
            {
                fifo.push (signal.data() + position, blockSize);
                pushed.fetch_add (blockSize);
                position = (position + blockSize) % (signal.size() - blockSize);
            }

            if (paced)
            {
                next += blockDuration;
                std::this_thread::sleep_until (next);
            }
            else
            {
                std::this_thread::yield();
            }
        }
    }

    TunerFifo& fifo;
    std::atomic<bool>& enabled;
    const bool paced;
    std::vector<float> signal;
    std::atomic<bool> quit { false };
    std::atomic<int64_t> pushed { 0 };
    std::atomic<int64_t> limit { std::numeric_limits<int64_t>::max() };
    std::thread thread;
};

/** A ring, an estimate and a prepared engine, as the processor holds them. */
struct ThreadRig
{
    explicit ThreadRig (bool fast) : fifo (fifoCapacity), engine (fifo, shared)
    {
        engine.prepare (rate);
        engine.setFastMode (fast);
    }

    TunerFifo fifo;
    TunerEngine::SharedEstimate shared;
    TunerEngine engine;
};

template <typename Condition>
bool waitFor (Condition condition, std::chrono::seconds limit = std::chrono::seconds (30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

std::string modeName (bool fast)
{
    return fast ? "Fast" : "Normal";
}
} // namespace

class TunerThread : public ::testing::TestWithParam<bool>
{
};

// Audio arrives in real time while a panel-like reader copies the estimate.
TEST_P (TunerThread, LocksWhileAProducerAndAReaderRun)
{
    const Watchdog watchdog (std::chrono::seconds (120));
    ThreadRig rig (GetParam());
    auto& fifo = rig.fifo;
    auto& shared = rig.shared;
    auto& engine = rig.engine;
    ASSERT_TRUE (engine.startThread());

    std::atomic<bool> enabled { true };
    int validReadings = 0;
    TunerEngine::Estimate lastValid;

    // The reader keeps the newest valid estimate: on a loaded machine the analysis can fall behind the
    // producer, drop samples and lose the note for a moment, which is the tracker's business, not this test's.
    const auto readOnce = [&]
    {
        const auto reading = shared.read();

        if (reading.valid)
        {
            ++validReadings;
            lastValid = reading;
        }
    };

    {
        Producer producer (fifo, enabled, true);
        producer.limitTo ((int64_t) rate); // one second of audio

        while (producer.getPushed() < (int64_t) rate)
        {
            readOnce();
            std::this_thread::sleep_for (std::chrono::milliseconds (16));
        }

        ASSERT_TRUE (waitFor ([&] { return fifo.getNumReadable() == 0; }));
        readOnce();
    }

    engine.stop();
    EXPECT_FALSE (engine.isThreadRunning());

    EXPECT_GT (validReadings, 10);
    EXPECT_TRUE (lastValid.valid);
    EXPECT_EQ (lastValid.midiNote, 45);
}

// A producer much faster than real time overflows the ring: every sample is either analysed or
// counted as dropped, none is lost or read twice.
TEST_P (TunerThread, FloodedRingAccountsForEverySample)
{
    const Watchdog watchdog (std::chrono::seconds (120));
    ThreadRig rig (GetParam());
    auto& fifo = rig.fifo;
    auto& engine = rig.engine;
    engine.startThread();

    std::atomic<bool> enabled { true };
    constexpr int64_t total = 2'000'000;
    {
        Producer producer (fifo, enabled, false);
        producer.limitTo (total);
        ASSERT_TRUE (waitFor ([&] { return producer.getPushed() >= total; }));
        ASSERT_TRUE (waitFor ([&] { return fifo.getNumReadable() == 0; }));
    }

    engine.stop();

    const auto analysed = total - fifo.droppedSamples.load();
    const auto sizes = TunerEngine::StreamAnalyser::computeSizes (rate);
    const auto expectedSteps = GetParam() ? 1 + (analysed - engine.getWindowSize()) / engine.getHopSize()
                                          : analysed / (sizes.hopSize * sizes.decimation);
    EXPECT_EQ (engine.getAnalysisStepCount(), expectedSteps);
    EXPECT_EQ (fifo.overflowCount.load() > 0, fifo.droppedSamples.load() > 0);
}

// The thread checks for the exit request before every step, so a stop waits for one step at most
// even while audio keeps arriving.
TEST_P (TunerThread, StopWaitsForAtMostOneStep)
{
    const Watchdog watchdog (std::chrono::seconds (120));
    ThreadRig rig (GetParam());
    auto& fifo = rig.fifo;
    auto& engine = rig.engine;

    std::atomic<bool> enabled { true };
    Producer producer (fifo, enabled, false);
    ASSERT_TRUE (waitFor ([&] { return fifo.getNumReadable() > fifoCapacity / 2; }));

    for (int round = 0; round < 20; ++round)
    {
        const auto before = engine.getAnalysisStepCount();
        engine.startThread();
        ASSERT_TRUE (waitFor ([&] { return engine.getAnalysisStepCount() > before + 1; }));

        engine.signalThreadShouldExit();
        const auto atRequest = engine.getAnalysisStepCount();
        engine.stop();

        EXPECT_LE (engine.getAnalysisStepCount() - atRequest, 1) << "round " << round;
        EXPECT_FALSE (engine.isThreadRunning());
    }
}

INSTANTIATE_TEST_SUITE_P (Modes, TunerThread, ::testing::Bool(),
                          [] (const auto& testInfo) { return modeName (testInfo.param); });

// The processor's start, stop and mode-switch sequences in random order against a live producer
// and reader.
TEST (TunerThreadControl, StartStopAndModeSwitchLoopNeverDeadlocks)
{
    const Watchdog watchdog (std::chrono::seconds (600));
    ThreadRig rig (false);
    auto& fifo = rig.fifo;
    auto& shared = rig.shared;
    auto& engine = rig.engine;

    std::atomic<bool> running { false }; // the processor's tuner-running flag, read by the producer
    std::atomic<bool> readerQuit { false };
    std::thread reader (
        [&]
        {
            while (! readerQuit.load())
            {
                const auto e = shared.read();
                (void) e;
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });

    Producer producer (fifo, running, false);
    std::mt19937 random (2024u);
    int switches = 0;

    for (int iteration = 0; iteration < 1000; ++iteration)
    {
        switch (random() % 3)
        {
            case 0: // start
                if (! running.load())
                {
                    fifo.resetCounters();
                    engine.resetState();
                    engine.startThread();
                    running.store (true);
                }
                break;

            case 1: // stop
                running.store (false);
                engine.stop();
                break;

            default: // mode switch
            {
                const auto wasRunning = running.exchange (false);
                engine.stop();
                fifo.drain();
                engine.prepare (rate);
                engine.setFastMode (! engine.isFastMode());
                engine.resetState();
                shared.clear();

                const auto cleared = shared.read();
                EXPECT_FALSE (cleared.valid);
                EXPECT_EQ (cleared.timeSeconds, 0.0);
                ++switches;

                if (wasRunning)
                {
                    engine.startThread();
                    running.store (true);
                }
                break;
            }
        }

        if (random() % 8 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // On a loaded machine the loop can end before the thread got to finish a step; after all the
    // switches it must still analyse once it is left running.
    if (! running.load())
    {
        fifo.resetCounters();
        engine.resetState();
        engine.startThread();
        running.store (true);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    while (engine.getAnalysisStepCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    running.store (false);
    engine.stop();
    readerQuit.store (true);
    reader.join();

    EXPECT_FALSE (engine.isThreadRunning());
    EXPECT_GT (switches, 250);
    EXPECT_GT (engine.getAnalysisStepCount(), 0);
}
