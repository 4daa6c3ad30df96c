#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The value/text conversions that parameters carry. Both directions work on the parameter's real
    value (dB, ms, Hz, 0..1 fractions, 0..10 knob positions); JUCE snaps and limits afterwards. */
namespace ParameterForms
{
/** Shared number reader: trims, strips one unit suffix, accepts only [sign] digits [. digits].
    Anything it cannot read gives 0. */
float parseParameterText (juce::String text);

/** A float form: two stateless conversions. */
struct FloatForm
{
    juce::String (*toText) (float value);
    float (*fromText) (const juce::String& text);
};

extern const FloatForm decibelForm;
extern const FloatForm gateForm;
extern const FloatForm knobPercentForm;
extern const FloatForm percentForm;
extern const FloatForm feedbackPercentForm;
extern const FloatForm clampedPercentForm;
extern const FloatForm millisecondsForm;
extern const FloatForm fineMillisecondsForm;
extern const FloatForm hertzForm;
extern const FloatForm filterHertzForm;
extern const FloatForm rateHertzForm;
extern const FloatForm decaySecondsForm;

/** Float attributes carrying a form's two conversions. */
juce::AudioParameterFloatAttributes attributesFor (const FloatForm& form);

/** Bool attributes that show one word for each state and read those words back. Other texts fall
    back to JUCE's own reading (on/yes/true, off/no/false, a non-zero leading integer). */
juce::AudioParameterBoolAttributes wordPairForm (const char* wordForTrue, const char* wordForFalse);

/** The chorus rate's range: 0.1..0.5 Hz on the lower half of the control, 0.5..5 Hz on the upper
    half, both linear, legal values in steps of 0.01 Hz. */
juce::NormalisableRange<float> makeChorusRateRange();

/** A range whose centre value sits at normalised 0.5 (skew computed in 32-bit float). */
juce::NormalisableRange<float> makeCentredRange (float start, float end, float interval, float centre);
} // namespace ParameterForms
