#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Builds the candidates of every tune case once, for the model studies (cv.py): the formulas
# within 5 ppm of the measured monoisotopic peak in the compare space (C0-60 H0-120 N0-10
# O0-20 P0-3 S0-4 Cl0-4 Br0-3, whole RDBE >= 0) and in the finder's default space (its
# rules), each with its expected centroids at the case's resolving power, as
# quarvex-score-eval builds them.
#
#   /usr/bin/python3 tools/scoring/candidates.py --cli build/cli/quarvex-cli --out /tmp/cands.pkl
#
# Debian packages: python3-numpy. Reads only the "tune" cases. Finder lists above
# --max-finder formulas are stored as their count alone (the engine does not score them).
import argparse
import os
import pickle
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import records  # noqa: E402

COMPARE_RANGES = "C0-60 H0-120 N0-10 O0-20 P0-3 S0-4 Cl0-4 Br0-3"


def find(cli, mz, ion, extra):
    out = subprocess.run([cli, "--find", "%.17g" % mz, "--ion", ion, "--ppm", "5", "--format",
                          "csv"] + extra, capture_output=True, text=True, check=False).stdout
    rows = []
    for line in out.splitlines()[1:]:
        w = line.split(",")
        rows.append((w[2], float(w[3]), float(w[4])))
    return rows


def centroids(cli, formulas, ion, resolution, instrument, floor=0.005):
    """{formula: array (m/z, % of the tallest)}; peaks below `floor` % are left out."""
    out = {f: [] for f in formulas}
    for start in range(0, len(formulas), 2000):
        chunk = formulas[start:start + 2000]
        text = subprocess.run(
            [cli, "--resolution", resolution, "--instrument", instrument, "--ion", ion,
             "--format", "csv", "-"], input="\n".join(chunk) + "\n", capture_output=True,
            text=True, check=False).stdout
        for line in text.splitlines()[1:]:
            w = line.split(",", 4)
            if float(w[3]) >= floor:
                out[w[0]].append((float(w[2]), float(w[3])))
    return {f: np.array(v, dtype=float).reshape(-1, 2) for f, v in out.items()}


def key(formula):
    n = records.counts(formula)
    return tuple(sorted((k, v) for k, v in n.items() if v))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--cases", default=records.DEFAULT_CASES)
    ap.add_argument("--out", required=True)
    ap.add_argument("--max-finder", type=int, default=200000)
    args = ap.parse_args()
    cases = records.load_cases(args.cases, sets=("tune",))
    done = []
    for i, c in enumerate(cases):
        charged = c["formula"].startswith("[")
        f = records.neutral_formula(c)
        right = centroids(args.cli, [f], c["ion"], c["resolution"], c["instrument"], 0)[f]
        c["key"] = key(f)
        c["charged"] = charged
        if len(right) == 0 or len(c["peaks"]) == 0:
            done.append(c)
            continue
        mono_mz = right[0, 0]
        p = c["peaks"]
        near = np.abs(p[:, 0] - mono_mz)
        j = int(np.argmin(near))
        if near[j] > mono_mz * 10e-6:
            done.append(c)
            continue
        c["mono"] = p[j, 0]
        comp = find(args.cli, c["mono"], c["ion"],
                    ["--ranges", COMPARE_RANGES, "--rules", "rdbe", "--rdbe", "0-1000"])
        fin = find(args.cli, c["mono"], c["ion"], [])
        c["compare"] = comp
        c["finder_count"] = len(fin)
        c["finder"] = fin if len(fin) <= args.max_finder else None
        formulas = sorted({r[0] for r in comp} | {r[0] for r in (c["finder"] or [])})
        c["centroids"] = centroids(args.cli, formulas, c["ion"], c["resolution"],
                                   c["instrument"])
        done.append(c)
        print("%d/%d %s %d compare, %d finder" % (i + 1, len(cases), c["file"], len(comp),
                                                  len(fin)), file=sys.stderr)
    with open(args.out, "wb") as fh:
        pickle.dump(done, fh)


if __name__ == "__main__":
    main()
