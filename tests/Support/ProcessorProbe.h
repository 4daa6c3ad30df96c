/*
 * Static accessors that take the processor by reference and keep no state of their own, so tests
 * can read, set and reset its internals directly. Most of them load or store one atomic.
 */
#pragma once

#include "PluginProcessor.h"

/** Reaches the processor's audio-thread state for assertions. */
struct ProcessorProbe
{
    using P = VortaneAudioProcessor;

    struct Flags
    {
        bool general, toneStack, powerAmp, cab, eq, rack;
        bool operator== (const Flags& o) const
        {
            return general == o.general && toneStack == o.toneStack && powerAmp == o.powerAmp && cab == o.cab
                && eq == o.eq && rack == o.rack;
        }
    };

    /* Reading consumes: each flag is swapped to false, so a second call reports only what was set
       in between. Each exchange is atomic, the group of six is not. The values fill Flags by
       position. */
    static Flags takeFlags (P& p)
    {
        return { p.generalDirty.exchange (false), p.toneStackDirty.exchange (false), p.powerAmpDirty.exchange (false),
                 p.cabDirty.exchange (false), p.eqDirty.exchange (false), p.rackDirty.exchange (false) };
    }

    static int forcedRefreshCount (P& p) { return p.forcedRefreshCount.load(); }
    static void setForcedRefreshCount (P& p, int count) { p.forcedRefreshCount.store (count); }
    static BlockParameters& snapshot (P& p) { return p.blockParameters; }
    static bool pollerPending (P& p) { return p.poller.pending.load(); }
    static void clearPoller (P& p) { p.poller.pending.store (false); }
    static TunerEngine* tunerEngine (P& p) { return p.tunerEngine.get(); }
    static bool tunerRunning (P& p) { return p.tunerRunning.load(); }
    static uint64_t changedMask (P& p, int word) { return p.changedParameterMask[(size_t) word].load(); }
};
