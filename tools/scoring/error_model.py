#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Measures the error model of the pattern score on the tune cases of the real spectra, from
# their known formulas, and fits its few parameters per instrument class (TOF; Orbitrap and
# FT-ICR) and ionisation (EI: radical ions from GC-EI/GC-FI; ESI: adducts from ESI/MALDI).
#
#   /usr/bin/python3 tools/scoring/error_model.py --cli build/cli/quarvex-cli \
#       [--cases CASES.tsv] [--plots docs]
#
# Debian packages: python3-numpy, python3-scipy, python3-matplotlib. Reads only the "tune"
# cases. For each case the right ion's centroids (quarvex-cli at the case's resolving power)
# are matched with the measured peaks: the tallest expected peak (the anchor) with the most
# intense measured peak within 5 ppm; every other expected peak (tallest first) with the
# nearest free measured peak within 4 mDa + 1 FWHM of its place shifted by the anchor's
# error. What is fitted (maximum likelihood; printed as the table of docs/scoring.md):
#
#   calibration  the anchor's m/z error, ppm: N(0, s_cal^2)
#   spacing      an isotope peak's m/z error after the anchor's is taken off, Da: Student's
#                t with 2 degrees of freedom, scale k_pos x FWHM(m/z) x sqrt(1 + 1 % / e)
#   intensity    ln(measured / expected), both in % of the anchor (e the expected): Student's
#                t (2 d.f.) about 0, scale s(e), s^2 = s0^2 + s1^2 / e. A bias
#                mu(e) = -b x ln(100 / e)^2 is fitted too and printed (--bias), but the model
#                takes none: Orbitrap records run low by a quarter in some contributors'
#                records and a few percent in others, and a fixed bias makes every unbiased
#                spectrum favour formulas with more carbons (docs/scoring.md)
#                (2 degrees of freedom fit every class within a few nats of the best of 1, 2,
#                3, 5, 10 and 100; a normal with outliers fits worse)
#   missing      P(not listed) = p_drop + (1 - p_drop) x P(measured < t), t the list's
#                lowest peak in % of the anchor (the list's cut)
#   extra peaks  measured peaks in the cluster's span that the right formula does not explain,
#                per Da and per unit of ln intensity: lam0 x (m / t)^-alpha
import argparse
import collections
import math
import os
import sys

import numpy as np
from scipy.optimize import minimize
from scipy.special import ndtr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import records  # noqa: E402

LOG_2_ROOT_2 = math.log(2 * math.sqrt(2))


def t2_log_density(z):
    return -LOG_2_ROOT_2 - 1.5 * np.log1p(0.5 * z * z)


def t2_below(z):
    return 0.5 + z / (2 * np.sqrt(2 + z * z))


def fwhm(instrument, mz):
    if instrument == "tof":
        return mz / 20000.0
    return mz / (60000.0 * math.sqrt(200.0 / mz))


def class_of(case):
    return ("TOF" if case["instrument"] == "tof" else "FT") + "/" + case["ionisation"]


def collect(cases, cli):
    groups = collections.defaultdict(list)
    for c in cases:
        groups[(c["resolution"], c["instrument"])].append((records.neutral_formula(c), c["ion"]))
    expected = {}
    for (r, i), fi in groups.items():
        for k, v in records.expected_centroids(fi, cli, r, i).items():
            expected[(r, i) + k] = v
    data = collections.defaultdict(lambda: dict(cal=[], pos=[], inten=[], miss=[], extra=[],
                                                window=0.0, cases=0))
    for c in cases:
        e = expected[(c["resolution"], c["instrument"], records.neutral_formula(c), c["ion"])]
        p = c["peaks"]
        if len(e) == 0 or len(p) == 0:
            continue
        d = data[class_of(c)]
        a = int(np.argmax(e[:, 1]))
        near = np.where(np.abs(p[:, 0] - e[a, 0]) <= e[a, 0] * 5e-6)[0]
        if len(near) == 0:
            continue
        ja = int(near[np.argmax(p[near, 1])])
        A = p[ja, 1]
        t = p[:, 1].min() / A * 100
        shift = p[ja, 0] - e[a, 0]
        d["cases"] += 1
        d["cal"].append(shift / e[a, 0] * 1e6)
        taken = {ja}
        for k in np.argsort(-e[:, 1]):
            if k == a:
                continue
            ek = e[k, 1] / e[a, 1] * 100
            if ek < 0.01:
                continue
            centre = e[k, 0] + shift
            w = 0.004 + fwhm(c["instrument"], centre)
            free = [j for j in np.where(np.abs(p[:, 0] - centre) <= w)[0] if j not in taken]
            if free:
                j = min(free, key=lambda j: abs(p[j, 0] - centre))
                taken.add(j)
                d["pos"].append((ek, p[j, 0] - centre, fwhm(c["instrument"], e[k, 0])))
                d["inten"].append((ek, p[j, 1] / A * 100, t))
            else:
                d["miss"].append((ek, t))
        span = e[e[:, 1] / e[a, 1] * 100 >= 0.1]
        lo, hi = span[:, 0].min() - 0.01, span[:, 0].max() + 0.01
        d["window"] += hi - lo
        for j in range(len(p)):
            if lo <= p[j, 0] <= hi and j not in taken:
                d["extra"].append((p[j, 1] / A * 100, t))
    return data


def mu_s(params, e):
    b, s0, s1 = params[:3]
    x = np.log(100.0 / e)
    return -b * x * x, np.sqrt(s0 * s0 + s1 * s1 / e)


def fit_intensity(d, with_bias=False):
    inten = np.array(d["inten"]).reshape(-1, 3)
    miss = np.array(d["miss"]).reshape(-1, 2)
    e, m = inten[:, 0], inten[:, 1]
    lr = np.log(m / e)

    def nll(q):
        b, s0, s1, logit_drop = q if with_bias else (0.0, *q)
        drop = 1 / (1 + math.exp(-logit_drop))
        mu, s = mu_s((b, s0, s1), e)
        ll = np.sum(t2_log_density((lr - mu) / s) - np.log(s)) + len(e) * math.log(1 - drop)
        mu2, s2 = mu_s((b, s0, s1), miss[:, 0])
        pm = drop + (1 - drop) * t2_below((np.log(miss[:, 1] / miss[:, 0]) - mu2) / s2)
        return -(ll + np.sum(np.log(np.maximum(pm, 1e-300))))

    best = minimize(nll, [0.01, 0.1, 0.3, -4] if with_bias else [0.1, 0.3, -4],
                    method="Nelder-Mead", options=dict(maxiter=4000, xatol=1e-5, fatol=1e-5))
    b, s0, s1, ld = best.x if with_bias else (0.0, *best.x)
    return dict(b=b, s0=abs(s0), s1=abs(s1), p_drop=1 / (1 + math.exp(-ld)), n_int=len(e),
                n_miss=len(miss))


def fit_position(d):
    pos = np.array(d["pos"]).reshape(-1, 3)
    e, dz, w = pos[:, 0], pos[:, 1], pos[:, 2]

    def nll(q):
        s = abs(q[0]) * w * np.sqrt(1 + 1.0 / e)
        return -np.sum(t2_log_density(dz / s) - np.log(s))

    best = minimize(nll, [0.05], method="Nelder-Mead")
    return dict(k_pos=abs(best.x[0]), n_pos=len(e))


def fit_extra(d):
    ex = np.array(d["extra"]).reshape(-1, 2)
    if len(ex) == 0:
        return dict(lam0=0.01, alpha=1.0, n_extra=0)
    r = np.maximum(ex[:, 0] / ex[:, 1], 1.0)
    # Pareto tail of m/t above 1: alpha = n / sum ln(m/t); lam0 = n alpha / window (per Da
    # and per ln unit at m = t).
    alpha = len(r) / max(np.sum(np.log(r)), 1e-9)
    lam0 = len(r) * alpha / d["window"]
    return dict(lam0=lam0, alpha=alpha, n_extra=len(r))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--cases", default=records.DEFAULT_CASES)
    ap.add_argument("--plots", default="")
    ap.add_argument("--bias", action="store_true", help="fit the bias b as well")
    args = ap.parse_args()
    cases = records.load_cases(args.cases, sets=("tune",))
    data = collect(cases, args.cli)
    print("| Class | Cases | Peaks matched / missing / extra | s_cal ppm | k_pos | b | s0 | s1 | "
          "p_drop | lam0 | alpha |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    fits = {}
    for g in sorted(data):
        d = data[g]
        cal = np.array(d["cal"])
        fi = fit_intensity(d, args.bias)
        fp = fit_position(d)
        fx = fit_extra(d)
        s_cal = math.sqrt(np.mean(cal ** 2))
        fits[g] = dict(s_cal=s_cal, **fi, **fp, **fx)
        print("| %s | %d | %d / %d / %d | %.2f | %.4f | %.4f | %.3f | %.3f | %.3f | %.3g | %.2f |"
              % (g, d["cases"], fi["n_int"], fi["n_miss"], fx["n_extra"], s_cal, fp["k_pos"],
                 fi["b"], fi["s0"], fi["s1"], fi["p_drop"], fx["lam0"], fx["alpha"]))
    if args.plots:
        plot(data, fits, args.plots)
    return fits


def plot(data, fits, folder):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, axes = plt.subplots(1, 4, figsize=(16, 4), sharey=True)
    for ax, g in zip(axes, sorted(data)):
        inten = np.array(data[g]["inten"]).reshape(-1, 3)
        ax.scatter(inten[:, 0], np.log(inten[:, 1] / inten[:, 0]), s=6, alpha=0.5)
        e = np.logspace(-2, 2, 100)
        mu, s = mu_s((fits[g]["b"], fits[g]["s0"], fits[g]["s1"]), e)
        ax.plot(e, mu, "k-")
        ax.plot(e, mu + 2 * s, "k:")
        ax.plot(e, mu - 2 * s, "k:")
        ax.set_xscale("log")
        ax.set_ylim(-3, 2)
        ax.set_xlim(0.05, 100)
        ax.set_title(g)
        ax.set_xlabel("expected intensity, % of the anchor")
    axes[0].set_ylabel("ln(measured / expected)")
    fig.tight_layout()
    fig.savefig(os.path.join(folder, "score-intensity-errors.png"), dpi=80)
    fig, axes = plt.subplots(1, 4, figsize=(16, 4), sharey=True)
    for ax, g in zip(axes, sorted(data)):
        pos = np.array(data[g]["pos"]).reshape(-1, 3)
        ax.scatter(pos[:, 0], pos[:, 1] / pos[:, 2], s=6, alpha=0.5)
        e = np.logspace(-2, 2, 100)
        s = fits[g]["k_pos"] * np.sqrt(1 + 1 / e)
        ax.plot(e, 2 * s, "k:")
        ax.plot(e, -2 * s, "k:")
        ax.set_xscale("log")
        ax.set_ylim(-1, 1)
        ax.set_title(g)
        ax.set_xlabel("expected intensity, % of the anchor")
    axes[0].set_ylabel("m/z error after the anchor's, in FWHM")
    fig.tight_layout()
    fig.savefig(os.path.join(folder, "score-spacing-errors.png"), dpi=80)


if __name__ == "__main__":
    main()
