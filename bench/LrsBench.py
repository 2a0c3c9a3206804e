#!/usr/bin/env python3
"""Sending 100,000 queued statements to a Learning Record Store, and reading
them back for the report: time and memory of real runs.

Makes a class's learning record (ReportBench.py's), and from its lines the
queue of COUNT statements (100,000 by default) that runs with --lrs would
have left (bench/lrs-queue.mjs), starts Learning Locker's statements service
on 127.0.0.1 (tests/lrs/store.mjs, from the tests' locked npm packages),
then measures `qwizard lrs-send` sending the queue in batches, and `qwizard
report --lrs` reading it all back, side by side with the report of the
record file itself (which the store's report must equal). The same queue is
sent first to a store that takes every batch at once and keeps nothing
(bench/null-store.mjs): the sender's own cost. Each figure is the wall time
and the largest resident set of the program (its ru_maxrss).

    bench/LrsBench.py [PROGRAM [COUNT]]    (PROGRAM: build/qwizard)
"""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import time

ACTIVITIES = "https://bench.example/xapi"


def run(program, args, cwd, env):
    start = time.monotonic()
    with open(os.path.join(cwd, "out.txt"), "wb") as out, open(os.path.join(cwd, "err.txt"), "wb") as err:
        child = subprocess.Popen([program] + args, cwd=cwd, env=env, stdout=out, stderr=err)
        _, status, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - start
    with open(os.path.join(cwd, "out.txt"), "rb") as out, open(os.path.join(cwd, "err.txt"), "rb") as err:
        output, errors = out.read(), err.read()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s: status %d: %s" % (" ".join(args), os.waitstatus_to_exitcode(status), errors.decode()))
    return seconds, usage.ru_maxrss / 1024.0, output


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "qwizard"))
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    spec = importlib.util.spec_from_file_location("ReportBench", os.path.join(here, "ReportBench.py"))
    report_bench = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(report_bench)
    with tempfile.TemporaryDirectory() as work:
        record = os.path.join(work, "class.jsonl")
        report_bench.generate(record, count)
        queue = os.path.join(work, "kept.jsonl.lrs-queue")
        kept = os.path.join(work, "kept.jsonl")
        made = subprocess.run(["node", os.path.join(here, "lrs-queue.mjs"), record, queue, kept, str(count),
                               ACTIVITIES], check=True, capture_output=True, text=True).stdout.strip()
        print("queue: %s statements, %.0f MB; record: %.0f MB" %
              (made, os.path.getsize(queue) / 1e6, os.path.getsize(kept) / 1e6))
        env = dict(os.environ, HOME=work, QWIZARD_LRS_AUTH="bench:bench")
        shutil.copy(queue, os.path.join(work, "null.jsonl.lrs-queue"))
        null = subprocess.Popen(["node", os.path.join(here, "null-store.mjs")], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            url = null.stdout.readline().strip()
            seconds, mb, output = run(program, ["lrs-send", "--record=null.jsonl", "--lrs=" + url], work, env)
            print("lrs-send to a store that keeps nothing: %.1f s, %.1f MB (%s)" % (seconds, mb, output.decode().strip()))
        finally:
            null.stdin.close()
            null.wait(timeout=60)
        store = subprocess.Popen(["node", os.path.join(here, "..", "tests", "lrs", "store.mjs")],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            url = store.stdout.readline().strip()
            seconds, mb, output = run(program, ["lrs-send", "--record=kept.jsonl", "--lrs=" + url], work, env)
            print("lrs-send: %.1f s, %.1f MB (%s)" % (seconds, mb, output.decode().strip()))
            store_seconds, store_mb, from_store = run(
                program, ["report", "--lrs=" + url, "--lrs-activities=" + ACTIVITIES], work, env)
            file_seconds, file_mb, from_file = run(program, ["report", "kept.jsonl"], work, env)
            print("report --lrs: %.1f s, %.1f MB; report of the file: %.2f s, %.1f MB" %
                  (store_seconds, store_mb, file_seconds, file_mb))
            # Runs whose last lines were cut off still count as files.
            if from_store.split(b"\n", 1)[1] != from_file.split(b"\n", 1)[1]:
                for name, text in (("store", from_store), ("file", from_file)):
                    with open("lrs-bench-%s.txt" % name, "wb") as out:
                        out.write(text)
                sys.exit("the store's report differs from the file's: lrs-bench-store.txt, lrs-bench-file.txt")
        finally:
            store.stdin.close()
            store.wait(timeout=60)


if __name__ == "__main__":
    main()
