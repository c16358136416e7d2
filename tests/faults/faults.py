#!/usr/bin/env python3
"""The fault suite of plotrender and quorvel-import: whole runs under injected
faults.

Each row runs plotrender on a copy of an example working directory with both
outputs (--png, --ops), whose targets hold a previous picture and log, and
checks one expected outcome:

  same      status 0, transcript, log and PNG byte-identical to a faultless run
  stopped   status 1, the transcript ends with " cannot read file NAME", the
            log ends with "stop", and both files are written whole
  refused   status 2, one message on standard error with the system's reason;
            both targets keep the previous picture and log
  killed    the process dies of the signal; both targets keep the previous
            picture and log

In every row no temporary file is left behind and no input changes.

  faults.py sweep PROGRAM CALL MODE...  every call N of CALL made to fail
  faults.py import-sweep CALL MODE...   the same for the import's commit (see
                                        import_sweep)
  faults.py ROW                         one of the other rows (see ROWS below)

The shim (fault_shim.c, LD_PRELOAD) counts the calls of a family in a faultless
run first; the sweep then faults call 1, 2, ... up to that count. Environment:
PLOTRENDER, FAULT_SHIM, EXAMPLES_DIR; SANITIZED=1 for the sanitizer build.
"""

import errno
import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib

PLOTRENDER = os.environ["PLOTRENDER"]
SHIM = os.environ.get("FAULT_SHIM", "")
EXAMPLES = os.environ["EXAMPLES_DIR"]
SANITIZED = os.environ.get("SANITIZED") == "1"

EXAMPLE_OF = {"kalvane": "overlay", "duvesk": "xy"}
PREVIOUS_PNG = b"previous picture\n"
PREVIOUS_OPS = b"previous log\n"

REASON = {name: os.strerror(getattr(errno, name)) for name in ("EIO", "EAGAIN", "ENOSPC", "EFBIG", "EPIPE")}

failures = []

# plotrender's temporary files (and the previous files it keeps aside while it
# commits): NAME.plotrender-PID-XXXXXX.tmp.
PLOTRENDER_TEMPORARY = re.compile(r"\.plotrender-\d+-[a-z0-9]{6}\.tmp$")


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def kept(scratch, path, row, expected=None):
    """A mismatching output copied to $FAULT_KEEP (when set) with the one it was
    compared with, for a look afterwards."""
    keep = os.environ.get("FAULT_KEEP")
    if keep:
        os.makedirs(keep, exist_ok=True)
        stem = os.path.join(keep, re.sub(r"[^A-Za-z0-9]+", "-", row)[:100])
        shutil.copy(path, stem + ".got")
        if expected is not None:
            with open(stem + ".expected", "wb") as f:
                f.write(expected)


DATE = re.compile(rb"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d")


def undated(text):
    """kalvane's start-up line of the local date and time, as a fixed text."""
    return DATE.sub(b"YYYY-MM-DD HH:MM:SS", text, count=1)


def valid_png(data):
    """Signature, every chunk's CRC, IEND last, and the image data inflates whole."""
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return False
    pos, idat, seen_end = 8, b"", False
    while pos + 12 <= len(data):
        length = int.from_bytes(data[pos : pos + 4], "big")
        kind = data[pos + 4 : pos + 8]
        body = data[pos + 8 : pos + 8 + length]
        crc = data[pos + 8 + length : pos + 12 + length]
        if len(body) != length or len(crc) != 4 or zlib.crc32(kind + body) != int.from_bytes(crc, "big"):
            return False
        if kind == b"IDAT":
            idat += body
        pos += 12 + length
        if kind == b"IEND":
            seen_end = True
            break
    if not seen_end or pos != len(data):
        return False
    try:
        inflater = zlib.decompressobj()
        inflater.decompress(idat)
        return inflater.eof
    except zlib.error:
        return False


class Scratch:
    """A copy of the example directory (in/) and an output directory (out/)
    whose targets hold the previous picture and log."""

    def __init__(self, program):
        self.program = program
        self.root = tempfile.mkdtemp(prefix="plot-faults-")
        self.inputs = os.path.join(self.root, "in")
        self.out = os.path.join(self.root, "out")
        shutil.copytree(os.path.join(EXAMPLES, EXAMPLE_OF[program]), self.inputs)
        os.mkdir(self.out)
        self.png = os.path.join(self.out, "p.png")
        self.ops = os.path.join(self.out, "ops.txt")
        self.stdout = os.path.join(self.root, "stdout.txt")
        self.log = os.path.join(self.root, "fault.log")
        self.input_bytes = self.snapshot(self.inputs)
        self.reset()

    @staticmethod
    def snapshot(folder):
        result = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                result[name] = f.read()
        return result

    def reset(self):
        for name in os.listdir(self.out):
            os.unlink(os.path.join(self.out, name))
        with open(self.png, "wb") as f:
            f.write(PREVIOUS_PNG)
        with open(self.ops, "wb") as f:
            f.write(PREVIOUS_OPS)
        if os.path.exists(self.log):
            os.unlink(self.log)

    def args(self, png=None, ops=None):
        return [PLOTRENDER, self.program, "--dir", self.inputs, "--png", png or self.png, "--ops", ops or self.ops]

    def run(self, env=None, args=None, preexec=None, stdout=None, timeout=120):
        """Runs plotrender; returns (status, stdout bytes, stderr text). A death by
        a signal is the negative signal number."""
        full_env = dict(os.environ)
        full_env.update(env or {})
        own_stdout = stdout is None
        out = open(self.stdout, "wb") if own_stdout else stdout
        try:
            done = subprocess.run(
                args or self.args(), stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE,
                env=full_env, preexec_fn=preexec, timeout=timeout)
        finally:
            if own_stdout:
                out.close()
        transcript = b""
        if own_stdout:
            with open(self.stdout, "rb") as f:
                transcript = f.read()
        return done.returncode, transcript, done.stderr.decode(errors="replace")

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def outcome_common(self, row):
        check(self.snapshot(self.inputs) == self.input_bytes, f"{row}: an input changed")
        left = sorted(set(os.listdir(self.out)) - {"p.png", "ops.txt"})
        check(not left, f"{row}: files left behind in the output directory: {left}")

    def expect_previous(self, row):
        check(self.read(self.png) == PREVIOUS_PNG, f"{row}: the previous picture was changed")
        check(self.read(self.ops) == PREVIOUS_OPS, f"{row}: the previous log was changed")

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def reference(scratch, env=None):
    status, transcript, err = scratch.run(env)
    if not check(status == 0 and err == "", f"faultless run: status {status}, stderr {err!r}"):
        return None
    ref = (transcript, scratch.read(scratch.ops), scratch.read(scratch.png))
    check(valid_png(ref[2]), "faultless run: the PNG is not valid")
    scratch.reset()
    return ref


def expect_same(scratch, row, result, ref):
    status, transcript, err = result
    check(status == 0, f"{row}: status {status} (expected 0), stderr {err!r}")
    check(err == "", f"{row}: stderr {err!r}")
    check(undated(transcript) == undated(ref[0]), f"{row}: the transcript differs")
    check(undated(scratch.read(scratch.ops)) == undated(ref[1]), f"{row}: the operation log differs")
    if not check(scratch.read(scratch.png) == ref[2], f"{row}: the PNG differs"):
        kept(scratch, scratch.png, row, ref[2])


def expect_same_files(scratch, row, ref):
    """Both targets hold the new files of the faultless run."""
    check(scratch.read(scratch.png) == ref[2], f"{row}: the PNG is not the new one")
    check(undated(scratch.read(scratch.ops)) == undated(ref[1]), f"{row}: the log is not the new one")


def expect_refused(scratch, row, result, reason):
    status, _, err = result
    check(status == 2, f"{row}: status {status} (expected 2), stderr {err!r}")
    lines = err.splitlines()
    check(len(lines) == 1 and lines[0].startswith("plotrender: ") and lines[0].endswith(": " + reason),
          f"{row}: stderr {err!r} (expected one message ending in ': {reason}')")
    scratch.expect_previous(row)


def expect_stopped(scratch, row, result, name):
    status, transcript, err = result
    check(status == 1, f"{row}: status {status} (expected 1), stderr {err!r}")
    message = " cannot read file " + name
    check(transcript.decode(errors="replace").splitlines()[-1:] == [message],
          f"{row}: the transcript does not end with {message!r}")
    check(err == message + "\n", f"{row}: stderr {err!r}")
    check(scratch.read(scratch.ops).endswith(b"\nstop\n"), f"{row}: the log does not end with stop")
    check(valid_png(scratch.read(scratch.png)), f"{row}: the PNG is not whole")


def expect_killed(scratch, row, result, signal_number):
    status, _, err = result
    check(status == -signal_number, f"{row}: status {status} (expected death by signal {signal_number}), {err!r}")
    scratch.expect_previous(row)


# ---------------------------------------------------------------------------
# Sweeps

def shim_env(call, at=0, mode=None, scratch=None):
    env = {"LD_PRELOAD": SHIM, "FAULT_CALL": call, "FAULT_AT": str(at), "FAULT_LOG": scratch.log}
    if mode:
        env["FAULT_MODE"] = mode
    if SANITIZED:
        # The shim comes before the sanitizer's runtime in the load order.
        env["ASAN_OPTIONS"] = "verify_asan_link_order=0:detect_leaks=0"
    return env


def read_log(scratch):
    try:
        with open(scratch.log) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def call_count(scratch, call):
    scratch.reset()
    result = scratch.run(shim_env(call, scratch=scratch))
    counts = [line.split() for line in read_log(scratch) if line.startswith("count ")]
    check(result[0] == 0, f"counting run of {call}: status {result[0]}, {result[2]!r}")
    scratch.reset()
    return int(counts[-1][2]) if counts else 0


# What a fault of the target must give: the target is an input (its file name),
# an output (a temporary file, the output directory, an output name) or
# standard output.
def classify(scratch, target):
    name = os.path.basename(target)
    if target.startswith(scratch.inputs + os.sep) or target == scratch.inputs:
        return "input", name
    if target.startswith(scratch.out + os.sep) or target == scratch.out:
        return "output", name
    if target == scratch.stdout:
        return "stdout", name
    if PLOTRENDER_TEMPORARY.search(name) or name in ("p.png", "ops.txt"):
        return "output", name  # a name relative to the output directory
    return "other", target


def sweep(program, call, modes):
    scratch = Scratch(program)
    try:
        ref = reference(scratch)
        if ref is None:
            return
        count = call_count(scratch, call)
        print(f"{program}: {count} calls of {call} in a run")
        for mode in modes:
            for n in range(1, count + 1):
                row = f"{program} {call} #{n}/{count} {mode}"
                scratch.reset()
                result = scratch.run(shim_env(call, n, mode, scratch))
                faults = [line.split(" ", 3) for line in read_log(scratch) if line.startswith("fault ")]
                if not check(len(faults) == 1, f"{row}: the shim faulted {len(faults)} calls"):
                    continue
                kind, name = classify(scratch, faults[0][3] if len(faults[0]) > 3 else "")
                row += f" on {kind} {name}"
                expected_outcome(scratch, row, result, ref, call, mode, kind, name)
                scratch.outcome_common(row)
    finally:
        scratch.close()


def expect_each_whole(scratch, row, ref):
    """Each target is the previous file or the whole new one."""
    if not check(scratch.read(scratch.png) in (PREVIOUS_PNG, ref[2]), f"{row}: the PNG is neither old nor new"):
        kept(scratch, scratch.png, row, ref[2])
    check(undated(scratch.read(scratch.ops)) in (PREVIOUS_OPS, undated(ref[1])),
          f"{row}: the log is neither old nor new")


def expected_outcome(scratch, row, result, ref, call, mode, kind, name):
    # Renames come after every output is synced, one target at a time, and the
    # directory is synced after each: a fault there may find some targets
    # replaced already (each one whole).
    committing = call == "rename" or (call == "fsync" and name == "out")
    if mode in ("SIGTERM", "SIGINT", "SIGHUP"):
        status = result[0]
        check(status == -getattr(signal, mode), f"{row}: status {status} (expected death by {mode})")
        if committing:
            expect_each_whole(scratch, row, ref)
        else:
            scratch.expect_previous(row)
        return
    # plotrender writes nothing through stdio: the flushes of the C streams that
    # the C++ library makes at start and exit have nothing to lose.
    if call in ("fflush", "fclose"):
        expect_same(scratch, row, result, ref)
        return
    # Retried in place: an interrupted call, a short count, a write that would
    # block (waited for); SIGPIPE is ignored (a broken pipe is an EPIPE error).
    if mode in ("EINTR", "short", "SIGPIPE") or (mode == "EAGAIN" and call == "write"):
        expect_same(scratch, row, result, ref)
        return
    if kind == "input":
        # A fault while the outputs are checked against the inputs (the listing
        # reads quorvel.par before the run) leaves the run itself alone.
        if result[0] == 0:
            expect_same(scratch, row, result, ref)
        else:
            expect_stopped(scratch, row, result, name)
        return
    if kind in ("output", "stdout") and committing:
        # A failed rename puts back the targets renamed before it (status 2, all
        # as before); a failed directory sync after a rename leaves every target
        # new (status 3: written, maybe not on the disk yet).
        status, _, err = result
        one_line = err.startswith("plotrender: ") and err.count("\n") == 1
        if call == "rename":
            check(status == 2 and one_line and err.endswith(": " + REASON[mode] + "; every output is as it was\n"),
                  f"{row}: status {status}, stderr {err!r}")
            scratch.expect_previous(row)
        else:
            check(status == 3 and one_line and (": " + REASON[mode] + ";") in err and
                  err.endswith("every output was written and may not be on the disk yet\n"),
                  f"{row}: status {status}, stderr {err!r}")
            expect_same_files(scratch, row, ref)
        return
    if kind in ("output", "stdout"):
        expect_refused(scratch, row, result, REASON[mode])
        return
    check(False, f"{row}: a call on an unexpected file was faulted; status {result[0]}, {result[2]!r}")


def commit_sweep(call, modes):
    """A run with four outputs (--png, --svg, --pdf, --ops), every rename or
    sync of its commit failing in each mode (MODExK: K calls in a row, so that
    putting a target back fails too): status 0 with all four new; 2 with all
    four as before; 3 with all four new when a directory sync failed after a
    rename, or with a message that names each output as replaced, kept or
    missing, each claim true; a signal: each target old or new, whole. Nothing
    is left beside the targets."""
    scratch = Scratch("kalvane")
    svg = os.path.join(scratch.out, "p.svg")
    pdf = os.path.join(scratch.out, "p.pdf")
    targets = [scratch.png, svg, pdf, scratch.ops]
    previous = {scratch.png: PREVIOUS_PNG, svg: b"previous svg\n", pdf: b"previous pdf\n", scratch.ops: PREVIOUS_OPS}
    args = scratch.args() + ["--svg", svg, "--pdf", pdf]

    def reset():
        scratch.reset()
        for path, data in previous.items():
            with open(path, "wb") as f:
                f.write(data)

    def contents():
        found = {}
        for path in targets:
            found[path] = undated(scratch.read(path)) if os.path.exists(path) else None
        return found

    def pdf_masked(found):
        # The PDF's creation date differs from run to run.
        masked = dict(found)
        if masked[pdf]:
            masked[pdf] = re.sub(rb"\(D:[0-9]{14}[^)]*\)", b"(D:DATE)", masked[pdf])
        return masked

    try:
        reset()
        status, _, err = scratch.run(args=args)
        if not check(status == 0 and err == "", f"faultless four-output run: status {status}, {err!r}"):
            return
        new = pdf_masked(contents())
        old = pdf_masked({path: undated(data) for path, data in previous.items()})
        reset()
        scratch.run(env=shim_env(call, scratch=scratch), args=args)
        counts = [line.split() for line in read_log(scratch) if line.startswith("count ")]
        count = int(counts[-1][2]) if counts else 0
        print(f"four outputs: {count} calls of {call}")
        for mode_times in modes:
            mode, _, times = mode_times.partition("x")
            for n in range(1, count + 1):
                row = f"four outputs {call} #{n}/{count} {mode_times}"
                reset()
                env = shim_env(call, n, mode, scratch)
                if times:
                    env["FAULT_COUNT"] = times
                status, _, err = scratch.run(env=env, args=args)
                now = pdf_masked(contents())
                left = sorted(set(os.listdir(scratch.out)) - {os.path.basename(t) for t in targets})
                check(not left, f"{row}: files left beside the targets: {left}")
                one_line = err.startswith("plotrender: ") and err.count("\n") == 1
                if mode.startswith("SIG"):
                    check(status == -getattr(signal, mode), f"{row}: status {status}")
                    for path in targets:
                        check(now[path] in (old[path], new[path]), f"{row}: {os.path.basename(path)} is torn")
                elif status == 0:
                    check(now == new, f"{row}: status 0 but not every output new")
                elif status == 2:
                    check(one_line and now == old, f"{row}: status 2 but not every output as before: {err!r}")
                elif status == 3 and err.endswith("may not be on the disk yet\n"):
                    check(one_line and now == new, f"{row}: written but not every output new: {err!r}")
                elif status == 3:
                    claims = dict(re.findall(r"'([^']*)' (replaced|kept|missing)", err.split(":", 3)[-1]))
                    check(one_line and sorted(claims) == sorted(targets), f"{row}: the message names {claims}")
                    for path, claim in claims.items():
                        truth = {"replaced": new.get(path), "kept": old.get(path), "missing": None}[claim]
                        check(path in now and now[path] == truth, f"{row}: {os.path.basename(path)} is not {claim}")
                    check(now != old and now != new, f"{row}: status 3 for outputs all old or all new")
                else:
                    check(False, f"{row}: status {status}, {err!r}")
    finally:
        scratch.close()


# ---------------------------------------------------------------------------
# Other rows

def row_concurrent(writers, trials):
    """Several runs write the same two targets at once, each at its own screen
    size: all succeed, and each target ends up as one writer's whole file."""
    scratch = Scratch("kalvane")
    try:
        sizes = [f"{640 + 16 * i}x{480 + 8 * i}" for i in range(writers)]
        expected = set()
        for size in sizes:
            args = scratch.args() + ["--screen", size]
            status, _, err = scratch.run(args=args)
            check(status == 0, f"reference at {size}: {status} {err!r}")
            expected.add((scratch.read(scratch.png), undated(scratch.read(scratch.ops))))
        for trial in range(trials):
            scratch.reset()
            procs = [subprocess.Popen(scratch.args() + ["--screen", size], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE) for size in sizes]
            results = [(p.wait(), p.stderr.read()) for p in procs]
            for p in procs:
                p.stderr.close()
            row = f"{writers} writers, trial {trial + 1}"
            check(all(status == 0 and err == b"" for status, err in results), f"{row}: {results}")
            png, ops = scratch.read(scratch.png), undated(scratch.read(scratch.ops))
            check(png in {e[0] for e in expected}, f"{row}: the PNG is no writer's whole picture")
            check(ops in {e[1] for e in expected}, f"{row}: the log is no writer's whole log")
            scratch.outcome_common(row)
    finally:
        scratch.close()


def row_concurrent_two():
    row_concurrent(2, 20)


def row_concurrent_ten():
    row_concurrent(10, 4)


def row_closed_descriptors():
    """Standard descriptors closed at start: nothing of the transcript or of a
    message lands in an output; the outputs equal those of a normal run."""
    for program, folder in (("kalvane", None), ("kalvane", "kalvane-second-trace-format-not-recognized")):
        scratch = Scratch(program)
        try:
            if folder:
                shutil.rmtree(scratch.inputs)
                shutil.copytree(os.path.join(os.environ["TEST_DATA_DIR"], folder), scratch.inputs)
                scratch.input_bytes = scratch.snapshot(scratch.inputs)
            status, _, _ = scratch.run()
            ref = (scratch.read(scratch.ops), scratch.read(scratch.png))
            for closed in ([0], [1], [2], [0, 1, 2]):
                scratch.reset()
                row = f"{folder or 'overlay'} with descriptors {closed} closed"

                def close_them(fds=closed):
                    for fd in fds:
                        os.close(fd)

                result = scratch.run(preexec=close_them)
                check(result[0] == status, f"{row}: status {result[0]} (expected {status})")
                check(undated(scratch.read(scratch.ops)) == undated(ref[0]), f"{row}: the log differs")
                check(scratch.read(scratch.png) == ref[1], f"{row}: the PNG differs")
                scratch.outcome_common(row)
        finally:
            scratch.close()


def row_broken_pipe():
    """Standard output is a pipe whose reader is gone: status 2 with the reason,
    the targets keep the previous picture and log."""
    scratch = Scratch("kalvane")
    try:
        read_end, write_end = os.pipe()
        os.close(read_end)
        with os.fdopen(write_end, "wb") as pipe:
            result = scratch.run(stdout=pipe)
        expect_refused(scratch, "standard output to a closed pipe", result, REASON["EPIPE"])
        scratch.outcome_common("standard output to a closed pipe")
    finally:
        scratch.close()


def row_full_device():
    """The log goes to /dev/full: status 2 (no space left), the picture target
    keeps the previous picture."""
    scratch = Scratch("kalvane")
    try:
        result = scratch.run(args=scratch.args(ops="/dev/full"))
        expect_refused(scratch, "--ops /dev/full", result, REASON["ENOSPC"])
        scratch.outcome_common("--ops /dev/full")
    finally:
        scratch.close()


def row_file_size_limit():
    """ulimit -f 16 (16 KiB): the log exceeds it; status 2 (file too large)."""
    import resource

    scratch = Scratch("kalvane")
    try:
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (16 * 1024, 16 * 1024))

        result = scratch.run(preexec=limit)
        expect_refused(scratch, "ulimit -f 16", result, REASON["EFBIG"])
        scratch.outcome_common("ulimit -f 16")
    finally:
        scratch.close()


def row_memory_limits():
    """ulimit -v from too little to start up to enough for the whole run, in
    steps of 1 MiB: each run either succeeds or ends with status 2 and
    "plotrender: out of memory" (never an abort), and the targets are either
    the previous ones or the whole new ones."""
    import resource

    if SANITIZED:
        print("skipped: the sanitizer's shadow memory needs terabytes of address space")
        sys.exit(77)
    scratch = Scratch("kalvane")
    try:
        ref = reference(scratch)
        outcomes = {}
        for mib in range(4, 160):
            scratch.reset()
            limit_bytes = mib << 20

            def limit():
                resource.setrlimit(resource.RLIMIT_AS, (limit_bytes, limit_bytes))

            status, transcript, err = scratch.run(preexec=limit)
            row = f"ulimit -v {mib * 1024}"
            if status == 127 or (status != 0 and "error while loading shared libraries" in err):
                outcomes.setdefault("cannot start", []).append(mib)
                continue  # the loader could not map the program: it never ran
            if status == -6 and transcript == b"" and err == "terminate called without an active exception\n":
                # Just above the loader's limit the C++ runtime is loaded but its
                # emergency pool for exceptions is not: the first exception of the
                # start-up (the stream buffers of main's first line) cannot be made.
                # Where that edge falls moves with the program's size by a few pages.
                scratch.expect_previous(f"ulimit -v {mib * 1024}")
                outcomes.setdefault("cannot start", []).append(mib)
                continue
            outcomes.setdefault(status, []).append(mib)
            if status == 0:
                expect_same(scratch, row, (status, transcript, err), ref)
            else:
                check(status == 2 and err == "plotrender: out of memory\n", f"{row}: status {status}, {err!r}")
                scratch.expect_previous(row)
            scratch.outcome_common(row)
            if status == 0 and mib > 8:
                break
        print("outcomes by limit (MiB):", {k: (v[0], v[-1]) for k, v in outcomes.items()})
        check(2 in outcomes, "no limit ran out of memory inside the run")
        check(0 in outcomes, "no limit was large enough for the run")
    finally:
        scratch.close()


def row_live_signals():
    """SIGTERM, SIGINT and SIGHUP at random moments of real runs: each run dies
    of the signal or ends normally; each target is the previous file or a whole
    new one, and no temporary file stays."""
    import random

    scratch = Scratch("kalvane")
    try:
        ref = reference(scratch)
        rng = random.Random(15)
        for trial in range(30):
            scratch.reset()
            sig = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)[trial % 3]
            proc = subprocess.Popen(scratch.args(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, 0.12 if SANITIZED else 0.03))
            proc.send_signal(sig)
            status = proc.wait()
            row = f"live signal {sig.name} trial {trial + 1}"
            check(status in (0, -sig), f"{row}: status {status}")
            if not check(scratch.read(scratch.png) in (PREVIOUS_PNG, ref[2]), f"{row}: the PNG is torn"):
                kept(scratch, scratch.png, row, ref[2])
            check(undated(scratch.read(scratch.ops)) in (PREVIOUS_OPS, undated(ref[1])), f"{row}: the log is torn")
            scratch.outcome_common(row)
    finally:
        scratch.close()


def row_output_names_an_input():
    """An output that names an input, the other output or the file standard
    output goes to, directly or through a link: status 2 before anything is
    written."""
    for program, trace in (("kalvane", "aaz.dat"), ("duvesk", "north.dat")):
        scratch = Scratch(program)
        try:
            d = scratch.inputs
            os.symlink(os.path.join(d, trace), os.path.join(scratch.out, "link"))
            os.link(os.path.join(d, "quorvel.par"), os.path.join(scratch.out, "hard"))
            missing_listed = None
            if program == "kalvane":
                # A listed file that does not exist yet, named by another spelling.
                with open(os.path.join(d, "quorvel.par"), "rb") as f:
                    text = f.read()
                with open(os.path.join(d, "quorvel.par"), "wb") as f:
                    f.write(text.replace(b"bbz.dat", b"new.dat", 1))
                missing_listed = os.path.join(d, "sub", "..", "new.dat")
                os.mkdir(os.path.join(d, "sub"))
            cases = [
                ("--png names a trace", scratch.args(png=os.path.join(d, trace))),
                ("--ops names quorvel.par", scratch.args(ops=os.path.join(d, "quorvel.par"))),
                ("--png names a trace through ./", scratch.args(png=os.path.join(d, ".", trace))),
                ("--png is a link to a trace", scratch.args(png=os.path.join(scratch.out, "link"))),
                ("--ops is a hard link of quorvel.par", scratch.args(ops=os.path.join(scratch.out, "hard"))),
                ("--png and --ops name one file", scratch.args(png=scratch.ops)),
                ("--svg names a trace", scratch.args() + ["--svg", os.path.join(d, trace)]),
                ("--pdf and --ops name one file", scratch.args() + ["--pdf", scratch.ops]),
            ]
            if missing_listed:
                cases.append(("--png names a listed file that does not exist", scratch.args(png=missing_listed)))
            before = {name: scratch.read(os.path.join(d, name)) for name in os.listdir(d)
                      if os.path.isfile(os.path.join(d, name))}
            for what, args in cases:
                row = f"{program}: {what}"
                status, transcript, err = scratch.run(args=args)
                check(status == 2, f"{row}: status {status}")
                check(transcript == b"", f"{row}: the run started")
                check(err.startswith("plotrender: ") and err.count("\n") == 1, f"{row}: stderr {err!r}")
                after = {name: scratch.read(os.path.join(d, name)) for name in before}
                check(after == before, f"{row}: an input changed")
                scratch.expect_previous(row)
                check(not os.path.exists(os.path.join(d, "new.dat")), f"{row}: new.dat was written")
            # Standard output appended to the log's file: the log would replace it.
            row = f"{program}: standard output goes to the --ops file"
            with open(scratch.ops, "ab") as out:
                status, _, err = scratch.run(stdout=out)
            check(status == 2 and err.startswith("plotrender: ") and err.count("\n") == 1,
                  f"{row}: status {status}, stderr {err!r}")
            scratch.expect_previous(row)
        finally:
            scratch.close()


def row_vector_outputs():
    """--svg and --pdf (with --png at --scale 2) are outputs like the others: a
    faultless run writes each whole and leaves nothing behind; /dev/full as the
    SVG, an error or a signal at the last write of the run (the PDF's) give
    status 2 or the death by the signal with every target as it was; signals at
    random moments leave each target old or whole."""
    import random

    scratch = Scratch("kalvane")
    svg = os.path.join(scratch.out, "p.svg")
    pdf = os.path.join(scratch.out, "p.pdf")
    previous = {svg: b"previous svg\n", pdf: b"previous pdf\n"}

    def reset():
        scratch.reset()
        for path, data in previous.items():
            with open(path, "wb") as f:
                f.write(data)

    def args(svg_path=svg):
        return scratch.args() + ["--scale", "2", "--svg", svg_path, "--pdf", pdf]

    def whole(path):
        data = scratch.read(path)
        if path == svg:
            return data.startswith(b"<?xml") and data.endswith(b"</svg>\n")
        return data.startswith(b"%PDF-") and data.endswith(b"%%EOF\n")

    def expect_all_previous(row):
        scratch.expect_previous(row)
        for path, data in previous.items():
            check(scratch.read(path) == data, f"{row}: {os.path.basename(path)} was changed")

    def left_behind(row):
        check(scratch.snapshot(scratch.inputs) == scratch.input_bytes, f"{row}: an input changed")
        left = sorted(set(os.listdir(scratch.out)) - {"p.png", "ops.txt", "p.svg", "p.pdf"})
        check(not left, f"{row}: files left behind in the output directory: {left}")

    try:
        reset()
        row = "svg and pdf, no fault"
        status, _, err = scratch.run(args=args())
        check(status == 0 and err == "", f"{row}: status {status}, stderr {err!r}")
        check(valid_png(scratch.read(scratch.png)), f"{row}: the PNG is not valid")
        check(whole(svg) and whole(pdf), f"{row}: the SVG or the PDF is not whole")
        left_behind(row)

        reset()
        row = "--svg /dev/full"
        result = scratch.run(args=args(svg_path="/dev/full"))
        check(result[0] == 2 and result[2].endswith(": " + REASON["ENOSPC"] + "\n"),
              f"{row}: status {result[0]}, stderr {result[2]!r}")
        expect_all_previous(row)
        left_behind(row)

        if SHIM:
            reset()
            scratch.run(env=shim_env("write", scratch=scratch), args=args())
            counts = [line.split() for line in read_log(scratch) if line.startswith("count ")]
            last = int(counts[-1][2]) if counts else 0
            for mode in ("ENOSPC", "SIGTERM"):
                reset()
                row = f"{mode} at the last write, #{last}"
                result = scratch.run(env=shim_env("write", last, mode, scratch), args=args())
                faults = [line.split(" ", 3) for line in read_log(scratch) if line.startswith("fault ")]
                target = os.path.basename(faults[0][3]) if faults and len(faults[0]) > 3 else ""
                check(target.startswith("p.pdf.plotrender-") and PLOTRENDER_TEMPORARY.search(target),
                      f"{row}: the fault hit {target!r}, not the PDF's temporary file")
                if mode == "SIGTERM":
                    check(result[0] == -signal.SIGTERM, f"{row}: status {result[0]}")
                else:
                    check(result[0] == 2 and result[2].endswith(": " + REASON["ENOSPC"] + "\n"),
                          f"{row}: status {result[0]}, stderr {result[2]!r}")
                expect_all_previous(row)
                left_behind(row)

        rng = random.Random(13)
        for trial in range(12):
            reset()
            sig = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)[trial % 3]
            proc = subprocess.Popen(args(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, 0.3 if SANITIZED else 0.08))
            proc.send_signal(sig)
            status = proc.wait()
            row = f"svg and pdf, live signal {sig.name} trial {trial + 1}"
            check(status in (0, -sig), f"{row}: status {status}")
            for path in (svg, pdf):
                check(scratch.read(path) == previous[path] or whole(path), f"{row}: {path} is torn")
            left_behind(row)
    finally:
        scratch.close()


def row_output_links():
    """Links at the outputs as protected_symlinks has it: another user's link in
    a sticky, world-writable directory (made with chown -h nobody, so root
    only), a loop and a link to nothing are refused with status 2 and the
    file behind the link is untouched; the running user's own link there is
    followed."""
    scratch = Scratch("kalvane")
    try:
        sticky = os.path.join(scratch.root, "sticky")
        os.mkdir(sticky)
        os.chmod(sticky, 0o1777)
        system = os.path.join(scratch.root, "system-file")
        with open(system, "wb") as f:
            f.write(b"system\n")
        own = os.path.join(sticky, "own.png")
        os.symlink(system, own)
        loop = os.path.join(scratch.out, "loop.png")
        os.symlink(os.path.join(scratch.out, "loop2.png"), loop)
        os.symlink(loop, os.path.join(scratch.out, "loop2.png"))
        nowhere = os.path.join(scratch.out, "nowhere.png")
        os.symlink(os.path.join(scratch.root, "missing", "x.png"), nowhere)
        cases = [("a link loop", loop, "is a loop of symbolic links"),
                 ("a link to nothing", nowhere, "which does not exist")]
        if os.geteuid() == 0:
            foreign = os.path.join(sticky, "foreign.png")
            os.symlink(system, foreign)
            subprocess.run(["chown", "-h", "nobody", foreign], check=True)
            cases.append(("another user's link in a sticky directory", foreign, "which is not followed"))
        else:
            print("not root: the sticky-directory case is left out")
        for what, png, text in cases:
            status, transcript, err = scratch.run(args=scratch.args(png=png))
            check(status == 2 and transcript == b"" and text in err and err.count("\n") == 1,
                  f"{what}: status {status}, stderr {err!r}")
            scratch.expect_previous(what)
            check(scratch.read(system) == b"system\n", f"{what}: the file behind the link changed")
        status, _, err = scratch.run(args=scratch.args(png=own))
        check(status == 0, f"the running user's own link in a sticky directory: status {status}, {err!r}")
        check(valid_png(scratch.read(system)), "the own link: the PNG did not replace the file it points to")
        check(os.path.islink(own), "the own link: the link was replaced")
    finally:
        scratch.close()


# ---------------------------------------------------------------------------
# The import: its working directory under faults, kills, races and hostile paths

IMPORT = os.environ.get("QUORVEL_IMPORT", "")
IMPORT_DATA = os.environ.get("IMPORT_DATA_DIR", "")
IMPORT_INPUT = "three-components.mseed"
# The previous import (a later window) and the new one (the whole file) write
# the same three names; their trace files tell them apart by their start times.
PREVIOUS_ARGS = ["--start", "2024-03-01T12:00:01"]
TEMPORARY = re.compile(r"\.quorvel-import-\d+-[a-z0-9]{6}\.tmp$")
# The previous quorvel.par an import keeps until the traces only it lists are gone.
KEPT_LIST = re.compile(r"^quorvel\.par\.quorvel-import-\d+-oldpa[r0-9]\.tmp$")
# A narrower import over the previous one: the previous E and N traces are
# listed by no quorvel.par once it is in place.
NARROW_ARGS = ["--force", "--select", "*.*.*.HHZ"]


class ImportScratch:
    """A scratch root with the import's input, a saved previous import (prev/)
    and the directory each run writes (d/)."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="import-faults-")
        self.input = os.path.join(self.root, IMPORT_INPUT)
        shutil.copy(os.path.join(IMPORT_DATA, IMPORT_INPUT), self.input)
        self.dir = os.path.join(self.root, "d")
        self.previous = os.path.join(self.root, "prev")
        self.log = os.path.join(self.root, "fault.log")
        status, _, err = self.run(["--dir", self.previous] + PREVIOUS_ARGS)
        check(status == 0, f"the previous import: status {status}, {err!r}")
        # A previous import of other channels: none of its names is written anew.
        self.other = os.path.join(self.root, "prev-other")
        done = subprocess.run([IMPORT, "--dir", self.other, os.path.join(IMPORT_DATA, "test.mseed")],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        check(done.returncode == 0, f"the other previous import: {done.stderr!r}")

    def args(self, extra=()):
        return [IMPORT, "--dir", self.dir] + list(extra) + [self.input]

    def run(self, extra=(), env=None, preexec=None, stdout=subprocess.DEVNULL, dir_args=True):
        full_env = dict(os.environ)
        full_env.update(env or {})
        args = [IMPORT] + list(extra) + [self.input] if not dir_args or "--dir" in extra else self.args(extra)
        done = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                              env=full_env, preexec_fn=preexec, timeout=120)
        return done.returncode, b"", done.stderr.decode(errors="replace")

    def reset(self, scenario):
        shutil.rmtree(self.dir, ignore_errors=True)
        if scenario in ("force", "narrow"):
            shutil.copytree(self.previous, self.dir, symlinks=True)
        elif scenario == "beside":
            shutil.copytree(self.other, self.dir, symlinks=True)
        if os.path.exists(self.log):
            os.unlink(self.log)

    def snapshot(self):
        if not os.path.isdir(self.dir):
            return None
        return Scratch.snapshot(self.dir)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def one_import(row, folder, allow_temporaries=False, allow_kept=False):
    """DIR's quorvel.par, if any, lists only trace files of one import (each
    listed file's title line carries the start time quorvel.par gives it: its
    legend line's "start TIME", or the caption's window start when the traces
    share one); the set of start times found; temporary files are left only when
    allowed (a killed run), the previous quorvel.par's kept list only after a
    failure."""
    names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    left = [n for n in names if TEMPORARY.search(n) and not (allow_kept and KEPT_LIST.match(n))]
    check(allow_temporaries or not left, f"{row}: temporary files left: {left}")
    par = os.path.join(folder, "quorvel.par")
    if not os.path.exists(par):
        return set()
    with open(par) as f:
        lines = f.read().splitlines()
    count = int(lines[0].split()[1])
    caption = lines[1 + count].split() if len(lines) > 1 + count else []
    window_start = caption[caption.index("to") - 1] if "to" in caption[1:] else None
    starts = set()
    for line in lines[1:1 + count]:
        words = line.split()
        name = words[0]
        start = words[words.index("start") + 1] if "start" in words[:-1] else window_start
        path = os.path.join(folder, name)
        if not check(os.path.isfile(path), f"{row}: quorvel.par lists {name}, which is missing"):
            continue
        with open(path) as f:
            title = f.readline()
        check(title.endswith("  " + start + " UTC\n"), f"{row}: {name} ({title.strip()!r}) is not from "
              f"the import that wrote quorvel.par (start {start})")
        starts.add(start)
    check(len(starts) <= 1, f"{row}: quorvel.par lists traces of several imports: {starts}")
    return starts


def only_listed(row, folder):
    """DIR holds quorvel.par and the files it lists, nothing else: no temporary
    file, no kept list, no trace file that no quorvel.par lists."""
    names = set(os.listdir(folder))
    with open(os.path.join(folder, "quorvel.par")) as f:
        lines = f.read().splitlines()
    listed = {line.split()[0] for line in lines[1:1 + int(lines[0].split()[1])]}
    check(names == listed | {"quorvel.par"}, f"{row}: DIR holds more than its quorvel.par lists: "
          f"{sorted(names - listed - {'quorvel.par'})}")


def claims_hold(row, err, folder, previous, new):
    """Each claim of a status-3 message about what DIR holds, checked against DIR
    (previous and new: the files of the previous and of the new import)."""
    def content(name):
        try:
            with open(os.path.join(folder, name), "rb") as f:
                return f.read()
        except (FileNotFoundError, IsADirectoryError):
            return None

    par = content("quorvel.par")
    if "left without a quorvel.par" in err or "holds no quorvel.par" in err:
        check(par is None, f"{row}: the message says there is no quorvel.par, but there is one: {err!r}")
    named = re.search(r"it is (.+) now\n$", err)
    if named:
        check(os.path.exists(named.group(1)), f"{row}: the message names a file that does not exist: {err!r}")
    if "the previous import whole" in err:
        check(par == previous["quorvel.par"], f"{row}: the message says the previous import is whole: {err!r}")
    if "the new import is in place" in err:
        check(par == new["quorvel.par"], f"{row}: the message says the new import is in place: {err!r}")
    placed = re.search(r"(\d+) trace files? of the (\d+) new ones are in place", err)
    if placed:
        found = sum(1 for name, data in new.items() if name != "quorvel.par" and content(name) == data)
        check(found == int(placed.group(1)), f"{row}: {found} new trace files are in place: {err!r}")


def import_sweep(call, modes, scenarios=("new", "force")):
    """Every call of CALL (rename: the commit's renames; fsync: every file and
    directory sync) fails in each mode (MODExK: K calls in a row), into a new
    DIR, under --force over a previous import, with a narrower selection over
    it, and over a previous import of other channels. Status 0: the new import whole; 1: DIR as it was; 3: a message whose
    every claim about what DIR holds is true; a signal: the death by it. In each
    case DIR's quorvel.par, if any, lists the traces of one import, and the next
    import leaves DIR holding its quorvel.par and the files it lists alone."""
    if not IMPORT or not SHIM:
        print("skipped: no import or shim")
        sys.exit(77)
    scratch = ImportScratch()
    try:
        for scenario in scenarios:
            previous = Scratch.snapshot(scratch.other if scenario == "beside" else scratch.previous)
            extra = {"new": [], "force": ["--force"], "narrow": NARROW_ARGS, "beside": ["--force"]}[scenario]
            scratch.reset(scenario)
            status, _, err = scratch.run(extra, env=shim_env(call, scratch=scratch))
            check(status == 0, f"{scenario}: counting run: status {status}, {err!r}")
            new = one_import(f"{scenario} faultless", scratch.dir)
            new_files = scratch.snapshot()
            counts = [line.split() for line in read_log(scratch) if line.startswith("count ")]
            count = int(counts[-1][2]) if counts else 0
            print(f"import {scenario}: {count} calls of {call}")
            for mode_times in modes:
                mode, _, times = mode_times.partition("x")
                for n in range(1, count + 1):
                    row = f"import {scenario} {call} #{n}/{count} {mode_times}"
                    scratch.reset(scenario)
                    before = scratch.snapshot()
                    env = shim_env(call, n, mode, scratch)
                    if times:
                        env["FAULT_COUNT"] = times
                    status, _, err = scratch.run(extra, env=env)
                    killed = mode.startswith("SIG")
                    starts = one_import(row, scratch.dir, allow_temporaries=killed, allow_kept=status == 3)
                    if killed:
                        check(status == -getattr(signal, mode), f"{row}: status {status}")
                    elif status == 0:
                        check(starts == new, f"{row}: status 0 but not the new import")
                    elif status == 1:
                        check(scratch.snapshot() == before, f"{row}: status 1 but DIR changed")
                        check(err.endswith("is left as it was\n"), f"{row}: stderr {err!r}")
                    else:
                        check(status == 3 and err.startswith("quorvel-import: ") and err.count("\n") == 1 and
                              ("in place" in err or "left without" in err or "put back" in err),
                              f"{row}: status {status}, {err!r}")
                        claims_hold(row, err, scratch.dir, previous, new_files)
                    # The next import finds no stale temporary file and ends whole;
                    # after a failure it removes what the failed one left.
                    if killed or status == 3 or scenario in ("narrow", "beside"):
                        status, _, err = scratch.run(extra if scenario == "narrow" else ["--force"])
                        check(status == 0, f"{row}, the next import: status {status}, {err!r}")
                        one_import(f"{row}, the next import", scratch.dir)
                        only_listed(f"{row}, the next import", scratch.dir)
    finally:
        scratch.close()


def row_import_kill():
    """kill -9 at random moments of --force imports over a previous one: DIR
    always holds one import's traces under its quorvel.par, and the next import
    removes what the killed one left."""
    import random

    if not IMPORT:
        sys.exit(77)
    scratch = ImportScratch()
    try:
        rng = random.Random(21)
        outcomes = {}
        for trial in range(40):
            scratch.reset("force")
            proc = subprocess.Popen(scratch.args(["--force"]), stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, 0.06 if SANITIZED else 0.014))
            proc.kill()
            status = proc.wait()
            outcomes[status] = outcomes.get(status, 0) + 1
            row = f"kill -9 trial {trial + 1}"
            one_import(row, scratch.dir, allow_temporaries=True)
            status, _, err = scratch.run(["--force"])
            check(status == 0, f"{row}, the next import: status {status}, {err!r}")
            one_import(f"{row}, the next import", scratch.dir)
        print("outcomes:", outcomes)
    finally:
        scratch.close()


def row_import_concurrent():
    """Two imports into one new DIR at once, then two --force imports over a
    previous one: one of each pair writes, the other refuses (status 1) or runs
    after it; DIR ends with one whole import."""
    if not IMPORT:
        sys.exit(77)
    scratch = ImportScratch()
    try:
        for scenario, extra in (("new", []), ("force", ["--force"])):
            for trial in range(15):
                scratch.reset(scenario)
                procs = [subprocess.Popen(scratch.args(extra), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                         for _ in range(2)]
                results = sorted((p.wait(), p.stderr.read().decode()) for p in procs)
                for p in procs:
                    p.stderr.close()
                row = f"two imports {scenario}, trial {trial + 1}"
                statuses = [r[0] for r in results]
                if scenario == "new":
                    check(statuses == [0, 1], f"{row}: {results}")
                else:
                    check(statuses in ([0, 0], [0, 1]), f"{row}: {results}")
                for status, err in results:
                    if status == 1:
                        check("another quorvel-import is writing" in err or "already holds" in err,
                              f"{row}: {err!r}")
                check(len(one_import(row, scratch.dir)) == 1, f"{row}: no whole import")
    finally:
        scratch.close()


def row_import_hostile_paths():
    """Outputs the import must not write: its own input (directly and through a
    link), another user's link in a sticky directory, a link loop; an input
    path with a newline, which must not add a line to the trace file."""
    if not IMPORT:
        sys.exit(77)
    scratch = ImportScratch()
    try:
        def refused_with(row, args, status_expected, text):
            status, _, err = scratch.run(args, dir_args=False)
            check(status == status_expected and text in err and err.count("\n") == 1,
                  f"{row}: status {status}, stderr {err!r}")

        with open(scratch.input, "rb") as f:
            original = f.read()
        d = scratch.dir
        os.mkdir(d)
        same = os.path.join(d, "XX.QRV..HHZ.asc")
        shutil.copy(scratch.input, same)
        status, _, err = subprocess.run([IMPORT, "--dir", d, same], capture_output=True).returncode, b"", ""
        check(status == 2, f"input in DIR under a trace's name: status {status}")
        with open(same, "rb") as f:
            check(f.read() == original, "input in DIR under a trace's name: the input changed")
        os.unlink(same)
        os.symlink(scratch.input, same)
        refused_with("a link in DIR to the input", ["--dir", d], 2, "would overwrite the input")
        with open(scratch.input, "rb") as f:
            check(f.read() == original, "a link in DIR to the input: the input changed")
        check(sorted(os.listdir(d)) == ["XX.QRV..HHZ.asc"], "a link in DIR to the input: DIR changed")
        os.unlink(same)
        os.symlink(os.path.join(d, "loop-b"), same)
        os.symlink(same, os.path.join(d, "loop-b"))
        refused_with("a link loop", ["--dir", d], 2, "is a loop of symbolic links")

        if os.geteuid() == 0:
            sticky = os.path.join(scratch.root, "sticky")
            os.mkdir(sticky)
            os.chmod(sticky, 0o1777)
            system = os.path.join(scratch.root, "system-file")
            with open(system, "w") as f:
                f.write("system\n")
            os.symlink(system, os.path.join(sticky, "XX.QRV..HHE.asc"))
            subprocess.run(["chown", "-h", "nobody", os.path.join(sticky, "XX.QRV..HHE.asc")], check=True)
            refused_with("another user's link in a sticky directory", ["--dir", sticky], 2, "is not followed")
            with open(system) as f:
                check(f.read() == "system\n", "another user's link in a sticky directory: the file changed")
            check(not os.path.exists(os.path.join(sticky, "quorvel.par")), "sticky: quorvel.par written")
        else:
            print("not root: the sticky-directory case is left out")

        odd = os.path.join(scratch.root, "d\n       50(6i12)                      99")
        os.mkdir(odd)
        odd_input = os.path.join(odd, IMPORT_INPUT)
        shutil.copy(scratch.input, odd_input)
        out = os.path.join(scratch.root, "odd-out")
        status = subprocess.run([IMPORT, "--dir", out, odd_input], capture_output=True).returncode
        check(status == 0, f"a path with a newline: status {status}")
        with open(os.path.join(out, "XX.QRV..HHZ.asc")) as f:
            lines = f.read().splitlines()
        check(lines[1].startswith("% written by ") and "\\n" in lines[1], f"a path with a newline: {lines[1]!r}")
        check(lines[2].startswith("% "), f"a path with a newline: a line was added: {lines[2]!r}")
    finally:
        scratch.close()


def row_import_cleanup():
    """The clean-up of what earlier imports left removes only what an import could
    have written: a user's file that fits the pattern stays; the temporary file
    of a listed trace whose process id lives (PID 1: an import killed in another
    PID namespace) goes; another user's file stays."""
    if not IMPORT:
        sys.exit(77)
    scratch = ImportScratch()
    try:
        scratch.reset("force")
        users = os.path.join(scratch.dir, "notes.quorvel-import-999999-abcdef.tmp")
        stale = os.path.join(scratch.dir, "XX.QRV..HHZ.asc.quorvel-import-1-abc123.tmp")
        theirs = os.path.join(scratch.dir, "XX.QRV..HHE.asc.quorvel-import-1-f0r31g.tmp")
        for path in (users, stale, theirs):
            with open(path, "w") as f:
                f.write("left\n")
        root = os.geteuid() == 0
        if root:
            os.chown(theirs, 65534, 65534)
        status, _, err = scratch.run(["--force"])
        check(status == 0, f"cleanup: status {status}, {err!r}")
        check(os.path.exists(users), "cleanup: a user's file that fits the pattern was removed")
        check(not os.path.exists(stale), "cleanup: the temporary file of a killed import (PID 1) stayed")
        check(not root or os.path.exists(theirs), "cleanup: another user's file was removed")
        if not root:
            print("not root: the other user's file is left out")
    finally:
        scratch.close()


def row_import_limits():
    """ulimit -f and a closed pipe: status 1 with "File too large" or a broken
    pipe, no temporary file, no new directory."""
    import resource

    if not IMPORT:
        sys.exit(77)
    scratch = ImportScratch()
    try:
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (2048, 2048))

        scratch.reset("new")
        status, _, err = scratch.run(preexec=limit)
        check(status == 1 and err.count("\n") == 1 and REASON["EFBIG"] in err, f"ulimit -f: {status} {err!r}")
        check(not os.path.exists(scratch.dir), "ulimit -f: DIR was left")
        scratch.reset("force")
        before = scratch.snapshot()
        status, _, err = scratch.run(["--force"], preexec=limit)
        check(status == 1 and REASON["EFBIG"] in err, f"ulimit -f, --force: {status} {err!r}")
        check(scratch.snapshot() == before, "ulimit -f, --force: DIR changed")

        scratch.reset("new")
        read_end, write_end = os.pipe()
        os.close(read_end)
        with os.fdopen(write_end, "wb") as pipe:
            status, _, err = scratch.run(stdout=pipe)
        check(status == 1 and REASON["EPIPE"] in err and err.count("\n") == 1, f"closed pipe: {status} {err!r}")
        check(not os.path.exists(scratch.dir), "closed pipe: DIR was left")
    finally:
        scratch.close()


# ---------------------------------------------------------------------------
# plotrender's temporary files of killed runs

def row_stale_temporaries():
    """kill -9 at random moments of runs with two outputs, each followed by a
    normal run: after it nothing is left beside the targets. Then planted names:
    only this target's temporary files of a process that is gone, of the running
    user and not locked, are removed; a live process's, another target's, a
    locked one, another user's (as root) and names of another form stay."""
    import random

    scratch = Scratch("kalvane")
    try:
        ref = reference(scratch)
        rng = random.Random(29)
        left_by_kills = 0
        for trial in range(30):
            scratch.reset()
            proc = subprocess.Popen(scratch.args(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0, 0.12 if SANITIZED else 0.03))
            proc.kill()
            proc.wait()
            left_by_kills += len(set(os.listdir(scratch.out)) - {"p.png", "ops.txt"})
            row = f"kill -9 trial {trial + 1}, the next run"
            result = scratch.run()
            expect_same(scratch, row, result, ref)
            scratch.outcome_common(row)
        print(f"{left_by_kills} temporary files left by 30 kills, all removed by the next runs")

        gone = subprocess.Popen(["true"])
        gone.wait()
        live = subprocess.Popen(["sleep", "60"])
        scratch.reset()
        planted = {
            f"p.png.plotrender-{gone.pid}-abcdef.tmp": True,
            f"ops.txt.plotrender-{gone.pid}-zzzzzz.tmp": True,
            f"p.png.plotrender-{live.pid}-abcdef.tmp": False,
            f"other.png.plotrender-{gone.pid}-abcdef.tmp": False,
            f"p.png.plotrender-{gone.pid}-abcdef.txt": False,
            f"p.png.quorvel-import-{gone.pid}-abcdef.tmp": False,
            f"p.png.plotrender-{gone.pid}-locked.tmp": False,
        }
        for name in planted:
            with open(os.path.join(scratch.out, name), "wb") as f:
                f.write(b"left\n")
        foreign = f"p.png.plotrender-{gone.pid}-nobody.tmp"
        if os.geteuid() == 0:
            with open(os.path.join(scratch.out, foreign), "wb") as f:
                f.write(b"left\n")
            subprocess.run(["chown", "nobody", os.path.join(scratch.out, foreign)], check=True)
            planted[foreign] = False
        holder = hold_lock(os.path.join(scratch.out, f"p.png.plotrender-{gone.pid}-locked.tmp"), fcntl.LOCK_EX)
        try:
            result = scratch.run()
        finally:
            holder.kill()
            holder.wait()
            live.kill()
            live.wait()
        expect_same(scratch, "planted temporary files", result, ref)
        for name, removed in planted.items():
            check(os.path.exists(os.path.join(scratch.out, name)) != removed,
                  f"planted {name}: {'not removed' if removed else 'removed'}")
    finally:
        scratch.close()


# ---------------------------------------------------------------------------
# Standard output, the readers' lock

def row_standard_output_is_an_input():
    """Standard output (the transcript, or an output '-') that is one of the
    run's inputs, by device and inode: status 2, "input file is output file",
    before anything is read or written; an output '-' on a closed standard
    output: status 2 (Bad file descriptor). The import's summary likewise."""
    for program, trace in (("kalvane", "aaz.dat"), ("duvesk", "north.dat")):
        scratch = Scratch(program)
        try:
            d = scratch.inputs
            os.link(os.path.join(d, trace), os.path.join(scratch.root, "hard-link"))
            cases = [
                ("--png - appended to quorvel.par", os.path.join(d, "quorvel.par"), os.O_APPEND, ["--png", "-"]),
                ("--ops - read-write on a trace", os.path.join(d, trace), 0, ["--ops", "-"]),
                ("the transcript appended to quorvel.par", os.path.join(d, "quorvel.par"), os.O_APPEND, []),
                ("the transcript into a hard link of a trace", os.path.join(scratch.root, "hard-link"),
                 os.O_APPEND, []),
            ]
            for what, target, flags, extra in cases:
                row = f"{program}: {what}"
                args = [PLOTRENDER, program, "--dir", d, "--png", scratch.png, "--ops", scratch.ops]
                if extra:
                    args[args.index(extra[0]) + 1] = extra[1]
                fd = os.open(target, os.O_RDWR | flags)
                try:
                    done = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=fd, stderr=subprocess.PIPE,
                                          timeout=120)
                finally:
                    os.close(fd)
                err = done.stderr.decode(errors="replace")
                check(done.returncode == 2 and err.count("\n") == 1 and "input file is output file" in err,
                      f"{row}: status {done.returncode}, stderr {err!r}")
                scratch.outcome_common(row)
                scratch.expect_previous(row)
            row = f"{program}: --png - with standard output closed"
            status, _, err = scratch.run(args=scratch.args(png="-"), preexec=lambda: os.close(1), stdout=subprocess.DEVNULL)
            check(status == 2 and err.endswith(": " + os.strerror(errno.EBADF) + " (it was closed)\n"),
                  f"{row}: status {status}, stderr {err!r}")
            scratch.expect_previous(row)
        finally:
            scratch.close()
    if IMPORT:
        scratch = ImportScratch()
        try:
            with open(scratch.input, "rb") as f:
                original = f.read()
            fd = os.open(scratch.input, os.O_WRONLY | os.O_APPEND)
            try:
                done = subprocess.run(scratch.args(), stdin=subprocess.DEVNULL, stdout=fd, stderr=subprocess.PIPE,
                                      timeout=120)
            finally:
                os.close(fd)
            err = done.stderr.decode(errors="replace")
            check(done.returncode == 2 and "input file is output file" in err and err.count("\n") == 1,
                  f"the import's summary appended to its input: status {done.returncode}, stderr {err!r}")
            with open(scratch.input, "rb") as f:
                check(f.read() == original, "the import's summary appended to its input: the input changed")
            check(not os.path.exists(scratch.dir), "the import's summary appended to its input: DIR was made")
        finally:
            scratch.close()


def hold_lock(path, kind):
    """A process that holds flock(kind) on the directory path until it is
    killed, as a plot (LOCK_SH) or an import (LOCK_EX) would; returned once it
    holds the lock."""
    code = ("import fcntl, os, sys, time\n"
            "fd = os.open(sys.argv[1], os.O_RDONLY)\n"
            "fcntl.flock(fd, int(sys.argv[2]))\n"
            "print('held', flush=True)\n"
            "time.sleep(600)\n")
    proc = subprocess.Popen([sys.executable, "-c", code, path, str(kind)], stdout=subprocess.PIPE)
    proc.stdout.readline()
    return proc


def row_import_waits_for_readers():
    """The lock between plots and imports: an import waits for a plot that
    reads DIR and writes once it is let go; refuses after 10 s of a plot that
    keeps it (DIR unchanged, a message that says DIR is being read); plotrender
    waits for an import the same way and refuses after 10 s; a killed import
    holds nothing."""
    if not IMPORT:
        sys.exit(77)
    scratch = ImportScratch()
    try:
        import threading

        scratch.reset("force")
        reader = hold_lock(scratch.dir, fcntl.LOCK_SH)
        threading.Timer(1.0, reader.kill).start()
        start = time.monotonic()
        status, _, err = scratch.run(["--force"])
        reader.wait()
        check(status == 0 and time.monotonic() - start >= 0.9,
              f"an import beside a plot for 1 s: status {status} after {time.monotonic() - start:.1f} s, {err!r}")
        check(len(one_import("an import beside a plot", scratch.dir)) == 1, "an import beside a plot: not whole")

        scratch.reset("force")
        before = scratch.snapshot()
        reader = hold_lock(scratch.dir, fcntl.LOCK_SH)
        start = time.monotonic()
        status, _, err = scratch.run(["--force"])
        waited = time.monotonic() - start
        reader.kill()
        reader.wait()
        check(status == 1 and "is being read by a plot" in err and err.count("\n") == 1 and 9.5 <= waited < 60,
              f"an import beside a plot that keeps reading: status {status} after {waited:.1f} s, {err!r}")
        check(scratch.snapshot() == before, "an import beside a plot that keeps reading: DIR changed")

        plot = Scratch("kalvane")
        try:
            writer = hold_lock(plot.inputs, fcntl.LOCK_EX)
            start = time.monotonic()
            status, transcript, err = plot.run()
            waited = time.monotonic() - start
            writer.kill()
            writer.wait()
            check(status == 2 and transcript == b"" and "is being written by quorvel-import" in err and
                  err.count("\n") == 1 and 9.5 <= waited < 60,
                  f"plotrender beside an import that keeps writing: status {status} after {waited:.1f} s, {err!r}")
            plot.expect_previous("plotrender beside an import that keeps writing")
            writer = hold_lock(plot.inputs, fcntl.LOCK_EX)
            writer.kill()
            writer.wait()
            start = time.monotonic()
            status, _, err = plot.run()
            check(status == 0 and time.monotonic() - start < 5,
                  f"plotrender after a killed import: status {status} after {time.monotonic() - start:.1f} s, {err!r}")
        finally:
            plot.close()
    finally:
        scratch.close()


def row_readers_and_imports():
    """plotrender reads DIR while --force imports replace it over and over, the
    two imports in turn: every picture is the picture of one of them whole
    (never one import's quorvel.par over the other's traces), every run and every
    import succeeds."""
    if not IMPORT:
        sys.exit(77)
    import threading

    scratch = ImportScratch()
    try:
        variants = (PREVIOUS_ARGS, [])
        pictures = []
        out = os.path.join(scratch.root, "p.png")
        for extra in variants:
            scratch.reset("new")
            status, _, err = scratch.run(extra)
            check(status == 0, f"import {extra}: status {status}, {err!r}")
            done = subprocess.run([PLOTRENDER, "kalvane", "--dir", scratch.dir, "--png", out],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
            check(done.returncode == 0, f"picture of {extra}: status {done.returncode}, {done.stderr!r}")
            with open(out, "rb") as f:
                pictures.append(f.read())
        check(pictures[0] != pictures[1], "the two imports draw the same picture")
        import_statuses = []
        stop = threading.Event()

        def imports():
            turn = 0
            while not stop.is_set():
                status, _, err = scratch.run(["--force"] + variants[turn % 2])
                import_statuses.append((status, err))
                turn += 1

        importer = threading.Thread(target=imports)
        importer.start()
        mixed = 0
        try:
            for trial in range(60):
                done = subprocess.run([PLOTRENDER, "kalvane", "--dir", scratch.dir, "--png", out],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
                row = f"read {trial + 1} during imports"
                if not check(done.returncode == 0, f"{row}: status {done.returncode}, {done.stderr!r}"):
                    continue
                with open(out, "rb") as f:
                    if f.read() not in pictures:
                        mixed += 1
        finally:
            stop.set()
            importer.join()
        check(mixed == 0, f"{mixed} of 60 pictures drawn during imports were of no one import")
        check(import_statuses and all(s == 0 for s, _ in import_statuses),
              f"imports beside the reads: {[r for r in import_statuses if r[0] != 0][:3]}")
        print(f"{len(import_statuses)} imports beside 60 reads")
    finally:
        scratch.close()


ROWS = {
    "concurrent-two": row_concurrent_two,
    "concurrent-ten": row_concurrent_ten,
    "closed-descriptors": row_closed_descriptors,
    "broken-pipe": row_broken_pipe,
    "full-device": row_full_device,
    "file-size-limit": row_file_size_limit,
    "memory-limits": row_memory_limits,
    "live-signals": row_live_signals,
    "output-names-an-input": row_output_names_an_input,
    "vector-outputs": row_vector_outputs,
    "output-links": row_output_links,
    "import-kill": row_import_kill,
    "import-concurrent": row_import_concurrent,
    "import-hostile-paths": row_import_hostile_paths,
    "import-limits": row_import_limits,
    "import-cleanup": row_import_cleanup,
    "stale-temporaries": row_stale_temporaries,
    "standard-output-is-an-input": row_standard_output_is_an_input,
    "import-waits-for-readers": row_import_waits_for_readers,
    "readers-and-imports": row_readers_and_imports,
}


def main():
    if sys.argv[1] == "sweep":
        sweep(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif sys.argv[1] == "commit-sweep":
        commit_sweep(sys.argv[2], sys.argv[3:])
    elif sys.argv[1] == "import-sweep":
        import_sweep(sys.argv[2], sys.argv[3:])
    elif sys.argv[1] == "import-sweep-narrow":
        import_sweep(sys.argv[2], sys.argv[3:], scenarios=("narrow", "beside"))
    else:
        ROWS[sys.argv[1]]()
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
