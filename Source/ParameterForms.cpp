/*
 * Turns parameter values into the text a host shows, and typed text back into values. Each form
 * pairs two captureless functions, and attributesFor copies that pair into the JUCE attributes a
 * parameter is built with. Numbers are read by parseParameterText, which gives 0 for text it
 * cannot read; some forms then clamp or rescale, so a bad entry ends as 0 or as the form's lower
 * limit. The range builders at the end stand apart: they define how a 0..1 control position maps
 * to a real value.
 */
#include "ParameterForms.h"

#include "DSP/Common/LogSkewMap.h"

namespace ParameterForms
{
namespace
{
// The reverb decay knob spans 0.1 s .. 10 s with 3 s at its centre.
constexpr float decayLoSeconds = 0.1f;
constexpr float decayMidSeconds = 3.0f;
constexpr float decayHiSeconds = 10.0f;

// The chorus rate control bends at 0.5 Hz, which is also its normalised midpoint.
constexpr float chorusRateBreak = 0.5f;

float clampTo (float value, float lo, float hi)
{
    return value < lo ? lo : juce::jmin (hi, value);
}

juce::String wholeNumber (float value)
{
    return juce::String (juce::roundToInt ((double) value));
}

juce::String decimals (float value, int places)
{
    return juce::String ((double) value, places);
}

juce::String dropEnd (const juce::String& text, int count)
{
    return text.substring (0, juce::jmax (0, text.length() - count));
}

// "2.5 kHz" is lowered to "2.5 khz", loses three characters and gives 2.5 * 1000 = 2500. The kHz
// test has to come first, because "khz" also ends in "hz": stripping two characters would leave
// "2.5 k", which reads as 0.
float readHertz (const juce::String& text)
{
    const auto lower = text.trim().toLowerCase();

    if (lower.endsWith ("khz"))
        return parseParameterText (dropEnd (lower, 3)) * 1000.0f;

    if (lower.endsWith ("hz"))
        return parseParameterText (dropEnd (lower, 2));

    return parseParameterText (lower);
}

// Finds the control position for a decay time: the time's place on a log scale, bent so that the
// middle time lands on 0.5. For 3 s, t = ln 30 / ln 100 = 0.739 and the exponent is 0.437, so
// 0.739 ^ (1 / 0.437) = 0.5. For 1 s, t is 0.5 and the result about 0.205.
float decayFromSeconds (float seconds)
{
    const auto s = clampTo (seconds, decayLoSeconds, decayHiSeconds);
    const auto span = std::log (decayHiSeconds / decayLoSeconds);
    // Keeping mid off 0 and 1 keeps its logarithm finite and below zero, so the exponent stays
    // positive.
    const auto mid = clampTo (std::log (decayMidSeconds / decayLoSeconds) / span, 0.01f, 0.99f);
    auto exponent = std::log (mid) / std::log (0.5f);

    // An exponent of 1 means a plain log sweep; with the present constants this branch is not
    // taken.
    if (! std::isfinite (exponent) || exponent < 0.05f)
        exponent = 1.0f;

    const auto t = clampTo (std::log (s / decayLoSeconds) / span, 0.0f, 1.0f);
    return clampTo (std::pow (t, 1.0f / exponent), 0.0f, 1.0f);
}
} // namespace

float parseParameterText (juce::String text)
{
    text = text.trim();

    if (text.endsWith ("%"))
        text = dropEnd (text, 1).trim();
    else
        for (auto* suffix : { "db", "ms", "sec", "s", "x" })
            if (text.endsWithIgnoreCase (suffix))
            {
                // One suffix is removed at most, and "ms" must be tried before "s": otherwise "20
                // ms" would become "20 m" and read as 0.
                text = dropEnd (text, (int) std::strlen (suffix)).trim();
                break;
            }

    if (text.isEmpty())
        return 0.0f;

    bool sawDigit = false, sawPoint = false;

    for (int i = 0; i < text.length(); ++i)
    {
        // Checked by hand because getDoubleValue would accept a valid start and ignore the rest.
        // Here "12abc", "1e5" and "1,5" all give 0, while "-3.5", ".5" and "5." pass.
        const auto c = text[i];

        if (c >= '0' && c <= '9')
            sawDigit = true;
        else if ((c == '+' || c == '-') && i == 0)
            continue;
        else if (c == '.' && ! sawPoint)
            sawPoint = true;
        else
            return 0.0f;
    }

    const auto value = text.getDoubleValue();

    // A lone sign or point gets through the loop without a digit, and a very long run of digits
    // can overflow to infinity.
    if (! sawDigit || ! std::isfinite (value))
        return 0.0f;

    return (float) value;
}

// Values within 0.005 of zero are shown as exactly 0, so -0.004 does not appear as "-0.00 dB".
const FloatForm decibelForm {
    [] (float v) { return decimals (std::abs (v) < 0.005f ? 0.0f : v, 2) + " dB"; },
    [] (const juce::String& t) { return parseParameterText (t); }
};

const FloatForm gateForm {
    [] (float v) { return v >= -0.005f ? juce::String ("OFF") : decimals (v, 1) + " dB"; },
    [] (const juce::String& t)
    {
        const auto trimmed = t.trim();
        return trimmed.equalsIgnoreCase ("OFF") ? 0.0f : parseParameterText (trimmed);
    }
};

// A value of 7.3 shows as "73 %", and "73 %", "73" and "7.3" all read back as 7.3. At the border,
// "10" is 10 but "10 %" is 1.
const FloatForm knobPercentForm {
    [] (float v) { return wholeNumber (clampTo (v, 0.0f, 10.0f) * 10.0f) + " %"; },
    [] (const juce::String& t)
    {
        // Bare numbers up to 10 are knob positions; a percent sign or a larger number is a percentage.
        const auto trimmed = t.trim();
        auto value = parseParameterText (trimmed);

        // The sign is looked for in the original text, since the parser has already dropped it
        // from the number.
        if (trimmed.containsChar ('%') || value > 10.0f)
            value /= 10.0f;

        return clampTo (value, 0.0f, 10.0f);
    }
};

// Bare numbers are percentages too: "25" gives 0.25 and "0.5" gives 0.005.
const FloatForm percentForm {
    [] (float v) { return wholeNumber (v * 100.0f) + " %"; },
    [] (const juce::String& t) { return parseParameterText (t) * 0.01f; }
};

const FloatForm feedbackPercentForm {
    percentForm.toText,
    [] (const juce::String& t) { return clampTo (parseParameterText (t) * 0.01f, 0.01f, 1.5f); }
};

const FloatForm clampedPercentForm {
    [] (float v) { return wholeNumber (clampTo (v, 0.0f, 1.0f) * 100.0f) + " %"; },
    [] (const juce::String& t) { return clampTo (parseParameterText (t) * 0.01f, 0.0f, 1.0f); }
};

const FloatForm millisecondsForm {
    [] (float v) { return wholeNumber (v) + " ms"; },
    [] (const juce::String& t) { return parseParameterText (t); }
};

const FloatForm fineMillisecondsForm {
    [] (float v) { return decimals (v, 3) + " ms"; },
    [] (const juce::String& t) { return parseParameterText (t); }
};

// All three hertz forms read back what they show: a bare number, "Hz" or "kHz".
const FloatForm hertzForm {
    [] (float v) { return wholeNumber (v) + " Hz"; },
    readHertz
};

const FloatForm filterHertzForm {
    hertzForm.toText,
    readHertz
};

const FloatForm rateHertzForm {
    [] (float v) { return decimals (v, 2) + " Hz"; },
    readHertz
};

// The parameter itself holds a 0..1 position; seconds exist in the text alone.
const FloatForm decaySecondsForm {
    [] (float v)
    {
        return decimals (logSkewMap (clampTo (v, 0.0f, 1.0f), decayLoSeconds, decayMidSeconds, decayHiSeconds), 2) + " s";
    },
    [] (const juce::String& t) { return decayFromSeconds (parseParameterText (t)); }
};

juce::AudioParameterFloatAttributes attributesFor (const FloatForm& form)
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([toText = form.toText] (float v, int) { return toText (v); })
        .withValueFromStringFunction ([fromText = form.fromText] (const juce::String& t) { return fromText (t); });
}

// The lambdas keep the two pointers, not copies of the words, so the words must outlive the
// parameter. String literals do.
juce::AudioParameterBoolAttributes wordPairForm (const char* wordForTrue, const char* wordForFalse)
{
    return juce::AudioParameterBoolAttributes()
        .withStringFromValueFunction ([wordForTrue, wordForFalse] (bool v, int)
                                      { return juce::String (v ? wordForTrue : wordForFalse); })
        .withValueFromStringFunction ([wordForTrue, wordForFalse] (const juce::String& text)
                                      {
                                          // The pair's own words win over the general ones. With
                                          // "777" as the false word, the integer fallback would
                                          // read it as true, and with "Off" as the true word the
                                          // general list would invert it.
                                          const auto trimmed = text.trim();

                                          if (trimmed.equalsIgnoreCase (wordForTrue))
                                              return true;

                                          if (trimmed.equalsIgnoreCase (wordForFalse))
                                              return false;

                                          const auto lower = trimmed.toLowerCase();

                                          if (lower == "on" || lower == "yes" || lower == "true")
                                              return true;

                                          if (lower == "off" || lower == "no" || lower == "false")
                                              return false;

                                          return trimmed.getIntValue() != 0;
                                      });
}

juce::NormalisableRange<float> makeChorusRateRange()
{
    auto fromNormalised = [] (float lo, float hi, float proportion)
    {
        const auto p = clampTo (proportion, 0.0f, 1.0f);
        return p <= 0.5f ? lo + (chorusRateBreak - lo) * 2.0f * p
                         : chorusRateBreak + (hi - chorusRateBreak) * 2.0f * (p - 0.5f);
    };

    auto toNormalised = [] (float lo, float hi, float rate)
    {
        const auto c = clampTo (rate, lo, hi);
        return c <= chorusRateBreak ? (c - lo) * 0.5f / (chorusRateBreak - lo)
                                    : 0.5f + (c - chorusRateBreak) * 0.5f / (hi - chorusRateBreak);
    };

    auto snap = [] (float, float, float rate) { return std::round (rate * 100.0f) * 0.01f; };

    return { 0.1f, 5.0f, fromNormalised, toNormalised, snap };
}

juce::NormalisableRange<float> makeCentredRange (float start, float end, float interval, float centre)
{
    // JUCE raises the linear proportion to this power, so the centre's proportion must become 0.5.
    // For 20..2000 with centre 500 that is ln 0.5 / ln 0.2424 = 0.489. The centre has to lie
    // strictly between start and end, or the logarithm is unusable.
    const float skew = std::log (0.5f) / std::log ((centre - start) / (end - start));
    return { start, end, interval, skew };
}
} // namespace ParameterForms
