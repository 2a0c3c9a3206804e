#!/usr/bin/env python3
"""Peak memory of a headless run over a large key script: the script (100 MB
by default) is the menu's End Program followed by that many keys that the
results table drops while it waits for Enter, then Enter; the run goes on to
the closing screen and ends with status 0. The program reads the script as a
stream, so its peak resident set (VmHWM, as the kernel reports it for the
ended child) must stay within the limit whatever the script's size.

--during=problem puts the keys into the answer row of an addition problem
instead (a row takes every key and ignores all but digits and Enter), then
three Enters end the problem's tries and the run goes on to its end.
--record keeps a learning record: a row keeps a bounded number of its keys
and counts the rest, so the peak is the same, and the longest line of the
record must stay well under the report's 1 MiB.

    bench/KeyScriptMemory.py BUILD/qwizard [--megabytes=N] [--limit-mb=N] [--during=results|problem] [--record]
"""
import ctypes
import os
import signal
import sys
import tempfile
import time

PTRACE_TRACEME = 0
PTRACE_CONT = 7
PTRACE_SETOPTIONS = 0x4200
PTRACE_O_TRACEEXIT = 0x40
PTRACE_EVENT_EXIT = 6

libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]


def peak_kib(pid):
    """VmHWM of a process that is still there (stopped at its exit)."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def run_traced(argv, cwd):
    """Runs argv and gives its exit code and its VmHWM in KiB, read when it
    ends, before its memory is gone. (The ru_maxrss of a child counts the
    memory of the forked interpreter before exec, so it cannot serve.)"""
    pid = os.fork()
    if pid == 0:
        os.chdir(cwd)
        null = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1):
            os.dup2(null, fd)
        libc.ptrace(PTRACE_TRACEME, 0, None, None)
        os.execv(argv[0], argv)
    _, status = os.waitpid(pid, 0)  # stopped at exec
    if libc.ptrace(PTRACE_SETOPTIONS, pid, None, ctypes.c_void_p(PTRACE_O_TRACEEXIT)) != 0:
        sys.exit("cannot trace the run: " + os.strerror(ctypes.get_errno()))
    peak = 0
    libc.ptrace(PTRACE_CONT, pid, None, None)
    while True:
        _, status = os.waitpid(pid, 0)
        if os.WIFEXITED(status) or os.WIFSIGNALED(status):
            return os.waitstatus_to_exitcode(status), peak
        deliver = 0
        if os.WIFSTOPPED(status):
            if (status >> 16) == PTRACE_EVENT_EXIT:
                peak = peak_kib(pid)
            elif os.WSTOPSIG(status) != signal.SIGTRAP:
                deliver = os.WSTOPSIG(status)
        libc.ptrace(PTRACE_CONT, pid, None, ctypes.c_void_p(deliver))


def main():
    program = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "build/qwizard"
    megabytes = 100
    limit_mb = 32
    during = "results"
    record = False
    for arg in sys.argv[2:]:
        name, _, value = arg.partition("=")
        if name == "--megabytes":
            megabytes = int(value)
        elif name == "--limit-mb":
            limit_mb = int(value)
        elif name == "--during" and value in ("results", "problem"):
            during = value
        elif arg == "--record":
            record = True
        else:
            sys.exit("usage: KeyScriptMemory.py PROGRAM [--megabytes=N] [--limit-mb=N] "
                     "[--during=results|problem] [--record]")
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "keys.txt")
        if during == "problem":
            # Monochrome, no instructions, addition, one problem; after the
            # keys, its three tries, no practice again, the results table.
            head = b"1n{Enter}11{Enter}"
            tail = b"{Enter}{Enter}{Enter}n{Enter}{Enter}"
        else:
            head = b"1n{Enter}5"
            tail = b"{Enter}"
        chunk = b"x" * (1 << 20)
        with open(script, "wb") as f:
            f.write(head)
            left = megabytes * 1000 * 1000 - len(head) - len(tail)
            while left > 0:
                part = chunk[: min(left, len(chunk))]
                f.write(part)
                left -= len(part)
            f.write(tail)
        size = os.path.getsize(script)
        argv = [program, "--display=headless", "--keys=" + script, "--pause-scale=0", "--seed-time=30000"]
        record_file = os.path.join(work, "record.jsonl")
        if record:
            argv.append("--record=" + record_file)
        start = time.monotonic()
        code, peak = run_traced(argv, work)
        seconds = time.monotonic() - start
        longest = 0
        if record:
            with open(record_file, "rb") as f:
                longest = max((len(line) for line in f), default=0)
    peak_mb = peak / 1024
    where = "at the results table" if during == "results" else "in a column answer"
    kept = f", with a record (longest line {longest:,} bytes)" if record else ""
    print(f"key script {size / 1e6:.1f} MB {where}{kept}: status {code}, {seconds:.1f} s, "
          f"peak resident (VmHWM) {peak_mb:.1f} MB (limit {limit_mb} MB)")
    if code != 0:
        sys.exit("the run did not end in order")
    if peak_mb > limit_mb:
        sys.exit("over the limit")
    if longest >= 64 * 1024:
        sys.exit("a record line comes near the report's limit")


if __name__ == "__main__":
    main()
