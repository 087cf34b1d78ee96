# SPDX-License-Identifier: MIT
# The single calls: formulas, patterns, their arguments and errors, the result objects
# (arrays without copies, pickling, DataFrames), Ctrl-C.
import gc
import os
import pickle
import signal
import threading
import time

import numpy
import pytest

import quarvex


@pytest.mark.parametrize("text, expanded, counts", [
    ("CH3CH2OH", "C2H6O", {"C": 2, "H": 6, "O": 1}),
    ("CuSO4.5H2O", "H10O9CuS", {"H": 10, "O": 9, "Cu": 1, "S": 1}),
    ("(CH3)3COH", "C4H10O", {"C": 4, "H": 10, "O": 1}),
    ("C₆H₁₂O₆", "C6H12O6", {"C": 6, "H": 12, "O": 6}),  # pasted subscripts
    ("ProGlyGlu", "C12H17N3O5", {"C": 12, "H": 17, "N": 3, "O": 5}),  # residues
])
def test_formula_expansion_counts_and_weights(text, expanded, counts):
    f = quarvex.Formula(text)
    assert f.text == text
    assert f.expanded == expanded
    assert f.counts == counts
    # The weights are those of the expanded formula, as the window's summary gives them.
    same = quarvex.Formula(expanded)
    assert f.monoisotopic_mass == same.monoisotopic_mass
    assert f.average_mass == same.average_mass
    assert sum(f.mass_percent.values()) == pytest.approx(100, abs=1e-9)
    assert list(f.mass_percent) == list(counts)


def test_formula_weights_by_hand():
    # Caffeine C8H10N4O2: the counts times each element's most abundant isotope, summed in
    # double in the formula's order; N is 4 x 14.0067 / 194.19 of the average weight.
    table = {row[1]: row for row in quarvex.elements()}
    f = quarvex.Formula("C8H10N4O2")
    by_hand = 0.0
    for symbol, count in (("C", 8), ("H", 10), ("N", 4), ("O", 2)):
        by_hand += count * table[symbol][2]
    assert f.monoisotopic_mass == by_hand
    assert f.monoisotopic_mass == pytest.approx(194.080376, abs=1e-6)
    assert f.average_mass == pytest.approx(194.19, abs=0.01)
    assert f.mass_percent["N"] == pytest.approx(28.85, abs=0.01)


def test_dropped_symbols_warn_and_are_listed():
    with pytest.warns(quarvex.DroppedSymbolWarning, match='DMSO: dropped "M"'):
        f = quarvex.Formula("DMSO")
    assert f.dropped == ["M"]
    with pytest.warns(quarvex.DroppedSymbolWarning):
        p = quarvex.pattern("DMSO")
    assert p.dropped == ["M"]


@pytest.mark.parametrize("call, kind, message", [
    (lambda: quarvex.Formula("c6h6"), quarvex.InputError, 'Bad Formula: "c6h6" (text=)'),
    (lambda: quarvex.pattern("c6h6"), quarvex.InputError, 'Bad Formula: "c6h6" (formula=)'),
    (lambda: quarvex.pattern(""), quarvex.InputError, 'Bad Formula: "" (formula=)'),
    (lambda: quarvex.pattern("C2147483648"), quarvex.InputError,
     'Formula too large: "C2147483648" (formula=)'),
    # 50 elements, each once: 50 counts (the window goes on with the first 50; nothing else does)
    (lambda: quarvex.pattern("".join(row[1] for row in quarvex.elements()[:50])),
     quarvex.InputError, "Formula too long"),
    (lambda: quarvex.pattern("C" * 1025), quarvex.InputError,
     "Enter no more than 1024 characters."),
    (lambda: quarvex.pattern("C6H6", ion="M+H"), quarvex.InputError,
     "Ion must start with '['"),
    (lambda: quarvex.pattern("CH4", ion="[M-H2O]+"), quarvex.InputError, "(ion=)"),
    (lambda: quarvex.pattern("C6H6", ion="[M+H]+", charge="positive"), quarvex.InputError,
     "(charge=)"),
    (lambda: quarvex.pattern("C6H6", charge="plus"), quarvex.InputError,
     'charge is neutral, positive or negative: "plus" (charge=)'),
    (lambda: quarvex.pattern("C6H6", limit="0.0000000000000000000000000001"),
     quarvex.InputError, "Enter no more than 28 characters."),
    (lambda: quarvex.pattern("Hg100000Sn100000"), quarvex.InputError,
     'Too many peaks for this intensity limit: "Hg100000Sn100000" (formula=, limit=)'),
    (lambda: quarvex.pattern(42), TypeError, "formula must be a str, not int"),
    (lambda: quarvex.pattern("C6H6", limit=[1]), TypeError, "limit must be a number or a str"),
    (lambda: quarvex.pattern("C6H6", charge=True), TypeError, "charge must be"),
])
def test_errors_name_the_argument(call, kind, message):
    with pytest.raises(kind) as caught:
        call()
    assert message in str(caught.value)
    if kind is quarvex.InputError:
        assert isinstance(caught.value, ValueError)


@pytest.mark.parametrize("number, text", [
    (1e-6, "0.000001"), (1e-4, "0.0001"), (0.01, "1e-2"), (0, "0"), (-1, "-1"),
])
def test_a_numeric_limit_reads_as_its_text(number, text):
    # The large molecule makes the limit matter: 0.01 drops peaks and lowers intensities.
    a = quarvex.pattern("C257H383N65O77S6", limit=number)
    b = quarvex.pattern("C257H383N65O77S6", limit=text)
    assert a.mz.tolist() == b.mz.tolist()
    assert a.intensity.tolist() == b.intensity.tolist()


def test_limit_changes_the_pattern():
    wide = quarvex.pattern("C257H383N65O77S6", limit=0)
    narrow = quarvex.pattern("C257H383N65O77S6", limit=0.01)
    assert len(narrow) < len(wide)


def test_charge_and_ion_set_z_and_move_the_masses():
    neutral = quarvex.pattern("C8H10N4O2")
    cation = quarvex.pattern("C8H10N4O2", charge="positive")
    anion = quarvex.pattern("C8H10N4O2", charge=-1)
    protonated = quarvex.pattern("C8H10N4O2", ion="[M+H]+")
    doubly = quarvex.pattern("C8H10N4O2", ion="[M+2H]2+")
    electron = 0.000548579909067
    assert (neutral.z, neutral.charge, neutral.ion) == (0, "neutral", None)
    assert (cation.z, cation.charge) == (1, "positive")
    assert (anion.z, anion.charge) == (-1, "negative")
    assert (protonated.z, protonated.charge, protonated.ion) == (1, None, "[M+H]+")
    assert doubly.z == 2 and doubly.expanded == "C8H12N4O2"
    assert cation.mz[0] == neutral.mz[0] - electron
    assert anion.mz[0] == neutral.mz[0] + electron
    assert protonated.expanded == "C8H11N4O2"
    assert protonated.mz[0] == pytest.approx(195.087652, abs=1e-6)
    assert protonated.monoisotopic == pytest.approx(195.087652, abs=1e-6)
    assert doubly.mz[0] == pytest.approx((196.096027 - 2 * electron) / 2, abs=1e-6)


def test_arrays_are_read_only_views_that_keep_the_result_alive():
    p = quarvex.pattern("C257H383N65O77S6")
    mz = p.mz
    assert mz.dtype == numpy.float64 and p.intensity.dtype == numpy.float64
    assert not mz.flags.owndata and not mz.flags.writeable
    assert mz.base is not None
    with pytest.raises(ValueError):
        mz[0] = 1
    expected = mz.tolist()
    del p
    gc.collect()
    quarvex.pattern("C6H6")  # reuses the freed memory if the array had lost its owner
    assert mz.tolist() == expected
    assert numpy.all(numpy.diff(mz) > 0)
    assert max(quarvex.pattern("C8H10N4O2").intensity) == 100


def test_intensities_are_the_decimal_the_cli_prints():
    # 6.5584445 in single precision is 6.558444499969482; the array holds 6.5584445.
    p = quarvex.pattern("C6H6")
    assert p.intensity[1] == 6.5584445
    assert repr(float(p.intensity[1])) == "6.5584445"
    assert numpy.float32(p.intensity[1]) == numpy.float32(6.5584445)


def _results():
    return [
        quarvex.pattern("C8H10N4O2", ion="[M+H]+"),
        quarvex.fine_structure("C8H10N4O2", coverage=0.999, compositions=True),
        quarvex.centroids("C8H10N4O2", "60000@200", instrument="orbitrap", ion="[M+Na]+"),
        quarvex.profile("C8H10N4O2", 30000, charge="negative"),
        quarvex.find(195.0877, top=3),
        quarvex.Spectrum([196.09, 195.0877], [10, 100]),
    ]


@pytest.mark.parametrize("result", _results(), ids=lambda r: type(r).__name__)
def test_results_pickle_and_convert_to_dataframes(result):
    copy = pickle.loads(pickle.dumps(result))
    assert type(copy) is type(result)
    assert repr(copy) == repr(result)
    assert copy.mz.tolist() == result.mz.tolist()
    frame = result.to_dataframe()
    assert len(frame) == len(result)
    assert frame["mz"].tolist() == result.mz.tolist()


def test_fine_structure_compositions_survive_pickling():
    f = quarvex.fine_structure("C8H10N4O2", coverage=0.999, compositions=True)
    copy = pickle.loads(pickle.dumps(f))
    assert copy.composition.tolist() == f.composition.tolist()
    assert copy.total_probability == f.total_probability


def test_formula_and_sequence_results():
    assert pickle.loads(pickle.dumps(quarvex.Formula("CuSO4.5H2O"))).expanded == "H10O9CuS"
    s = quarvex.sequence("PEPTIDE")
    assert s.formula == "C34H53N7O15"
    assert s.monoisotopic_mass == pytest.approx(799.359964, abs=1e-6)
    p = s.pattern(ion="[M+2H]2+")
    assert p.formula == "PEPTIDE" and p.expanded == "C34H55N7O15"
    assert p.mz.tolist() == quarvex.pattern("C34H53N7O15", ion="[M+2H]2+").mz.tolist()


def test_a_mass_modification_moves_the_sequence_pattern():
    plain = quarvex.sequence("PEPTIDE")
    shifted = quarvex.sequence("PEPT[+79.966331]IDE")
    assert shifted.formula == plain.formula
    assert shifted.mass_delta == pytest.approx(79.966331)
    a = plain.pattern()
    b = shifted.pattern()
    assert b.mz[0] == a.mz[0] + 79.966331
    ion = shifted.pattern(ion="[M+2H]2+")
    assert ion.mz[0] == pytest.approx(plain.pattern(ion="[M+2H]2+").mz[0] + 79.966331 / 2)
    with pytest.raises(quarvex.InputError, match=r"\(text=\)"):
        quarvex.sequence("PEPTXDE")
    with pytest.raises(quarvex.InputError, match=r"\(kind=\)"):
        quarvex.sequence("ACGT", kind="protein")


def test_tables():
    symbols = {row[1]: row for row in quarvex.elements()}
    assert symbols["C"][2] == 12 and symbols["Cl"][3] == pytest.approx(35.453, abs=1e-3)
    names = {row[0]: row[1] for row in quarvex.abbreviations()}
    assert names["Gly"] == "C2H3NO"


def _interrupt_soon(seconds=0.2):
    timer = threading.Timer(seconds, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    return timer


@pytest.mark.parametrize("call", [
    # about 3 s and 8 million isotopologues when it runs to the end
    lambda: quarvex.fine_structure("C6464H9950N1706O2014S44", coverage=0.999),
    # thousands of antibodies, about 5 ms each
    lambda: quarvex.patterns(["C6464H9950N1706O2014S44"] * 4000, threads=2),
    lambda: quarvex.patterns(["C6464H9950N1706O2014S44"] * 4000, threads=1),
], ids=["fine_structure", "patterns-2-threads", "patterns-1-thread"])
def test_ctrl_c_stops_a_long_calculation(call):
    timer = _interrupt_soon()
    start = time.perf_counter()
    with pytest.raises(KeyboardInterrupt):
        call()
    timer.join()
    assert time.perf_counter() - start < 1.5
    # The module goes on working afterwards.
    assert len(quarvex.pattern("C6H6")) == 7


def test_the_gil_is_released_while_a_batch_runs():
    ticks = []
    done = threading.Event()

    def count():
        while not done.is_set():
            ticks.append(1)
            time.sleep(0.001)

    counter = threading.Thread(target=count)
    counter.start()
    start = time.perf_counter()
    quarvex.patterns(["C2934H4615N781O897S39"] * 300, threads=1)
    elapsed = time.perf_counter() - start
    done.set()
    counter.join()
    # A Python thread runs about every millisecond while the batch calculates.
    assert len(ticks) > elapsed * 1000 / 10


def test_help_reads_well():
    assert "InputError" in quarvex.__doc__
    for name in quarvex.__all__:
        assert getattr(quarvex, name).__doc__, name
    assert "ion:" in quarvex.pattern.__doc__ and "limit:" in quarvex.pattern.__doc__
    assert "m/z" in quarvex.Pattern.mz.__doc__
