// Loads the built VST3 bundle the way a DAW does, through JUCE's VST3 hosting, and checks what a
// host sees: the plug-in's description, its parameters, their texts and its audio processing.

#include "Support/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
class Vst3HostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, VORTANE_VST3_BUNDLE);
        ASSERT_EQ (types.size(), 1) << "no plug-in found in " << VORTANE_VST3_BUNDLE;

        description = std::make_unique<juce::PluginDescription> (*types[0]);

        juce::String error;
        plugin = format.createInstanceFromDescription (*description, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    static void TearDownTestSuite()
    {
        plugin.reset();
        description.reset();
    }

    void SetUp() override
    {
        ASSERT_NE (plugin, nullptr) << "the bundle did not load";
    }

    /** The VST3 ID that JUCE derives from a parameter's string ID. */
    static juce::String vst3IdFor (const char* id)
    {
        return juce::String ((juce::uint32) juce::String (id).hashCode() & 0x7fffffffu);
    }

    static inline std::unique_ptr<juce::PluginDescription> description;
    static inline std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (Vst3HostTest, DescribesItselfAsAnEffect)
{
    EXPECT_EQ (description->name, "VORTANE");
    EXPECT_EQ (description->manufacturerName, "zelvox");
    EXPECT_EQ (description->version, "1.5.0");
    EXPECT_EQ (description->category, "Fx|Distortion");
    EXPECT_FALSE (description->isInstrument);
    EXPECT_EQ (description->numInputChannels, 2);
    EXPECT_EQ (description->numOutputChannels, 2);
    EXPECT_FALSE (plugin->acceptsMidi());
}

// VST3 requires a bypass parameter; JUCE's wrapper appends its own after the catalogue.
TEST_F (Vst3HostTest, ExposesTheCatalogueFollowedByTheHostBypass)
{
    const auto& params = plugin->getParameters();
    ASSERT_EQ (params.size(), (int) expected::parameters.size() + 1);

    for (size_t i = 0; i < expected::parameters.size(); ++i)
    {
        const auto& want = expected::parameters[i];
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[(int) i]);
        SCOPED_TRACE (want.id);
        ASSERT_NE (hosted, nullptr);

        EXPECT_EQ (hosted->getParameterID(), vst3IdFor (want.id));
        EXPECT_EQ (hosted->getName (1024), want.name);
        EXPECT_EQ (hosted->getText (hosted->getDefaultValue(), 1024), want.defaultText);
        EXPECT_EQ (hosted->isAutomatable(), want.automatable);
        EXPECT_EQ (hosted->getLabel(), juce::String());
    }

    EXPECT_EQ (plugin->getBypassParameter(), params.getLast());
}

TEST_F (Vst3HostTest, GroupsTheParametersIntoNineUnits)
{
    juce::StringArray names;

    for (auto* group : plugin->getParameterTree().getSubgroups (false))
        names.add (group->getName());

    EXPECT_EQ (names, juce::StringArray ({ "General", "Amps", "Delay", "Reverb", "Chorus", "Pedals", "Cabs", "EQ", "Advanced" }));
}

TEST_F (Vst3HostTest, EveryShownTextTypesBackToTheSameValue)
{
    for (auto* p : plugin->getParameters())
    {
        for (int k = 0; k <= 20; ++k)
        {
            const auto normalised = (float) k / 20.0f;
            const auto shown = p->getText (normalised, 1024);
            ASSERT_EQ (p->getText (p->getValueForText (shown), 1024), shown) << p->getName (100) << " at " << normalised;
        }
    }
}

TEST_F (Vst3HostTest, ProcessesAnyBlockSizeAtCommonRatesWithFiniteOutput)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        plugin->releaseResources();
        plugin->setRateAndBufferSizeDetails (rate, 1024);
        plugin->prepareToPlay (rate, 1024);

        double phase = 0.0;

        for (const int blockSize : { 1, 13, 64, 512, 813 })
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            for (int block = 0; block < 8; ++block)
            {
                for (int i = 0; i < blockSize; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / rate)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (ch, i, 0.5f * (float) std::sin (phase));

                plugin->processBlock (buffer, midi);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)))
                            << rate << " Hz, block " << blockSize << ", channel " << ch << ", sample " << i;
            }
        }
    }

    plugin->releaseResources();
}

TEST_F (Vst3HostTest, StateSurvivesARoundTripThroughTheHost)
{
    auto* gain = plugin->getParameters()[0];
    gain->setValueNotifyingHost (0.25f);
    const auto shown = gain->getText (gain->getValue(), 1024);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    gain->setValueNotifyingHost (0.75f);
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (gain->getText (gain->getValue(), 1024), shown);
}
} // namespace
