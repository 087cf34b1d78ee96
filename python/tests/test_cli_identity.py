# SPDX-License-Identifier: MIT
# The module against quarvex-cli with the same options: the same numbers, and write_csv()
# the same bytes, for a few hundred formulas, ions, charge states and limits; the
# fine structure, centroids, profiles, the finder and comparisons too.
import csv
import io
import json
import os

import pytest

import quarvex
from support import FormulaGenerator, run_cli

# quarvex-cli notes dropped symbols on standard error (-q leaves that out); the module warns.
pytestmark = pytest.mark.filterwarnings("ignore::quarvex.DroppedSymbolWarning")

# Written as chemists write them: hydrates, groups, residues, pasted subscripts and dots,
# brackets, dropped symbols, a formula the csv must quote, failures, large molecules.
SPECIAL = [
    "CuSO4.5H2O", "(CH3)3COH", "ProGlyGlu", "H(GlyGlyGly)OH", "C₆H₁₂O₆", "CuSO₄·5H₂O",
    "[Fe(CN)6]", "[13C]6H6", "DMSO", "C6H5O.5HCl", "Cl2,\"x", "HgCl2", "Sn10", "UF6", "C60",
    "H2O", "D2O", "PtCl2(NH3)2", "C257H383N65O77S6", "C6464H9950N1706O2014S44", "c6h6", "Xx",
    "C2147483648", "C" * 1025, "CH4", "C0",
]
FORMULAS = FormulaGenerator().take(200) + SPECIAL
IONS = ["[M+H]+", "[M+Na]+", "[M-H]-", "[M+2H]2+", "[2M+NH4]+", "[M+H-H2O]+", "[M+Cl]-"]
DATA = os.path.join(os.environ.get("QUARVEX_SOURCE_DIR",
                                   os.path.join(os.path.dirname(__file__), "..", "..")),
                    "tests", "real_spectra", "data")


def cli_csv(args, formulas):
    return run_cli(["--format", "csv", "-q", *args, "-"], formulas).stdout.decode()


@pytest.mark.parametrize("charge", ["neutral", "positive", "negative"])
@pytest.mark.parametrize("limit", ["0.000001", "0.0001", "0", "0.01"])
def test_patterns_as_the_cli_writes_them(charge, limit):
    expected = cli_csv(["--charge", charge, "--limit", limit], FORMULAS)
    results = quarvex.patterns(FORMULAS, charge=charge, limit=limit, errors="keep")
    assert quarvex.write_csv(results) == expected
    rows = list(csv.reader(io.StringIO(expected)))[1:]
    peaks = [(r, i) for r in results for i in range(len(r))]
    assert len(rows) == len(peaks)
    for (formula, mass, intensity), (r, i) in zip(rows, peaks):
        assert formula == r.formula
        assert float(mass) == r.mz[i]
        assert float(intensity) == r.intensity[i]  # the decimal, not the single value
        assert repr(float(intensity)) == repr(float(r.intensity[i]))
    # The failures are the CLI's failures.
    failed = {r.formula for r in results if not r.ok}
    assert {"c6h6", "Xx", "C2147483648", "C" * 1025} <= failed
    assert all(r.ok for r in results[:200])


def test_a_limit_given_as_a_number_is_the_same():
    expected = cli_csv(["--limit", "0.0001"], FORMULAS[:200])
    assert quarvex.write_csv(quarvex.patterns(FORMULAS[:200], limit=1e-4)) == expected


def test_ions_as_the_cli_writes_them():
    # quarvex-cli gives every formula as each ion, formula by formula.
    expected = cli_csv(["--ion", ",".join(IONS)], FORMULAS)
    formulas = [f for f in FORMULAS for _ in IONS]
    ions = IONS * len(FORMULAS)
    results = quarvex.patterns(formulas, ion=ions, errors="keep")
    assert quarvex.write_csv(results) == expected
    rows = list(csv.reader(io.StringIO(expected)))[1:]
    peaks = [(r, i) for r in results for i in range(len(r))]
    for (formula, ion, mz, intensity), (r, i) in zip(rows, peaks):
        assert (formula, ion) == (r.formula, r.ion)
        assert float(mz) == r.mz[i] and float(intensity) == r.intensity[i]


def test_weights_as_the_cli_json_gives_them():
    formulas = FORMULAS[:50] + ["CuSO4.5H2O", "ProGlyGlu", "C₆H₁₂O₆"]
    for charge in ("neutral", "positive"):
        lines = run_cli(["--format", "json", "--charge", charge, *formulas]).stdout.splitlines()
        for formula, line in zip(formulas, lines):
            record = json.loads(line)
            p = quarvex.pattern(formula, charge=charge)
            assert (p.expanded, p.monoisotopic, p.average) == (
                record["expanded"], record["monoisotopic"], record["average"])
            if charge == "neutral":
                f = quarvex.Formula(formula)
                assert f.monoisotopic_mass == record["monoisotopic"]
                assert f.average_mass == record["average"]
                assert f.mass_percent == {e["element"]: e["percent"]
                                          for e in record["mass_percent"]}
    lines = run_cli(["--format", "json", "--ion", "[M+2H]2+", *formulas]).stdout.splitlines()
    for formula, line in zip(formulas, lines):
        record = json.loads(line)
        p = quarvex.pattern(formula, ion="[M+2H]2+")
        assert (p.monoisotopic, p.average) == (record["monoisotopic_mz"], record["average_mz"])


SMALL = [f for f in FORMULAS[:60]] + ["CuSO4.5H2O", "C6H3Br2Cl3", "HgCl2", "c6h6"]


@pytest.mark.parametrize("args, kwargs", [
    (["--coverage", "0.99"], {"coverage": 0.99}),
    (["--threshold", "0.001", "--charge", "negative"], {"threshold": 0.001,
                                                        "charge": "negative"}),
    (["--coverage", "0.999", "--ion", "[M+H]+"], {"coverage": 0.999, "ion": "[M+H]+"}),
])
def test_fine_structure_as_the_cli_writes_it(args, kwargs):
    expected = cli_csv(["--fine", *args], SMALL)
    results = quarvex.fine_structures(SMALL, compositions=True, errors="keep", **kwargs)
    assert quarvex.write_csv(results) == expected


@pytest.mark.parametrize("args, kwargs", [
    (["--resolution", "60000"], {"resolution": 60000}),
    (["--resolution", "100000@200", "--instrument", "orbitrap", "--ion", "[M+H]+"],
     {"resolution": "100000@200", "instrument": "orbitrap", "ion": "[M+H]+"}),
    (["--resolution", "20000", "--instrument", "fticr", "--charge", "positive"],
     {"resolution": 20000, "instrument": "fticr", "charge": "positive"}),
])
def test_centroids_and_profiles_as_the_cli_writes_them(args, kwargs):
    expected = cli_csv(args, SMALL)
    results = quarvex.centroids_many(SMALL, errors="keep", **kwargs)
    assert quarvex.write_csv(results) == expected
    few = SMALL[:5]
    expected = cli_csv([*args, "--profile"], few)
    results = [quarvex.profile(f, **kwargs) for f in few]
    assert quarvex.write_csv(results) == expected


def test_find_as_the_cli_lists_it():
    targets = [195.0877, 217.0696, 300.1234, 512.2555]
    text = run_cli(["--find", ",".join(map(str, targets)), "--ion", "[M+H]+", "--top", "25",
                    "--format", "csv"]).stdout.decode()
    rows = list(csv.DictReader(io.StringIO(text)))
    results = quarvex.find_many(targets, ion="[M+H]+", top=25)
    mine = [(r, i) for r in results for i in range(len(r))]
    assert len(rows) == len(mine)
    for row, (r, i) in zip(rows, mine):
        assert float(row["query_mz"]) == r.query_mz and row["ion"] == r.ion
        assert row["formula"] == r.formula[i]
        assert (float(row["mz"]), float(row["error_ppm"]), float(row["rdbe"])) == (
            r.mz[i], r.error_ppm[i], r.rdbe[i])


def test_scored_find_and_compare_as_the_cli_gives_them():
    record = os.path.join(DATA, "MSBNK-MSSJ-MSJ02548.txt")
    text = run_cli(["--find", "397.082", "--ion", "[M-H]-", "--compare", record,
                    "--resolution", "20000", "--ranges", "C0-20 H0-30 N0-5 O0-10 S0-2",
                    "--top", "10", "--format", "csv"]).stdout.decode()
    rows = list(csv.DictReader(io.StringIO(text)))
    r = quarvex.find(397.082, ion="[M-H]-", spectrum=record, resolution=20000, top=10,
                     ranges="C0-20 H0-30 N0-5 O0-10 S0-2")
    assert [row["formula"] for row in rows] == r.formula
    assert [float(row["score"]) for row in rows] == r.score.tolist()
    assert [float(row["pattern_score"]) for row in rows] == r.pattern_score.tolist()

    candidates = r.formula
    text = run_cli(["--compare", record, "--ion", "[M-H]-", "--resolution", "20000",
                    "--format", "csv", *candidates]).stdout.decode()
    rows = list(csv.DictReader(io.StringIO(text)))
    c = quarvex.compare(record, candidates, ion="[M-H]-", resolution=20000)
    assert [row["formula"] for row in rows] == c.formula
    for row, i in zip(rows, range(len(c))):
        assert (float(row["score"]), float(row["cosine"]), float(row["monoisotopic_mz"])) == (
            c.score[i], c.cosine[i], c.monoisotopic_mz[i])
        assert (int(row["matched"]), int(row["missing"]), int(row["unexplained"])) == (
            c.matched[i], c.missing[i], c.unexplained[i])
        if row["ppm_error"]:
            assert float(row["ppm_error"]) == c.ppm_error[i]
