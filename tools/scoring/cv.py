#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Model studies on the tune cases, cross-validated by contributor: the tune cases are split by
# the accession's contributor (MSSJ, Univ_Toyama, NAIST, NILU, and the small ones together) so
# that a choice must hold on records of a contributor it has not seen.
#
#   /usr/bin/python3 tools/scoring/candidates.py --cli build/cli/quarvex-cli --out /tmp/cands.pkl
#   /usr/bin/python3 tools/scoring/cv.py /tmp/cands.pkl [LIST]   # the engine's model; LIST,
#       quarvex-score-eval --set tune --list output, checks that the ranks agree
#   /usr/bin/python3 tools/scoring/cv.py /tmp/cands.pkl --variants
#       the variants of docs/scoring.md ("Choices cross-validated by contributor"): each
#       counted per contributor; the envelope factor's width and the weights of the terms
#       chosen on four contributor groups and counted on the fifth
#
# Debian packages: python3-numpy, python3-scipy.
import collections
import math
import os
import pickle
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import records  # noqa: E402
import score_model as sm  # noqa: E402

RADICAL_WORDS = {"EI", "FI", "FD"}
ADDUCT_WORDS = {"ESI", "MALDI", "APCI", "APPI", "CI"}


def ionisation(case):
    if case["charged"]:
        return "ESI"
    words = set(case.get("instrument_type", "").replace(" ", "-").split("-"))
    rad, add = bool(words & RADICAL_WORDS), bool(words & ADDUCT_WORDS)
    if rad != add:
        return "EI" if rad else "ESI"
    return "EI" if case["ion"] in ("[M]+", "[M]-") else "ESI"


def fold_of(case):
    c = case["contributor"]
    return c if c in ("MSSJ", "Univ_Toyama", "NAIST", "NILU") else "other"


def load(path):
    with open(path, "rb") as fh:
        cases = pickle.load(fh)
    out = []
    for c in cases:
        c["ionisation"] = ionisation(c)
        c["rp"] = float(c["resolution"].split("@")[0])
        c["fold"] = fold_of(c)
        c["group"] = ("TOF" if c["instrument"] == "tof" else "FT") + " " + c["ion"]
        out.append(c)
    return out


def rank_of(ll, ppm, right, prior=None):
    """0 when the right candidate comes first: by LL (+ prior), then smaller |ppm|."""
    s = ll if prior is None else ll + prior
    better = (s > s[right]) | ((s == s[right]) & (np.abs(ppm) < abs(ppm[right])))
    return int(np.sum(better))


def right_index(case, rows):
    if case["charged"]:
        return -1
    for i, r in enumerate(rows):
        if tuple(sorted((k, v) for k, v in records.counts(r[0]).items() if v)) == case["key"]:
            return i
    return -1


def compare_ranks(cases, model):
    """{file: rank} of the right formula among the compare candidates (inside the space)."""
    out = {}
    for c in cases:
        rows = c.get("compare")
        if not rows:
            continue
        right = right_index(c, rows)
        if right < 0:
            continue
        if "prep" not in c:
            c["prep"] = sm.prepare(c, [r[0] for r in rows])
        ll = sm.case_ll(c, c["prep"], model)
        ppm = np.array([r[2] for r in rows])
        out[c["file"]] = rank_of(ll, ppm, right)
    return out


def report(cases, ranks, title):
    by = collections.defaultdict(lambda: [0, 0])
    byf = collections.defaultdict(lambda: [0, 0])
    for c in cases:
        if c["file"] not in ranks:
            continue
        by[c["group"]][0] += 1
        by[c["group"]][1] += ranks[c["file"]] == 0
        byf[c["fold"]][0] += 1
        byf[c["fold"]][1] += ranks[c["file"]] == 0
    tot = [sum(v[0] for v in by.values()), sum(v[1] for v in by.values())]
    print("%s: %d/%d = %.1f %%  | %s" % (
        title, tot[1], tot[0], 100 * tot[1] / max(tot[0], 1),
        "  ".join("%s %d/%d" % (k, v[1], v[0]) for k, v in sorted(byf.items()))))


def fold_hits(cases, ranks):
    hits = collections.Counter()
    for c in cases:
        if c["file"] in ranks:
            hits[c["fold"]] += ranks[c["file"]] == 0
    return hits


def scaled(key, factor):
    return {k: dict(v, **{key: v[key] * factor}) for k, v in sm.ENGINE.items()}


def variants(cases):
    cases = [c for c in cases if c.get("compare") and right_index(c, c["compare"]) >= 0]
    runs = [("engine", {}), ("5-scale limit in intensity", dict(gate=5.0)),
            ("no spacing term on TOF", dict(spacing_classes=("FT/ESI", "FT/EI"))),
            ("spacing at half weight", dict(spacing_weight=0.5)),
            ("no spacing term", dict(spacing_weight=0.0)),
            ("Student's t, 1 d.f.", dict(dof=1.0)), ("Student's t, 4 d.f.", dict(dof=4.0)),
            ("anchor's error Student's t, 2 d.f.", dict(cal_dof=2.0)),
            ("anchor's error Student's t, 4 d.f.", dict(cal_dof=4.0))]
    for sd in (0.03, 0.06, 0.1):
        runs.append(("isotope offset sd %.2f FWHM" % sd, dict(off_sd=sd)))
    for key, factors in (("s_cal", (0.5, 0.75, 1.5)), ("s1", (0.75, 1.5)), ("k_pos", (0.5, 2))):
        for f in factors:
            runs.append(("%s x %g" % (key, f), dict(classes=scaled(key, f))))
    for name, extra in runs:
        model = dict(classes=sm.ENGINE)
        model.update(extra)
        report(cases, compare_ranks(cases, model), name)
    # the envelope factor: its width chosen on four contributor groups, counted on the fifth
    folds = sorted({c["fold"] for c in cases})
    table = {}
    for sd in (0.0, 0.05, 0.075, 0.1, 0.15, 0.2):
        for mode in ("max", "int") if sd > 0 else ("max",):
            ranks = compare_ranks(cases, dict(classes=sm.ENGINE, env_sd=sd, env_mode=mode))
            table[(sd, mode)] = fold_hits(cases, ranks)
            report(cases, ranks, "envelope factor sd %g, %s" % (sd, mode))
    total = 0
    for f in folds:
        best = max(table, key=lambda k: (sum(v for g, v in table[k].items() if g != f), -k[0]))
        total += table[best][f]
        print("   %s: sd %g %s chosen on the others, %d first" % (f, best[0], best[1],
                                                                table[best][f]))
    print("envelope factor by contributor: %d/%d" % (total, len(cases)))
    term_weights(cases, folds)


TERMS = ("cal", "sp", "it", "miss", "rest")


def term_weights(cases, folds):
    """Weights on the LL's terms (calibration, spacing, intensity, missing; the rest 1) fitted
    as a conditional logit of the right formula among its candidates, by contributor."""
    from scipy.optimize import minimize
    from scipy.special import logsumexp
    data = []
    for c in cases:
        d = {}
        sm.case_ll(c, c["prep"], dict(classes=sm.ENGINE), detail=d)
        n = len(c["compare"])
        x = np.zeros((n, len(TERMS)))
        ok = np.zeros(n, bool)
        if "idx" in d:
            ok[d["idx"]] = True
            for k, t in enumerate(TERMS):
                x[d["idx"], k] = np.nan_to_num(d["terms"][t])
        data.append(dict(x=x, ok=ok, right=right_index(c, c["compare"]), fold=c["fold"],
                         ppm=np.array([r[2] for r in c["compare"]])))

    def scores(d, w):
        return np.where(d["ok"], d["x"] @ w, -1e9)

    def fit(train, free):
        def nll(q):
            w = np.ones(len(TERMS))
            w[free] = q
            total, grad = 0.0, np.zeros(len(TERMS))
            for d in train:
                s = scores(d, w)
                lse = logsumexp(s)
                p = np.exp(s - lse)
                total -= s[d["right"]] - lse
                grad -= d["x"][d["right"]] - p @ d["x"]
            return total + 0.01 * np.sum((q - 1) ** 2), grad[free] + 0.02 * (q - 1)
        w = np.ones(len(TERMS))
        w[free] = minimize(nll, np.ones(len(free)), jac=True, method="L-BFGS-B").x
        return w

    def first(test, w):
        hits = 0
        for d in test:
            s, r = scores(d, w), d["right"]
            hits += not np.any((s > s[r]) | ((s == s[r]) & (np.abs(d["ppm"]) < abs(d["ppm"][r]))))
        return hits

    for free in ([0], [1], [2], [0, 1], [0, 1, 2], [0, 1, 2, 3]):
        total = sum(first([d for d in data if d["fold"] == f],
                          fit([d for d in data if d["fold"] != f], free)) for f in folds)
        w = fit(data, free)
        print("weights on %s: by contributor %d/%d, fitted on all %d (%s)" % (
            ", ".join(TERMS[i] for i in free), total, len(data), first(data, w),
            " ".join("%.2f" % v for v in w[:4])))


def main():
    cases = load(sys.argv[1])
    if len(sys.argv) > 2 and sys.argv[2] == "--variants":
        variants(cases)
        return
    model = dict(classes=sm.ENGINE)
    ranks = compare_ranks(cases, model)
    report(cases, ranks, "engine model")
    if len(sys.argv) > 2:
        # quarvex-score-eval --list output: check the ranks agree
        bad = 0
        for line in open(sys.argv[2]):
            w = line.rstrip("\n").split("\t")
            if len(w) < 5 or not w[4].startswith("compare"):
                continue
            r = int(w[4].split()[1].split("/")[0])
            mine = ranks.get(w[1], -1)
            if r != mine:
                bad += 1
                print("differs", w[1], r, mine)
        print("%d differ" % bad)


if __name__ == "__main__":
    main()


def show(case, model, top=1):
    """The right formula's and the winner's terms side by side."""
    rows = case["compare"]
    right = right_index(case, rows)
    d = {}
    ll = sm.case_ll(case, case["prep"], model, detail=d)
    ppm = np.array([r[2] for r in rows])
    order = sorted(range(len(rows)), key=lambda i: (-ll[i], abs(ppm[i])))
    print("== %s %s %s %s %s cut %.3g; %d peaks listed" % (
        case["file"], case["formula"], case["ion"], case["instrument"], case["ionisation"],
        case["prep"]["cut"], len(case["peaks"])))
    sub = case["prep"]["sub"]
    tall = sub[:, 1].max()
    print("   measured: " + "  ".join("%.4f %.2f" % (x, y / tall * 100) for x, y in sub))
    idx = list(d["idx"])
    for i in [right] + [o for o in order[:top + 1] if o != right][:top]:
        if i not in idx:
            print("   %-16s no anchor" % rows[i][0])
            continue
        q = idx.index(i)
        a = d["anchor"]
        print("   %-16s rank %d LL %.2f ppm %.2f | anchor %.4f->%.4f %.2f" % (
            rows[i][0], order.index(i), ll[i], rows[i][2], a[0][q], a[1][q], a[2][q]))
        for r in d["rows"]:
            if r[1][q] <= 0:
                continue
            print("       %.4f e %.3f -> %s  %.2f" % (
                r[0][q], r[1][q], ("%.4f m %.3f" % (r[2][q], r[3][q])) if r[2][q] else "missing",
                r[4][q]))
