#!/usr/bin/env python3
"""Write the 35 shipped presets to Resources/Presets/<Bank>/<Name>.zel.

Every preset starts from the factory default sound and changes only what makes
its character; the values are in each parameter's own units, as stored. The
files are written in the shipped layout: an XML declaration, the root with
presetSchemaVersion 2 and productVersion 1.5.0, one PARAM per parameter in
natural case-blind id order, the user impulse-response element, two-space
indentation, " />" closers and LF line ends. The plug-in reads this layout and
its own writer's layout alike.

Factory cabinets by number (the catalogue's order):
   1 ARAGONITE    open-back 1x12        13 IVORY I       condenser 2x12, airy
   2 BRONZE I     dark vintage 2x12     14 IVORY II
   3 BRONZE II                          15 LITHIUM I     small 1x10, nasal
   4 CARBIDE I    tight modern 4x12     16 LITHIUM II
   5 COBALT I     classic 4x12          17 OBSIDIAN I    bright modern 4x12
   6 COBALT II                          18 OBSIDIAN II
   7 COBALT III                         19 OBSIDIAN III
   8 COPPER I     balanced 2x12         20 STEEL I       snappy 4x10
   9 COPPER II                          21 STEEL II
  10 COPPER III                         22 STEEL III
  11 GRAPHITE I   ribbon on a 4x12      23 TUNGSTEN I    oversized 4x12, deep
  12 GRAPHITE II                        24 TUNGSTEN II

Delay divisions: 0 1/1, 1 1/2D, 2 1/2, 3 1/2T, 4 1/4D, 5 1/4, 6 1/4T, 7 1/8D,
8 1/8, 9 1/8T, 10 1/16D, 11 1/16, 12 1/16T, 13 1/32.

Loudness: every preset but Default gets an output trim from
tools/preset-trims.txt (lines "<Bank>/<Name> <dB>") on top of its outputGain,
so that the presets sit at the level of the Default preset.

Usage:
  python3 tools/make_presets.py [--out DIR]
  python3 tools/make_presets.py --levels FILE   first add (Default's level -
      level) to each preset's trim, with FILE holding lines
      "<Bank>/<Name> <level dB>" as printed by the loudness render test, save
      the trims, then write the files.
"""
import argparse
import re
import statistics
import sys
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "Resources" / "Presets"
TRIMS = Path(__file__).resolve().parent / "preset-trims.txt"
REFERENCE = "Factory/Default"

# The factory default sound, as stored in Default.zel.
DEFAULT = {
    "amp7170Bass": "5", "amp7170Bloom": "5", "amp7170Bright": "0", "amp7170Depth": "5",
    "amp7170Djent": "0", "amp7170Gain": "5", "amp7170HPF": "1", "amp7170Master": "5",
    "amp7170Mid": "5", "amp7170Output": "0", "amp7170PowerAmp6L6": "1", "amp7170Presence": "5",
    "amp7170SagOn": "0", "amp7170Treble": "5", "ampKleanOutput": "0", "cab1Delay": "0",
    "cab1Index": "1", "cab1On": "1", "cab1PhaseFlip": "0", "cab1Vol": "0", "cab2Delay": "0",
    "cab2Index": "7", "cab2On": "1", "cab2PhaseFlip": "0", "cab2Vol": "0", "cabBlend": "0",
    "cabBypass": "0", "cabEqBypass": "1", "cabEqHPF": "80", "cabEqLPF": "9000.001",
    "channelSwitch": "1", "chorusRackDepth": "0.25", "chorusRackMix": "0.5", "chorusRackOn": "0",
    "chorusRackPrePost": "1", "chorusRackRate": "0.15", "compPedalCompression": "5",
    "compPedalOutput": "0", "delayRackDivision": "5", "delayRackFeedback": "0.5",
    "delayRackLevel": "0", "delayRackMix": "0.25", "delayRackModDepth": "0.5",
    "delayRackModMode": "0", "delayRackOn": "0", "delayRackStereoMode": "0", "delayRackSync": "1",
    "delayRackTime": "250", "dynaCompMode": "0", "eq1k": "0", "eq2k": "0", "eq4k": "0", "eq8k": "0",
    "eq60": "0", "eq125": "0", "eq250": "0", "eq500": "0", "gateThreshold": "0",
    "hpfInputNew": "140", "inputGain": "0", "kleanBass": "5", "kleanBright": "0", "kleanDepth": "5",
    "kleanDjent": "0", "kleanHPF": "1", "kleanMaster": "5", "kleanMid": "5", "kleanPowerAmp6L6": "1",
    "kleanPresence": "5", "kleanSagOn": "0", "kleanTreble": "5", "kleanVol1": "5", "kleanVol2": "5",
    "vorAmount": "0.5", "vorDriveDb": "18", "vorFreq": "1000", "vorOn": "0", "monoStereoMode": "0",
    "outputGain": "0", "overdrivePedalBite": "5", "overdrivePedalDrive": "5",
    "overdrivePedalTone": "5", "overdrivePedalVintageMode": "0", "overdrivePedalVolume": "0",
    "preampHighPassFreq": "130", "preampLowPassFreq": "5500", "reverbRackDecay": "0.5",
    "reverbRackHpf": "50", "reverbRackLpf": "6000", "reverbRackMix": "0.25", "reverbRackOn": "0",
    "reverbRackPredelay": "20", "reverbRackShimmer": "0", "safeMode": "0", "shortRoomMix": "0",
    "tabBypassAmp": "0", "tabBypassCab": "0", "tabBypassPedals": "0", "tabBypassSfx": "0",
    "tsDriveMode": "0", "unmudOn": "0", "unmudThresh": "-6",
}

# id -> (lowest, highest)
RANGES = {
    "inputGain": (-30, 30), "outputGain": (-30, 30), "gateThreshold": (-100, 0),
    "ampKleanOutput": (-30, 30), "amp7170Output": (-30, 30),
    "delayRackTime": (20, 2000), "delayRackFeedback": (0.01, 1.5), "delayRackLevel": (-12, 12),
    "delayRackDivision": (0, 13), "reverbRackPredelay": (0, 200), "reverbRackHpf": (20, 20000),
    "reverbRackLpf": (20, 20000), "chorusRackRate": (0.1, 5), "compPedalOutput": (-16, 16),
    "overdrivePedalVolume": (-12, 12), "vorDriveDb": (0, 36), "vorFreq": (30, 5000),
    "cab1Index": (1, 24), "cab2Index": (1, 24), "cab1Vol": (-60, 10), "cab2Vol": (-60, 10),
    "cab1Delay": (0, 2), "cab2Delay": (0, 2), "unmudThresh": (-24, 0), "cabEqHPF": (20, 400),
    "cabEqLPF": (1000, 20000), "hpfInputNew": (10, 1000), "preampLowPassFreq": (1000, 20000),
    "preampHighPassFreq": (10, 1000), "monoStereoMode": (0, 1),
}
for band in ("eq60", "eq125", "eq250", "eq500", "eq1k", "eq2k", "eq4k", "eq8k"):
    RANGES[band] = (-12, 12)

# Sounds shared by several presets.
CLEAN_777 = {"channelSwitch": 0, "kleanVol1": 3.5, "kleanVol2": 5, "kleanMaster": 6, "kleanBright": 1}
# The 777 stays clean only with its volumes low and the input trimmed: the presets named clean
# override CLEAN_777's volumes and trim their input (at most 3 % THD for a 440 Hz sine peaking at
# -12 dBFS), and their output trims make up the level.
CRUNCH_777 = {"channelSwitch": 0, "kleanVol1": 7, "kleanVol2": 6.5, "kleanMid": 6.5}
TIGHT_BOOST = {"tsDriveMode": 1, "overdrivePedalDrive": 0.5, "overdrivePedalTone": 6.5,
               "overdrivePedalVolume": 6, "overdrivePedalBite": 6}
LEAD_BOOST = {"tsDriveMode": 1, "overdrivePedalDrive": 2, "overdrivePedalTone": 6,
              "overdrivePedalVolume": 3}
STEREO_DELAY = {"delayRackOn": 1, "delayRackSync": 1, "delayRackStereoMode": 1, "monoStereoMode": 1}
BASS_INPUT = {"hpfInputNew": 30, "preampHighPassFreq": 40}

FACTORY = {
    "00s Chorus Bass": {
        **BASS_INPUT, "channelSwitch": 0, "kleanVol1": 4.5, "kleanVol2": 5.5, "kleanBass": 6.5,
        "kleanMid": 5.5, "kleanTreble": 4.5, "kleanBright": 0, "dynaCompMode": 1,
        "compPedalCompression": 6, "compPedalOutput": 2, "chorusRackOn": 1, "chorusRackPrePost": 0,
        "chorusRackRate": 0.6, "chorusRackDepth": 0.45, "chorusRackMix": 0.5, "cab1Index": 20,
        "cab2Index": 24, "cabBlend": 0.35, "cabEqBypass": 0, "cabEqHPF": 35, "cabEqLPF": 6000,
        "eq60": 2, "eq125": 1.5, "eq4k": -2, "outputGain": 2,
    },
    "Bass Crunch": {
        **BASS_INPUT, "channelSwitch": 0, "kleanVol1": 7, "kleanVol2": 6, "kleanBass": 6,
        "kleanMid": 6.5, "vorOn": 1, "vorDriveDb": 22, "vorFreq": 800, "vorAmount": 0.5,
        "dynaCompMode": 1, "compPedalCompression": 4, "cab1Index": 21, "cab2Index": 23,
        "cabBlend": 0.4, "outputGain": -1,
    },
    "Big Beautiful Reverb": {
        **CLEAN_777, "kleanTreble": 6, "reverbRackOn": 1, "reverbRackDecay": 0.85,
        "reverbRackMix": 0.4, "reverbRackPredelay": 40, "reverbRackShimmer": 0.2,
        "reverbRackHpf": 150, "reverbRackLpf": 7000, "cab1Index": 13, "cab2Index": 9,
        "cabBlend": 0.3, "monoStereoMode": 1, "outputGain": 3,
    },
    "Big Lead": {
        **LEAD_BOOST, **STEREO_DELAY, "amp7170Gain": 7.5, "amp7170Bloom": 6, "amp7170Mid": 6.5,
        "amp7170Presence": 5.5, "delayRackDivision": 4, "delayRackFeedback": 0.35,
        "delayRackMix": 0.25, "reverbRackOn": 1, "reverbRackMix": 0.2, "reverbRackDecay": 0.6,
        "gateThreshold": -65, "cab1Index": 5, "cab2Index": 11, "cabBlend": 0.3, "outputGain": -3,
    },
    "Chunky Boi": {
        "amp7170Gain": 6.5, "amp7170Bass": 6.5, "amp7170Mid": 4, "amp7170Djent": 1,
        "amp7170Depth": 6, "gateThreshold": -60, "unmudOn": 1, "unmudThresh": -8,
        "cab1Index": 23, "cab2Index": 4, "cabBlend": 0.5, "outputGain": -3,
    },
    "Clean Arpeggio": {
        **CLEAN_777, **STEREO_DELAY, "dynaCompMode": 1, "compPedalCompression": 3.5,
        "chorusRackOn": 1, "chorusRackRate": 0.8, "chorusRackDepth": 0.35, "chorusRackMix": 0.4,
        "delayRackDivision": 7, "delayRackFeedback": 0.4, "delayRackMix": 0.3,
        "reverbRackOn": 1, "reverbRackMix": 0.2, "cab1Index": 14, "cab2Index": 1, "cabBlend": 0.4,
        "outputGain": 3, "kleanMaster": 4, "inputGain": -14, "kleanVol1": 0, "kleanVol2": 0,
    },
    "Default": {},
    "Marshallesque": {
        **CRUNCH_777, "kleanPowerAmp6L6": 0, "kleanMid": 7, "kleanTreble": 6.5, "kleanPresence": 6,
        "kleanVol2": 6, "cab1Index": 6, "cab2Index": 7, "cabBlend": 0.3, "shortRoomMix": 0.1,
        "outputGain": -1,
    },
    "Metal Machine": {
        **TIGHT_BOOST, "amp7170Gain": 8, "amp7170Djent": 1, "amp7170Bass": 5.5, "amp7170Mid": 4.5,
        "amp7170Treble": 6.5, "gateThreshold": -55, "unmudOn": 1, "unmudThresh": -8,
        "cab1Index": 4, "cab2Index": 17, "cabBlend": 0.35, "outputGain": -4,
    },
    "Mid N Roll": {
        **CRUNCH_777, "kleanMid": 8, "kleanVol1": 6, "kleanVol2": 7, "cab1Index": 8, "cab2Index": 3,
        "cabBlend": 0.3, "shortRoomMix": 0.12, "outputGain": -1,
    },
    "Midrange Goodness": {
        "amp7170Gain": 5.5, "amp7170Mid": 7.5, "amp7170Bass": 4.5, "amp7170Treble": 5.5,
        "tsDriveMode": 1, "overdrivePedalDrive": 3, "overdrivePedalVintageMode": 1,
        "cabEqBypass": 0, "eq60": -2, "eq500": 1, "eq1k": 2, "cab1Index": 5, "cab2Index": 10,
        "cabBlend": 0.4, "outputGain": -2,
    },
    "Modern Rhythm Tone": {
        "amp7170Gain": 7, "amp7170Djent": 1, "amp7170Bass": 6, "amp7170Mid": 4.5,
        "amp7170Treble": 6, "amp7170Presence": 6.5, "amp7170Depth": 6, "gateThreshold": -58,
        "unmudOn": 1, "cab1Index": 18, "cab2Index": 24, "cabBlend": 0.45, "outputGain": -3,
    },
    "Reverby Lead": {
        **LEAD_BOOST, "amp7170Gain": 6.5, "amp7170Bloom": 6.5, "amp7170Mid": 6, "reverbRackOn": 1,
        "reverbRackDecay": 0.7, "reverbRackMix": 0.35, "reverbRackPredelay": 60,
        "reverbRackShimmer": 0.1, "delayRackOn": 1, "delayRackDivision": 5, "delayRackMix": 0.15,
        "delayRackFeedback": 0.3, "gateThreshold": -65, "cab1Index": 12, "cab2Index": 7,
        "cabBlend": 0.3, "monoStereoMode": 1, "outputGain": -2,
    },
    "Rhythm Attack": {
        **TIGHT_BOOST, "amp7170Gain": 6, "amp7170Presence": 7, "amp7170Treble": 6.5,
        "amp7170Bright": 1, "gateThreshold": -60, "cab1Index": 22, "cab2Index": 4, "cabBlend": 0.4,
        "outputGain": -3,
    },
    "Rhythm Old Radio FX": {
        "channelSwitch": 0, "kleanVol1": 6, "kleanVol2": 6, "kleanMid": 7, "kleanBass": 3,
        "preampLowPassFreq": 4000, "cabEqBypass": 0, "cabEqHPF": 400, "cabEqLPF": 3000,
        "eq60": -12, "eq125": -8, "eq1k": 4, "eq2k": 3, "delayRackOn": 1, "delayRackSync": 0,
        "delayRackTime": 90, "delayRackFeedback": 0.15, "delayRackMix": 0.15,
        "delayRackModMode": 1, "delayRackModDepth": 0.3, "cab1Index": 15, "cab2Index": 16,
        "cabBlend": 0.5, "outputGain": 4,
    },
    "Solo": {
        **LEAD_BOOST, **STEREO_DELAY, "amp7170Gain": 7, "amp7170Bloom": 7, "amp7170Mid": 6.5,
        "delayRackDivision": 4, "delayRackFeedback": 0.4, "delayRackMix": 0.25,
        "reverbRackOn": 1, "reverbRackMix": 0.2, "gateThreshold": -65, "cab1Index": 5,
        "cab2Index": 13, "cabBlend": 0.25, "outputGain": -3,
    },
    "Washy Reverb": {
        **CLEAN_777, **STEREO_DELAY, "reverbRackOn": 1, "reverbRackDecay": 0.95,
        "reverbRackMix": 0.55, "reverbRackShimmer": 0.35, "reverbRackPredelay": 80,
        "chorusRackOn": 1, "chorusRackRate": 0.3, "chorusRackDepth": 0.5, "delayRackDivision": 2,
        "delayRackFeedback": 0.55, "delayRackMix": 0.3, "delayRackModDepth": 0.6,
        "cab1Index": 14, "cab2Index": 2, "cabBlend": 0.5, "outputGain": 3,
    },
}

VOR = {
    "BEEF 1": {
        "amp7170Gain": 7, "amp7170Bass": 7, "amp7170Depth": 7, "vorOn": 1, "vorDriveDb": 20,
        "vorFreq": 600, "vorAmount": 0.35, "gateThreshold": -60, "cab1Index": 23, "cab2Index": 24,
        "cabBlend": 0.5, "outputGain": -3,
    },
    "BEEF 2": {
        "amp7170Gain": 7.5, "amp7170Mid": 5.5, "amp7170Bass": 6.5, "vorOn": 1, "vorDriveDb": 24,
        "vorFreq": 900, "vorAmount": 0.4, "gateThreshold": -58, "cab1Index": 4, "cab2Index": 11,
        "cabBlend": 0.4, "outputGain": -3.5,
    },
    "BEEF 3": {
        **TIGHT_BOOST, "amp7170Gain": 8, "amp7170Bass": 6.5, "amp7170Depth": 6.5,
        "gateThreshold": -55, "cab1Index": 24, "cab2Index": 19, "cabBlend": 0.35, "outputGain": -4,
    },
    "CRUNCHYNUT": {
        **CRUNCH_777, "kleanVol1": 7.5, "kleanVol2": 6, "kleanPowerAmp6L6": 0, "vorOn": 1,
        "vorFreq": 1500, "vorAmount": 0.4, "cab1Index": 9, "cab2Index": 6, "cabBlend": 0.35,
        "outputGain": -1.5,
    },
    "DISTANT TIDE CLEAN": {
        **CLEAN_777, **STEREO_DELAY, "kleanVol1": 3, "delayRackDivision": 5,
        "delayRackFeedback": 0.55, "delayRackMix": 0.35, "delayRackModDepth": 0.5,
        "reverbRackOn": 1, "reverbRackDecay": 0.8, "reverbRackMix": 0.4, "reverbRackShimmer": 0.25,
        "chorusRackOn": 1, "chorusRackRate": 0.4, "cab1Index": 13, "cab2Index": 1, "cabBlend": 0.5,
        "outputGain": 3.5, "kleanMaster": 4, "inputGain": -10, "kleanVol1": 2, "kleanVol2": 0,
    },
    "FAST N THRASH": {
        **TIGHT_BOOST, "amp7170Gain": 7.5, "amp7170Mid": 3.5, "amp7170Treble": 7,
        "amp7170Djent": 1, "gateThreshold": -52, "cab1Index": 17, "cab2Index": 20, "cabBlend": 0.3,
        "outputGain": -4,
    },
    "FAST": {
        "amp7170Gain": 6.8, "amp7170Djent": 1, "amp7170Treble": 6, "gateThreshold": -55,
        "cab1Index": 4, "cab2Index": 21, "cabBlend": 0.3, "outputGain": -3,
    },
    "HC RIFF 2": {
        "amp7170Gain": 7, "amp7170Mid": 6, "amp7170Bass": 6.5, "vorOn": 1, "vorDriveDb": 18,
        "vorFreq": 1200, "gateThreshold": -58, "cab1Index": 7, "cab2Index": 23, "cabBlend": 0.4,
        "outputGain": -3,
    },
    "HC RIFF": {
        "amp7170Gain": 6.5, "tsDriveMode": 1, "overdrivePedalDrive": 3.5,
        "overdrivePedalVintageMode": 1, "gateThreshold": -60, "cab1Index": 3, "cab2Index": 5,
        "cabBlend": 0.4, "outputGain": -3,
    },
    "HEAVY 1": {
        "amp7170Gain": 8, "amp7170Djent": 1, "amp7170Bass": 6, "unmudOn": 1, "gateThreshold": -56,
        "cab1Index": 18, "cab2Index": 23, "cabBlend": 0.4, "outputGain": -4,
    },
    "HEAVY 2": {
        "amp7170Gain": 8.5, "amp7170Bass": 6, "amp7170Mid": 4.5, "gateThreshold": -54,
        "cab1Index": 4, "cab2Index": 12, "cabBlend": 0.4, "outputGain": -4,
    },
    "HEAVY 3": {
        "amp7170Gain": 7.8, "vorOn": 1, "vorDriveDb": 28, "vorFreq": 1200, "vorAmount": 0.45,
        "gateThreshold": -56, "cab1Index": 19, "cab2Index": 8, "cabBlend": 0.3, "outputGain": -4,
    },
    "HEAVY 4": {
        **TIGHT_BOOST, "amp7170Gain": 9, "amp7170Djent": 1, "amp7170Mid": 4, "gateThreshold": -50,
        "unmudOn": 1, "cab1Index": 24, "cab2Index": 22, "cabBlend": 0.35, "outputGain": -5,
    },
    "HIGHER PLACE CLEAN": {
        **CLEAN_777, **STEREO_DELAY, "kleanVol1": 4, "reverbRackOn": 1, "reverbRackShimmer": 0.5,
        "reverbRackDecay": 0.85, "reverbRackMix": 0.4, "delayRackDivision": 7,
        "delayRackFeedback": 0.35, "delayRackMix": 0.25, "chorusRackOn": 1,
        "chorusRackDepth": 0.3, "cab1Index": 14, "cab2Index": 10, "cabBlend": 0.4,
        "outputGain": 3, "kleanMaster": 4, "inputGain": -14, "kleanVol1": 2, "kleanVol2": 2,
    },
    "LEAD N KICKIN": {
        **LEAD_BOOST, "amp7170Gain": 7, "amp7170Bloom": 7.5, "amp7170Mid": 6.5, "delayRackOn": 1,
        "delayRackDivision": 7, "delayRackMix": 0.2, "delayRackFeedback": 0.3, "reverbRackOn": 1,
        "reverbRackMix": 0.2, "gateThreshold": -62, "cab1Index": 6, "cab2Index": 11,
        "cabBlend": 0.35, "outputGain": -3,
    },
    "RIFF CITY": {
        **CRUNCH_777, **LEAD_BOOST, "kleanVol1": 8, "kleanVol2": 7, "cab1Index": 8, "cab2Index": 20,
        "cabBlend": 0.35, "outputGain": -2,
    },
    "RIFF MACHINE": {
        "amp7170Gain": 6.5, "amp7170Djent": 1, "vorOn": 1, "vorDriveDb": 16, "vorFreq": 700,
        "gateThreshold": -58, "cab1Index": 17, "cab2Index": 4, "cabBlend": 0.4, "outputGain": -3,
    },
    "SOLO MACHINE": {
        **LEAD_BOOST, **STEREO_DELAY, "amp7170Gain": 7.5, "amp7170Bloom": 8, "amp7170Mid": 7,
        "delayRackDivision": 5, "delayRackFeedback": 0.45, "delayRackMix": 0.25,
        "reverbRackOn": 1, "reverbRackMix": 0.25, "gateThreshold": -64, "cab1Index": 12,
        "cab2Index": 5, "cabBlend": 0.3, "outputGain": -3,
    },
}

BANKS = {"Factory": FACTORY, "Vor": VOR}


def value_text(value):
    if isinstance(value, str):
        return value
    return ("%.4f" % value).rstrip("0").rstrip(".") or "0"


def natural_key(text):
    return [int(run) if run.isdigit() else run.lower() for run in re.split(r"(\d+)", text) if run]


def check(name, values):
    for key, text in values.items():
        if key not in DEFAULT:
            sys.exit(f"{name}: unknown parameter {key}")
        if key in RANGES:
            low, high = RANGES[key]
            if not low <= float(text) <= high:
                sys.exit(f"{name}: {key} = {text} is outside {low}..{high}")
        elif not 0 <= float(text) <= 10:
            sys.exit(f"{name}: {key} = {text} is outside 0..10")


def document(values):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<VortaneParameters presetSchemaVersion="2" productVersion="1.5.0">']
    for key in sorted(values, key=natural_key):
        lines.append(f'  <PARAM id="{key}" value="{values[key]}" />')
    lines.append('  <zelVORTANEUserIRState schemaVersion="1" cab1UseUser="0" cab2UseUser="0" '
                 'cab1UserIndex="0" cab2UserIndex="0" cab1UserPath="" cab2UserPath="" />')
    lines.append("</VortaneParameters>")
    return "\n".join(lines) + "\n"


def read_levels(path):
    levels = {}
    if Path(path).exists():
        for line in Path(path).read_text().splitlines():
            match = re.match(r"\s*(\S+/.+?)\s+(-?[\d.]+)\s*$", line)
            if match:
                levels[match.group(1)] = float(match.group(2))
    return levels


def updated_trims(trims, levels):
    target = levels.get(REFERENCE, statistics.median(levels.values()))
    trims = dict(trims)
    for preset, level in levels.items():
        if preset != REFERENCE:
            trims[preset] = round(trims.get(preset, 0.0) + target - level, 1)
    return trims


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", type=Path, default=OUT)
    parser.add_argument("--levels", type=Path, help="measured loudness per preset, to even out")
    args = parser.parse_args()

    trims = read_levels(TRIMS)
    if args.levels:
        trims = updated_trims(trims, read_levels(args.levels))
        TRIMS.write_text("".join(f"{preset} {trim:.1f}\n" for preset, trim in sorted(trims.items()) if trim))

    for bank, presets in BANKS.items():
        folder = args.out / bank
        folder.mkdir(parents=True, exist_ok=True)
        for name, overrides in presets.items():
            values = dict(DEFAULT)
            values.update({key: value_text(value) for key, value in overrides.items()})
            trim = trims.get(f"{bank}/{name}", 0.0)
            if trim and f"{bank}/{name}" != REFERENCE:
                values["outputGain"] = value_text(round(float(values["outputGain"]) + trim, 1))
            check(f"{bank}/{name}", values)
            (folder / f"{name}.zel").write_bytes(document(values).encode("utf-8"))


if __name__ == "__main__":
    main()
