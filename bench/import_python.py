#!/usr/bin/python3
"""The processing of quorvel-import's benchmark, done the way a small NumPy and
SciPy script does it, for bench/import-run to time beside the import:

  import_python.py OUTDIR START_SECONDS COUNT FILE.sac...

reads each little-endian SAC file, takes COUNT samples from START_SECONDS after
its first sample, removes the least-squares line, applies a Hann taper of 0.05,
a 4th-order Butterworth bandpass 0.1-1 Hz forward and backward (sosfilt twice,
from rest) and writes an ASCII trace file in the import's format (a title, a
comment, the format line "(1p5e17.8)", five values of nine significant digits
in 17 characters a line)."""
import os
import sys

import numpy as np
from scipy import signal


def main():
    out, start, count = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
    os.makedirs(out, exist_ok=True)
    for path in sys.argv[4:]:
        header = np.fromfile(path, dtype="<f4", count=70)
        ints = np.fromfile(path, dtype="<i4", count=40, offset=280)
        text = np.fromfile(path, dtype="S8", count=24, offset=440)
        delta, npts = float(header[0]), int(ints[9])
        first = int(round(start / delta))
        x = np.fromfile(path, dtype="<f4", count=npts, offset=632)[first:first + count].astype(np.float64)
        x = signal.detrend(x, type="linear")
        w = int(np.floor(0.05 * len(x)))
        ramp = 0.5 * (1 - np.cos(np.pi * np.arange(w) / w))
        x[:w] *= ramp
        x[len(x) - w:] *= ramp[::-1]
        sos = signal.butter(4, [0.1, 1], "bandpass", fs=1 / delta, output="sos")
        x = signal.sosfilt(sos, signal.sosfilt(sos, x)[::-1])[::-1]
        code = ".".join(t.decode().strip() for t in (text[21], text[0], b"", text[20]))
        with open(os.path.join(out, code + ".asc"), "w") as f:
            f.write(code + "\n% bandpass 0.1-1 Hz 4, zero phase\n")
            f.write("%10d%-20s%10g\n" % (len(x), "(1p5e17.8)", delta))
            full = len(x) // 5 * 5
            np.savetxt(f, x[:full].reshape(-1, 5), fmt="%17.8e", delimiter="")
            if full < len(x):
                np.savetxt(f, x[full:].reshape(1, -1), fmt="%17.8e", delimiter="")


main()
