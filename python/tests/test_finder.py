# SPDX-License-Identifier: MIT
# Measured spectra from Python: reading them, the formula finder's arguments, comparisons
# from a path, a Spectrum or arrays.
import os

import numpy
import pytest

import quarvex

DATA = os.path.join(os.environ.get("QUARVEX_SOURCE_DIR",
                                   os.path.join(os.path.dirname(__file__), "..", "..")),
                    "tests", "real_spectra", "data")
QTOF = os.path.join(DATA, "MSBNK-MSSJ-MSJ02548.txt")  # C15H18N4O7S as [M-H]-
MZML = os.path.join(DATA, "qexactive-ms1.mzML")


def test_read_a_massbank_record():
    s = quarvex.read_spectrum(QTOF)
    assert s.format == "massbank" and not s.profile
    # An MS1 record: no precursor type; the polarity gives [M-H]- for ion="auto".
    assert s.formula == "C15H18N4O7S" and s.precursor_type is None and s.polarity == -1
    assert s.instrument_type == "LC-ESI-QTOF"
    assert numpy.all(numpy.diff(s.mz) > 0)
    assert len(s) == len(s.intensity) == 3


def test_read_one_spectrum_of_an_mzml_file():
    s = quarvex.read_spectrum(MZML, select="scan=5")
    assert s.format == "mzml" and "scan=5" in s.description
    assert len(s) == 1123
    summed = quarvex.read_spectrum(MZML, select="rt=0-100")
    assert len(summed) > 0


@pytest.mark.parametrize("path, select, kind, message", [
    (os.path.join(DATA, "no such file.txt"), None, FileNotFoundError, "no such file.txt"),
    (MZML, None, quarvex.InputError, "(spectrum=)"),  # several spectra, none chosen
    (MZML, "scan=x", quarvex.InputError, "(select=)"),
    (MZML, "scan=99999", quarvex.InputError, "(spectrum=)"),
    (QTOF, "scan=1", quarvex.InputError, "this file is not mzML"),
])
def test_spectrum_errors(path, select, kind, message):
    with pytest.raises(kind) as caught:
        quarvex.read_spectrum(path, select=select)
    assert message in str(caught.value)


def test_spectrum_from_arrays_is_sorted():
    s = quarvex.Spectrum(numpy.array([196.09, 195.0877, 197.09]), [9.0, 100, 0.9])
    assert s.mz.tolist() == [195.0877, 196.09, 197.09]
    assert s.intensity.tolist() == [100, 9.0, 0.9]
    assert s.format == "arrays" and s.source is None
    with pytest.raises(quarvex.InputError, match="differ in length"):
        quarvex.Spectrum([1.0, 2.0], [1.0])


@pytest.mark.parametrize("a, b", [
    ({"ranges": "C0-20 H0-40 N0-6 O0-6"}, {"ranges": {"C": (0, 20), "H": (0, 40),
                                                      "N": (0, 6), "O": (0, 6)}}),
    ({"rules": "rdbe,senior"}, {"rules": ["rdbe", "senior"]}),
    ({"rules": "none"}, {"rules": None}),
    ({"rdbe": "-1-10"}, {"rdbe": (-1, 10)}),
    ({"ppm": 5}, {}),
    ({"mda": 1}, {"ppm": 1 / 195.0877 * 1000}),
])
def test_argument_forms_that_mean_the_same(a, b):
    first = quarvex.find(195.0877, **a)
    second = quarvex.find(195.0877, **b)
    assert first.formula == second.formula
    assert first.mz.tolist() == second.mz.tolist()


def test_find_ranks_and_cuts():
    r = quarvex.find(195.0877, ion="[M+H]+", ranges="C0-20 H0-40 N0-6 O0-6", ppm=10)
    assert r.formula[0] == "C8H10N4O2"
    assert r.mz[0] == pytest.approx(195.087652, abs=1e-6)
    assert r.error_ppm[0] == pytest.approx((195.0877 - r.mz[0]) / r.mz[0] * 1e6)
    assert r.rdbe[0] == 6
    assert numpy.all(numpy.isnan(r.score))
    assert numpy.all(numpy.diff(numpy.abs(r.error_ppm)) >= 0)
    assert len(quarvex.find(195.0877, top=2)) == 2
    neutral = quarvex.find(194.080376, ion=None, ranges="C0-20 H0-40 N0-6 O0-6")
    assert neutral.ion == "M" and "C8H10N4O2" in neutral.formula


@pytest.mark.parametrize("arguments, kind, message", [
    ({"mz": -5}, quarvex.InputError, "(mz=)"),
    ({"mz": 195.0877, "ppm": 2000}, quarvex.InputError, "(ppm=)"),
    ({"mz": 195.0877, "ppm": 5, "mda": 1}, quarvex.InputError, "cannot be combined"),
    ({"mz": 195.0877, "ranges": "C5-2"}, quarvex.InputError, "(ranges=)"),
    ({"mz": 195.0877, "ranges": "Xx0-3"}, quarvex.InputError, "(ranges=)"),
    ({"mz": 195.0877, "rules": "octet"}, quarvex.InputError, "(rules=)"),
    ({"mz": 195.0877, "rdbe": "5-1"}, quarvex.InputError, "(rdbe=)"),
    ({"mz": 195.0877, "top": 0}, quarvex.InputError, "(top=)"),
    ({"mz": 195.0877, "ion": "[M+H]"}, quarvex.InputError, "(ion=)"),
    ({"mz": 195.0877, "ion": "auto"}, quarvex.InputError, "spectrum="),
    ({"mz": 195.0877, "resolution": 60000}, quarvex.InputError, "needs spectrum="),
    ({"mz": 5000, "ppm": 1000, "ranges": "C0-400 H0-800 N0-50 O0-100 S0-10"},
     quarvex.InputError, "(mz=, ranges=)"),
    ({"mz": "195.0877"}, TypeError, "mz must be a number"),
    ({"mz": [195.0877]}, TypeError, "find_many()"),
])
def test_find_errors(arguments, kind, message):
    with pytest.raises(kind) as caught:
        quarvex.find(**arguments)
    assert message in str(caught.value)


def test_find_scored_against_a_spectrum():
    s = quarvex.read_spectrum(QTOF)
    r = quarvex.find(s.mz[0], ion="auto", spectrum=s, resolution=20000, top=5,
                     ranges="C0-20 H0-30 N0-5 O0-10 S0-2")
    assert r.ion == "[M-H]-"
    assert r.formula[0] == "C15H18N4O7S"
    assert numpy.all((r.score >= 0) & (r.score <= 1))
    assert numpy.all(numpy.diff(r.score) <= 0)
    from_path = quarvex.find(s.mz[0], ion="[M-H]-", spectrum=QTOF, resolution=20000, top=5,
                             ranges="C0-20 H0-30 N0-5 O0-10 S0-2")
    assert from_path.formula == r.formula and from_path.score.tolist() == r.score.tolist()


def test_compare_from_a_path_a_spectrum_or_arrays():
    candidates = ["C15H18N4O7S", "C17H25N2OP3S", "C16H22N2O9"]
    s = quarvex.read_spectrum(QTOF)
    results = [
        quarvex.compare(QTOF, candidates, ion="[M-H]-", resolution=20000),
        quarvex.compare(s, candidates, ion="auto", resolution=20000),
        quarvex.compare((s.mz, s.intensity), candidates, ion="[M-H]-", resolution=20000),
    ]
    for c in results:
        assert c.formula[0] == "C15H18N4O7S"
        assert c.score.tolist() == results[0].score.tolist()
        assert c.ion == ["[M-H]-"] * 3
    best = results[0]
    assert best.matched[0] == 3 and best.missing[0] == 0
    # The record lists three peaks; the two weak expected ones fall below its cut.
    peaks = best.peaks[0]
    assert peaks["found"].tolist() == [True, True, True, False, False]
    assert peaks["weight"].tolist() == [1, 1, 1, 0, 0]
    assert peaks["anchor"].tolist() == [True, False, False, False, False]
    assert numpy.isnan(peaks["measured_mz"][3])
    frame = best.to_dataframe()
    assert frame["rank"].tolist() == [1, 2, 3] and frame["formula"][0] == "C15H18N4O7S"


def test_compare_every_candidate_as_each_ion():
    c = quarvex.compare(QTOF, ["C15H18N4O7S", "C16H22N2O9"], ion=["[M-H]-", "[M+Cl]-"],
                        resolution=20000)
    assert sorted(zip(c.formula, c.ion)) == [
        ("C15H18N4O7S", "[M+Cl]-"), ("C15H18N4O7S", "[M-H]-"),
        ("C16H22N2O9", "[M+Cl]-"), ("C16H22N2O9", "[M-H]-")]


@pytest.mark.parametrize("arguments, message", [
    ({"candidates": ["C15H18N4O7S", "c6h6"]}, '"c6h6 [M-H]-" (candidates[1]=)'),
    ({"candidates": []}, "(candidates=)"),
    ({"candidates": "C15H18N4O7S", "ppm": 0}, "(ppm=)"),
    ({"candidates": "C15H18N4O7S", "noise": 100}, "(noise=)"),
    ({"candidates": "C15H18N4O7S", "instrument": "ion trap"}, "(instrument=)"),
    ({"candidates": "C15H18N4O7S", "select": "scan=1"}, "this file is not mzML"),
])
def test_compare_errors(arguments, message):
    with pytest.raises(quarvex.InputError) as caught:
        quarvex.compare(QTOF, ion="[M-H]-", **arguments)
    assert message in str(caught.value)
