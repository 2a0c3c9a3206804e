#!/usr/bin/env python3
"""Peak memory of a real terminal run with a flood of typed keys: qwizard on
a pty, a configuration file that leads straight to the title and its long
pauses, and MEGABYTES of digits typed into the pty during the first pause
(a paste, as fast as the program takes it). The program keeps a bounded
queue of waiting keys and drops the rest with a beep, so its peak resident
set (VmHWM) stays that of a run without the flood; the script prints both,
the flood's rate, and how long the run then takes to end on SIGTERM.

--during=problem types the flood into a column answer instead: the run goes
to an addition problem (no pauses) and MEGABYTES of "x", a key the row
ignores, are typed while it waits for the answer; the row takes every one.
--record keeps a learning record of both runs, whose rows keep a bounded
number of keys, so the bound is the same; the record must end with the run
line that SIGTERM writes.

    bench/KeyFlood.py BUILD/qwizard [--megabytes=N] [--limit-kib=K] [--during=title|problem] [--record]

Exits 1 when the flood adds more than K KiB (default 1024) to the peak.
"""
import fcntl
import json
import os
import pty
import select
import signal
import struct
import sys
import tempfile
import termios
import time


def spawn(argv, cwd):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.environ["TERM"] = "xterm-256color"
        for name in ("TMUX", "STY"):
            os.environ.pop(name, None)
        try:
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def drain(fd, seconds):
    """Reads what the program sends for `seconds`."""
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        r, _, _ = select.select([fd], [], [], left)
        if r:
            try:
                if not os.read(fd, 65536):
                    return
            except OSError:
                return


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def flood(fd, total, chunk):
    """Types `total` bytes of `chunk` over and over as fast as the pty takes
    them, reading the program's output meanwhile. Returns the seconds it
    took."""
    sent = 0
    t0 = time.monotonic()
    while sent < total:
        r, w, _ = select.select([fd], [fd], [], 5)
        if not r and not w:
            break
        if r:
            try:
                os.read(fd, 65536)
            except OSError:
                break
        if w:
            n = os.write(fd, chunk[: min(len(chunk), total - sent)])
            sent += n
    return time.monotonic() - t0, sent


def run(qwizard, megabytes, during, record):
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "QWIZARD.CFG"), "wb") as f:
            f.write(b" 1 \r\n")
        argv = [qwizard]
        if record:
            argv.append("--record=" + os.path.join(d, "record.jsonl"))
        if during == "problem":
            # No instructions, addition, one problem: its answer row waits.
            pid, fd = spawn(argv + ["--pause-scale=0", "--seed-time=30000"], d)
            drain(fd, 0.5)
            for key in (b"n", b"\r", b"1", b"1", b"\r"):
                os.write(fd, key)
                drain(fd, 0.1)
            chunk = b"x" * 65536
        else:
            # At ten times its length the title's first pause lasts 35 s.
            pid, fd = spawn(argv + ["--pause-scale=10"], d)
            drain(fd, 0.5)
            chunk = b"1234567890" * 6554
        seconds, sent = flood(fd, megabytes * 1000 * 1000, chunk) if megabytes else (0.0, 0)
        drain(fd, 0.3)
        peak = peak_kib(pid)
        t0 = time.monotonic()
        os.kill(pid, signal.SIGTERM)
        while True:
            r, _, _ = select.select([fd], [], [], 2)
            if r:
                try:
                    if os.read(fd, 65536):
                        continue
                except OSError:
                    pass
            break
        _, status = os.waitpid(pid, 0)
        ended = time.monotonic() - t0
        os.close(fd)
        last = None
        if record:
            with open(os.path.join(d, "record.jsonl"), "rb") as f:
                lines = f.read().splitlines()
            last = json.loads(lines[-1]).get("type") if lines else None
        return peak, seconds, sent, ended, os.waitstatus_to_exitcode(status), last


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    qwizard = os.path.abspath(sys.argv[1])
    megabytes = 20
    limit_kib = 1024
    during = "title"
    record = False
    for a in sys.argv[2:]:
        if a.startswith("--megabytes="):
            megabytes = int(a.split("=", 1)[1])
        elif a.startswith("--limit-kib="):
            limit_kib = int(a.split("=", 1)[1])
        elif a in ("--during=title", "--during=problem"):
            during = a.split("=", 1)[1]
        elif a == "--record":
            record = True
        else:
            print(__doc__)
            return 2
    quiet_peak = run(qwizard, 0, during, record)[0]
    peak, seconds, sent, ended, status, last = run(qwizard, megabytes, during, record)
    where = "a pause" if during == "title" else "a column answer"
    kept = ", with a record" if record else ""
    print(f"peak resident set without keys{kept}: {quiet_peak} KiB")
    print(f"peak resident set with {sent / 1e6:.1f} MB typed in {where}{kept}: {peak} KiB "
          f"(+{peak - quiet_peak} KiB; typed at {sent / 1e6 / max(seconds, 1e-9):.1f} MB/s)")
    print(f"SIGTERM after the flood: ended in {ended * 1000:.0f} ms with status {status}")
    if record and last != "run":
        print(f"the record does not end with the run line (its last line: {last})")
        return 1
    return 1 if peak - quiet_peak > limit_kib else 0


if __name__ == "__main__":
    sys.exit(main())
