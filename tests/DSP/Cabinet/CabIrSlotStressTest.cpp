#include "DSP/Cabinet/CabIrTestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <mutex>
#include <thread>

using namespace cabtest;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr auto stressDuration = std::chrono::seconds (4);

struct HostSpec
{
    double sampleRate;
    int blockSize;
};

constexpr HostSpec hostSpecs[] = { { 48000.0, 128 }, { 44100.0, 64 }, { 96000.0, 256 }, { 48000.0, 37 } };

AmpCore::UserIRBank::List makeBank (unsigned seed)
{
    AmpCore::UserIRBank::List irs;
    irs.push_back (makeUserIR (48000.0, 3000, seed, "first"));
    irs.push_back (makeUserIR (44100.0, 2000, seed + 1, "second"));
    return irs;
}
} // namespace

// Every thread that touches an engine's two slots in the plug-in, at once: three threads select
// cabinets and user impulse responses and replace the bank, the message thread services, the audio
// thread plays, and the host's thread prepares and releases between blocks (a host never runs a block
// during either, which `hostLock` stands for). The two slots share one convolver queue, so the host's
// thread may build for one while the message thread builds for the other. Run it in the ThreadSanitizer
// build: it must report nothing. At the end each slot plays the cabinet requested last.
TEST (CabIrSlotStress, EveryThreadAtOnceEndsOnTheLastRequest)
{
    AmpCore::UserIRBank bank;
    bank.publish (makeBank (1));
    std::array<CabIrSlot, 2> slots;

    for (auto& slot : slots)
    {
        slot.setUserIRBank (&bank);
        prepareSlot (slot, hostSpecs[0].sampleRate, hostSpecs[0].blockSize);
        slot.loadInitial (1);
    }

    std::mutex hostLock;
    HostSpec current = hostSpecs[0];
    bool playing = true;
    std::atomic<bool> stopRequests { false }, stopLifecycle { false }, stopAudio { false };

    std::vector<std::thread> requesters;

    for (unsigned t = 0; t < 3; ++t)
    {
        requesters.emplace_back ([&, t]
        {
            std::mt19937 random (100 + t);

            while (! stopRequests.load())
            {
                auto& slot = slots[random() % slots.size()];
                const auto action = random() % 100;

                if (action < 80)
                    slot.requestFactoryIndex ((int) (random() % 27) - 1);
                else if (action < 90)
                    slot.selectUserIR ((int) (random() % 4));
                else if (action < 97)
                    slot.selectFactoryIR();
                else
                    bank.publish (makeBank ((unsigned) random()));

                std::this_thread::sleep_for (std::chrono::microseconds (random() % 400));
            }
        });
    }

    std::thread service ([&]
    {
        while (! stopAudio.load())
        {
            for (auto& slot : slots)
                slot.serviceRequests();

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    std::thread audio ([&]
    {
        auto block = noise (256, 4);

        while (! stopAudio.load())
        {
            {
                const std::lock_guard<std::mutex> lock (hostLock);

                for (auto& slot : slots)
                {
                    if (playing)
                    {
                        processInPlace (slot, block.data(), (size_t) current.blockSize, current.blockSize);
                        slot.hasPendingWork();
                    }
                }
            }

            std::this_thread::yield();
        }
    });

    std::thread lifecycle ([&]
    {
        std::mt19937 random (7);

        while (! stopLifecycle.load())
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20 + random() % 60));
            const std::lock_guard<std::mutex> lock (hostLock);

            const auto release = playing && random() % 2 == 0;

            if (! release)
                current = hostSpecs[random() % std::size (hostSpecs)];

            for (auto& slot : slots)
            {
                if (release)
                {
                    slot.reset();
                    continue;
                }

                const auto cab = (int) (random() % 24) + 1;
                slot.setUserIRBank (&bank);
                prepareSlot (slot, current.sampleRate, current.blockSize);
                slot.requestFactoryIndex (cab);
                slot.loadInitial (cab);
            }

            playing = ! release;
        }

        const std::lock_guard<std::mutex> lock (hostLock);

        if (! playing)
        {
            for (auto& slot : slots)
            {
                prepareSlot (slot, current.sampleRate, current.blockSize);
                slot.loadInitial (1);
            }

            playing = true;
        }
    });

    std::this_thread::sleep_for (stressDuration);
    stopLifecycle.store (true);
    lifecycle.join();
    stopRequests.store (true);

    for (auto& t : requesters)
        t.join();

    // The last requests, made while the message and audio threads still run.
    std::array<int, 2> last {};

    for (size_t i = 0; i < slots.size(); ++i)
    {
        last[i] = slots[i].getFactoryIndex() % 24 + 1;
        slots[i].selectFactoryIR();
        slots[i].requestFactoryIndex (last[i]);
    }

    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    stopAudio.store (true);
    service.join();
    audio.join();

    for (size_t i = 0; i < slots.size(); ++i)
    {
        SCOPED_TRACE (i);
        auto& slot = slots[i];
        ASSERT_TRUE (slot.isReady());
        EXPECT_EQ (slot.getUserIndex(), 0);
        EXPECT_EQ (slot.getFactoryIndex(), last[i]);

        const auto played = measureImpulseResponse (slot, current.sampleRate, current.blockSize, 40000);
        CabIrSlot reference;
        prepareSlot (reference, current.sampleRate, current.blockSize);
        reference.loadInitial (last[i]);
        const auto expected = measureImpulseResponse (reference, current.sampleRate, current.blockSize, 40000);
        EXPECT_GT (correlation (played, expected), 0.999);
    }
}
