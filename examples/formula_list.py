#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# A formula list for examples/dask_patterns.py: generated small molecules with ions.
"""formula_list.py COUNT OUTPUT.csv: COUNT small-molecule formulas (C5-40 H5-80 N0-6 O0-10
S0-2, the generator of bench/formula_gen.h: the same list on every run) with an ion column
cycling through [M+H]+, [M+Na]+, [M-H]- and the molecule (empty)."""
import csv
import sys

IONS = ["[M+H]+", "[M+Na]+", "[M-H]-", ""]
MASK = (1 << 64) - 1


def formulas(count, seed=20240611):
    state = seed
    for _ in range(count):
        text = ""
        for symbol, low, high in (("C", 5, 40), ("H", 5, 80), ("N", 0, 6), ("O", 0, 10),
                                  ("S", 0, 2)):
            state = (state + 0x9E3779B97F4A7C15) & MASK
            z = state
            z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
            z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
            z ^= z >> 31
            n = low + z % (high - low + 1)
            if n:
                text += f"{symbol}{n}"
        yield text


def main(argv):
    if len(argv) != 3 or not argv[1].isdigit():
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[2], "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["formula", "ion"])
        for i, formula in enumerate(formulas(int(argv[1]))):
            writer.writerow([formula, IONS[i % len(IONS)]])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
