#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Model studies on the tune cases, cross-validated by contributor: the tune cases are split by
# the accession's contributor (MSSJ, Univ_Toyama, NAIST, NILU, and the small ones together) so
# that a choice must hold on records of a contributor it has not seen.
#
#   /usr/bin/python3 tools/scoring/candidates.py --cli build/cli/quarvex-cli --out /tmp/cands.pkl
#   /usr/bin/python3 tools/scoring/cv.py /tmp/cands.pkl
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


def main():
    cases = load(sys.argv[1])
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
