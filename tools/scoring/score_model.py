# SPDX-License-Identifier: MIT
# The pattern score of engine/pattern_compare.cpp in numpy, vectorised over a case's
# candidates, with the variants studied by cv.py. With the engine's parameters and no variant
# it gives the engine's log-likelihoods (checked by cv.py --check against quarvex-score-eval).
#
#   ll, detail = case_ll(case, formulas, model)   # one LL per formula, nats
#
# `model` is a dict: the ErrorModel per class ("TOF/ESI", ...: s_cal, k_pos, s0, s1, p_drop,
# lam0, alpha) under "classes", and the variants (see DEFAULTS).
import math

import numpy as np

LOG_2_ROOT_2 = math.log(2 * math.sqrt(2))
LOG_ROOT_2PI = 0.5 * math.log(2 * math.pi)

# The engine's parameters (engine/pattern_compare.cpp), per class.
ENGINE = {
    "TOF/ESI": dict(s_cal=2.20, k_pos=0.0356, s0=0.087, s1=0.313, p_drop=0.016, lam0=0.0459,
                    alpha=0.82),
    "TOF/EI": dict(s_cal=2.51, k_pos=0.0361, s0=0.0, s1=0.230, p_drop=0.010, lam0=0.377,
                   alpha=2.74),
    "FT/ESI": dict(s_cal=2.08, k_pos=0.0956, s0=0.0, s1=0.670, p_drop=0.010, lam0=5.65,
                   alpha=0.85),
    "FT/EI": dict(s_cal=1.63, k_pos=0.0610, s0=0.0, s1=0.267, p_drop=0.115, lam0=0.0807,
                  alpha=1.61),
}

DEFAULTS = dict(
    ppm=5.0,
    # latent envelope factor: mu = g x d, d the peak's nominal distance from the anchor (Da);
    # g ~ N(0, env_sd^2) per candidate, maximised ("max") or integrated ("int") on a grid
    env_sd=0.0, env_mode="max", env_grid=np.linspace(-0.5, 0.5, 41),
    # latent offset of every isotope peak against the anchor, in FWHM: a ~ N(0, off_sd^2)
    off_sd=0.0, off_grid=np.linspace(-0.3, 0.3, 25),
    spacing_classes=None,  # classes whose spacing term counts (None: all)
    dof=2.0,          # Student's t degrees of freedom (intensity and spacing)
    mass_weight=1.0,  # weight of the anchor's calibration term
    cal_dof=0.0,      # the anchor's error Student's t with these d.f. (0: normal)
    spacing_weight=1.0,
    gate=math.inf,  # a measured peak more than this many intensity scales off is not taken
    excess=4.0,     # nor one over this many times the expected
)


def t_logpdf(z, dof):
    if dof == 2.0:
        return -LOG_2_ROOT_2 - 1.5 * np.log1p(0.5 * z * z)
    from scipy.special import gammaln
    return (gammaln((dof + 1) / 2) - gammaln(dof / 2) - 0.5 * math.log(dof * math.pi)
            - (dof + 1) / 2 * np.log1p(z * z / dof))


def t_cdf(z, dof):
    if dof == 2.0:
        return 0.5 + z / (2 * np.sqrt(2 + z * z))
    from scipy.stats import t
    return t.cdf(z, dof)


def fwhm(case, mz):
    r = case["rp"]
    if case["instrument"] == "tof":
        return mz / r
    return mz * np.sqrt(mz / 200.0) / r


def prepare(case, formulas, ppm=5.0, floor=0.1):
    """Pads the candidates' expected peaks into arrays (tallest first) and finds each one's
    window and the measured peaks it can see."""
    p = case["peaks"]
    cents = [case["centroids"][f] for f in formulas]
    n = len(cents)
    lows, highs = np.empty(n), np.empty(n)
    rows = []
    for i, c in enumerate(cents):
        tallest = c[:, 1].max()
        rel = c[:, 1] / tallest * 100
        span = c[rel >= floor, 0]
        lo, hi = span.min(), span.max()
        lo -= 3 * lo * ppm * 1e-6
        hi += 3 * hi * ppm * 1e-6
        lows[i], highs[i] = lo, hi
        keep = (c[:, 0] >= lo) & (c[:, 0] <= hi)
        cc = c[keep]
        rr = rel[keep]
        order = np.argsort(cc[:, 0], kind="stable")
        cc, rr = cc[order], rr[order]
        order = np.argsort(-rr, kind="stable")
        rows.append((cc[order, 0], rr[order]))
    k = max(len(r[0]) for r in rows)
    emz = np.zeros((n, k))
    eint = np.zeros((n, k))
    valid = np.zeros((n, k), bool)
    for i, (mz, it) in enumerate(rows):
        emz[i, :len(mz)] = mz
        eint[i, :len(mz)] = it
        valid[i, :len(mz)] = True
    # the measured peaks any window can see
    a = np.searchsorted(p[:, 0], lows.min(), "left")
    b = np.searchsorted(p[:, 0], highs.max(), "right")
    sub = p[a:b]
    inwin = (sub[None, :, 0] >= lows[:, None]) & (sub[None, :, 0] <= highs[:, None])
    pos = p[:, 1] > 0
    cut = p[pos, 1].min() if pos.any() else 0.0
    return dict(emz=emz, eint=eint, valid=valid, sub=sub, inwin=inwin, cut=cut, lows=lows,
                highs=highs)


def class_of(case):
    return ("TOF" if case["instrument"] == "tof" else "FT") + "/" + case["ionisation"]


def case_ll(case, prep, model, detail=False):
    """Log-likelihood per candidate (nats); -1e300 where the anchor finds nothing."""
    opts = dict(DEFAULTS)
    opts.update({k: v for k, v in model.items() if k != "classes"})
    em = model["classes"][class_of(case)]
    emz, eint, valid, sub, inwin = prep["emz"], prep["eint"], prep["valid"], prep["sub"], \
        prep["inwin"]
    n, k = emz.shape
    ppm = opts["ppm"]
    cut_abs = prep["cut"]
    dof = opts["dof"]
    mint = sub[:, 1]
    mmz = sub[:, 0]
    usable = (mint > 0) & (mint >= cut_abs)
    # anchor
    near = np.abs(mmz[None, :] - emz[:, :1]) <= emz[:, :1] * ppm * 1e-6
    cand = near & usable[None, :]
    # (the engine looks beyond the window for the anchor too; its expected m/z lies inside)
    score_int = np.where(cand, mint[None, :], -1.0)
    aj = np.argmax(score_int, axis=1)
    found = score_int[np.arange(n), aj] > 0
    ll = np.full(n, -1e300)
    if not found.any():
        return ll
    idx = np.where(found)[0]
    emz, eint, valid, inwin = emz[idx], eint[idx], valid[idx], inwin[idx]
    aj = aj[idx]
    m = len(idx)
    scale = 100.0 / mint[aj]                  # to % of the anchor
    cut = cut_abs * scale                     # per candidate, %
    shift = mmz[aj] - emz[:, 0]
    lam0, alpha, pd = em["lam0"], em["alpha"], em["p_drop"]
    s0, s1 = em["s0"], em["s1"]

    def log_bg(x):
        return math.log(lam0) - alpha * np.log(np.maximum(x / cut_b, 1.0))

    s = em["s_cal"] * emz[:, 0] * 1e-6
    z = shift / s
    cut_b = cut
    cal_ll = -0.5 * z * z - LOG_ROOT_2PI if opts["cal_dof"] <= 0 else t_logpdf(z, opts["cal_dof"])
    anchor_ll = opts["mass_weight"] * (cal_ll - np.log(s)) - \
        (math.log(lam0) - alpha * np.log(np.maximum(100.0 / cut, 1.0)))
    mrel = mint[None, :] * scale[:, None]     # m x M, % of the anchor
    dist = np.rint(emz - emz[:, :1])          # nominal distance from the anchor, Da
    gg = np.array([0.0]) if opts["env_sd"] <= 0 else opts["env_grid"] * 1.0
    aa = np.array([0.0]) if opts["off_sd"] <= 0 else opts["off_grid"] * 1.0
    grid = [(g, a) for g in gg for a in aa]
    logp = np.zeros(len(grid))
    for gi, (g, a) in enumerate(grid):
        if opts["env_sd"] > 0:
            logp[gi] += -0.5 * (g / opts["env_sd"]) ** 2
        if opts["off_sd"] > 0:
            logp[gi] += -0.5 * (a / opts["off_sd"]) ** 2
    cell = 1.0
    if opts["env_sd"] > 0:
        cell *= (gg[1] - gg[0]) / (opts["env_sd"] * math.sqrt(2 * math.pi))
    if opts["off_sd"] > 0:
        cell *= (aa[1] - aa[0]) / (opts["off_sd"] * math.sqrt(2 * math.pi))
    sw = opts["spacing_weight"]
    if opts["spacing_classes"] is not None and class_of(case) not in opts["spacing_classes"]:
        sw = 0.0
    totals = np.empty((m, len(grid)))
    terms = dict(cal=opts["mass_weight"] * (-0.5 * z * z), sp=np.zeros(m), it=np.zeros(m),
                 miss=np.zeros(m), rest=anchor_ll - opts["mass_weight"] * (-0.5 * z * z))
    cut_b = cut[:, None]
    rows = []
    for gi, (g, a) in enumerate(grid):
        taken = np.zeros(mrel.shape, bool)
        taken[np.arange(m), aj] = True
        total = anchor_ll.copy()
        for kk in range(1, k):
            e = eint[:, kk]
            ok = valid[:, kk] & (e >= 0.005)
            if not ok.any():
                continue
            e = np.where(ok, e, 1.0)
            mu = g * dist[:, kk]
            si = np.sqrt(s0 * s0 + s1 * s1 / e)
            zc = (np.log(cut / e) - mu) / si
            missing = np.log(np.maximum(pd + (1 - pd) * t_cdf(zc, dof), 1e-300))
            fw = fwhm(case, emz[:, kk])
            centre = emz[:, kk] + shift + a * fw
            sp = em["k_pos"] * fw * np.sqrt(1 + 1.0 / e)
            reach_ppm = 3 * emz[:, kk] * ppm * 1e-6 * np.minimum(
                2.0, np.sqrt(np.maximum(1.0, 10.0 / e)))
            reach = np.maximum(6 * sp, reach_ppm)
            d = mmz[None, :] - centre[:, None]
            avail = (np.abs(d) <= reach[:, None]) & inwin & ~taken & usable[None, :]
            with np.errstate(divide="ignore", invalid="ignore"):
                zi = (np.log(mrel / e[:, None]) - mu[:, None]) / si[:, None]
                val = (math.log(1 - pd) + sw * (
                    t_logpdf(d / sp[:, None], dof) - np.log(sp[:, None])) +
                    t_logpdf(zi, dof) - np.log(si[:, None]) -
                    (math.log(lam0) - alpha * np.log(np.maximum(mrel / cut_b, 1.0))))
            good = avail & (np.abs(zi) <= opts["gate"]) & (mrel <= opts["excess"] * e[:, None])
            val = np.where(good, val, -np.inf)
            j = np.argmax(val, axis=1)
            bestv = val[np.arange(m), j]
            take = ok & (bestv > missing)
            total += np.where(ok, np.where(take, bestv, missing), 0.0)
            if gi == 0:
                r_ = np.arange(m)
                spv = sw * (t_logpdf(d[r_, j] / sp, dof) - np.log(sp))
                itv = t_logpdf(zi[r_, j], dof) - np.log(si)
                tk = ok & take
                terms["sp"] += np.where(tk, spv, 0)
                terms["it"] += np.where(tk, itv, 0)
                terms["miss"] += np.where(ok & ~take, missing, 0)
                terms["rest"] += np.where(tk, bestv - spv - itv, 0)
            taken[np.arange(m)[take], j[take]] = True
            if detail is not False and gi == 0:
                rows.append((emz[:, kk], np.where(ok, e, 0), np.where(take, mmz[j], 0),
                             np.where(take, mrel[np.arange(m), j], 0),
                             np.where(ok, np.where(take, bestv, missing), 0.0)))
        totals[:, gi] = total
    if len(grid) == 1:
        res = totals[:, 0]
    elif opts["env_mode"] == "max":
        res = np.max(totals + logp[None, :], axis=1)
    else:
        from scipy.special import logsumexp
        res = logsumexp(totals + logp[None, :], axis=1) + math.log(cell)
    ll[idx] = res
    if detail is not False:
        detail.update(idx=idx, anchor=(emz[:, 0], mmz[aj], anchor_ll, cut), rows=rows,
                      terms=terms)
    return ll
