#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# quarvex-cli --jobs 1 against --jobs 2, whole processes (docs/benchmarks.md):
#   /usr/bin/python3 bench/cli_jobs_bench.py [BUILD_DIR] [ROUNDS]   (default: build 10)
# Each case runs ROUNDS times per job count, the two alternating, output to /dev/null; the
# medians of wall time and of CPU time (user + system of the process), and the load average
# before and after (the machine may be shared).
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
cli = os.path.join(build, "cli", "quarvex-cli")


def run(args, stdin_path):
    """Wall and CPU seconds of one whole process."""
    with open(stdin_path, "rb") as stdin, open(os.devnull, "wb") as null:
        start = time.perf_counter()
        process = subprocess.Popen([cli] + args, stdin=stdin, stdout=null)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("quarvex-cli %s failed" % " ".join(args))
    return wall, usage.ru_utime + usage.ru_stime


def main():
    with tempfile.TemporaryDirectory() as tmp:
        formulas = os.path.join(tmp, "formulas.txt")
        with open(formulas, "w") as out:
            subprocess.run([os.path.join(build, "bench", "quarvex-formulas"), "10000"],
                           stdout=out, check=True)
        values = os.path.join(tmp, "values.txt")
        generator = random.Random(20240611)
        with open(values, "w") as out:
            for _ in range(1000):
                out.write("%.5f\n" % generator.uniform(150, 500))
        cases = [
            ("10,000 small molecules, report", ["-"], formulas),
            ("10,000 small molecules, csv", ["--format", "csv", "-"], formulas),
            ("10,000 at --resolution 60000, csv",
             ["--resolution", "60000", "--format", "csv", "-"], formulas),
            ("1,000 --find values [M+H]+", ["--find", "-", "--ion", "[M+H]+"], values),
        ]
        print("load average before: %.2f %.2f %.2f" % os.getloadavg())
        print("| Run | --jobs 1 wall / CPU | --jobs 2 wall / CPU | wall 2 / 1 |")
        print("|---|---|---|---|")
        for label, args, stdin in cases:
            times = {1: [], 2: []}
            for _ in range(rounds):
                for jobs in (1, 2):
                    times[jobs].append(run(["--jobs", str(jobs)] + args, stdin))
            median = {j: (statistics.median(w for w, _ in t), statistics.median(c for _, c in t))
                      for j, t in times.items()}
            print("| %s | %.3f / %.3f s | %.3f / %.3f s | %.2f × |" % (
                label, median[1][0], median[1][1], median[2][0], median[2][1],
                median[2][0] / median[1][0]))
        print("load average after: %.2f %.2f %.2f" % os.getloadavg())


main()
