#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <vector>

/** Turns a cabinet recording into the taps a CabConvolver plays at the host's rate.

    The treatment is fixed, because the factory presets' levels were trimmed against it: silence
    below -80 dBFS is cut from both ends, the response is resampled to the host's rate, and scaled to
    an energy of 1/64 at 48 kHz (a gain of 0.125 over the root of the sum of squares of the response
    at 48 kHz) and by 48 kHz over the host's rate, so that it sounds as loud at every rate as at
    48 kHz, unless it is nearly silent. Pure functions; they allocate, so they run on the message thread or while audio is
    stopped. */
namespace CabImpulseResponse
{
/** The first channel of a WAV or AIFF image and its rate; no samples when it cannot be read. */
struct Decoded
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

Decoded decode (const void* data, size_t size);

/** True when some sample reaches the level below which the ends are cut: a response without one
    has nothing left to play. */
bool isAudible (const float* samples, int numSamples);

/** The taps for a host running at hostRate, or none when the response is not audible or either rate
    is not positive. A response that trims to one tap is a pure gain: one tap of the normalised
    level, with the sign of the response, at every rate. */
std::vector<float> prepare (const float* samples, int numSamples, double sampleRate, double hostRate);
} // namespace CabImpulseResponse
