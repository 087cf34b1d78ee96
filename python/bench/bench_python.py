#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The Python module's speed against the engine, quarvex-cli and IsoSpecPy, in one run.
"""bench_python.py [--cli PATH] [--rounds N]: the figures of docs/python.md#speed.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/bench_python.py

1. One unit pattern through Python (caffeine) against the engine's own time for the same
   calculation in a C++ loop inside the module: the call overhead.
2. 10,000 generated small molecules (bench/formula_gen.h) as one patterns() call, timed in
   the process after the import, against quarvex-cli's whole process for the same list
   (--format csv - through a pipe); and two threads against one.
3. The fine structure against IsoSpecPy (Debian python3-isospec): the albumin
   C2934H4615N781O897S39 at coverage 0.999, and a loop over 1,000 small formulas at 0.999;
   mass and probability arrays on both sides, no compositions. IsoSpecPy is given
   Quarvex's isotope table, so that both list the same 947,005 isotopologues; IsoSpecPy
   with its own table (formula=...) is timed too.

Each figure is the median of --rounds rounds (10), wall and CPU time; the load average
before and after is printed, as the machine may be shared.
"""
import argparse
import math
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))

import quarvex  # noqa: E402
from support import FormulaGenerator  # noqa: E402

ALBUMIN = "C2934H4615N781O897S39"


def timed(call, rounds):
    """Median wall and CPU seconds of `rounds` calls."""
    walls, cpus = [], []
    for _ in range(rounds):
        wall, cpu = time.perf_counter(), time.process_time()
        call()
        walls.append(time.perf_counter() - wall)
        cpus.append(time.process_time() - cpu)
    return statistics.median(walls), statistics.median(cpus)


def timed_process(command, stdin_path, rounds):
    """Median wall and CPU (user + system) seconds of a whole process."""
    walls, cpus = [], []
    for _ in range(rounds):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        wall = time.perf_counter()
        with open(stdin_path, "rb") as stdin:
            subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, check=True)
        walls.append(time.perf_counter() - wall)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpus.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    return statistics.median(walls), statistics.median(cpus)


def isospec_arguments(formula):
    """IsoSpecPy's arguments for `formula` with Quarvex's isotope table, normalised per
    element as the fine structure normalises it."""
    table = quarvex.isotopes()
    counts = quarvex.Formula(formula).counts
    masses = [[m for m, _ in table[s]] for s in counts]
    probabilities = []
    for s in counts:
        total = math.fsum(a for _, a in table[s])
        probabilities.append([a / total for _, a in table[s]])
    return dict(atomCounts=list(counts.values()), isotopeMasses=masses,
                isotopeProbabilities=probabilities)


def seconds(value):
    return f"{value * 1e6:.2f} us" if value < 1e-3 else f"{value * 1e3:.2f} ms"


def line(name, wall, cpu, note=""):
    print(f"| {name} | {seconds(wall)} | {seconds(cpu)} | {note} |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(HERE, "..", "..", "build", "cli",
                                                      "quarvex-cli"))
    parser.add_argument("--rounds", type=int, default=10)
    options = parser.parse_args()
    rounds = options.rounds
    print(f"load average before: {os.getloadavg()}")
    print("| Measure | Wall (median) | CPU (median) | Note |")
    print("|---|---|---|---|")

    # 1. Call overhead.
    calls = 20000
    caffeine = "C8H10N4O2"
    quarvex.pattern(caffeine)
    wall, cpu = timed(lambda: [quarvex.pattern(caffeine) for _ in range(calls)], rounds)
    engine = statistics.median(quarvex._quarvex._engine_loop(caffeine, None, 1e-6, calls)
                               for _ in range(rounds))
    line("pattern('C8H10N4O2'), per call", wall / calls, cpu / calls,
         f"the engine alone (a C++ loop in the module, wall) {seconds(engine / calls)}: "
         f"overhead {seconds((wall - engine) / calls)}")

    # 2. 10,000 small molecules against the CLI, and two threads against one.
    formulas = FormulaGenerator().take(10000)
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as listing:
        listing.write("\n".join(formulas) + "\n")
    try:
        one = timed(lambda: quarvex.patterns(formulas, threads=1), rounds)
        two = timed(lambda: quarvex.patterns(formulas, threads=2), rounds)
        cli = timed_process([options.cli, "--jobs", "1", "--format", "csv", "-"], listing.name,
                            rounds)
    finally:
        os.unlink(listing.name)
    line("patterns(10,000 formulas, threads=1)", *one,
         f"{one[0] / cli[0]:.2f} x the CLI's whole process (wall)")
    line("patterns(10,000 formulas, threads=2)", *two,
         f"{two[0] / one[0]:.2f} x one thread (wall), {two[1] / one[1]:.2f} x (CPU)")
    line("quarvex-cli --format csv - (10,000 formulas), whole process", *cli, "")

    # 3. IsoSpecPy.
    try:
        import IsoSpecPy
    except ImportError:
        print("IsoSpecPy not installed (Debian python3-isospec, python3-cffi): skipped")
    else:
        given = isospec_arguments(ALBUMIN)

        def isospec_albumin(**arguments):
            result = IsoSpecPy.IsoTotalProb(prob_to_cover=0.999, get_confs=False, **arguments)
            return result.np_masses(), result.np_probs()

        def quarvex_albumin():
            f = quarvex.fine_structure(ALBUMIN, coverage=0.999)
            return f.mz, f.probability

        sizes = (len(quarvex_albumin()[0]), len(isospec_albumin(**given)[0]),
                 len(isospec_albumin(formula=ALBUMIN)[0]))
        ours = timed(quarvex_albumin, rounds)
        theirs = timed(lambda: isospec_albumin(**given), rounds)
        own_table = timed(lambda: isospec_albumin(formula=ALBUMIN), rounds)
        line("fine_structure(albumin, coverage=0.999)", *ours,
             f"{sizes[0]} isotopologues, by mass")
        line("IsoSpecPy.IsoTotalProb(0.999), the same table", *theirs,
             f"{sizes[1]} isotopologues; Quarvex {ours[0] / theirs[0]:.2f} x (wall)")
        line("IsoSpecPy.IsoTotalProb(0.999, formula=...), its own table", *own_table,
             f"{sizes[2]} isotopologues")

        small = FormulaGenerator().take(1000)
        tables = [isospec_arguments(f) for f in small]

        def quarvex_loop():
            for f in small:
                r = quarvex.fine_structure(f, coverage=0.999)
                r.mz, r.probability

        def isospec_loop(own):
            for f, table in zip(small, tables):
                arguments = {"formula": f} if own else table
                r = IsoSpecPy.IsoTotalProb(prob_to_cover=0.999, get_confs=False, **arguments)
                r.np_masses(), r.np_probs()

        ours = timed(quarvex_loop, rounds)
        theirs = timed(lambda: isospec_loop(False), rounds)
        own_table = timed(lambda: isospec_loop(True), rounds)
        line("fine_structure() x 1,000 small formulas, coverage 0.999", *ours, "a loop")
        line("IsoSpecPy.IsoTotalProb x 1,000, the same table", *theirs,
             f"Quarvex {ours[0] / theirs[0]:.2f} x (wall)")
        line("IsoSpecPy.IsoTotalProb x 1,000, formula=...", *own_table, "")
        batch = timed(lambda: quarvex.fine_structures(small, coverage=0.999, threads=1), rounds)
        line("fine_structures(1,000 small formulas, threads=1)", *batch, "one batch call")
    print(f"load average after: {os.getloadavg()}")


if __name__ == "__main__":
    main()
