#!/usr/bin/env python3
"""The report over a year of a class's records: time and memory of a real run.

Generates a learning record of TRIES try lines (1,000,000 by default) for a
class of 30 learners over 200 school days, as the drill writes them: every
operation, answers right and wrong on each try, column rows with their keys,
worksheets with three rows, division with its typed text, and a set line
after every ten problems and a run line per learner and day. Then runs
`qwizard report` on it in each format, several times, and gives the median
wall time and the largest resident set (the child's ru_maxrss).

Targets: at most 2 s and 50 MB for 1,000,000 try lines.

    bench/ReportBench.py [PROGRAM [TRIES]]    (PROGRAM: build/qwizard)
"""
import json
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

TARGET_SECONDS = 2.0
TARGET_MB = 50.0
RUNS = 5


def keys_of(typed, first_column, most):
    keys = [{"key": d, "column": first_column + i} for i, d in enumerate(typed)]
    if len(typed) < most:
        keys.append({"key": "Enter", "column": None})
    return keys


def row(kind, value, expected, first_column, most):
    typed = str(value // (10 if kind == "tens" else 1))[::-1] if value else ""
    return {"kind": kind, "keys": keys_of(typed, first_column, most), "value": value, "expected": expected}


def answer_for(rng, expected):
    """A wrong answer of one of the kinds a learner gives."""
    kind = rng.random()
    if kind < 0.3 and expected >= 10:
        return int(str(expected)[::-1])
    if kind < 0.6 and expected > 10:
        return expected - 10
    return max(0, expected + rng.choice([-2, -1, 1, 2, 9, 11]))


def generate(path, tries):
    rng = random.Random(20261221)
    learners = ["learner%02d" % i for i in range(30)]
    ops = ["addition", "subtraction", "multiplication", "division"]
    written = 0
    day = 0
    with open(path, "w") as out:
        while written < tries:
            date = "2026-%02d-%02d" % (1 + (day // 20) % 12, 1 + day % 20)
            for learner in learners:
                run = "%032x" % rng.getrandbits(128)
                op = ops[rng.randrange(4)]
                clock = 9 * 3600
                for problem in range(1, 41):
                    if written >= tries:
                        break
                    if op == "addition":
                        a, b = rng.randint(10, 89), rng.randint(10, 89)
                        expected = a + b
                    elif op == "subtraction":
                        a, b = rng.randint(100, 299), rng.randint(1, 99)
                        expected = a - b
                    elif op == "multiplication":
                        a, b = rng.randint(10, 79), rng.randint(2, 71)
                        expected = a * b
                    else:
                        b, q = rng.randint(1, 20), rng.randint(10, 30)
                        a, expected = b * q, q
                    for try_number in (1, 2, 3):
                        right = rng.random() < 0.75
                        answer = expected if right else answer_for(rng, expected)
                        ms = int(rng.lognormvariate(8.8, 0.5))
                        clock += ms // 1000 + 3
                        line = {"type": "try", "learner": learner,
                                "time": "%sT%02d:%02d:%02d.%03dZ" % (date, clock // 3600 % 24, clock // 60 % 60,
                                                                    clock % 60, ms % 1000),
                                "run": run, "operation": op, "set": 1 + (problem - 1) // 10,
                                "problem": 1 + (problem - 1) % 10, "a": a, "b": b, "expected": expected,
                                "answer": answer, "try": try_number, "correct": answer == expected, "ms": ms}
                        if op == "division":
                            line["text"] = str(answer)
                        elif op == "multiplication" and b >= 10:
                            ones, tens = (b % 10) * a, (b // 10) * a * 10
                            line["rows"] = [row("ones", ones, ones, 1, 3), row("tens", tens, tens, 2, 3),
                                            row("total", answer, expected, 1, 4)]
                        else:
                            line["rows"] = [row("answer", answer, expected, 1, 3)]
                        out.write(json.dumps(line, separators=(",", ":")) + "\n")
                        written += 1
                        if right or written >= tries:
                            break
                    if problem % 10 == 0:
                        out.write(json.dumps({"type": "set", "learner": learner, "time": date + "T12:00:00.000Z",
                                              "run": run, "operation": op, "set": problem // 10, "count": 10,
                                              "outcomes": {"first": 7, "second": 2, "third": 1, "wrong": 0}},
                                             separators=(",", ":")) + "\n")
                out.write(json.dumps({"type": "run", "learner": learner, "time": date + "T12:30:00.000Z", "run": run,
                                      "flavour": "cga", "seed": 32400, "end": "normal", "status": 0},
                                     separators=(",", ":")) + "\n")
            day += 1


def measure(program, args):
    start = time.monotonic()
    with open(os.devnull, "w") as sink:
        child = subprocess.Popen([program, "report"] + args, stdout=sink, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(child.pid, 0)
        child.stderr.close()
    seconds = time.monotonic() - start
    if status != 0:
        sys.exit("report: %s ended with status %d" % (" ".join(args), status))
    return seconds, usage.ru_maxrss / 1024.0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "qwizard"))
    tries = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    with tempfile.TemporaryDirectory() as work:
        record = os.path.join(work, "class.jsonl")
        generate(record, tries)
        size_mb = os.path.getsize(record) / 1e6
        print("record: %d try lines, %.0f MB" % (tries, size_mb))
        ok = True
        for fmt in ("text", "csv", "csv-facts", "csv-dates", "html"):
            runs = [measure(program, ["--format=" + fmt, record]) for _ in range(RUNS)]
            seconds = statistics.median(r[0] for r in runs)
            mb = max(r[1] for r in runs)
            good = seconds <= TARGET_SECONDS and mb <= TARGET_MB
            ok = ok and good
            print("--format=%-9s  median %.2f s (best %.2f s)  max resident %.1f MB  %s" %
                  (fmt, seconds, min(r[0] for r in runs), mb, "ok" if good else "OVER TARGET"))
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
