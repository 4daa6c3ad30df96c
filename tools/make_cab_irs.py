#!/usr/bin/env python3
"""Synthesise the cabinet impulse responses shipped in Resources/Cabs/.

Every IR is made from scratch, with no recorded material: a unit impulse plus
a few short, dulled early reflections (baffle, cabinet walls and floor seen
by a close mic, which give the comb notches of a real capture) plus, in the
longer files, a faint decaying noise tail for the box and room. That
excitation then goes through a cascade of RBJ-cookbook biquads (high-pass,
peaking, shelves, low-pass). The biquads are minimum-phase, so the onset is
immediate. A raised-cosine fade over the last 5% takes the file to zero, the
result is peak-normalised to 0.98 of full scale, and it is written as mono
integer-PCM WAV.

Each family is one cabinet/mic voice. The numeral picks the mic position:
I on-axis, II off-axis (less presence and top, reflections a little later),
III further off-axis. Noise comes from random.Random seeded from the file
name, so a re-run reproduces the same bytes.

  family     voice
  ---------  ---------------------------------------------------------------
  ARAGONITE  open-back 1x12: loose low end (~85 Hz), forward 800 Hz mids
  BRONZE     dark vintage 2x12: warm low mids, early roll-off, soft presence
  CARBIDE    closed 4x12: tight big bump ~100 Hz, scooped 400 Hz, strong 3 kHz
  COBALT     closed 4x12, classic voicing: 110 Hz bump, 2 kHz bite, 3.5 kHz edge
  COPPER     closed 2x12: balanced, moderate bump, smooth 3.2 kHz presence
  GRAPHITE   ribbon mic on a 4x12: big soft lows, dark, gentle presence
  IVORY      condenser on a 2x12: bright, airy 4.5 kHz, extended top
  LITHIUM    small 1x10 box: resonance high at ~130 Hz, thin lows, nasal mids
  OBSIDIAN   bright modern 4x12: scooped mids, hard 4 kHz presence
  STEEL      closed 4x10: snappy ~115 Hz, tight mids, crisp 3.8 kHz
  TUNGSTEN   oversized 4x12: deep 80 Hz, thick 250 Hz, dark 2.6 kHz presence

Usage:
  python3 tools/make_cab_irs.py [--out DIR]     write the WAVs
  python3 tools/make_cab_irs.py --check [DIR]   re-read and measure every WAV

--check measures every file the way the plug-in's tests do (see
measure_shape) and exits non-zero if any file breaks a rule, or if its
rate/bits/length differs from FILES.
"""
import argparse
import cmath
import hashlib
import math
import random
import struct
import sys
from pathlib import Path

DEFAULT_OUT = Path(__file__).resolve().parent.parent / "Resources" / "Cabs"

# name -> (sample rate, bits, length in samples)
FILES = {
    "ARAGONITE": (44100, 24, 11414),
    "BRONZE I": (48000, 24, 4800), "BRONZE II": (48000, 24, 5353),
    "CARBIDE I": (48000, 24, 5353),
    "COBALT I": (48000, 24, 5354), "COBALT II": (48000, 24, 5353),
    "COBALT III": (48000, 24, 4800),
    "COPPER I": (48000, 24, 4800), "COPPER II": (48000, 24, 4800),
    "COPPER III": (48000, 24, 4800),
    "GRAPHITE I": (48000, 24, 4800), "GRAPHITE II": (48000, 24, 4800),
    "IVORY I": (48000, 24, 5353), "IVORY II": (48000, 24, 5354),
    "LITHIUM I": (48000, 24, 1962), "LITHIUM II": (44100, 24, 8268),
    "OBSIDIAN I": (48000, 24, 4800), "OBSIDIAN II": (44100, 24, 1412),
    "OBSIDIAN III": (48000, 24, 4800),
    "STEEL I": (48000, 24, 5353), "STEEL II": (44100, 16, 16133),
    "STEEL III": (44100, 24, 2757),
    "TUNGSTEN I": (44100, 24, 1412), "TUNGSTEN II": (44100, 24, 16579),
}

# Per family: filter chain and early reflections (delay ms, gain).
#   ("hp", f, q) / ("lp", f, q): 2nd-order high/low-pass
#   ("pk", f, dB, q): peaking EQ   ("ls"/"hs", f, dB): shelves (slope 1)
VOICES = {
    "ARAGONITE": dict(
        chain=[("hp", 75, 0.8), ("pk", 92, 2.5, 1.2), ("ls", 180, -1.5),
               ("pk", 700, 2.0, 1.2), ("pk", 2800, 7.0, 1.2),
               ("lp", 5600, 0.9), ("lp", 6400, 0.6)],
        refl=[(0.45, 0.30), (1.3, -0.22), (2.6, 0.12)]),
    "BRONZE": dict(
        chain=[("hp", 85, 1.0), ("hp", 40, 0.6), ("pk", 105, 3.5, 1.4),
               ("pk", 300, 1.5, 0.8), ("pk", 2500, 5.5, 1.2),
               ("lp", 4800, 0.85), ("lp", 5600, 0.6), ("hs", 6000, -4.0)],
        refl=[(0.35, 0.25), (1.1, -0.18), (2.2, 0.10)]),
    "CARBIDE": dict(
        chain=[("hp", 92, 1.25), ("hp", 35, 0.6), ("pk", 100, 5.0, 1.6),
               ("pk", 400, -4.0, 1.1), ("pk", 3000, 7.5, 1.4),
               ("lp", 6000, 1.0), ("lp", 6800, 0.6)],
        refl=[(0.28, 0.22), (0.9, -0.16), (1.9, 0.10)]),
    "COBALT": dict(
        chain=[("hp", 100, 1.2), ("hp", 35, 0.6), ("pk", 110, 4.0, 1.5),
               ("pk", 500, -2.0, 1.0), ("pk", 2000, 3.0, 1.5),
               ("pk", 3500, 6.5, 1.6), ("lp", 5500, 0.95), ("lp", 6400, 0.6)],
        refl=[(0.30, 0.24), (1.0, -0.17), (2.1, 0.11)]),
    "COPPER": dict(
        chain=[("hp", 90, 1.05), ("hp", 40, 0.6), ("pk", 100, 3.5, 1.4),
               ("pk", 450, -1.5, 1.0), ("pk", 3200, 7.0, 1.2),
               ("lp", 5800, 0.9), ("lp", 6600, 0.6)],
        refl=[(0.32, 0.26), (1.15, -0.18), (2.4, 0.10)]),
    "GRAPHITE": dict(
        chain=[("hp", 85, 1.1), ("hp", 40, 0.6), ("pk", 95, 4.5, 1.3),
               ("ls", 250, 2.0), ("pk", 2400, 6.0, 1.1),
               ("lp", 4600, 0.85), ("lp", 5400, 0.6), ("hs", 5500, -5.0)],
        refl=[(0.40, 0.20), (1.4, -0.14), (2.8, 0.08)]),
    "IVORY": dict(
        chain=[("hp", 92, 1.1), ("hp", 40, 0.6), ("pk", 105, 3.5, 1.4),
               ("pk", 600, -1.5, 1.0), ("pk", 4500, 7.0, 1.3),
               ("lp", 6800, 1.1), ("lp", 7200, 0.6), ("lp", 8000, 0.7)],
        refl=[(0.25, 0.28), (0.85, -0.20), (1.8, 0.12)]),
    "LITHIUM": dict(
        chain=[("hp", 125, 1.3), ("hp", 60, 0.6), ("pk", 130, 4.0, 1.6),
               ("pk", 1600, 2.0, 1.4), ("pk", 3500, 8.0, 1.4),
               ("lp", 5600, 0.9), ("lp", 6400, 0.6)],
        refl=[(0.20, 0.30), (0.7, -0.22), (1.5, 0.12)]),
    "OBSIDIAN": dict(
        chain=[("hp", 98, 1.2), ("hp", 35, 0.6), ("pk", 105, 4.5, 1.5),
               ("pk", 500, -4.5, 0.9), ("pk", 4000, 8.0, 1.4),
               ("lp", 6400, 1.05), ("lp", 7000, 0.6), ("lp", 7600, 0.7)],
        refl=[(0.27, 0.24), (0.95, -0.18), (2.0, 0.10)]),
    "STEEL": dict(
        chain=[("hp", 110, 1.2), ("hp", 40, 0.6), ("pk", 115, 4.0, 1.5),
               ("pk", 700, -2.0, 1.0), ("pk", 3800, 7.0, 1.3),
               ("lp", 6200, 0.95), ("lp", 6800, 0.6), ("lp", 7400, 0.7)],
        refl=[(0.22, 0.26), (0.8, -0.20), (1.7, 0.11)]),
    "TUNGSTEN": dict(
        chain=[("hp", 78, 1.15), ("hp", 38, 0.6), ("pk", 82, 5.0, 1.4),
               ("pk", 250, 2.5, 1.0), ("pk", 2600, 6.0, 1.2),
               ("lp", 5000, 0.9), ("lp", 5800, 0.6), ("hs", 6000, -4.0)],
        refl=[(0.38, 0.28), (1.35, -0.20), (3.0, 0.12)]),
}

# Mic position by numeral: (presence dB change, low-pass scale, delay scale).
MIC_POSITIONS = {"I": (0.0, 1.0, 1.0), "II": (-1.5, 0.93, 1.12),
                 "III": (-2.5, 0.88, 1.25)}

TAIL_MIN_LENGTH = 4000   # files at least this long get a box/room tail
TAIL_LEVEL = 0.02        # tail noise level relative to the direct impulse
FADE_FRACTION = 0.05
PEAK = 0.98


def biquad(kind, fs, f, *args):
    """RBJ cookbook coefficients (b0, b1, b2, a1, a2), normalised by a0."""
    w = 2 * math.pi * f / fs
    cw, sw = math.cos(w), math.sin(w)
    if kind in ("hp", "lp"):
        alpha = sw / (2 * args[0])
        if kind == "lp":
            b = ((1 - cw) / 2, 1 - cw, (1 - cw) / 2)
        else:
            b = ((1 + cw) / 2, -(1 + cw), (1 + cw) / 2)
        a = (1 + alpha, -2 * cw, 1 - alpha)
    elif kind == "pk":
        gain_db, q = args
        A = 10 ** (gain_db / 40)
        alpha = sw / (2 * q)
        b = (1 + alpha * A, -2 * cw, 1 - alpha * A)
        a = (1 + alpha / A, -2 * cw, 1 - alpha / A)
    elif kind in ("ls", "hs"):
        A = 10 ** (args[0] / 40)
        alpha = sw / 2 * math.sqrt(2)          # shelf slope 1
        s = 1 if kind == "ls" else -1
        r = 2 * math.sqrt(A) * alpha
        b = (A * ((A + 1) - s * (A - 1) * cw + r),
             s * 2 * A * ((A - 1) - s * (A + 1) * cw),
             A * ((A + 1) - s * (A - 1) * cw - r))
        a = ((A + 1) + s * (A - 1) * cw + r,
             -s * 2 * ((A - 1) + s * (A + 1) * cw),
             (A + 1) + s * (A - 1) * cw - r)
    else:
        raise ValueError(kind)
    return tuple(v / a[0] for v in b) + (a[1] / a[0], a[2] / a[0])


def run_biquad(x, coeffs):
    b0, b1, b2, a1, a2 = coeffs
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for v in x:
        y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, y
        out.append(y)
    return out


def split_name(name):
    family, _, numeral = name.partition(" ")
    return family, numeral or "I"


def synthesise(name, fs, length):
    """Return the IR as floats, peak-normalised to PEAK."""
    family, numeral = split_name(name)
    voice = VOICES[family]
    presence_db, lp_scale, delay_scale = MIC_POSITIONS[numeral]
    rng = random.Random(int.from_bytes(hashlib.sha256(name.encode()).digest()[:8], "little"))

    x = [0.0] * length
    x[0] = 1.0
    # Early reflections: later ones have bounced more, so they are duller.
    for n, (ms, gain) in enumerate(voice["refl"]):
        d = round(ms * 1e-3 * fs * delay_scale)
        kernel = [1.0]
        for _ in range(n + 1):
            kernel = [(a + b) / 2 for a, b in zip(kernel + [0.0], [0.0] + kernel)]
        for i, k in enumerate(kernel):
            if d + i < length:
                x[d + i] += gain * k
    # Box/room tail: low-passed noise that is 60 dB down by 80% of the file.
    if length >= TAIL_MIN_LENGTH:
        start = round(0.003 * fs)
        tau = (0.8 * length - start) / math.log(1000)
        smooth = 0.0
        for i in range(start, length):
            smooth += 0.5 * (rng.gauss(0.0, 1.0) - smooth)
            x[i] += TAIL_LEVEL * smooth * math.exp(-(i - start) / tau)

    for stage in voice["chain"]:
        kind, f, *args = stage
        if kind == "pk" and f >= 1500:
            args = [args[0] + presence_db, args[1]]
        elif kind in ("lp", "hs"):
            f *= lp_scale
        x = run_biquad(x, biquad(kind, fs, f, *args))

    fade = max(2, round(FADE_FRACTION * length))
    for i in range(fade):
        x[length - fade + i] *= 0.5 * (1 + math.cos(math.pi * i / (fade - 1)))
    peak = max(abs(v) for v in x)
    return [v * PEAK / peak for v in x]


def full_scale(bits):
    return (1 << (bits - 1)) - 1


def write_wav(path, fs, bits, samples):
    fsc, width = full_scale(bits), bits // 8
    data = b"".join(max(-fsc, min(fsc, round(v * fsc))).to_bytes(width, "little", signed=True)
                    for v in samples)
    pad = b"\0" if len(data) % 2 else b""
    fmt = struct.pack("<HHIIHH", 1, 1, fs, fs * width, width, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt + b"data" + struct.pack("<I", len(data)) + data + pad
    path.write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)


def read_wav(path):
    """Walk the RIFF chunks; return (rate, bits, integer samples)."""
    raw = path.read_bytes()
    if raw[:4] != b"RIFF" or raw[8:12] != b"WAVE":
        raise ValueError("not a RIFF/WAVE file")
    if struct.unpack_from("<I", raw, 4)[0] != len(raw) - 8:
        raise ValueError("RIFF size does not match the file size")
    pos, fmt, data = 12, None, None
    while pos < len(raw):
        if pos + 8 > len(raw):
            raise ValueError("truncated chunk header")
        cid, size = raw[pos:pos + 4], struct.unpack_from("<I", raw, pos + 4)[0]
        body = raw[pos + 8:pos + 8 + size]
        if len(body) != size or (size % 2 and pos + 8 + size >= len(raw)):
            raise ValueError(f"chunk {cid!r} truncated or missing its pad byte")
        if cid == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
        elif cid == b"data":
            data = body
        pos += 8 + size + size % 2
    if fmt is None or data is None:
        raise ValueError("missing fmt or data chunk")
    tag, channels, fs, byte_rate, align, bits = fmt
    width = bits // 8
    if tag != 1 or channels != 1 or align != width or byte_rate != fs * width:
        raise ValueError(f"unexpected format {fmt}")
    samples = [int.from_bytes(data[i:i + width], "little", signed=True)
               for i in range(0, len(data) - width + 1, width)]
    return fs, bits, samples


def fft(x):
    """In-place iterative radix-2 FFT of a list of complex (length 2^k)."""
    n = len(x)
    j = 0
    for i in range(1, n):
        bit = n >> 1
        while j & bit:
            j ^= bit
            bit >>= 1
        j |= bit
        if i < j:
            x[i], x[j] = x[j], x[i]
    size = 2
    while size <= n:
        half = size // 2
        tw = [cmath.exp(-2j * math.pi * k / size) for k in range(half)]
        for start in range(0, n, size):
            for k in range(half):
                a, b = start + k, start + k + half
                t = x[b] * tw[k]
                x[b] = x[a] - t
                x[a] += t
        size *= 2
    return x


FFT_SIZE = 65536
SMOOTH_HALF_WIDTH = 2 ** (1 / 12)   # 1/6 octave window: f/2^(1/12) .. f*2^(1/12)


def measure_shape(samples, fs, bits):
    """The six figures the cabinet rules are stated in (dB unless noted)."""
    fsc = full_scale(bits)
    bins = fft([complex(v / fsc) for v in samples] + [0j] * (FFT_SIZE - len(samples)))
    power = [abs(bins[k]) ** 2 for k in range(FFT_SIZE // 2 + 1)]
    prefix = [0.0]
    for p in power:
        prefix.append(prefix[-1] + p)

    def smoothed(k):   # mean power over bins within +-1/12 octave of bin k, in dB
        lo = max(1, math.ceil(k / SMOOTH_HALF_WIDTH))
        hi = min(FFT_SIZE // 2, math.floor(k * SMOOTH_HALF_WIDTH))
        lo, hi = min(lo, k), max(hi, k)
        return 10 * math.log10((prefix[hi + 1] - prefix[lo]) / (hi - lo + 1) + 1e-30)

    def band(f_lo, f_hi):
        k_lo, k_hi = math.ceil(f_lo * FFT_SIZE / fs), math.floor(f_hi * FFT_SIZE / fs)
        return [smoothed(k) for k in range(k_lo, k_hi + 1)]

    def mean(v):
        return sum(v) / len(v)

    presence = max(band(2000, 5000))
    mags = [abs(v) for v in samples]
    peak = max(mags)
    tail = samples[len(samples) - len(samples) // 10:]
    tail_rms = math.sqrt(sum(v * v for v in tail) / len(tail))
    return {
        "resonance": max(band(70, 140)) - mean(band(30, 45)),          # >= 6
        "presence": presence - smoothed(round(1000 * FFT_SIZE / fs)),  # >= 3
        "drop8_10k": presence - mean(band(8000, 10000)),               # >= 12
        "drop12_16k": presence - mean(band(12000, 16000)),             # >= 30
        "onset_ms": 1000 * mags.index(peak) / fs,                      # <= 1.5
        "peak": peak / fsc,                                            # 0.95..1.0
        "decay": 20 * math.log10(peak / max(tail_rms, 1e-12)),         # >= 40
    }


RULES = {
    "resonance": lambda v: v >= 6, "presence": lambda v: v >= 3,
    "drop8_10k": lambda v: v >= 12, "drop12_16k": lambda v: v >= 30,
    "onset_ms": lambda v: v <= 1.5, "peak": lambda v: 0.95 <= v <= 1.0,
    "decay": lambda v: v >= 40,
}


def check(folder):
    failures = 0
    found = {p.stem for p in folder.glob("*.wav")}
    for missing in sorted(set(FILES) - found):
        print(f"{missing}.wav: MISSING")
        failures += 1
    for name in sorted(found):
        path = folder / f"{name}.wav"
        try:
            fs, bits, samples = read_wav(path)
        except ValueError as e:
            print(f"{path.name}: BAD WAV ({e})")
            failures += 1
            continue
        problems = []
        if FILES.get(name) != (fs, bits, len(samples)):
            problems.append(f"expected {FILES.get(name)}")
        figures = measure_shape(samples, fs, bits)
        problems += [k for k, v in figures.items() if not RULES[k](v)]
        text = " ".join(f"{k}={v:.3f}" if k == "peak" else f"{k}={v:.1f}"
                        for k, v in figures.items())
        print(f"{path.name:18} {fs} {bits} {len(samples):6} {text}"
              + (f"  FAIL: {', '.join(problems)}" if problems else ""))
        failures += bool(problems)
    print("all files pass" if not failures else f"{failures} file(s) failed")
    return failures == 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true", help="measure the WAVs instead of writing")
    ap.add_argument("--out", type=Path, default=DEFAULT_OUT, help="output folder")
    ap.add_argument("folder", nargs="?", type=Path, help="folder for --check (default --out)")
    args = ap.parse_args()
    folder = args.folder or args.out
    if args.check:
        sys.exit(0 if check(folder) else 1)
    folder.mkdir(parents=True, exist_ok=True)
    for name, (fs, bits, length) in FILES.items():
        write_wav(folder / f"{name}.wav", fs, bits, synthesise(name, fs, length))
    print(f"wrote {len(FILES)} files to {folder}")


if __name__ == "__main__":
    main()
