#include "Standalone/DummyJackServer.h"
#include "Standalone/JackProbeClient.h"
#include "Standalone/StandaloneTestSupport.h"

#include "Standalone/PreferredAudioSetup.h"
#include "Standalone/StandaloneSettings.h"

#include <gtest/gtest.h>

#include <iostream>
#include <limits>

namespace
{
/** Where a file starts inside a longer stream the server carried. Both begin on a server period,
    so the file starts on one too: the period whose following stretch holds most of the file's
    first periods, each within the tolerance (a late cycle may spoil one of them). */
int findOffsetIn (const std::vector<float>& stream, int streamLength, const float* file, int fileLength, int period,
                  float tolerance)
{
    const auto periodsToTry = juce::jmin (32, fileLength / period);
    auto bestOffset = -1, bestMatches = 0;

    for (int offset = 0; offset + period <= streamLength; offset += period)
    {
        auto matches = 0;

        for (int k = 0; k < periodsToTry && offset + (k + 1) * period <= streamLength; ++k)
        {
            const auto* s = stream.data() + offset + k * period;
            const auto* f = file + k * period;
            auto i = 0;

            while (i < period && std::abs (s[i] - f[i]) <= tolerance)
                ++i;

            matches += i == period ? 1 : 0;
        }

        if (matches > bestMatches)
        {
            bestMatches = matches;
            bestOffset = offset;
        }
    }

    return bestOffset;
}

/** Compares a file with the stream one server period at a time, from the offset of its first samples
    on. A period the server dropped (a late cycle on a loaded machine) shifts the stream against the
    file: each period is looked for a few periods around where the previous one was found. Returns
    the periods found nowhere, and the largest and rms difference over those found. */
struct BlockComparison
{
    int unmatchedBlocks = 0;
    float peak = 0.0f;
    double rms = 0.0;
};

BlockComparison compareByPeriod (const std::vector<float>& stream, int streamLength, int offset,
                                 const float* file, int length, int period, float tolerance)
{
    BlockComparison result;
    double sumOfSquares = 0.0;
    int compared = 0;

    const auto differenceAt = [&] (int position, int start, int count)
    {
        auto peak = 0.0f;

        for (int i = 0; i < count; ++i)
            peak = juce::jmax (peak, std::abs (stream[(size_t) (position + i)] - file[start + i]));

        return peak;
    };

    for (int start = 0; start < length; start += period)
    {
        const auto count = juce::jmin (period, length - start);
        auto found = -1;

        for (int shift = 0; shift <= 8 && found < 0; ++shift)
            for (auto position : { offset + shift * period, offset - shift * period })
                if (found < 0 && position >= 0 && position + count <= streamLength
                    && differenceAt (position, start, count) <= tolerance)
                    found = position;

        if (found < 0)
        {
            ++result.unmatchedBlocks;
            offset += period;
            continue;
        }

        for (int i = 0; i < count; ++i)
        {
            const auto e = std::abs (stream[(size_t) (found + i)] - file[start + i]);
            result.peak = juce::jmax (result.peak, e);
            sumOfSquares += (double) e * e;
        }

        compared += count;
        offset = found + count;
    }

    result.rms = std::sqrt (sumOfSquares / juce::jmax (1, compared));
    return result;
}

float peakOf (const float* x, int length)
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (x, length);
    return juce::jmax (-range.getStart(), range.getEnd());
}
} // namespace

// The holder on the system's own device types, as the application builds it, with a dummy JACK
// server of this test's own running: the preferred setup must pick JACK, and a recording of a few
// seconds made on JACK's clock must end as two valid files of the same length. A client of the
// test's own feeds a plucked tone into the holder's input and another keeps what the holder's
// outputs gave the server: the DI file is the tone, and the Amp file what the server received, both
// within the rounding to 24 bits.
TEST (StandaloneOnJackDummy, PrefersJackAndRecordsBothFiles)
{
    const auto jackd = DummyJackServer::findJackd();

    if (! jackd.existsAsFile())
        GTEST_SKIP() << "jackd (Debian package jackd2) is not installed";

    PrivateJackServerName serverName;
    DummyJackServer server (jackd, serverName.name);
    ASSERT_GT (server.pid, 0) << "jackd did not start";

    TemporaryFolder temp;
    juce::PropertySet settings;
    const auto setup = juce::vortane_standalone::StandaloneSettings::makePreferredSetup();

    const auto serverReady = DummyJackServer::waitUntilReady();
    ASSERT_TRUE (serverReady) << "the dummy JACK server did not come up";

    auto holder = std::make_unique<Holder> (&settings, false, juce::String(), &setup,
                                            juce::Array<Holder::PluginInOuts> { Holder::PluginInOuts { 1, 2 } });
    EXPECT_EQ (juce::vortane_standalone::applyPreferredAudioSetup (holder->deviceManager, &settings, 2), "");
    const auto deviceType = holder->deviceManager.getCurrentAudioDeviceType();

    ASSERT_EQ (deviceType, "JACK");
    auto* device = holder->deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 1);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);

    constexpr int rate = 48000, capacity = 8 * rate;
    JackProbeClient feed ("vortane-test-feed", 0, capacity), capture ("vortane-test-capture", 2, capacity);
    ASSERT_TRUE (feed.isOpen() && capture.isOpen());
    // The holder's device registers every port of the server; its first input and outputs are active.
    const auto holderInputs = feed.findPorts ("^VORTANE[^:]*:in_1$", JackPortIsInput);
    const auto holderOutputs = feed.findPorts ("^VORTANE[^:]*:out_[12]$", JackPortIsOutput);
    ASSERT_EQ (holderInputs.size(), 1u);
    ASSERT_EQ (holderOutputs.size(), 2u);

    for (const auto& system : feed.findPorts ("^system:capture_", JackPortIsOutput))
        feed.disconnect (system, holderInputs[0]);

    ASSERT_TRUE (feed.activate() && capture.activate());
    ASSERT_TRUE (feed.connect (feed.portName (0), holderInputs[0]));
    ASSERT_TRUE (capture.connect (holderOutputs[0], capture.portName (0)));
    ASSERT_TRUE (capture.connect (holderOutputs[1], capture.portName (1)));

    // The chorus makes the two outputs differ, so that a file channel is found in its own port only.
    for (auto* parameter : holder->processor->getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter); withId != nullptr && withId->paramID == "chorusRackOn")
            withId->setValueNotifyingHost (1.0f);

    goLive (*holder);

    // The recording starts once the tone runs through the holder, and lasts about three seconds of
    // the server's clock.
    const auto waitForCapture = [&] (int samples)
    {
        for (int i = 0; i < 20000 && capture.getNumWritten() < samples; ++i)
            runMessageLoopFor (1);
    };

    waitForCapture (rate / 2);
    ASSERT_EQ (holder->startRecording (temp.folder), "");
    waitForCapture (rate / 2 + 3 * rate);
    holder->stopRecording (true, {});
    feed.deactivate();
    capture.deactivate();
    holder.reset();

    auto di = readWav (Holder::getRecordingFile (temp.folder, 1, true));
    auto amp = readWav (Holder::getRecordingFile (temp.folder, 1, false));
    ASSERT_NE (di, nullptr);
    ASSERT_NE (amp, nullptr);
    EXPECT_EQ (di->numChannels, 1u);
    EXPECT_EQ (amp->numChannels, 2u);
    EXPECT_EQ (di->sampleRate, 48000.0);
    EXPECT_EQ (di->bitsPerSample, 24u);
    EXPECT_EQ (di->lengthInSamples, amp->lengthInSamples);
    // JACK's dummy clock runs in real time: about 3 s reach the files, never more.
    EXPECT_GT (di->lengthInSamples, 2 * 48000) << "less than 2 s reached the files in 3 s";
    EXPECT_LT (di->lengthInSamples, 4 * 48000);
    constexpr int period = 256; // the dummy server's
    EXPECT_EQ (di->lengthInSamples % period, 0) << "whole JACK periods only";

    const auto diSamples = readAll (*di);
    const auto ampSamples = readAll (*amp);
    const auto length = diSamples.getNumSamples();
    const auto step = 1.0f / 8388608.0f; // one step of a 24-bit file

    // Late cycles are allowed a couple of spoilt periods each, never a quarter of the file; without
    // any, every period matches.
    const auto xruns = feed.getNumXruns() + capture.getNumXruns();
    const auto allowedUnmatched = juce::jmin (2 * xruns, length / period / 4);

    const auto diOffset = findOffsetIn (feed.getSamples (0), feed.getNumWritten(), diSamples.getReadPointer (0), length, period, step);
    ASSERT_GE (diOffset, 0) << "no stretch of the DI file is the fed tone";
    const auto diComparison = compareByPeriod (feed.getSamples (0), feed.getNumWritten(), diOffset,
                                               diSamples.getReadPointer (0), length, period, step);
    EXPECT_LE (diComparison.unmatchedBlocks, allowedUnmatched) << "the DI file is not the fed tone";

    auto channelDifference = 0.0f;

    for (int i = 0; i < length; ++i)
        channelDifference = juce::jmax (channelDifference, std::abs (ampSamples.getSample (0, i) - ampSamples.getSample (1, i)));

    EXPECT_GT (channelDifference, 1.0e-3f) << "the two outputs are alike: a swap of the Amp file's channels would pass unseen";

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* file = ampSamples.getReadPointer (ch);
        ASSERT_GT (peakOf (file, length), 0.01f) << "channel " << ch << ": the tone did not reach the outputs";

        const auto offset = findOffsetIn (capture.getSamples (ch), capture.getNumWritten(), file, length, period, step);
        ASSERT_GE (offset, 0) << "channel " << ch << ": no stretch of the Amp file is what the server received";
        const auto comparison = compareByPeriod (capture.getSamples (ch), capture.getNumWritten(), offset, file, length, period, step);
        std::cout << "Amp channel " << ch << " against the server's output: peak " << comparison.peak << ", rms "
                  << comparison.rms << ", periods not found " << comparison.unmatchedBlocks << " of "
                  << (length + period - 1) / period << " (late cycles " << xruns << ")\n";
        EXPECT_LE (comparison.unmatchedBlocks, allowedUnmatched)
            << "channel " << ch << ": the Amp file is not what the server received";
    }
}
