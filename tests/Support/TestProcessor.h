#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

/** A processor per test, with lookups by ID for the assertions. */
class ProcessorFixture : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& param (const char* id)
    {
        auto* p = processor.getValueTreeState().getParameter (id);

        if (p == nullptr)
            throw std::runtime_error (std::string ("no parameter ") + id);

        return *p;
    }

    /** Sets a parameter from its real value, as a host or an attachment would. */
    void set (const char* id, float realValue)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (realValue));
    }

    juce::String textOf (const char* id, float realValue)
    {
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (realValue), 1024);
    }

    float valueForText (const char* id, const juce::String& text)
    {
        auto& p = param (id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }

    VortaneAudioProcessor processor;
};
