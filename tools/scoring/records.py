# SPDX-License-Identifier: MIT
# Reads the real-spectra cases (cases.tsv and its MassBank records) for the scoring analysis.
#
#   cases = load_cases(CASES_TSV, sets=("tune",))   # never "holdout" while tuning
#
# Each case: file, formula, ion, resolution, instrument (tof|orbitrap), set, and from the
# record: peaks (m/z, intensity; sorted), instrument_type (AC$INSTRUMENT_TYPE), polarity,
# contributor (the accession's middle part: MSSJ, NAIST, ...).
import collections
import os
import re
import subprocess

import numpy as np

# The cases file (file, formula, ion, resolving power, instrument, set per line); the
# QUARVEX_CASES environment variable names it when --cases is not given.
DEFAULT_CASES = os.environ.get("QUARVEX_CASES", "cases.tsv")


def read_record(path):
    peaks, info, in_peaks = [], {}, False
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("//"):
                break
            if in_peaks and line.startswith("  "):
                w = line.split()
                if len(w) >= 2 and w[0] != "N/A":
                    peaks.append((float(w[0]), float(w[1])))
                continue
            in_peaks = False
            if ": " not in line:
                continue
            tag, value = line.split(": ", 1)
            if tag == "PK$PEAK":
                in_peaks = True
            elif tag == "ACCESSION":
                info["accession"] = value.strip()
            elif tag == "AC$INSTRUMENT_TYPE":
                info["instrument_type"] = value.strip()
            elif tag == "AC$INSTRUMENT":
                info["instrument_name"] = value.strip()
            elif tag == "AC$MASS_SPECTROMETRY" and value.startswith("ION_MODE"):
                info["polarity"] = -1 if "NEG" in value else 1
    peaks.sort()
    info["peaks"] = np.array(peaks, dtype=float).reshape(-1, 2)
    acc = info.get("accession", os.path.basename(path))
    info["contributor"] = acc.split("-")[1] if acc.count("-") >= 2 else acc
    return info


def load_cases(cases_tsv=DEFAULT_CASES, sets=("tune",)):
    base = os.path.dirname(cases_tsv)
    cases = []
    with open(cases_tsv, encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            w = line.rstrip("\n").split("\t")
            if len(w) < 6 or w[5] not in sets:
                continue
            c = dict(file=w[0], formula=w[1], ion=w[2], resolution=w[3], instrument=w[4],
                     set=w[5])
            c.update(read_record(os.path.join(base, w[0])))
            itype = c.get("instrument_type", "")
            c["ionisation"] = "EI" if ("-EI" in itype or "-FI" in itype) else "ESI"
            cases.append(c)
    return cases


def counts(formula):
    """{'C': 8, 'H': 10, ...} of a flat formula ("C8H10N4O2")."""
    n = collections.Counter()
    for symbol, count in re.findall(r"([A-Z][a-z]?)(\d*)", formula):
        n[symbol] += int(count) if count else 1
    return n


def neutral_formula(case):
    """The formula given to quarvex-cli with the case's ion: '[C20H18NO4]+' -> 'C20H18NO4'."""
    m = re.fullmatch(r"\[(.*)\][0-9]*[+-]", case["formula"])
    return m.group(1) if m else case["formula"]


def expected_centroids(formulas_ions, cli, resolution, instrument):
    """{(formula, ion): array of (m/z, intensity %)} from quarvex-cli's centroids."""
    out = {}
    by_ion = {}
    for f, ion in sorted(set(formulas_ions)):
        by_ion.setdefault(ion, []).append(f)
    for ion, formulas in by_ion.items():
        text = subprocess.run(
            [cli, "--resolution", resolution, "--instrument", instrument, "--ion", ion,
             "--format", "csv", "-"], input="\n".join(formulas) + "\n", capture_output=True,
            text=True, check=False).stdout
        rows = {}
        for line in text.splitlines()[1:]:
            w = line.split(",")
            rows.setdefault(w[0], []).append((float(w[2]), float(w[3])))
        for f in formulas:
            out[(f, ion)] = np.array(rows.get(f, []), dtype=float).reshape(-1, 2)
    return out
