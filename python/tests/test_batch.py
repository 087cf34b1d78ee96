# SPDX-License-Identifier: MIT
# Batch calls: input order on any number of threads, the inputs they take (lists, numpy
# arrays, pandas columns, an ion per item), errors raised or kept.
import numpy
import pandas
import pytest

import quarvex
from support import FormulaGenerator

FORMULAS = FormulaGenerator().take(2000) + ["CuSO4.5H2O", "C6464H9950N1706O2014S44", "Cl2"]


def _same(a, b):
    return (a.formula, a.ion, a.z, a.expanded, a.mz.tolist(), a.intensity.tolist()) == (
        b.formula, b.ion, b.z, b.expanded, b.mz.tolist(), b.intensity.tolist())


@pytest.mark.parametrize("threads", [1, 2, 3, None])
def test_patterns_equal_single_calls_in_input_order(threads):
    results = quarvex.patterns(FORMULAS, ion="[M+H]+", threads=threads)
    assert len(results) == len(FORMULAS)
    for formula, result in zip(FORMULAS, results):
        assert _same(result, quarvex.pattern(formula, ion="[M+H]+"))


def test_other_batches_equal_single_calls():
    formulas = FORMULAS[:200]
    fine = quarvex.fine_structures(formulas, coverage=0.99, compositions=True, threads=2)
    for formula, result in zip(formulas, fine):
        one = quarvex.fine_structure(formula, coverage=0.99, compositions=True)
        assert result.mz.tolist() == one.mz.tolist()
        assert result.probability.tolist() == one.probability.tolist()
        assert result.composition.tolist() == one.composition.tolist()
    cents = quarvex.centroids_many(formulas, "60000@200", instrument="orbitrap",
                                   ion="[M-H]-", threads=2)
    for formula, result in zip(formulas, cents):
        one = quarvex.centroids(formula, "60000@200", instrument="orbitrap", ion="[M-H]-")
        assert result.mz.tolist() == one.mz.tolist()
        assert result.parts == one.parts
    targets = numpy.linspace(150.0, 400.0, 60)
    found = quarvex.find_many(targets, ion="[M+Na]+", top=5, threads=2)
    for target, result in zip(targets, found):
        one = quarvex.find(float(target), ion="[M+Na]+", top=5)
        assert (result.query_mz, result.formula, result.mz.tolist()) == (
            one.query_mz, one.formula, one.mz.tolist())


@pytest.mark.parametrize("container", [
    list, tuple, numpy.array, lambda items: pandas.Series(items), lambda items: iter(items),
], ids=["list", "tuple", "numpy", "pandas", "iterator"])
def test_any_sequence_of_str(container):
    formulas = ["C6H6", "C8H10N4O2", "CH4"]
    results = quarvex.patterns(container(formulas))
    assert [r.formula for r in results] == formulas


def test_an_ion_per_item():
    # A pandas column read from a csv has NaN in its empty cells: the molecule.
    ions = pandas.Series(["[M+H]+", None, "[M-H]-", float("nan"), "", "[M+H]+"])
    formulas = ["C6H6", "C6H6", "C8H10N4O2", "CH4", "CH4", "C8H10N4O2"]
    results = quarvex.patterns(formulas, ion=ions)
    assert [r.ion for r in results] == ["[M+H]+", None, "[M-H]-", None, None, "[M+H]+"]
    assert [r.z for r in results] == [1, 0, -1, 0, 0, 1]
    assert _same(results[2], quarvex.pattern("C8H10N4O2", ion="[M-H]-"))
    with pytest.raises(quarvex.InputError, match="ion has 2 items for 6 formulas"):
        quarvex.patterns(formulas, ion=["[M+H]+", None])
    with pytest.raises(quarvex.InputError, match=r"\(ion\[1\]=\)"):
        quarvex.patterns(["C6H6", "CH4"], ion=["[M+H]+", "M+H"])


def test_errors_raise_naming_the_first_failing_item_or_are_kept():
    formulas = ["C6H6", "c6h6", "CH4", "Xx"] + ["C6H6"] * 500
    for threads in (1, 2):
        with pytest.raises(quarvex.InputError, match=r'Bad Formula: "c6h6" \(formulas\[1\]=\)'):
            quarvex.patterns(formulas, threads=threads)
    kept = quarvex.patterns(formulas, errors="keep", threads=2)
    assert [r.ok for r in kept[:5]] == [True, False, True, False, True]
    assert kept[1].error == "Bad Formula" and len(kept[1]) == 0
    assert all(r.ok for r in kept[4:])
    with pytest.raises(quarvex.InputError, match=r"\(formulas\[0\]=, ion=\)"):
        quarvex.patterns(["CH4"], ion="[M-H2O]+")
    with pytest.raises(quarvex.InputError, match=r"\(formulas\[1\]=, coverage=\)"):
        quarvex.fine_structures(["C6H6", "C6464H9950N1706O2014S44"], coverage=0.999999)


def test_dropped_symbols_warn_once_per_batch():
    with pytest.warns(quarvex.DroppedSymbolWarning) as caught:
        results = quarvex.patterns(["DMSO", "C6H6", "DMF", "DMSO"])
    assert len(caught) == 1
    assert 'DMSO: dropped "M"' in str(caught[0].message)
    assert "2 more formulas" in str(caught[0].message)
    assert [r.dropped for r in results] == [["M"], [], ["M"], ["M"]]


@pytest.mark.parametrize("call, kind, message", [
    (lambda: quarvex.patterns("C6H6"), TypeError, "not one str"),
    (lambda: quarvex.patterns(["C6H6", 3]), TypeError, "formulas[1] must be a str"),
    (lambda: quarvex.patterns(["C6H6"], threads=0), quarvex.InputError, "(threads=)"),
    (lambda: quarvex.patterns(["C6H6"], errors="ignore"), quarvex.InputError, "(errors=)"),
    (lambda: quarvex.find_many("195.1"), TypeError, "sequence of numbers"),
])
def test_bad_batch_arguments(call, kind, message):
    with pytest.raises(kind) as caught:
        call()
    assert message in str(caught.value)


def test_empty_batches():
    assert quarvex.patterns([]) == []
    assert quarvex.find_many([]) == []


def test_to_dataframe_of_a_batch():
    results = quarvex.patterns(["C6H6", "c6h6", "C8H10N4O2"], ion=["[M+H]+", None, None],
                               errors="keep")
    frame = quarvex.to_dataframe(results)
    assert frame.columns.tolist() == ["formula", "ion", "mz", "intensity"]
    assert len(frame) == len(results[0]) + len(results[2])
    assert frame["formula"].iloc[0] == "C6H6" and frame["ion"].iloc[0] == "[M+H]+"
    assert frame["mz"].tolist() == results[0].mz.tolist() + results[2].mz.tolist()
    fine = quarvex.to_dataframe(quarvex.fine_structures(["C6H6", "CH4"], compositions=True))
    assert fine.columns.tolist() == ["formula", "ion", "mz", "probability", "composition"]
    found = quarvex.to_dataframe(quarvex.find_many([195.0877, 217.0696], top=2))
    assert found["query_mz"].tolist() == [195.0877, 195.0877, 217.0696, 217.0696]
