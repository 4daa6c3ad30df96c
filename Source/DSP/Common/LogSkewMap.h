#pragma once

/** Maps x in 0..1 onto lo..hi on a logarithmic scale bent so that x = 0.5 lands on mid.
    Pure 32-bit float arithmetic with no state: safe on the audio thread. */
float logSkewMap (float x, float lo, float mid, float hi) noexcept;
