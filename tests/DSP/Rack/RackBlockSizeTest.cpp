// A bounce must equal the playback: the rack and the whole rig give the same output whatever the
// host's block size, and a render at 128-sample blocks (the most common live setting) stays what it
// was before the rack moved onto its fixed control frame.
//
// The golden hashes below are FNV-1a over the float bit patterns of both output channels of the
// 128-block renders, made by the code before the rack ran on its control frame (commit d4b80a8),
// with the effect cases' automation change on a frame boundary and the presets not automated (run
// this test with VORTANE_PRINT_RENDER_HASHES=1 to print them). Any change to the sound of a case
// changes its hash; a deliberate change of the sound must renew the affected hashes and say so.
// Renewed since: the three clean presets ("Clean Arpeggio", "HIGHER PLACE CLEAN", "DISTANT TIDE
// CLEAN"), re-voiced so that they no longer distort.

#include "BlockParameters.h"
#include "DSP/Rack/SfxRack.h"
#include "ParameterIds.h"
#include "Presets/EmbeddedPresets.h"
#include "Support/ShippedPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace zelvox::presets;

constexpr double sampleRate = 48000.0;
constexpr int referenceBlock = 128;
constexpr int blockSizes[] { 1, 13, 32, 64, 256, 512, 813, 1024, 4096 };
constexpr double limitDb = -90.0;

/** A short DI-like signal: a few seeded Karplus-Strong plucks peaking near -6 dBFS, the right channel
    a slightly different mix so that stereo paths are exercised. */
std::vector<float> makeDi (int samples, int channel)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> signal ((size_t) samples, 0.0f);
    const double notes[] { 82.41, 146.83, 196.0, 246.94, 329.63, 110.0 };

    for (int k = 0; k < 6; ++k)
    {
        const auto period = (size_t) std::round (sampleRate / notes[k]);
        std::vector<float> line (period);

        for (auto& s : line)
            s = noise (rng) * 0.25f;

        for (size_t i = (size_t) (k * 0.18 * sampleRate), j = 0; i < signal.size(); ++i)
        {
            const auto next = (j + 1) % period;
            const auto out = line[j];
            line[j] = 0.995f * 0.5f * (line[j] + line[next]);
            signal[i] += channel == 0 || k % 2 == 0 ? out : 0.8f * out;
            j = next;
        }
    }

    return signal;
}

struct Stereo
{
    std::vector<float> ch[2];
};

uint64_t hashOf (const Stereo& s)
{
    uint64_t h = 1469598103934665603ull;

    for (const auto& channel : s.ch)
    {
        for (const auto x : channel)
        {
            uint32_t bits;
            std::memcpy (&bits, &x, sizeof bits);

            for (int b = 0; b < 4; ++b)
            {
                h ^= (bits >> (8 * b)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    }

    return h;
}

double largestDifferenceDb (const Stereo& a, const Stereo& b)
{
    double worst = 0.0;

    for (int c = 0; c < 2; ++c)
    {
        if (a.ch[c].size() != b.ch[c].size())
            return 0.0;

        for (size_t i = 0; i < a.ch[c].size(); ++i)
        {
            if (! std::isfinite (a.ch[c][i]) || ! std::isfinite (b.ch[c][i]))
                return 0.0;

            worst = std::max (worst, (double) std::abs (a.ch[c][i] - b.ch[c][i]));
        }
    }

    return worst > 0.0 ? 20.0 * std::log10 (worst) : -400.0;
}

//==============================================================================
/** One rack effect alone: its snapshot, and an automation change made at one sample. */
struct EffectCase
{
    const char* name;
    std::function<void (BlockParameters&)> setUp;
    std::function<void (BlockParameters&)> automate;
};

BlockParameters quiet()
{
    BlockParameters p;
    p.delayRackOn = p.reverbRackOn = p.chorusRackOn = false;
    p.tabBypassSfx = false;
    p.transportStarted = false;
    return p;
}

const std::vector<EffectCase>& effectCases()
{
    static const std::vector<EffectCase> cases {
        { "delay",
          [] (BlockParameters& p)
          {
              p.delayRackOn = true;
              p.delayRackTime = 180.0f;
              p.delayRackFeedback = 0.55f;
              p.delayRackMix = 0.45f;
              p.delayRackModDepth = 0.7f;
              p.delayRackStereoMode = true;
          },
          [] (BlockParameters& p) { p.delayRackTime = 260.0f; } },
        { "delayVibrato",
          [] (BlockParameters& p)
          {
              p.delayRackOn = true;
              p.delayRackTime = 90.0f;
              p.delayRackFeedback = 0.3f;
              p.delayRackMix = 0.5f;
              p.delayRackModDepth = 1.0f;
              p.delayRackModMode = true;
          },
          [] (BlockParameters& p) { p.delayRackStereoMode = ! p.delayRackStereoMode; } },
        { "chorus",
          [] (BlockParameters& p)
          {
              p.chorusRackOn = true;
              p.chorusRackRate = 1.3f;
              p.chorusRackDepth = 0.6f;
              p.chorusRackMix = 0.5f;
          },
          [] (BlockParameters& p) { p.chorusRackRate = 0.4f; } },
        { "reverb",
          [] (BlockParameters& p)
          {
              p.reverbRackOn = true;
              p.reverbRackDecay = 0.6f;
              p.reverbRackMix = 0.35f;
              p.reverbRackHpf = 150.0f;
              p.reverbRackLpf = 5000.0f;
          },
          [] (BlockParameters& p) { p.reverbRackLpf = 2500.0f; } },
        { "shimmer",
          [] (BlockParameters& p)
          {
              p.reverbRackOn = true;
              p.reverbRackDecay = 0.7f;
              p.reverbRackMix = 0.4f;
              p.reverbRackShimmer = 0.6f;
          },
          [] (BlockParameters& p) { p.reverbRackHpf = 400.0f; } },
        { "delaySwitchedOn", [] (BlockParameters&) {},
          [] (BlockParameters& p)
          {
              p.delayRackOn = true;
              p.delayRackMix = 0.5f;
          } },
        { "chorusSwitchedOn", [] (BlockParameters&) {},
          [] (BlockParameters& p)
          {
              p.chorusRackOn = true;
              p.chorusRackMix = 0.7f;
          } },
        { "rackBypass",
          [] (BlockParameters& p)
          {
              p.delayRackOn = p.chorusRackOn = true;
              p.delayRackMix = 0.4f;
          },
          [] (BlockParameters& p) { p.tabBypassSfx = true; } },
    };

    return cases;
}

constexpr int effectSamples = 60000;

// The golden renders change the setting at a frame boundary (where a 128-block host changes it
// too); the block-size comparison changes it inside a frame, where it must act from the next
// frame start at every block size.
constexpr int goldenChangeAt = 235 * referenceBlock;
constexpr int effectChangeAt = 30011;

/** Drives the rack as the processor does, in host blocks of blockSize; the automation change is
    made at its sample, which splits the block there as a host with sample-accurate automation does. */
Stereo renderEffect (const EffectCase& c, int blockSize, int changeAt = effectChangeAt)
{
    auto p = quiet();
    c.setUp (p);
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };
    SfxRack rack;
    rack.prepare (spec);
    rack.updateParameters (p, spec);

    Stereo in, out;

    for (int ch = 0; ch < 2; ++ch)
        in.ch[ch] = out.ch[ch] = makeDi (effectSamples, ch);

    for (int start = 0; start < effectSamples;)
    {
        int n = std::min (blockSize, effectSamples - start);

        if (start < changeAt && start + n > changeAt)
            n = changeAt - start;

        if (start == changeAt)
            c.automate (p);

        float* channels[] { out.ch[0].data() + start, out.ch[1].data() + start };
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) n);

        if (rack.isActive (p))
        {
            rack.updateParameters (p, spec);
            rack.process (juce::dsp::ProcessContextReplacing<float> (block), spec, p);
        }
        else
        {
            rack.skip (n);
        }

        start += n;
    }

    return out;
}

//==============================================================================
constexpr int presetSettleSamples = 188 * referenceBlock; // about 0.5 s: cabinet loads and smoothing
constexpr int presetSamples = 36000;

// The sample of the measured part at which the host's automation starts: inside a frame of the rack
// and of the amp engine.
constexpr int presetChangeAt = 18011;

/** A host play head with a tempo the automation may change. */
struct TempoPlayHead : juce::AudioPlayHead
{
    double bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
};

/** What a host does to the rig at one sample of the measured part. */
struct RigChange
{
    int at;
    std::function<void (juce::AudioProcessorValueTreeState&, TempoPlayHead&)> apply;
};

/** A shipped preset through the whole processor at 48 kHz. The settling part runs in 128-sample host
    blocks with the message thread's share after each (so the cabinets arrive at the same sample in
    every render), the measured part in host blocks of blockSize, split at each automation change,
    as a host with sample-accurate automation splits them. */
Stereo renderRig (const EmbeddedFile& preset, int blockSize, const std::vector<RigChange>& changes,
                  const std::function<void (juce::AudioProcessorValueTreeState&)>& setUp = {})
{
    VortaneAudioProcessor processor;
    auto& tree = processor.getValueTreeState();
    testPresets::load (processor, preset);

    if (setUp)
        setUp (tree);

    TempoPlayHead head;
    processor.setPlayHead (&head);
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> settle (2, referenceBlock);

    for (int done = 0; done < presetSettleSamples; done += referenceBlock)
    {
        settle.clear();
        processor.processBlock (settle, midi);
        processor.handleAsyncUpdate();
    }

    Stereo out;

    for (int ch = 0; ch < 2; ++ch)
        out.ch[ch] = makeDi (presetSamples, 0);

    for (int start = 0; start < presetSamples;)
    {
        int n = std::min (blockSize, presetSamples - start);

        for (const auto& change : changes)
        {
            if (start < change.at && start + n > change.at)
                n = change.at - start;

            if (start == change.at)
                change.apply (tree, head);
        }

        float* channels[] { out.ch[0].data() + start, out.ch[1].data() + start };
        juce::AudioBuffer<float> block (channels, 2, n);
        processor.processBlock (block, midi);
        start += n;
    }

    processor.releaseResources();
    processor.setPlayHead (nullptr);
    return out;
}

void setReal (juce::AudioProcessorValueTreeState& tree, const char* id, float value)
{
    auto* p = tree.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

/** The host automates the preset inside a frame of the rack and of the amp engine: the reverb is
    switched (on where the preset has it off, off where it has it on). */
Stereo renderPreset (const EmbeddedFile& preset, int blockSize, bool automate = true)
{
    std::vector<RigChange> changes;

    if (automate)
        changes.push_back ({ presetChangeAt, [] (juce::AudioProcessorValueTreeState& tree, TempoPlayHead&)
                             {
                                 auto* reverbOn = tree.getParameter (ParamIDs::reverbRackOn);
                                 reverbOn->setValueNotifyingHost (reverbOn->getValue() > 0.5f ? 0.0f : 1.0f);
                             } });

    return renderRig (preset, blockSize, changes);
}

/** A knob of the amp or of the post EQ turned by the host in eight steps, inside frames, or the
    host's tempo changed under a synced delay. */
struct RigAutomation
{
    const char* name;
    std::function<void (juce::AudioProcessorValueTreeState&)> setUp;
    std::vector<RigChange> changes;
};

std::vector<RigChange> sweep (const char* id, float from, float to)
{
    std::vector<RigChange> changes;

    for (int k = 0; k < 8; ++k)
        changes.push_back ({ presetChangeAt + 1601 * k, [=] (juce::AudioProcessorValueTreeState& tree, TempoPlayHead&)
                             { setReal (tree, id, from + (to - from) * (float) k / 7.0f); } });

    return changes;
}

const std::vector<RigAutomation>& rigAutomations()
{
    static const std::vector<RigAutomation> rows {
        { "SHI frequency swept", [] (auto& tree) { setReal (tree, ParamIDs::vorOn, 1.0f); },
          sweep (ParamIDs::vorFreq, 400.0f, 2500.0f) },
        { "amp treble swept", [] (auto& tree) { setReal (tree, ParamIDs::channelSwitch, 1.0f); },
          sweep (ParamIDs::amp7170Treble, 2.0f, 8.0f) },
        { "post EQ band swept", [] (auto& tree) { setReal (tree, ParamIDs::cabEqBypass, 0.0f); },
          sweep (ParamIDs::eq1k, -9.0f, 9.0f) },
        { "tempo changed under a synced delay",
          [] (auto& tree)
          {
              setReal (tree, ParamIDs::delayRackOn, 1.0f);
              setReal (tree, ParamIDs::delayRackSync, 1.0f);
              setReal (tree, ParamIDs::delayRackMix, 0.5f);
          },
          { { presetChangeAt, [] (auto&, TempoPlayHead& head) { head.bpm = 96.0; } } } },
    };

    return rows;
}

// FNV-1a hashes of the 128-block renders (see the top of this file).
const std::map<std::string, uint64_t>& goldenHashes()
{
    static const std::map<std::string, uint64_t> hashes {
        { "effect/delay", 0xc4567c64af81b36cull },
        { "effect/delayVibrato", 0x777e11ab9a88873bull },
        { "effect/chorus", 0xf4bcc77bbe88edb7ull },
        { "effect/reverb", 0x2d085a2abff70568ull },
        { "effect/shimmer", 0xb764972590ac118aull },
        { "effect/delaySwitchedOn", 0xddc414607bb23cb4ull },
        { "effect/chorusSwitchedOn", 0x145b8c11ae0b6d86ull },
        { "effect/rackBypass", 0x8778a79a4824b7c2ull },
        { "preset/00s Chorus Bass.zel", 0xf5dd94538b3b1c7ull },
        { "preset/Bass Crunch.zel", 0xc1286e71095aeb9bull },
        { "preset/BEEF 1.zel", 0xf79f33cd0c74637ull },
        { "preset/BEEF 2.zel", 0xa205bbbfae9a3dbull },
        { "preset/BEEF 3.zel", 0xfc360666cdf7829full },
        { "preset/Big Beautiful Reverb.zel", 0xa379e74938878d7full },
        { "preset/Big Lead.zel", 0x78dbd587d417290aull },
        { "preset/Chunky Boi.zel", 0x3eb8998a37f920dbull },
        { "preset/Clean Arpeggio.zel", 0x93791cfe98db3a47ull },
        { "preset/CRUNCHYNUT.zel", 0xfbee048aa99b6b2bull },
        { "preset/Default.zel", 0x1b95c3c3d50b8dcfull },
        { "preset/DISTANT TIDE CLEAN.zel", 0x3c841f123cda903full },
        { "preset/FAST N THRASH.zel", 0xcaa85f603cdbe423ull },
        { "preset/FAST.zel", 0x84b8a7c9e0b892ebull },
        { "preset/HC RIFF 2.zel", 0xbd9800c2454dd15bull },
        { "preset/HC RIFF.zel", 0xd7ff78a3c6da1ccfull },
        { "preset/HEAVY 1.zel", 0x8f1e0e5b70aa503full },
        { "preset/HEAVY 2.zel", 0xf61f5e227da3bf83ull },
        { "preset/HEAVY 3.zel", 0xe361ae7160a1f103ull },
        { "preset/HEAVY 4.zel", 0x8fdfa895c53719bfull },
        { "preset/HIGHER PLACE CLEAN.zel", 0x6655c8978ad295a6ull },
        { "preset/LEAD N KICKIN.zel", 0x72d337b5b9faf450ull },
        { "preset/Marshallesque.zel", 0x15c21ce4f8d78443ull },
        { "preset/Metal Machine.zel", 0x2411d70959d76e83ull },
        { "preset/Mid N Roll.zel", 0x9415f9a9e47642f3ull },
        { "preset/Midrange Goodness.zel", 0xd4ba7056a387fff3ull },
        { "preset/Modern Rhythm Tone.zel", 0xedbd01e11cc76d9full },
        { "preset/Reverby Lead.zel", 0x8f2fd6ec4a062c33ull },
        { "preset/Rhythm Attack.zel", 0xba255931249ffb33ull },
        { "preset/Rhythm Old Radio FX.zel", 0xd24797832af86d07ull },
        { "preset/RIFF CITY.zel", 0x26fec30ca351fbe3ull },
        { "preset/RIFF MACHINE.zel", 0x1bb615d3580cbec3ull },
        { "preset/SOLO MACHINE.zel", 0x458fd49474b13ed2ull },
        { "preset/Solo.zel", 0x255e726d42b6511eull },
        { "preset/Washy Reverb.zel", 0x4e61a6ccadeb08d5ull },
    };

    return hashes;
}

void checkGolden (const std::string& name, const Stereo& reference)
{
    const auto hash = hashOf (reference);

    if (std::getenv ("VORTANE_PRINT_RENDER_HASHES") != nullptr)
        std::cout << "        { \"" << name << "\", 0x" << std::hex << hash << std::dec << "ull },\n";

    const auto golden = goldenHashes().find (name);
    ASSERT_NE (golden, goldenHashes().end()) << "no golden hash for " << name;
    EXPECT_EQ (hash, golden->second) << name << ": the 128-block render changed";
}

TEST (RackBlockSize, EachEffectAloneMatchesItsGoldenRenderAtEveryHostBlockSize)
{
    for (const auto& c : effectCases())
    {
        SCOPED_TRACE (c.name);
        checkGolden (std::string ("effect/") + c.name, renderEffect (c, referenceBlock, goldenChangeAt));
        const auto reference = renderEffect (c, referenceBlock);

        std::cout << c.name << ":";

        for (const int blockSize : blockSizes)
        {
            const auto db = largestDifferenceDb (renderEffect (c, blockSize), reference);
            std::cout << " " << blockSize << "=" << juce::String (db, 1);
            EXPECT_LT (db, limitDb) << "block size " << blockSize;
        }

        std::cout << "\n";
    }
}

TEST (RackBlockSize, EveryShippedPresetMatchesItsGoldenRenderAtEveryHostBlockSize)
{
    const auto files = listEmbeddedFiles (".zel");
    ASSERT_FALSE (files.empty());

    for (const auto& file : files)
    {
        const auto name = file.sourceFileName.toStdString();
        SCOPED_TRACE (name);
        checkGolden ("preset/" + name, renderPreset (file, referenceBlock, false));
        const auto reference = renderPreset (file, referenceBlock);

        std::cout << name << ":";

        for (const int blockSize : blockSizes)
        {
            const auto db = largestDifferenceDb (renderPreset (file, blockSize), reference);
            std::cout << " " << blockSize << "=" << juce::String (db, 1);
            EXPECT_LT (db, limitDb) << "block size " << blockSize;
        }

        std::cout << "\n";
    }
}
// The amp engine's and the post EQ's designs and the tempo the synced delay follows move on the
// engines' control frames: automation gives the same render at every host block size.
TEST (RackBlockSize, AutomatedAmpPostEqAndTempoMatchThe128BlockRenderAtEveryHostBlockSize)
{
    const auto files = listEmbeddedFiles (".zel");
    const auto defaultPreset = std::find_if (files.begin(), files.end(),
                                             [] (const auto& f) { return f.sourceFileName == "Default.zel"; });
    ASSERT_NE (defaultPreset, files.end());

    for (const auto& row : rigAutomations())
    {
        SCOPED_TRACE (row.name);
        const auto reference = renderRig (*defaultPreset, referenceBlock, row.changes, row.setUp);

        std::cout << row.name << ":";

        for (const int blockSize : blockSizes)
        {
            const auto db = largestDifferenceDb (renderRig (*defaultPreset, blockSize, row.changes, row.setUp), reference);
            std::cout << " " << blockSize << "=" << juce::String (db, 1);
            EXPECT_LT (db, limitDb) << "block size " << blockSize;
        }

        std::cout << "\n";
    }
}
} // namespace

