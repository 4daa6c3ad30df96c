#pragma once

#include "DSP/Common/ControlFrame.h"

#include <algorithm>
#include <cmath>

/** A filter-design input that moves to a new value in equal steps, one step per control frame, so
    that a filter redesigned from it each frame walks from its old design to the new one instead of
    jumping (a jump at every host block is heard as zipper noise while a knob is automated).

    The first target after construction or forget() is taken at once. A new target restarts the
    glide from the present value; the glide takes 23 ms worth of frames. Audio thread only. */
class FrameGlide
{
public:
    static constexpr double glideSeconds = 0.023;

    /** Frames of a whole glide at the sample rate: max (1, round (0.023 s / frame)). */
    static int framesFor (double sampleRate) noexcept
    {
        return std::max (1, (int) std::lround (glideSeconds * sampleRate / (double) ControlFrame::length));
    }

    void setTarget (float newTarget, double sampleRate) noexcept
    {
        if (! ready)
        {
            value = target = newTarget;
            framesLeft = 0;
            ready = true;
            return;
        }

        if (newTarget == target)
            return;

        target = newTarget;
        framesLeft = framesFor (sampleRate);
        step = (target - value) / (float) framesLeft;
    }

    /** Moves one frame on; returns the value the frame designs with. */
    float advance() noexcept
    {
        if (framesLeft > 0)
            value = --framesLeft == 0 ? target : value + step;

        return value;
    }

    float current() const noexcept { return value; }
    bool isGliding() const noexcept { return framesLeft > 0; }

    /** The next target is taken at once. */
    void forget() noexcept
    {
        ready = false;
        framesLeft = 0;
    }

private:
    float value = 0.0f, target = 0.0f, step = 0.0f;
    int framesLeft = 0;
    bool ready = false;
};
