#!/usr/bin/env python3
"""Writes the example traces of examples/xy: the east and north components of a
synthetic surface-wave train, for duvesk's particle-motion diagram.

The wave packet has a Gaussian envelope and a period that drifts from 9 s to
6 s (dispersion). The north component lags the east component by a phase that
turns slowly from nearly 0 to nearly 180 degrees while the amplitude ratio
north/east grows from 0.45 to 1.25, so the particle motion is an ellipse that
opens from a line tilted one way, through a near circle, to a line tilted the
other way. A little seeded noise is added. Standard library only; the output
is the same on every run:

    python3 make_traces.py        (run inside examples/xy)
"""
import math
import random

SAMPLES = 2400
INTERVAL = 0.02  # seconds
SEED = 20240611


def packet():
    rng = random.Random(SEED)
    east, north = [], []
    duration = SAMPLES * INTERVAL
    phase = 0.0
    for i in range(SAMPLES):
        t = i * INTERVAL
        u = t / duration  # 0 .. 1 along the record
        period = 9.0 - 3.0 * u
        phase += 2.0 * math.pi * INTERVAL / period
        envelope = 1000.0 * math.exp(-0.5 * ((t - 0.5 * duration) / (0.2 * duration)) ** 2)
        lag = math.radians(8.0 + 164.0 * u)
        ratio = 0.45 + 0.8 * u
        east.append(envelope * math.cos(phase) + rng.gauss(0.0, 1.5))
        north.append(envelope * ratio * math.cos(phase - lag) + rng.gauss(0.0, 1.5))
    return east, north


def write_trace(name, title, values):
    per_line = 5
    with open(name, "w", encoding="ascii", newline="\n") as out:
        out.write(title + "\n")
        out.write("% synthetic surface-wave train, velocity in nm/s\n")
        out.write(f"% written by make_traces.py, seed {SEED}\n")
        out.write(f"{len(values):10d}{'(5f12.3)':<20s}{INTERVAL:10.4f}\n")
        for i in range(0, len(values), per_line):
            out.write("".join(f"{v:12.3f}" for v in values[i:i + per_line]) + "\n")


def main():
    east, north = packet()
    write_trace("east.dat", "XY example, east component", east)
    write_trace("north.dat", "XY example, north component", north)
    with open("quorvel.par", "w", encoding="ascii", newline="\n") as out:
        out.write("1 2 16 16 0 -1200\n")
        out.write("east.dat   E component, nm/s\n")
        out.write("north.dat  N component, nm/s\n")
        out.write("Particle motion of a synthetic surface-wave train: N against E\n")


if __name__ == "__main__":
    main()
