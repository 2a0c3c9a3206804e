#!/usr/bin/env python3
"""Writes cmake/SessionFunctions.txt: the functions of the program that a
terminal session runs, in the order the link places them together at the
start of the program's code (cmake/SessionLayout.cmake).

The kernel maps a program's code in 64 KB blocks around every page it runs,
so a session that runs about 100 KB of code spread over 800 KB keeps most of
the 800 KB resident. Placed together, the code a session runs fills a few blocks.

It runs the session of bench/figures.py (the count typed with rub-outs, a
worksheet answered three times, the results table) in every flavour under
valgrind's callgrind, and lists what ran: the sections of the C++ functions
(the program is built with -ffunction-sections, as the C++ runtime is), and
the objects of the C archives that are linked in whole. Code that every
flavour runs comes first, code that one flavour alone runs (kitty's PNG
writer and zlib) last.

    tools/session-functions.py [BUILD_DIR]     (default build; needs valgrind)

A list that has grown stale costs only memory: a section it names that no
longer exists is skipped, and code it misses is placed with the rest. The
peak memory figure of bench/figures.py shows when it is time to run this
again.
"""
import collections
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TOP, "bench"))
import figures  # noqa: E402  (the session and its terminal)

OUTPUT = os.path.join(TOP, "cmake", "SessionFunctions.txt")


def callgrind_functions(path):
    """The functions that ran, from a callgrind output file (with its name
    compression: "fn=(7) name" names 7, "fn=(7)" repeats it)."""
    names = {}
    ran = set()
    with open(path, errors="replace") as f:
        for line in f:
            m = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
            if not m:
                continue
            kind, number, name = m.groups()
            if name is not None:
                names[number] = name
            if kind == "fn":
                ran.add(re.sub(r"'\d+$", "", names[number]))  # 'N marks a recursion level
    return ran


def defined_functions(binary):
    """The functions the program defines. Valgrind does not always tell the
    program's code from unknown code ("???"), so what ran is matched by
    name against these."""
    listing = subprocess.run(["nm", "--defined-only", binary], capture_output=True, text=True, check=True).stdout
    return {parts[2] for parts in (line.split() for line in listing.splitlines())
            if len(parts) == 3 and parts[1] in "tTwW"}


def run_flavour(qwizard, flavour, seed, nines, folder):
    """The session in one flavour under callgrind: the functions that ran,
    and how many nines its second problem took (see figures.session)."""
    out = os.path.join(folder, f"callgrind.{flavour[0]}")
    real_init = figures.Terminal.__init__
    real_settle = figures.Terminal.settle
    real_peak = figures.Terminal.peak_kb

    def init(self, argv, cwd, answers=None):
        real_init(self, [shutil.which("valgrind"), "--tool=callgrind", "--demangle=no", "--dump-instr=no",
                         f"--callgrind-out-file={out}"] + argv, cwd, answers)

    def settle(self, quiet_s=0.03, timeout_s=10.0):
        # Under valgrind everything takes some 50 times longer.
        return real_settle(self, quiet_s=max(quiet_s, 0.8), timeout_s=60)

    def peak_kb(self):
        # The session is at the results table (given time to draw it all):
        # what ran so far is written out. The way out is run too: Enter goes
        # on to the closing screen, and callgrind writes the rest when the
        # program ends.
        real_settle(self, quiet_s=3.0, timeout_s=60)
        subprocess.run(["callgrind_control", "--dump", str(self.pid)], capture_output=True)
        for _ in range(3):
            self.send(b"\r")
            while (chunk := self.read(3.0)) not in (None, b""):
                pass  # drawn; read on until it has gone quiet
            if chunk is None:
                break  # the program has ended
        return 0

    figures.Terminal.__init__, figures.Terminal.settle, figures.Terminal.peak_kb = init, settle, peak_kb
    try:
        sizes, _, nines = figures.session(qwizard, flavour, seed, nines)
    finally:
        figures.Terminal.__init__, figures.Terminal.settle, figures.Terminal.peak_kb = real_init, real_settle, real_peak
    if not all(all(sizes[kind]) for kind in sizes):
        # A key that drew nothing: the session has lost its step.
        sys.exit(f"the {flavour[0]} session under valgrind went out of step: {sizes}")
    ran = set()
    for path in glob.glob(out + "*"):
        ran |= callgrind_functions(path)
    ran &= defined_functions(qwizard)
    if not ran:
        sys.exit(f"callgrind wrote nothing for the {flavour[0]} session")
    return ran, nines


def archive_objects(build):
    """For every function of the C archives linked in whole: the archive's
    name and the object that holds it."""
    archives = []
    cache = os.path.join(build, "CMakeCache.txt")
    with open(cache) as f:
        for line in f:
            m = re.match(r"^QWIZARD_\w+_ARCHIVE:FILEPATH=(.+\.a)$", line.strip())
            if m and os.path.exists(m.group(1)):
                archives.append(m.group(1))
    for name in ("libgcc_eh.a", "libgcc.a"):
        path = subprocess.run(["c++", f"-print-file-name={name}"], capture_output=True, text=True).stdout.strip()
        if os.path.isabs(path) and os.path.exists(path):
            archives.append(path)
    where = collections.defaultdict(set)
    for archive in archives:
        listing = subprocess.run(["nm", "-A", "--defined-only", archive], capture_output=True, text=True).stdout
        for line in listing.splitlines():
            parts = line.split()
            if len(parts) >= 3 and parts[-2] in "tTwW" and ":" in parts[0]:
                member = parts[0].split(":")[1]
                where[parts[-1]].add(f"{os.path.basename(archive)}:{member}")
    return where


def constructor_sections(name):
    """GCC emits one body for a class's complete and base constructors (C1,
    C2) and destructors (D1, D2), in the section of the base one."""
    names = {name}
    names.add(re.sub(r"C1(E|I)", r"C2\1", name))
    names.add(re.sub(r"D[01](E|v)", r"D2\1", name))
    return names


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    if not shutil.which("valgrind"):
        sys.exit("valgrind is needed (apt-get install valgrind)")
    qwizard = os.path.abspath(os.path.join(build, "qwizard"))
    seed = figures.find_worksheet_seed(qwizard)
    if seed is None:
        sys.exit("no seed time found whose first multiplication is a worksheet")
    runs = {}
    nines = None  # found on the text screen, the first flavour
    with tempfile.TemporaryDirectory() as folder:
        for flavour in figures.FLAVOURS:
            runs[flavour[0]], nines = run_flavour(qwizard, flavour, seed, nines, folder)
            print(f"{flavour[0]}: {len(runs[flavour[0]])} functions", file=sys.stderr)
    counts = collections.Counter()
    first = {}
    for index, flavour in enumerate(figures.FLAVOURS):
        for function in runs[flavour[0]]:
            counts[function] += 1
            first.setdefault(function, index)
    in_archive = archive_objects(build)
    entries = []  # (how many flavours, first flavour, entry)
    seen = set()
    for function in counts:
        if function in in_archive and not function.startswith("_Z"):
            wanted = sorted(in_archive[function])
        else:
            wanted = sorted(".text." + n for n in constructor_sections(function))
        for entry in wanted:
            key = (-counts[function], first[function], entry)
            if entry not in seen:
                seen.add(entry)
                entries.append(key)
    entries.sort()
    with open(OUTPUT, "w") as f:
        f.write("# The code a terminal session runs, placed together at the start of the\n"
                "# program's code (cmake/SessionLayout.cmake). Written by\n"
                "# tools/session-functions.py; run it again when bench/figures.py shows the\n"
                "# peak memory grown. A section name, or an object of a C archive (all of\n"
                "# its code); what all flavours run comes first.\n")
        for _, _, entry in entries:
            f.write(entry + "\n")
    print(f"{OUTPUT}: {len(entries)} entries", file=sys.stderr)


if __name__ == "__main__":
    main()
