#!/usr/bin/env python3
"""Measures qwizard in a real terminal (a pty): the time from start to the
first frame beside the start of a program that only prints a line, and the
CPU time the program uses while it waits 10 s for a key and during a 10 s
pause.

    bench/TerminalBench.py BUILD/qwizard [--runs=N] [--wait=SECONDS]
"""
import fcntl
import os
import pty
import select
import shutil
import statistics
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
        try:
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def read_until(fd, marker, timeout_s):
    data = b""
    end = time.monotonic() + timeout_s
    while marker not in data:
        left = end - time.monotonic()
        if left <= 0:
            return None, data
        r, _, _ = select.select([fd], [], [], left)
        if not r:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return None, data
        if not chunk:
            return None, data
        data += chunk
    return time.monotonic(), data


def quiet(fd, quiet_s, timeout_s):
    """Reads until nothing has come for quiet_s."""
    end = time.monotonic() + timeout_s
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], quiet_s)
        if not r:
            return True
        try:
            if not os.read(fd, 65536):
                return False
        except OSError:
            return False
    return False


def cpu_ns(pid):
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def stop(pid, fd):
    try:
        os.kill(pid, 15)
        os.waitpid(pid, 0)
    except (ProcessLookupError, ChildProcessError):
        pass
    os.close(fd)


def first_output_ms(argv, cwd, marker):
    t0 = time.monotonic()
    pid, fd = spawn(argv, cwd)
    t1, _ = read_until(fd, marker, 5)
    stop(pid, fd)
    return None if t1 is None else (t1 - t0) * 1000


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    qwizard = os.path.abspath(sys.argv[1])
    runs = 30
    wait_s = 10.0
    for a in sys.argv[2:]:
        if a.startswith("--runs="):
            runs = int(a.split("=", 1)[1])
        if a.startswith("--wait="):
            wait_s = float(a.split("=", 1)[1])
    echo = shutil.which("echo") or "/bin/echo"

    with tempfile.TemporaryDirectory() as d:
        # The first frame starts by clearing the terminal.
        starts = [first_output_ms([qwizard, "--pause-scale=0", "--graphics=blocks"], d, b"\x1b[2J") for _ in range(runs)]
        lines = [first_output_ms([echo, "hello"], d, b"hello") for _ in range(runs)]
        versions = [first_output_ms([qwizard, "--version"], d, b"qwizard") for _ in range(runs)]
        starts = [s for s in starts if s is not None]
        print(f"start-up to first frame: median {statistics.median(starts):.2f} ms, "
              f"max {max(starts):.2f} ms ({len(starts)} runs)")
        print(f"start of a program that prints a line: median {statistics.median(lines):.2f} ms, "
              f"max {max(lines):.2f} ms")
        print(f"start of qwizard --version (prints a line): median {statistics.median(versions):.2f} ms")

    with tempfile.TemporaryDirectory() as d:
        pid, fd = spawn([qwizard, "--pause-scale=0", "--graphics=blocks"], d)
        quiet(fd, 0.5, 5)  # at its first key wait
        c0 = cpu_ns(pid)
        time.sleep(wait_s)
        c1 = cpu_ns(pid)
        stop(pid, fd)
        print(f"CPU while waiting {wait_s:.0f} s for a key: {(c1 - c0) / 1000:.0f} us")

    with tempfile.TemporaryDirectory() as d:
        # A valid adapter in the configuration file leads to the title and
        # its pauses; at ten times their length the first lasts many seconds.
        with open(os.path.join(d, "QWIZARD.CFG"), "wb") as f:
            f.write(b" 1 \r\n")
        pid, fd = spawn([qwizard, "--pause-scale=10", "--graphics=blocks"], d)
        quiet(fd, 0.3, 5)
        c0 = cpu_ns(pid)
        time.sleep(wait_s)
        c1 = cpu_ns(pid)
        stop(pid, fd)
        print(f"CPU during a {wait_s:.0f} s pause: {(c1 - c0) / 1000:.0f} us")
    return 0


if __name__ == "__main__":
    sys.exit(main())
