# SPDX-License-Identifier: MIT
# Fine structure, centroids and profiles from Python: the fine structure against IsoSpecPy
# given the same isotope table, the limits and resolving powers as the CLI reads them.
import math

import numpy
import pytest

import quarvex

IsoSpecPy = pytest.importorskip("IsoSpecPy")


def isospec(formula, **limit):
    """IsoSpecPy's isotopologues of `formula` from Quarvex's own isotope table, each
    element's abundances normalised as the fine structure normalises them."""
    table = quarvex.isotopes()
    counts = quarvex.Formula(formula).counts
    masses = [[m for m, _ in table[s]] for s in counts]
    probabilities = []
    for s in counts:
        total = math.fsum(a for _, a in table[s])
        probabilities.append([a / total for _, a in table[s]])
    if "threshold" in limit:
        result = IsoSpecPy.IsoThreshold(threshold=limit["threshold"], absolute=False,
                                        atomCounts=list(counts.values()),
                                        isotopeMasses=masses, isotopeProbabilities=probabilities)
    else:
        result = IsoSpecPy.IsoTotalProb(prob_to_cover=limit["coverage"],
                                        atomCounts=list(counts.values()),
                                        isotopeMasses=masses, isotopeProbabilities=probabilities)
    order = numpy.argsort(result.np_masses(), kind="stable")
    return result.np_masses()[order], result.np_probs()[order]


@pytest.mark.parametrize("formula, limit", [
    ("C8H10N4O2", {"threshold": 1e-9}),
    ("C6H3Br2Cl3", {"threshold": 1e-9}),
    ("C34H32FeN4O4", {"threshold": 1e-8}),
    ("C12H27Sn2HgCl2", {"threshold": 1e-6}),
    ("C257H383N65O77S6", {"coverage": 0.999}),
    ("C2934H4615N781O897S39", {"coverage": 0.99}),
])
def test_fine_structure_equals_isospec_given_the_same_table(formula, limit):
    mz, probability = isospec(formula, **limit)
    ours = quarvex.fine_structure(formula, **limit)
    assert len(ours) == len(mz)
    # Lists sorted by mass; isotopologues closer than the rounding may swap places.
    assert numpy.allclose(ours.mz, mz, rtol=0, atol=1e-8)
    assert numpy.allclose(numpy.sort(ours.probability), numpy.sort(probability), rtol=1e-9,
                          atol=0)
    assert ours.total_probability == pytest.approx(probability.sum(), rel=1e-10)


def test_fine_structure_of_an_ion_and_a_radical_ion():
    neutral = quarvex.fine_structure("C8H10N4O2", coverage=0.999)
    cation = quarvex.fine_structure("C8H10N4O2", coverage=0.999, charge="positive")
    protonated = quarvex.fine_structure("C8H10N4O2", coverage=0.999, ion="[M+H]+")
    composition = quarvex.fine_structure("C8H11N4O2", coverage=0.999)
    electron = 0.000548579909067
    assert cation.mz.tolist() == [m - electron for m in neutral.mz]
    assert protonated.mz.tolist() == [m - electron for m in composition.mz]
    assert protonated.probability.tolist() == composition.probability.tolist()
    assert protonated.expanded == "C8H11N4O2" and protonated.z == 1


def test_compositions():
    f = quarvex.fine_structure("C8H10N4O2", threshold=1e-3, compositions=True)
    assert f.composition.tolist() == ["", "15N", "13C", "2H", "13C 15N", "18O", "13C2"]
    assert f.threshold == 1e-3 and f.coverage is None
    assert numpy.argmax(f.probability) == 0
    assert quarvex.fine_structure("C8H10N4O2").composition is None
    # Elements with one isotope only have no composition text.
    assert quarvex.fine_structure("F2", compositions=True).composition.tolist() == [""]


@pytest.mark.parametrize("limit, message", [
    ({"coverage": 1}, 'coverage P must lie between 0 and 1 (both excluded): "1" (coverage=)'),
    ({"coverage": 0}, "(coverage=)"),
    ({"threshold": 0}, 'threshold T must be above 0 and at most 1: "0" (threshold=)'),
    ({"threshold": 1.5}, "(threshold=)"),
    ({"coverage": 0.9, "threshold": 0.1}, "coverage and threshold cannot be combined"),
    # Estimated far beyond 25 million isotopologues: refused before any work.
    ({"coverage": 0.999999}, "(formula=, coverage=)"),
])
def test_fine_structure_limits(limit, message):
    with pytest.raises(quarvex.InputError) as caught:
        quarvex.fine_structure("C6464H9950N1706O2014S44", **limit)
    assert message in str(caught.value)


def test_centroids_resolve_caffeine():
    # Caffeine [M+H]+ at R = 60,000: the M+1 resolved into 15N and 13C.
    c = quarvex.centroids("C8H10N4O2", 60000, ion="[M+H]+")
    assert [round(x, 5) for x in c.mz[:3]] == [195.08765, 196.08469, 196.09102]
    assert c.intensity[0] == 100
    assert c.parts[1] == [("15N", 1.0)]
    assert c.composition[0] == "monoisotopic (100%)"
    assert (c.resolution, c.reference_mz, c.instrument) == (60000, 200, "tof")


@pytest.mark.parametrize("resolution, instrument, power", [
    (60000, "tof", (60000, 200, "tof")),
    ("60000", None, (60000, 200, "tof")),
    (60000.0, "orbitrap", (60000, 200, "orbitrap")),
    ("500000@400", "orbitrap", (500000, 400, "orbitrap")),
    ("100000", "fticr", (100000, 400, "fticr")),
])
def test_resolution_as_the_cli_reads_it(resolution, instrument, power):
    c = quarvex.centroids("C8H10N4O2", resolution, instrument=instrument)
    assert (c.resolution, c.reference_mz, c.instrument) == power


@pytest.mark.parametrize("resolution, instrument, message", [
    (0, "tof", "(resolution=)"),
    ("60000@", "tof", "(resolution=)"),
    (1e9, "tof", "(resolution=)"),
    (60000, "quadrupole", 'unknown instrument model (tof, orbitrap or fticr): "quadrupole"'),
])
def test_bad_resolutions(resolution, instrument, message):
    with pytest.raises(quarvex.InputError) as caught:
        quarvex.centroids("C8H10N4O2", resolution, instrument=instrument)
    assert message in str(caught.value)


def test_profile_and_its_centroids():
    p = quarvex.profile("C8H10N4O2", "60000@200", instrument="orbitrap", ion="[M+H]+")
    c = quarvex.centroids("C8H10N4O2", "60000@200", instrument="orbitrap", ion="[M+H]+")
    assert p.method == "isotopologues"
    assert len(p) > 100 and max(p.intensity) == 100
    assert numpy.all(numpy.diff(p.mz) > 0)
    # The tallest sample lies within a tenth of a peak width of the tallest centroid.
    assert abs(p.mz[numpy.argmax(p.intensity)] - c.mz[0]) < 195.09 / 60000 / 10 * 1.5
    assert p.centroids.mz.tolist() == c.mz.tolist()
    assert p.centroids.parts == c.parts
