#include "Standalone/ZelStandaloneApplication.h"

// The standalone program's application object; JUCE's standalone wrapper supplies main().
juce::JUCEApplicationBase* juce_CreateApplication();

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new juce::vortane_standalone::ZelStandaloneApplication();
}
