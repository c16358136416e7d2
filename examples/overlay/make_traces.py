#!/usr/bin/env python3
"""Writes the example traces of examples/overlay: a synthetic local earthquake
recorded at two stations, for kalvane's colour overlay.

Station AA, about 30 km from the source, has three components (Z, N, E); station
BB, about 14 km further away, has its vertical component only. Each trace is 29 s
at 100 Hz (2900 samples) of seeded background noise, a P arrival (short period,
strongest on Z) and an S arrival (longer period, strongest on the horizontals),
each followed by a coda that decays exponentially. Every trace carries a
constant offset, as digitisers do; quorvel.par asks kalvane to remove the mean.

The four files use four layouts of the format line: (5f13.6) fixed point,
(10i7) integer counts, (4e15.7) with exponent and (1p5e14.6) with a scale
factor in front of the descriptor. Standard library only; the output is the
same on every run:

    python3 make_traces.py        (run inside examples/overlay)
"""
import math
import random

SAMPLES = 2900
INTERVAL = 0.01  # seconds
SEED = 19870421

# One phase: onset time (s), peak amplitude (counts), dominant frequency (Hz),
# decay time of its coda (s).
STATIONS = {
    "aaz": {"offset": 212.0, "noise": 6.0, "phases": [(4.00, 620.0, 9.0, 1.1), (7.40, 380.0, 4.5, 3.0)]},
    "aan": {"offset": -148.0, "noise": 7.0, "phases": [(4.02, 150.0, 8.0, 1.0), (7.43, 760.0, 3.8, 3.4)]},
    "aae": {"offset": 57.0, "noise": 7.0, "phases": [(4.01, 110.0, 8.5, 1.0), (7.45, 560.0, 4.2, 3.2)]},
    "bbz": {"offset": -35.0, "noise": 5.0, "phases": [(6.30, 330.0, 7.5, 1.4), (11.50, 260.0, 3.6, 3.8)]},
}


def band_limited_noise(rng, count, frequency, damping=0.08):
    """Gaussian noise through a two-pole resonator at frequency (Hz), scaled to
    unit standard deviation."""
    omega = 2.0 * math.pi * frequency * INTERVAL
    r = 1.0 - damping
    a1, a2 = 2.0 * r * math.cos(omega), -r * r
    y1 = y2 = 0.0
    out = []
    for _ in range(count):
        y = rng.gauss(0.0, 1.0) + a1 * y1 + a2 * y2
        out.append(y)
        y2, y1 = y1, y
    rms = math.sqrt(sum(v * v for v in out) / count) or 1.0
    return [v / rms for v in out]


def trace(rng, station):
    values = [station["offset"] + station["noise"] * v for v in band_limited_noise(rng, SAMPLES, 2.0, 0.3)]
    for onset, amplitude, frequency, decay in station["phases"]:
        wave = band_limited_noise(rng, SAMPLES, frequency)
        for i in range(SAMPLES):
            t = i * INTERVAL - onset
            if t < 0:
                continue
            rise = 1.0 - math.exp(-t / 0.08)  # a sharp but not instantaneous onset
            envelope = amplitude / 3.0 * rise * math.exp(-t / decay)
            values[i] += envelope * wave[i]
    return values


def format_line(count, descriptor):
    return f"{count:10d}{descriptor:<20s}{INTERVAL:<10g}"


def write(name, title, comments, descriptor, per_line, field):
    def writer(values):
        with open(name, "w", encoding="ascii", newline="\n") as out:
            out.write(title + "\n")
            for comment in comments:
                out.write("% " + comment + "\n")
            out.write(format_line(len(values), descriptor) + "\n")
            for i in range(0, len(values), per_line):
                out.write("".join(field(v) for v in values[i:i + per_line]) + "\n")
    return writer


def main():
    rng = random.Random(SEED)
    common = [f"synthetic local earthquake, written by make_traces.py, seed {SEED}", "100 Hz, counts"]
    layouts = {
        "aaz": write("aaz.dat", "AA Z  synthetic local event", common + ["station AA, vertical"],
                     "(5f13.6)", 5, lambda v: f"{v:13.6f}"),
        "aan": write("aan.dat", "AA N  synthetic local event", common + ["station AA, north"],
                     "(10i7)", 10, lambda v: f"{round(v):7d}"),
        "aae": write("aae.dat", "AA E  synthetic local event", common + ["station AA, east"],
                     "(4e15.7)", 4, lambda v: f"{v:15.7e}"),
        "bbz": write("bbz.dat", "BB Z  synthetic local event", common + ["station BB, vertical"],
                     "(1p5e14.6)", 5, lambda v: f"{v:14.6e}"),
    }
    for key in ("aaz", "aan", "aae", "bbz"):
        layouts[key](trace(rng, STATIONS[key]))


if __name__ == "__main__":
    main()
