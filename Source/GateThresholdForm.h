#pragma once

#include "ParameterForms.h"

/** The gate threshold's value and text form, naming the level in dBFS at which the gate opens.

    The stored setting keeps its meaning: 0 down to -0.05 is "OFF", and a setting v below that opens
    the gate at clamp(-v - 100, -100, 0) dBFS. So the text shows that level ("-40.0 dB" for a stored
    -60), and a typed level (a bare number, "dB" or "dBFS") is stored as -100 - level. "OFF" and text
    that cannot be read give 0; levels of -99.95 dBFS or below are an always-open gate and read as OFF;
    levels above 0 dBFS are limited by the parameter's range to a gate that opens at full scale. */
namespace GateThresholdForm
{
juce::String toText (float storedSetting);
float fromText (const juce::String& text);

/** Both conversions as a parameter form. */
extern const ParameterForms::FloatForm form;
} // namespace GateThresholdForm
