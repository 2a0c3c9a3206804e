#!/usr/bin/env python3
"""The speed and memory figures of qwizard, each measured side by side with
its reference in one run, as ratios (the machine's load cancels out):

  start to the first frame in every flavour, and --version, against /bin/echo
      (medians of interleaved rounds, all on a pty);
  peak memory (VmHWM) of a terminal session in every flavour, against the
      raw-mode echo program built with the benchmarks;
  bytes written per typed digit in line input, a rub-out, column answers and
      the multiplication worksheet, in every flavour;
  a key to its echo on the EGA/VGA page in sixel against the raw-mode echo
      program, at the median and the 99th percentile;
  PaintRegion of the whole page against a memset of the page (Google
      Benchmark, repetitions interleaved).

    bench/figures.py [BUILD_DIR] [--rounds=N] [--keys=N] [--only=NAMES]

BUILD_DIR (default build) holds qwizard, qwizard_raw_echo and qwizard_bench.
NAMES is a comma-separated choice of start,memory,bytes,echo,fill.
"""
import fcntl
import json
import os
import pty
import random
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

FLAVOURS = [
    # name, configuration file, options, how the terminal answers the probes
    ("mono", b" 1 \r\n", ["--graphics=blocks"], None),
    ("cga", b" 2 \r\n", ["--graphics=blocks"], None),
    ("ega-blocks", b" 3 \r\n", ["--graphics=blocks"], None),
    ("ega-sixel", b" 3 \r\n", ["--graphics=auto"], "sixel"),
    ("ega-kitty", b" 3 \r\n", ["--graphics=auto"], "kitty"),
]

TARGETS = {
    "start": 1.2,  # first frame against /bin/echo
    "version": 1.0,  # --version against /bin/echo
    "memory_kb": 3 * 1024,
    "digit_bytes": 3,
    "pixel_digit_bytes": 256,
    "echo_p99": 1.2,
    "fill_ms": 0.2,
}


class Terminal:
    """A program on a pty of 25x80, with this script as its terminal: it
    reads what the program writes and answers the pixel-support probes as a
    sixel or kitty terminal would (or not at all)."""

    def __init__(self, argv, cwd, answers=None):
        self.answers = answers
        # All the output, grown in place: a session on the sixel page writes
        # megabytes, and copying it all on every read (or looking through it
        # all for probes) would load the machine more the longer it runs.
        self.data = bytearray()
        self.answered = 0  # how far the output has been looked at for probes
        self.t_start = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(cwd)
                os.environ["TERM"] = "xterm-256color"
                os.environ.pop("COLORTERM", None)
                os.execv(argv[0], argv)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    def _answer(self, new):
        if self.answers is None:
            return
        # What came since the last reply, but only the newest of it: a probe
        # is a few dozen bytes, and may have come split over two reads.
        text = self.data[max(self.answered, len(self.data) - new - 64):]
        reply = b""
        if b"\x1b_G" in text and b"a=q" in text and self.answers == "kitty":
            reply += b"\x1b_Gi=31;OK\x1b\\"
        if b"\x1b[c" in text:
            reply += b"\x1b[?62;4;22c" if self.answers == "sixel" else b"\x1b[?62;22c"
        if reply or b"\x1b[c" in text:
            self.answered = len(self.data)
        if reply:
            os.write(self.fd, reply)

    def read(self, timeout_s):
        """One read of what came within timeout_s; None at the end."""
        r, _, _ = select.select([self.fd], [], [], timeout_s)
        if not r:
            return b""
        try:
            chunk = os.read(self.fd, 1 << 20)
        except OSError:
            return None
        if not chunk:
            return None
        self.data += chunk
        self._answer(len(chunk))
        return chunk

    def settle(self, quiet_s=0.03, timeout_s=10.0):
        """Reads until nothing has come for quiet_s: what came, and when the
        last of it came."""
        got = b""
        last = time.monotonic()
        end = last + timeout_s
        while time.monotonic() < end:
            chunk = self.read(quiet_s)
            if chunk is None:
                break
            if not chunk:
                break
            got += chunk
            last = time.monotonic()
        return got, last

    def until(self, marker, timeout_s=5.0):
        end = time.monotonic() + timeout_s
        while marker not in self.data:
            left = end - time.monotonic()
            if left <= 0:
                return None
            if self.read(left) is None:
                return None
        return time.monotonic()

    def send(self, keys):
        os.write(self.fd, keys)

    def peak_kb(self):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return None

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass
        os.close(self.fd)


def folder_with(config):
    d = tempfile.mkdtemp(prefix="qwizard-figures-")
    if config is not None:
        with open(os.path.join(d, "QWIZARD.CFG"), "wb") as f:
            f.write(config)
    return d


def ratio_line(name, value, reference, unit, target=None):
    r = value / reference if reference else float("nan")
    goal = f"  (target at most {target:g}x)" if target else ""
    return f"  {name:<28} {value:9.3f} {unit:<3} vs {reference:9.3f} {unit:<3} = {r:5.2f}x{goal}"


# --- start-up ---------------------------------------------------------------


def first_frame_ms(argv, cwd, answers):
    """From the start to the last byte of the first frame: the program
    writes it and then holds the title for a long pause."""
    t = Terminal(argv, cwd, answers)
    got, last = t.settle(quiet_s=0.05, timeout_s=5)
    t.close()
    return (last - t.t_start) * 1000 if got else None


def output_ms(argv, cwd, marker):
    t = Terminal(argv, cwd)
    at = t.until(marker)
    t.close()
    return None if at is None else (at - t.t_start) * 1000


def measure_start(qwizard, rounds):
    echo = shutil.which("echo") or "/bin/echo"
    folders = {name: folder_with(cfg) for name, cfg, _, _ in FLAVOURS}
    times = {"echo": [], "version": []}
    times.update({name: [] for name, _, _, _ in FLAVOURS})
    runs = [("echo", lambda: output_ms([echo, "qwizard"], folders["mono"], b"qwizard")),
            ("version", lambda: output_ms([qwizard, "--version"], folders["mono"], b"qwizard"))]
    for name, _, options, answers in FLAVOURS:
        runs.append((name, lambda name=name, options=options, answers=answers: first_frame_ms(
            [qwizard, "--pause-scale=1000"] + options, folders[name], answers)))
    for _ in range(rounds):
        # One round: the reference and every figure, in a new order each
        # time, each after a moment in which the last one's ending settles.
        random.shuffle(runs)
        for name, run in runs:
            time.sleep(0.02)
            times[name].append(run())
    for d in folders.values():
        shutil.rmtree(d, ignore_errors=True)
    med = {k: statistics.median([v for v in vs if v is not None]) for k, vs in times.items()}
    print(f"Start-up on a pty, medians of {rounds} interleaved rounds, against /bin/echo:")
    print(ratio_line("--version", med["version"], med["echo"], "ms", TARGETS["version"]))
    for name, _, _, _ in FLAVOURS:
        print(ratio_line(f"first frame, {name}", med[name], med["echo"], "ms", TARGETS["start"]))


# --- sessions: bytes per digit and peak memory ------------------------------


def find_worksheet_seed(qwizard):
    """A seed time whose first multiplication problem has a two-digit
    multiplier (so its answer is a worksheet), found headless."""
    d = folder_with(b" 1 \r\n")
    try:
        with open(os.path.join(d, "keys.txt"), "w") as f:
            f.write("n{Enter}31{Enter}999")
        for seed in range(0, 400):
            shots = os.path.join(d, f"shots{seed}")
            os.mkdir(shots)
            subprocess.run([qwizard, "--display=headless", "--keys=keys.txt", f"--snapshots={shots}",
                            "--pause-scale=0", f"--seed-time={seed}"], cwd=d, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            names = sorted(n for n in os.listdir(shots) if n.endswith(".txt"))
            if not names:
                continue
            with open(os.path.join(shots, names[-1]), encoding="utf-8") as f:
                rows = f.read().split("\n")
            if len(rows) > 13 and len(rows[13]) > 36 and rows[13][36] == "?":
                return seed
    finally:
        shutil.rmtree(d, ignore_errors=True)
    return None


def key_bytes(t, key):
    t.send(key)
    got, _ = t.settle(quiet_s=0.03)
    return len(got)


def session(qwizard, flavour, seed, nines=None):
    """A session in the flavour: the count typed with rub-outs, a worksheet
    answered three times, the second problem answered with nines, the results
    table. Returns the bytes of each kind of key, the peak memory at the
    results table and how many nines the second problem took.

    The text screen shows when the second problem is over (the program asks
    whether to practise again); the EGA/VGA page draws its text as pixels, so
    there the session types as many nines as `nines` says (the same seed
    sets the same problems in every flavour)."""
    name, config, options, answers = flavour
    d = folder_with(config)
    t = Terminal([qwizard, "--pause-scale=0", f"--seed-time={seed}"] + options, d, answers)
    out = {"line input": [], "rub-out": [], "column answer": [], "worksheet": []}
    t.settle(quiet_s=0.1)  # the title, the credits and the instructions question
    key_bytes(t, b"n\r")  # no instructions: the menu
    key_bytes(t, b"3")  # multiplication: how many problems
    for k in b"2345":
        out["line input"].append(key_bytes(t, bytes([k])))
    for _ in range(3):
        out["rub-out"].append(key_bytes(t, b"\x7f"))
    key_bytes(t, b"\r")  # two problems
    # The first digit of a row moves to it; the digits after it are the
    # figure. The last digit of a row ends it, and the frame after it shows
    # what comes next (the next row's mark), so it is left out too.
    rows = [("column answer", 3), ("worksheet", 3), ("worksheet", 4)]
    for kind, digits in rows:
        sizes = [key_bytes(t, b"9") for _ in range(digits)]
        out[kind].extend(sizes[1:-1])
    for _ in range(2):  # the other two tries
        for _, digits in rows:
            for _ in range(digits):
                key_bytes(t, b"9")
    t.settle(quiet_s=0.1)
    typed = 0
    while typed < 200 and (b"PRACTICE AGAIN" not in t.data if nines is None else typed < nines):
        key_bytes(t, b"9")
        typed += 1
    key_bytes(t, b"n\r")  # no more practice: the results table
    if nines is None and t.until(b"Press the <Enter/Return> key", timeout_s=10) is None:
        raise RuntimeError(f"the {name} session did not come to the results table")
    t.settle(quiet_s=0.2)
    peak = t.peak_kb()
    t.close()
    shutil.rmtree(d, ignore_errors=True)
    return out, peak, typed


def reference_peak_kb(raw_echo):
    d = folder_with(None)
    t = Terminal([raw_echo], d)
    t.settle(quiet_s=0.05)
    t.send(b"12345")
    t.settle(quiet_s=0.05)
    peak = t.peak_kb()
    t.close()
    shutil.rmtree(d, ignore_errors=True)
    return peak


def measure_sessions(qwizard, raw_echo, want_bytes, want_memory):
    seed = find_worksheet_seed(qwizard)
    if seed is None:
        print("no seed time found whose first multiplication is a worksheet")
        return
    results = []
    nines = None  # found on the text screen, the first flavour
    for f in FLAVOURS:
        out, peak, nines = session(qwizard, f, seed, nines)
        results.append((f, out, peak))
    if want_bytes:
        print(f"Bytes written per typed key (median, and the most), a real session on a pty (seed time {seed}):")
        for (name, _, _, answers), out, _ in results:
            target = TARGETS["pixel_digit_bytes"] if answers else TARGETS["digit_bytes"]
            parts = []
            for kind, sizes in out.items():
                if sizes:
                    parts.append(f"{kind} {statistics.median(sizes):g} (most {max(sizes)})")
            print(f"  {name:<11} " + ", ".join(parts) + f"  (target at most {target})")
    if want_memory:
        ref = reference_peak_kb(raw_echo)
        print("Peak memory (VmHWM) of a whole session, at the results table, against the raw-mode echo program:")
        for (name, _, _, _), _, peak in results:
            print(ratio_line(name, peak / 1024, ref / 1024, "MB") + f"  (target at most "
                  f"{TARGETS['memory_kb'] / 1024:g} MB)")


# --- key to echo --------------------------------------------------------------


def echo_times(t, keys, count):
    """Microseconds from writing each key to the first byte of its echo."""
    out = []
    for i in range(count):
        key = keys[i % len(keys)]
        t0 = time.monotonic()
        t.send(key)
        r, _, _ = select.select([t.fd], [], [], 1.0)
        t1 = time.monotonic()
        if not r:
            continue
        out.append((t1 - t0) * 1e6)
        t.settle(quiet_s=0.002, timeout_s=1)
    return out


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p / 100))]


def measure_echo(qwizard, raw_echo, keys):
    d = folder_with(None)
    sessions = []
    for flavour in (FLAVOURS[3], FLAVOURS[0]):  # EGA/VGA in sixel, and Monochrome
        name, config, options, answers = flavour
        with open(os.path.join(d, "QWIZARD.CFG"), "wb") as f:
            f.write(config)
        q = Terminal([qwizard, "--pause-scale=0"] + options, d, answers)
        q.settle(quiet_s=0.1)
        key_bytes(q, b"n\r")
        key_bytes(q, b"3")  # line input: the cursor shown (on the EGA/VGA page, drawn on it)
        sessions.append((name, q, [b"5", b"\x7f"], []))
    r = Terminal([raw_echo], d)
    r.settle(quiet_s=0.05)
    sessions.append(("raw echo", r, [b"5"], []))
    rounds = 10
    for _ in range(rounds):
        for _, t, typed, times in sessions:
            times += echo_times(t, typed, keys // rounds)
    for name, t, _, _ in sessions:
        if name == "raw echo":
            t.send(b"q")
        t.close()
    shutil.rmtree(d, ignore_errors=True)
    ref = sessions[-1][3]
    print(f"A key to its echo on a pty, {len(ref)} keys each in {rounds} interleaved rounds, against the raw-mode "
          "echo program:")
    for name, _, _, mine in sessions[:-1]:
        target = TARGETS["echo_p99"] if name == "ega-sixel" else None
        print(ratio_line(f"{name}, p50", statistics.median(mine), statistics.median(ref), "us"))
        print(ratio_line(f"{name}, p99", percentile(mine, 99), percentile(ref, 99), "us", target))


# --- the fill -------------------------------------------------------------------


def measure_fill(bench):
    run = subprocess.run([bench, "--benchmark_filter=^BM_(PaintRegionWholePage|MemsetPage)$",
                          "--benchmark_repetitions=15", "--benchmark_enable_random_interleaving=true",
                          "--benchmark_format=json"], capture_output=True, text=True)
    data = json.loads(run.stdout)
    times = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
            times[b["run_name"]] = b["real_time"]  # microseconds
    fill = times["BM_PaintRegionWholePage"]
    floor = times["BM_MemsetPage"]
    print("PaintRegion of the whole open page, medians of 15 interleaved repetitions, against a memset of the page:")
    print(ratio_line("PaintRegion", fill, floor, "us") + f"  (target at most {TARGETS['fill_ms'] * 1000:g} us)")


def main():
    build = "build"
    # A 99th percentile of 2,000 keys rests on its 20 slowest, and a busy
    # moment of the machine moved it by half either way from run to run.
    rounds, keys = 30, 10000
    only = {"start", "memory", "bytes", "echo", "fill"}
    for a in sys.argv[1:]:
        if a.startswith("--rounds="):
            rounds = int(a.split("=", 1)[1])
        elif a.startswith("--keys="):
            keys = int(a.split("=", 1)[1])
        elif a.startswith("--only="):
            only = set(a.split("=", 1)[1].split(","))
        elif a in ("-h", "--help"):
            print(__doc__)
            return 0
        else:
            build = a
    qwizard = os.path.abspath(os.path.join(build, "qwizard"))
    raw_echo = os.path.abspath(os.path.join(build, "qwizard_raw_echo"))
    bench = os.path.abspath(os.path.join(build, "qwizard_bench"))
    for program in (qwizard, raw_echo):
        if not os.access(program, os.X_OK):
            print(f"{program} is missing: build with the benchmarks (cmake --build {build})")
            return 2
    if "start" in only:
        measure_start(qwizard, rounds)
    if "memory" in only or "bytes" in only:
        measure_sessions(qwizard, raw_echo, "bytes" in only, "memory" in only)
    if "echo" in only:
        measure_echo(qwizard, raw_echo, keys)
    if "fill" in only and os.access(bench, os.X_OK):
        measure_fill(bench)
    return 0


if __name__ == "__main__":
    sys.exit(main())
