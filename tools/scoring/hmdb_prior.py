#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Fits the formula finder's prior on a public list of metabolite formulas, not on the
# measured cases: HMDB 4.0's formulas as Debian's openms-common ships them
# (/usr/share/openms/CHEMISTRY/HMDBMappingFile.tsv: monoisotopic mass, formula, ids).
#
#   /usr/bin/python3 tools/scoring/hmdb_prior.py --cli build/cli/quarvex-cli \
#       [--hmdb FILE] [--sample 4000] [--dump /tmp/finder.tsv] [--extra NAME,...]
#       [--pattern-weights 0.7,1,1.5]
#
# Each sampled formula M (within the finder's default ranges, 100-1000 Da) is searched as
# [M+H]+ at 5 ppm with the finder's default ranges and rules; every formula found is a
# decoy. A conditional logit, P(M) = exp(-w.f_M) / sum over the candidates exp(-w.f), fits
# the weights w: nats per P, S, halogen, Si and N atom, and for each of the H/C, O/C and N/C
# ratios a quadratic a r + b r^2, printed as its centre r0 = -a / 2b and width b (the
# engine writes the prior as -sum(cost per atom) - sum b (r - r0)^2, zero for a formula of
# C, H and O at the centres). With --dump (quarvex-score-eval's finder dump of the tune
# cases) it also counts how often the pattern's log-likelihood plus this prior puts the
# right formula first there; nothing is fitted on those cases. --extra adds features that were
# tried and not taken ("halogens": F, Cl, Br and I weighed one by one in place of the one
# halogen count; "bare P" and "bare S": P and S beyond one per three O); --pattern-weights
# counts the tune cases with the pattern's log-likelihood weighted by each factor before the
# prior is added.
#
# Debian packages: python3-numpy, python3-scipy, openms-common (the list).
import argparse
import collections
import random
import re
import subprocess
import sys

import numpy as np
from scipy.optimize import minimize
from scipy.special import logsumexp

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from prior import counts, load  # noqa: E402  (the tune-case tool beside this one)

RANGES = dict(C=60, H=120, N=10, O=20, P=3, S=4, Cl=10, Br=6, F=3, I=1, Si=1)
PROTON = 1.00727646688
L2 = 0.01  # a weak pull of the weights towards 0
HALOGENS = ["F", "Cl", "Br", "I"]
RATIOS = ["H/C", "O/C", "N/C"]
BARE = {"bare P": "P", "bare S": "S"}  # P or S beyond one per three O
EXTRA = ["halogens"] + list(BARE)      # "halogens": one weight each instead of one for all


def atoms(extra):
    return ["P", "S"] + (HALOGENS if "halogens" in extra else ["halogen"]) + ["Si", "N"]


def features(n, extra=()):
    c = max(n["C"], 1)
    halogens = [n[x] for x in HALOGENS]
    row = [n["P"], n["S"]] + (halogens if "halogens" in extra else [sum(halogens)])
    row += [n["Si"], n["N"]]
    for symbol in ("H", "O", "N"):
        r = n[symbol] / c
        row += [r, r * r]
    return row + [max(0.0, n[BARE[k]] - n["O"] / 3) for k in extra if k in BARE]


def read_list(path):
    formulas = []
    for line in open(path):
        parts = line.rstrip("\n").split("\t")
        if len(parts) < 2 or not re.fullmatch(r"([A-Z][a-z]?\d*)+", parts[1]):
            continue
        try:
            mass = float(parts[0])
        except ValueError:
            continue
        n = counts(parts[1])
        if n["C"] and 100 <= mass <= 1000 and all(s in RANGES and n[s] <= RANGES[s] for s in n):
            formulas.append((mass, parts[1]))
    return formulas


def search(cli, sample, extra):
    """One block of candidates per sampled formula: (feature matrix, index of the formula)."""
    queries = {"%.6f" % (mass + PROTON): counts(formula) for mass, formula in sample}
    out = subprocess.run([cli, "--find", "-", "--ion", "[M+H]+", "--ppm", "5", "--top",
                          "1000000", "--format", "csv"], input="\n".join(queries) + "\n",
                         capture_output=True, text=True, check=True).stdout
    # The csv lists each query's candidates together: one block at a time, features only, so
    # that millions of candidates are never held as formulas.
    data, query, found = [], None, []

    def close():
        if query is not None:
            right = [i for i, n in enumerate(found) if n == queries["%.6f" % float(query)]]
            if right:
                data.append((np.array([features(n, extra) for n in found], dtype=float),
                             right[0]))

    for line in out.splitlines()[1:]:
        q, _, formula = line.split(",")[:3]
        if q != query:
            close()
            query, found = q, []
        found.append(counts(formula))
    close()
    return data


def fit(data, extra):
    def nll(w):
        total, grad = 0.0, np.zeros_like(w)
        for x, right in data:
            s = -x @ w
            lse = logsumexp(s)
            total += lse - s[right]
            grad += x[right] - np.exp(s - lse) @ x
        return total + L2 * w @ w, grad + 2 * L2 * w

    return minimize(nll, np.zeros(len(features(collections.Counter(), extra))), jac=True,
                    method="L-BFGS-B").x


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--hmdb", default="/usr/share/openms/CHEMISTRY/HMDBMappingFile.tsv")
    ap.add_argument("--sample", type=int, default=4000)
    ap.add_argument("--seed", type=int, default=11)
    ap.add_argument("--dump")
    ap.add_argument("--extra", default="", help="comma-separated: " + ", ".join(EXTRA))
    ap.add_argument("--pattern-weights", default="1")
    args = ap.parse_args()
    extra = [k for k in args.extra.split(",") if k]
    if any(k not in EXTRA for k in extra):
        sys.exit("--extra takes " + ", ".join(EXTRA))
    formulas = read_list(args.hmdb)
    random.Random(args.seed).shuffle(formulas)
    data = search(args.cli, formulas[:args.sample], extra)
    w = fit(data, extra)
    alone = np.mean([np.argmax(-x @ w) == right for x, right in data])
    print("%d formulas in range, %d searched, %d found among their candidates; "
          "the prior alone puts %.1f %% first" %
          (len(formulas), min(args.sample, len(formulas)), len(data), 100 * alone))
    names = atoms(extra)
    print("nats per atom: " + ", ".join("%s %.2f" % (k, v) for k, v in zip(names, w)))
    for i, name in enumerate(RATIOS):
        a, b = w[len(names) + 2 * i], w[len(names) + 2 * i + 1]
        print("%s: centre %.3f, nats per unit squared %.2f" % (name, -a / (2 * b), b))
    bare = [k for k in extra if k in BARE]
    if bare:
        print("nats per unit: " + ", ".join(
            "%s %.2f" % (k, v) for k, v in zip(bare, w[len(names) + 2 * len(RATIOS):])))
    if args.dump:
        cases = [c for c in load(args.dump) if c["right"] >= 0]
        priors = [np.array([features(n, extra) for n in c["n"]], dtype=float) @ w for c in cases]
        for weight in (float(v) for v in args.pattern_weights.split(",")):
            hits = collections.Counter()
            total = collections.Counter()
            for case, prior in zip(cases, priors):
                total[case["group"]] += 1
                hits[case["group"]] += int(np.argmax(weight * case["ll"] - prior) == case["right"])
            print("%g x pattern LL + this prior, right formula first: %.1f %% of %d (%s)" %
                  (weight, 100 * sum(hits.values()) / sum(total.values()), sum(total.values()),
                   ", ".join("%s %d/%d" % (g, hits[g], total[g]) for g in sorted(total))))


if __name__ == "__main__":
    main()
