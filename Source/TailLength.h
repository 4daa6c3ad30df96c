#pragma once

/** The parameter values, in their real units, that decide how long the processor rings on. */
struct TailInputs
{
    float shortRoomMix = 0.0f;
    float delayOn = 0.0f;
    float delayFeedback = 0.5f;
    float delayTimeMs = 250.0f;
    float delaySync = 0.0f;
    float reverbOn = 0.0f;
    float reverbDecay = 0.5f;
    float reverbPredelayMs = 22.0f;
};

/** Seconds until the room, the delay and the reverb have died away after the input fell silent:
    positive infinity for a delay loop that never decays or a tail too long for a host to count. */
double computeTailLengthSeconds (const TailInputs& inputs, double sampleRate);
