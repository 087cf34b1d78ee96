# SPDX-License-Identifier: MIT
# What the Python suites share: the generated small molecules of bench/formula_gen.h, and
# quarvex-cli run on a list of formulas.
import os
import subprocess


class FormulaGenerator:
    """bench/formula_gen.h in Python: C5-40 H5-80 N0-6 O0-10 S0-2 from a fixed seed
    (splitmix64), the same formulas as build/bench/quarvex-formulas writes."""

    _MASK = (1 << 64) - 1

    def __init__(self, seed=20240611):
        self._state = seed

    def _next_random(self):
        self._state = (self._state + 0x9E3779B97F4A7C15) & self._MASK
        z = self._state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & self._MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & self._MASK
        return z ^ (z >> 31)

    def _uniform(self, low, high):
        return low + self._next_random() % (high - low + 1)

    def next(self):
        text = ""
        for symbol, low, high in (("C", 5, 40), ("H", 5, 80), ("N", 0, 6), ("O", 0, 10),
                                  ("S", 0, 2)):
            count = self._uniform(low, high)
            if count:
                text += f"{symbol}{count}"
        return text

    def take(self, count):
        return [self.next() for _ in range(count)]


def cli_path():
    """quarvex-cli of the build under test (CTest sets QUARVEX_CLI)."""
    path = os.environ.get("QUARVEX_CLI")
    if not path:
        here = os.path.dirname(os.path.abspath(__file__))
        path = os.path.join(here, "..", "..", "build", "cli", "quarvex-cli")
    return path


def run_cli(args, formulas=None, check=True):
    """quarvex-cli ARGS with `formulas` on standard input (one a line); its stdout as bytes."""
    stdin = None if formulas is None else ("\n".join(formulas) + "\n").encode()
    done = subprocess.run([cli_path(), *args], input=stdin, capture_output=True, check=False)
    if check and done.returncode not in (0, 1):
        raise AssertionError(f"quarvex-cli {args}: status {done.returncode}: {done.stderr!r}")
    return done
