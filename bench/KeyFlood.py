#!/usr/bin/env python3
"""Peak memory of a real terminal run with a flood of typed keys: qwizard on
a pty, a configuration file that leads straight to the title and its long
pauses, and MEGABYTES of digits typed into the pty during the first pause
(a paste, as fast as the program takes it). The program keeps a bounded
queue of waiting keys and drops the rest with a beep, so its peak resident
set (VmHWM) stays that of a run without the flood; the script prints both,
the flood's rate, and how long the run then takes to end on SIGTERM.

    bench/KeyFlood.py BUILD/qwizard [--megabytes=N] [--limit-kib=K]

Exits 1 when the flood adds more than K KiB (default 1024) to the peak.
"""
import fcntl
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


def flood(fd, total):
    """Types `total` bytes of digits as fast as the pty takes them, reading
    the program's output meanwhile. Returns the seconds it took."""
    chunk = b"1234567890" * 6554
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


def run(qwizard, megabytes):
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "QWIZARD.CFG"), "wb") as f:
            f.write(b" 1 \r\n")
        # At ten times its length the title's first pause lasts 35 s.
        pid, fd = spawn([qwizard, "--pause-scale=10"], d)
        drain(fd, 0.5)
        seconds, sent = flood(fd, megabytes * 1000 * 1000) if megabytes else (0.0, 0)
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
        return peak, seconds, sent, ended, os.waitstatus_to_exitcode(status)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    qwizard = os.path.abspath(sys.argv[1])
    megabytes = 20
    limit_kib = 1024
    for a in sys.argv[2:]:
        if a.startswith("--megabytes="):
            megabytes = int(a.split("=", 1)[1])
        elif a.startswith("--limit-kib="):
            limit_kib = int(a.split("=", 1)[1])
    quiet_peak, _, _, _, _ = run(qwizard, 0)
    peak, seconds, sent, ended, status = run(qwizard, megabytes)
    print(f"peak resident set without keys: {quiet_peak} KiB")
    print(f"peak resident set with {sent / 1e6:.1f} MB typed in a pause: {peak} KiB "
          f"(+{peak - quiet_peak} KiB; typed at {sent / 1e6 / max(seconds, 1e-9):.1f} MB/s)")
    print(f"SIGTERM after the flood: ended in {ended * 1000:.0f} ms with status {status}")
    return 1 if peak - quiet_peak > limit_kib else 0


if __name__ == "__main__":
    sys.exit(main())
