#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Fits the formula finder's prior on the tune cases: a log-linear weight per P, S, halogen
# and Si atom and per N and O atom, and a weight lam on the pattern's log-likelihood,
# maximising how probable the right formula is among each case's candidates (a conditional
# logit: P(F) = exp(lam LL_F - w.f_F) / sum over the candidates). The engine ranks by
# LL + prior with prior = -(w / lam).f (FormulaLogPrior in engine/formula_finder.cpp).
#
#   build/bench/quarvex-score-eval CASES.tsv --set tune --dump /tmp/finder.tsv
#   /usr/bin/python3 tools/scoring/prior.py /tmp/finder.tsv
#
# Debian packages: python3-numpy, python3-scipy. Prints the weights, the right formula's share
# first on the tune cases with them, and a cross-validation by contributor (the weights fitted
# on the other contributors' cases, counted on one contributor's: MSSJ, Univ_Toyama, NAIST,
# NILU, and the few cases of the others together) for each feature set tried.
import collections
import re
import sys

import numpy as np
from scipy.optimize import minimize
from scipy.special import logsumexp

FEATURES = {
    "P": lambda n: n["P"],
    "S": lambda n: n["S"],
    "halogen": lambda n: n["F"] + n["Cl"] + n["Br"] + n["I"],
    "Si": lambda n: n["Si"],
    "N": lambda n: n["N"],
    "O": lambda n: n["O"],
    "N/C": lambda n: n["N"] / max(n["C"], 1),
    "O/C": lambda n: n["O"] / max(n["C"], 1),
    "ppm^2/2": lambda n: n["ppm"] ** 2 / 2,
    # P and S without the oxygens of a phosphate or sulfate/sulfonate group beside them
    "bare P": lambda n: max(0.0, n["P"] - n["O"] / 3),
    "bare S": lambda n: max(0.0, n["S"] - n["O"] / 3),
}
SETS = [["P", "S", "halogen", "Si", "N"], ["P", "S", "halogen", "Si", "N", "O"],
        ["P", "S", "halogen", "Si", "N/C", "O/C"], ["P", "S", "halogen", "Si", "N", "ppm^2/2"],
        ["P", "bare P", "S", "halogen", "Si", "N"],
        ["P", "bare P", "S", "bare S", "halogen", "Si", "N"]]
L2 = 0.1  # a weak pull of the weights towards 0


def counts(formula):
    n = collections.Counter()
    for symbol, count in re.findall(r"([A-Z][a-z]?)(\d*)", formula):
        n[symbol] += int(count) if count else 1
    return n


def fold_of(path):
    """records/MSBNK-NILU-NL0076.txt -> NILU; contributors with few tune cases together."""
    name = path.rsplit("/", 1)[-1]
    contributor = name.split("-")[1] if name.count("-") >= 2 else name
    return contributor if contributor in ("MSSJ", "Univ_Toyama", "NAIST", "NILU") else "other"


def load(path):
    cases = collections.OrderedDict()
    for line in open(path):
        case, group, right, ll, formula, ppm, file = line.rstrip("\n").split("\t")
        c = cases.setdefault(case, dict(group=group, ll=[], right=-1, formulas=[], ppm=[],
                                        fold=fold_of(file)))
        c["ppm"].append(float(ppm))
        if right == "1":
            c["right"] = len(c["ll"])
        c["ll"].append(float(ll))
        c["formulas"].append(formula)
    out = []
    for c in cases.values():
        ll = np.array(c["ll"])
        # A candidate whose anchor found nothing: far below, not -1e300.
        ll = np.maximum(ll, ll.max() - 60)
        n = [counts(f) for f in c["formulas"]]
        for k, p in zip(n, c["ppm"]):
            k["ppm"] = p
        out.append(dict(group=c["group"], ll=ll, right=c["right"], n=n, fold=c["fold"]))
    return out


def design(cases, names):
    for c in cases:
        c["X"] = np.array([[FEATURES[k](n) for k in names] for n in c["n"]], dtype=float)


def fit(cases):
    k = cases[0]["X"].shape[1]

    def nll(q):
        lam, w = q[0], q[1:]
        total = 0.0
        for c in cases:
            s = lam * c["ll"] - c["X"] @ w
            total -= s[c["right"]] - logsumexp(s)
        return total + L2 * np.sum(w * w)

    return minimize(nll, np.r_[1.0, np.zeros(k)], method="L-BFGS-B").x


def first(cases, q):
    by = collections.Counter()
    ok = collections.Counter()
    for c in cases:
        s = q[0] * c["ll"] - c["X"] @ q[1:]
        by[c["group"]] += 1
        ok[c["group"]] += int(np.argmax(s) == c["right"])
    return sum(ok.values()) / len(cases), {g: "%.1f %%" % (100 * ok[g] / by[g]) for g in sorted(by)}


def main():
    cases = load(sys.argv[1])
    folds = sorted({c["fold"] for c in cases})
    design(cases, [])
    print("%d cases; no prior: %.1f %% first" % (len(cases),
                                                 100 * first(cases, np.array([1.0]))[0]))
    for names in SETS:
        design(cases, names)
        hits, per = 0, []
        for f in folds:
            q = fit([c for c in cases if c["fold"] != f])
            test = [c for c in cases if c["fold"] == f]
            h = first(test, q)[0] * len(test)
            hits += h
            per.append("%s %d/%d" % (f, round(h), len(test)))
        q = fit(cases)
        share, groups = first(cases, q)
        print("%s: by contributor %.1f %% (%s), fitted on all tune %.1f %% %s" %
              (", ".join(names), 100 * hits / len(cases), ", ".join(per), 100 * share, groups))
        print("   lam %.3f; nats per unit (w / lam): %s" %
              (q[0], ", ".join("%s %.2f" % (k, w / q[0]) for k, w in zip(names, q[1:]))))


if __name__ == "__main__":
    main()
