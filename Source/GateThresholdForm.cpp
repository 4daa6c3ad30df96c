#include "GateThresholdForm.h"

#include "DSP/Amp/AmpGate.h"

namespace GateThresholdForm
{
namespace
{
constexpr float offSetting = 0.0f;

/** parseParameterText gives 0 for unreadable text. A readable text that reads as 0 has only zeros
    for digits, so it stays readable, and becomes non-zero, when its zeros become ones. */
bool readsAsNumber (const juce::String& text, float value)
{
    return value != 0.0f || ParameterForms::parseParameterText (text.replaceCharacter ('0', '1')) != 0.0f;
}
} // namespace

juce::String toText (float storedSetting)
{
    if (! AmpGate::isEnabledBy (storedSetting))
        return "OFF";

    // Levels that round to zero show without a minus sign.
    const auto level = AmpGate::openLevelDbfs (storedSetting);
    return juce::String (std::abs (level) < 0.05f ? 0.0 : (double) level, 1) + " dB";
}

float fromText (const juce::String& text)
{
    auto trimmed = text.trim();

    if (trimmed.equalsIgnoreCase ("OFF"))
        return offSetting;

    if (trimmed.endsWithIgnoreCase ("dbfs"))
        trimmed = trimmed.dropLastCharacters (2).trim();

    const auto level = ParameterForms::parseParameterText (trimmed);

    if (! readsAsNumber (trimmed, level))
        return offSetting;

    const auto setting = AmpGate::settingForOpenLevel (level);
    return AmpGate::isEnabledBy (setting) ? setting : offSetting;
}

const ParameterForms::FloatForm form { toText, fromText };
} // namespace GateThresholdForm
