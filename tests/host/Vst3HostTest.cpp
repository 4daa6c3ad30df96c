// Loads the built VST3 bundle the way a DAW does, through JUCE's VST3 hosting, and checks what a
// host sees: the plug-in's description, its parameters, their texts and its audio processing.

#include "Support/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

namespace
{
// One instance serves the whole suite, so parameter values and the prepared rate left by one test
// are what the next one finds. A test that depends on either has to set it itself.
class Vst3HostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, VORTANE_VST3_BUNDLE);
        // An ASSERT leaves only this function. The plug-in then stays null, which SetUp checks
        // before a test can dereference it.
        ASSERT_EQ (types.size(), 1) << "no plug-in found in " << VORTANE_VST3_BUNDLE;

        description = std::make_unique<juce::PluginDescription> (*types[0]);

        juce::String error;
        plugin = format.createInstanceFromDescription (*description, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    static void TearDownTestSuite()
    {
        // Released here because static members are otherwise destroyed only after main has
        // returned.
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
        // The cast binds before the mask, which clears the top bit and keeps the ID within
        // 0..2147483647: a hash of -1 becomes 2147483647.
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
        // Parameters are matched by position, so moving one within the catalogue fails here even
        // if nothing else about it changed.
        const auto& want = expected::parameters[i];
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[(int) i]);
        SCOPED_TRACE (want.id);
        ASSERT_NE (hosted, nullptr);

        EXPECT_EQ (hosted->getParameterID(), vst3IdFor (want.id));
        EXPECT_EQ (hosted->getName (1024), want.name);
        // The default is normalised here and the text is in the parameter's own units, so this
        // checks the default value and its formatting together.
        EXPECT_EQ (hosted->getText (hosted->getDefaultValue(), 1024), want.defaultText);
        EXPECT_EQ (hosted->isAutomatable(), want.automatable);
        EXPECT_EQ (hosted->getLabel(), juce::String());
    }

    EXPECT_EQ (plugin->getBypassParameter(), params.getLast());
}

TEST_F (Vst3HostTest, GroupsTheParametersIntoNineUnits)
{
    juce::StringArray names;

    // Passing false keeps the search to the top level; groups nested in these would not be listed.
    // The comparison below also depends on their order.
    for (auto* group : plugin->getParameterTree().getSubgroups (false))
        names.add (group->getName());

    EXPECT_EQ (names, juce::StringArray ({ "General", "Amps", "Delay", "Reverb", "Chorus", "Pedals", "Cabs", "EQ", "Advanced" }));
}

TEST_F (Vst3HostTest, EveryShownTextTypesBackToTheSameValue)
{
    for (auto* p : plugin->getParameters())
    {
        // 21 points from 0 to 1 in steps of 0.05, both ends included.
        for (int k = 0; k <= 20; ++k)
        {
            const auto normalised = (float) k / 20.0f;
            const auto shown = p->getText (normalised, 1024);
            // Texts are compared, not values, because a text may round: the value read back can
            // differ slightly from the one shown, but it has to show as the same text again.
            ASSERT_EQ (p->getText (p->getValueForText (shown), 1024), shown) << p->getName (100) << " at " << normalised;
        }
    }
}

TEST_F (Vst3HostTest, ProcessesAnyBlockSizeAtCommonRatesWithFiniteOutput)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // The rate changes only while the plug-in is released. The announced maximum of 1024 has
        // to stay at or above the largest block below, 813.
        plugin->releaseResources();
        plugin->setRateAndBufferSizeDetails (rate, 1024);
        plugin->prepareToPlay (rate, 1024);

        // The phase runs on across blocks and block sizes, so the sine has no jump at a block
        // boundary that would come from the test and not from the plug-in. It starts again for
        // each rate.
        double phase = 0.0;

        for (const int blockSize : { 1, 13, 64, 512, 813 })
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            for (int block = 0; block < 8; ++block)
            {
                // Refilled for every block because processBlock overwrites its input. At 44100 Hz
                // the phase advances by about 0.031 per sample, some 200 samples per cycle.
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
    // Read back after the set, so the expected text already includes any rounding the parameter
    // applies.
    const auto shown = gain->getText (gain->getValue(), 1024);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // Moves the parameter away from the saved value; otherwise the check would pass even if
    // restoring the state did nothing.
    gain->setValueNotifyingHost (0.75f);
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (gain->getText (gain->getValue(), 1024), shown);
}

//==============================================================================
/** A fresh instance for every case, loaded into a home folder of its own (the plug-in installs its
    shipped presets there on its first timer tick), and played while the message loop runs, as a
    host does that reloads a session by parameter values or renders a new instance with automation
    from its first block. */
class Vst3FreshInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The random part of the name keeps runs in parallel from sharing a home folder.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vortane-host-home-" + juce::Uuid().toString());
        ASSERT_TRUE (home.createDirectory().wasOk());

        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned.
        if (const auto* previous = std::getenv ("HOME"))
            previousHome = previous;

        // The bundle is loaded into this process and shares its environment, so this has to happen
        // before load() is called.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (previousHome.isNotEmpty())
            setenv ("HOME", previousHome.toRawUTF8(), 1);
        else
            unsetenv ("HOME");

        // Instances made in a test are local to its body and already gone by now, so none is still
        // using the folder.
        home.deleteRecursively();
    }

    static std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, VORTANE_VST3_BUNDLE);

        // A fatal assertion cannot be used in a function that returns a value, so failure is a
        // null result, which callers have to check.
        if (types.size() != 1)
            return {};

        juce::String error;
        return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    }

    static juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& plugin, const char* id)
    {
        const auto vst3Id = juce::String ((juce::uint32) juce::String (id).hashCode() & 0x7fffffffu);

        // Returns null for an unknown ID, so a caller that skips null would silently leave that
        // parameter unset.
        for (auto* p : plugin.getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p); hosted != nullptr && hosted->getParameterID() == vst3Id)
                return p;

        return nullptr;
    }

    static void prepare (juce::AudioPluginInstance& plugin)
    {
        plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
        plugin.prepareToPlay (sampleRate, blockSize);
    }

    /** Plays blocks of a sine with no message loop running, as a render that starts at once does. */
    static void play (juce::AudioPluginInstance& plugin, int blocks)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < blocks; ++block)
        {
            // The position counts on across the blocks of one call: block 1 starts at sample 512,
            // right after the 511 that ended block 0. Each new call starts again at 0, so
            // playWhilePumping repeats the same 512 samples.
            for (int i = 0; i < blockSize; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.25f * std::sin (0.03f * (float) (block * blockSize + i)));

            plugin.processBlock (buffer, midi);
        }
    }

    /** Plays and runs the message loop in turns for about a second: far longer than the plug-in's
        first timer tick and the host's parameter hand-over take. */
    static void playWhilePumping (juce::AudioPluginInstance& plugin)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + 1000.0;

        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            // Each turn is one block, then 10 ms of messages, which makes at most about 100 turns.
            play (plugin, 1);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
    }

    /** The parameter values the plug-in itself holds, in their own units, and its preset name, read
        from the state it hands the host. */
    struct PluginState
    {
        std::map<juce::String, double> values;
        juce::String presetPath;
    };

    static PluginState readPluginState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        PluginState result;

        // The state is nested: the host's XML has an IComponent element whose text is the Base64
        // form of the plug-in's own state, which is again XML in JUCE's binary wrapping. If a
        // layer cannot be read, the result stays empty.
        const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;

        if (component == nullptr)
            return result;

        juce::MemoryBlock bytes;
        bytes.fromBase64Encoding (component->getAllSubText());
        const auto state = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());

        if (state == nullptr)
            return result;

        for (auto* param : state->getChildWithTagNameIterator ("PARAM"))
            result.values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");

        if (auto* document = state->getChildByName ("zelVORTANEPresetDocument"))
            result.presetPath = document->getStringAttribute ("currentPresetPath");

        return result;
    }

    /** Every parameter change the plug-in reports to the host, with its normalised value. */
    struct ChangeLog final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            // A listener is called on whichever thread changes the parameter, so the list is
            // locked on both sides.
            const std::scoped_lock lock (mutex);
            changes.emplace_back (index, value);
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::vector<std::pair<int, float>> taken()
        {
            const std::scoped_lock lock (mutex);
            // Hands over the list and leaves an empty one, so a call returns only what was
            // reported since the previous call.
            return std::exchange (changes, {});
        }

        std::mutex mutex;
        std::vector<std::pair<int, float>> changes;
    };

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    juce::File home;
    juce::String previousHome;
};

TEST_F (Vst3FreshInstanceTest, ValuesTheHostSetsAtOnceAreKeptOnEveryRoute)
{
    // Values the Default preset has otherwise (cabs not bypassed, 0 dB input, cab 2 on 7), in their
    // own units and normalised. 6 dB input is 36 of 60 dB; cab 12 is step 11 of 23.
    struct Set
    {
        const char* id;
        float normalised;
        double value;
    };

    const Set sets[] = { { "tabBypassCab", 1.0f, 1.0 }, { "inputGain", 0.6f, 6.0 }, { "cab2Index", 11.0f / 23.0f, 12.0 } };

    const auto setAll = [&sets] (juce::AudioPluginInstance& plugin)
    {
        for (const auto& set : sets)
            if (auto* p = parameter (plugin, set.id))
                p->setValueNotifyingHost (set.normalised);
    };

    juce::MemoryBlock restoredState;

    {
        // The state comes from a separate instance that is gone before the routes start, so
        // nothing but the saved bytes reaches the third route.
        const auto source = load();
        ASSERT_NE (source, nullptr);
        setAll (*source);
        prepare (*source);
        // VST3 delivers parameter changes to the processor along with process calls, so a few
        // blocks are played before the state is taken.
        play (*source, 4);
        source->getStateInformation (restoredState);
    }

    struct Route
    {
        const char* name;
        int blocksBeforeTheSets;
        bool restoreAState;
    };

    const Route routes[] = {
        { "no block before the sets", 0, false },
        { "blocks before the sets", 8, false },
        { "a state restored", 0, true },
    };

    for (const auto& route : routes)
    {
        SCOPED_TRACE (route.name);
        const auto plugin = load();
        ASSERT_NE (plugin, nullptr);

        // Checked up front because setAll skips an ID it cannot find.
        for (const auto& set : sets)
            ASSERT_NE (parameter (*plugin, set.id), nullptr) << set.id;

        ChangeLog log;
        plugin->addListener (&log);

        // Every route prepares exactly once: here when blocks come before the sets, otherwise
        // after them.
        if (route.blocksBeforeTheSets > 0)
        {
            prepare (*plugin);
            play (*plugin, route.blocksBeforeTheSets);
        }

        if (route.restoreAState)
            plugin->setStateInformation (restoredState.getData(), (int) restoredState.getSize());
        else
            setAll (*plugin);

        // What the host made: every parameter should end on it, and nothing may be reported that
        // moves a parameter anywhere else.
        std::vector<float> hostValues;

        for (auto* p : plugin->getParameters())
            hostValues.push_back (p->getValue());

        // Discards the changes caused by the sets or the restore above, so the log read later
        // holds only what was reported during playback.
        log.taken();

        if (route.blocksBeforeTheSets == 0)
            prepare (*plugin);

        // The first timer tick falls within this stretch, the moment when loading the Default
        // preset could overwrite the host's values.
        playWhilePumping (*plugin);

        EXPECT_TRUE (home.getChildFile (".config/zelvox/VORTANE/Presets/Factory/Default.zel").existsAsFile())
            << "the plug-in's first timer tick ran";

        // Reporting a value the host already has is accepted; only one that differs from it fails.
        for (const auto& [index, value] : log.taken())
            EXPECT_NEAR (value, hostValues[(size_t) index], 1.0e-6)
                << "a change the host did not make: " << plugin->getParameters()[index]->getName (100);

        for (auto* p : plugin->getParameters())
            EXPECT_NEAR (p->getValue(), hostValues[(size_t) p->getParameterIndex()], 1.0e-6) << p->getName (100);

        // The checks above see the host's copy of the values. This reads the plug-in's own, which
        // could differ from it: an input gain set to 0.6 has to be 6.0 here.
        const auto state = readPluginState (*plugin);

        for (const auto& set : sets)
            EXPECT_NEAR (state.values.at (set.id), set.value, 1.0e-3) << set.id;

        EXPECT_EQ (state.values.at ("reverbRackPredelay"), 20.0) << "the Default preset's value, not the parameter's own";
        EXPECT_EQ (state.presetPath, "Factory/Default");

        // The log is declared after the plug-in and so destroyed before it; it has to be detached
        // first.
        plugin->removeListener (&log);
        plugin->releaseResources();
    }
}
} // namespace
