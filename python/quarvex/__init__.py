# SPDX-License-Identifier: MIT
# The Python package quarvex: the engine's calculations (quarvex._quarvex) with keyword
# arguments, documentation and pandas conversions.
"""Isotope patterns, fine structure, resolving power and formula finding for Python.

Quarvex's engine, the same numbers as the Quarvex window and quarvex-cli, with numpy
arrays out and batch calls that run on every core::

    >>> import quarvex
    >>> p = quarvex.pattern("C8H10N4O2", ion="[M+H]+")
    >>> p.mz[:3]
    array([195.08765205, 196.09014536, 197.09224167])
    >>> p.intensity[:3]
    array([100.       ,  10.332719 ,   0.8952819])

Functions (batch forms run on ``threads`` threads, all cores by default, results in input
order):

    Formula(text)                  expansion, counts, weights, mass percents
    pattern(), patterns()          unit-resolution isotope pattern (the window's)
    fine_structure(), fine_structures()   every isotopologue with its exact mass
    centroids(), centroids_many(), profile()   at an instrument's resolving power
    find(), find_many()            formulas for a measured m/z
    compare()                      candidates ranked against a measured spectrum
    read_spectrum(), Spectrum      peak lists, MassBank records, mzML
    sequence()                     peptides, DNA and RNA
    write_csv(), to_dataframe()    results as quarvex-cli's csv, or a pandas DataFrame

Errors: an argument the engine refuses raises InputError, a ValueError whose text is the
engine's message, the value and the keyword argument to change::

    >>> quarvex.pattern("C6H6", ion="[M+Q]+")
    Traceback (most recent call last):
        ...
    quarvex._quarvex.InputError: No element in 'Q' of the ion: "C6H6 [M+Q]+" (ion=)

A symbol that is neither element nor abbreviation ("M" of "DMSO") is dropped with a
DroppedSymbolWarning, as quarvex-cli notes it. Ctrl-C (KeyboardInterrupt) stops a long
calculation.
"""

from . import _quarvex as _q
from ._quarvex import (
    Centroids,
    Comparison,
    DroppedSymbolWarning,
    FindResult,
    FineStructure,
    Formula,
    InputError,
    Pattern,
    Profile,
    Sequence,
    Spectrum,
    __version__,
)

__all__ = [
    "Centroids",
    "Comparison",
    "DroppedSymbolWarning",
    "FindResult",
    "FineStructure",
    "Formula",
    "InputError",
    "Pattern",
    "Profile",
    "Sequence",
    "Spectrum",
    "abbreviations",
    "centroids",
    "centroids_many",
    "compare",
    "elements",
    "find",
    "find_many",
    "fine_structure",
    "fine_structures",
    "isotopes",
    "pattern",
    "patterns",
    "profile",
    "read_spectrum",
    "sequence",
    "to_dataframe",
    "write_csv",
]

_LIMIT_DOC = """limit: the intensity limit as the window's entry takes it, a str as typed
            ("0.000001") or a number, read as the shortest text that gives it back (1e-6
            reads as "1e-06", the same as "0.000001"). The pattern is built atom by atom
            and after each atom the peaks whose share of all molecules is at most
            limit / 1000 are trimmed at both ends: the default 1e-6 keeps every peak above
            one molecule in 10^9; 0 trims only exact zeros, a negative limit nothing."""


def pattern(formula, ion=None, charge="neutral", limit=1e-6):
    """The unit-resolution isotope pattern of a formula, as the window calculates it.

    formula: as typed in the window: element symbols with counts ("C8H10N4O2"), brackets
        with multipliers ("(CH3)3COH"), hydrates ("CuSO4.5H2O"), abbreviations
        ("ProGlyGlu": amino-acid residues), pasted subscripts ("C₆H₆").
    ion: an ion as mass spectrometers write it, "[M+H]+", "[M+Na]+", "[M+2H]2+",
        "[M-H]-", "[2M+NH4]+": the pattern of its composition on the m/z axis. None: the
        molecule.
    charge: "neutral", "positive" or "negative": the molecule or its radical ion (one
        electron less or more; not a protonated molecule: use ion= for that). Not with ion.
    {limit}

    Returns a Pattern: .mz (Da for a neutral molecule) and .intensity (% of the tallest
    peak), float64 arrays by m/z, the numbers quarvex-cli --format csv prints with the same
    options; .expanded, .monoisotopic, .average.

    >>> p = pattern("C6H6")
    >>> list(p.mz[:2]), list(p.intensity[:2])
    ([78.046950192, 79.05033577629015], [100.0, 6.5584445])

    Raises InputError (a ValueError) naming the argument: 'Bad Formula: "C6H6x!" (formula=)'.
    """
    return _q._pattern(formula, ion, charge, limit)


pattern.__doc__ = pattern.__doc__.replace("{limit}", _LIMIT_DOC)


def patterns(formulas, ion=None, charge="neutral", limit=1e-6, *, threads=None,
             errors="raise"):
    """The batch form of pattern(): a list of Patterns in the order of `formulas`.

    formulas: any sequence of str (a list, a tuple, a numpy array, a pandas column).
    ion: None, one ion for all, or one per formula (a list or column; None, "" or NaN for
        the molecule).
    charge, limit: as pattern().
    threads: the calculation runs on this many threads with the GIL released, the calling
        thread one of them; None: every core the process may use.
    errors: "raise" (InputError naming the first failing item, 'Bad Formula: "C6H6x!"
        (formulas[3]=)') or "keep" (that item's Pattern has .ok False and .error set).

    >>> [len(p) for p in patterns(["C6H6", "C8H10N4O2"], ion="[M+H]+")]
    [8, 9]
    """
    return _q._patterns(formulas, ion, charge, limit, threads, errors)


def fine_structure(formula, coverage=None, threshold=None, ion=None, charge="neutral",
                   compositions=False):
    """The fine isotopic structure: every isotopologue with its exact mass and probability.

    formula, ion, charge: as pattern().
    coverage: the most probable isotopologues whose probabilities sum to at least this
        (0 < P < 1); the default, when neither is given, is 0.9999.
    threshold: instead, every isotopologue at least this times the most probable (0 < T <= 1).
    compositions: also list each isotopologue's isotopes ("13C2 15N"), .composition.

    Returns a FineStructure: .mz (Da for a neutral molecule) and .probability, float64
    arrays by mass, as quarvex-cli --fine prints them.

    >>> f = fine_structure("C8H10N4O2", coverage=0.99, compositions=True)
    >>> len(f), f.composition[:3].tolist()
    (4, ['', '15N', '13C'])

    At most 25 million isotopologues are listed; a request estimated beyond that raises
    InputError (coverage=) before any work.
    """
    return _q._fine_structure(formula, coverage, threshold, ion, charge, compositions)


def fine_structures(formulas, coverage=None, threshold=None, ion=None, charge="neutral",
                    compositions=False, *, threads=None, errors="raise"):
    """The batch form of fine_structure(): a list in the order of `formulas`.

    threads and errors as patterns(); ion may be one per formula.
    """
    return _q._fine_structures(formulas, coverage, threshold, ion, charge, compositions,
                               threads, errors)


def centroids(formula, resolution, instrument="tof", ion=None, charge="neutral"):
    """The centroids of a formula at an instrument's resolving power.

    resolution: R as quarvex-cli --resolution takes it: 60000, "60000", or "R@M0" (R at
        m/z M0: "500000@200").
    instrument: how R changes with m/z: "tof" (constant), "orbitrap" (R0 sqrt(M0/m), M0 200
        unless given) or "fticr" (R0 M0/m, M0 400).
    formula, ion, charge: as pattern().

    Returns Centroids: .mz, .intensity (% of the tallest centroid), .parts (the
    isotopologues that make up each centroid) and .composition (their text, as the csv).

    >>> c = centroids("C8H10N4O2", 60000, ion="[M+H]+")
    >>> [round(x, 5) for x in c.mz[:3]]
    [195.08765, 196.08469, 196.09102]
    """
    return _q._centroids(formula, resolution, instrument, ion, charge)


def centroids_many(formulas, resolution, instrument="tof", ion=None, charge="neutral", *,
                   threads=None, errors="raise"):
    """The batch form of centroids(): a list in the order of `formulas`.

    threads and errors as patterns(); ion may be one per formula.
    """
    return _q._centroids_many(formulas, resolution, instrument, ion, charge, threads, errors)


def profile(formula, resolution, instrument="tof", ion=None, charge="neutral"):
    """The profile of a formula at a resolving power: the sum of Gaussian peaks.

    Arguments as centroids(). Returns a Profile: .mz and .intensity (% of the tallest
    point) sampled ten points per peak width, and .centroids.
    """
    return _q._profile(formula, resolution, instrument, ion, charge)


def read_spectrum(path, select=None):
    """Reads a measured spectrum: a peak list (text: m/z and intensity columns), a MassBank
    record or an mzML file.

    select: which spectrum of an mzML file: "index=N", "scan=N", "id=NATIVEID", or
        "rt=FROM-TO" (the MS1 spectra in that retention-time range, minutes, summed).
        Without it the file must hold one spectrum.

    Returns a Spectrum. Raises OSError when the file cannot be opened and InputError when
    it cannot be read as a spectrum.
    """
    return _q._read_spectrum(path, select)


def find(mz, ion="[M+H]+", ppm=None, mda=None, ranges=None, rules="all", rdbe=None, top=None,
         spectrum=None, select=None, resolution=None, instrument=None, noise=None):
    """The neutral formulas M whose ion lies within a tolerance of a measured m/z.

    ion: the ion ("[M+H]+", the default); None: mz is a neutral mass in Da; "auto" (with a
        spectrum): the record's precursor type, else [M+H]+ or [M-H]- by polarity.
    ppm, mda: the tolerance, in ppm of mz or in mDa (not both); default 5 ppm. With a
        spectrum, ppm is also the anchor peak's matching tolerance (default: the
        instrument's, TOF 5, Orbitrap 3, FT-ICR 1 ppm).
    ranges: element ranges, "C0-60 H0-120 N0-10" or {"C": (0, 60), "Na": 1}; default
        "C0-60 H0-120 N0-10 O0-20 P0-3 S0-4 Cl0-10 Br0-6 F0-3 I0-1 Si0-1".
    rules: the chemical rules on M: "all", "none" (or None), or some of "rdbe", "lewis",
        "senior", "ratios" (a list or a comma text).
    rdbe: RDBE range of M, "0-40" (the default) or (0, 40).
    top: keep the best this many.
    spectrum: a measured spectrum (a Spectrum, a path, or (mz, intensity)): every
        candidate is simulated at resolution= on instrument= and ranked by the pattern's
        log-likelihood plus a prior over formulas (.score); select= and noise= as
        compare().

    Returns a FindResult, best first (by |error| without a spectrum).

    >>> r = find(195.0877, ion="[M+H]+", ppm=10, ranges="C0-20 H0-40 N0-6 O0-6")
    >>> r.formula, [round(e, 2) for e in r.error_ppm]
    (['C8H10N4O2', 'C7H14O6'], [0.25, 7.1])

    A search with more than a million compositions before the rules (or, with a
    spectrum, more than 100,000 formulas to score) raises InputError: narrow the ranges or
    the tolerance.
    """
    return _q._find(mz, ion, ppm, mda, ranges, rules, rdbe, top, spectrum, select, resolution,
                    instrument, noise)


def find_many(mzs, ion="[M+H]+", ppm=None, mda=None, ranges=None, rules="all", rdbe=None,
              top=None, spectrum=None, select=None, resolution=None, instrument=None,
              noise=None, *, threads=None, errors="raise"):
    """The batch form of find(): a list of FindResults in the order of `mzs`.

    mzs: a sequence or numpy array of m/z values; the other arguments as find(), threads
    and errors as patterns().
    """
    return _q._find_many(mzs, ion, ppm, mda, ranges, rules, rdbe, top, spectrum, select,
                         resolution, instrument, noise, threads, errors)


def compare(spectrum, candidates, ion="[M+H]+", resolution=None, instrument=None, ppm=None,
            noise=None, select=None):
    """Ranks candidate formulas by how well their patterns match a measured spectrum.

    spectrum: a path (peak list, MassBank record, mzML with select=), a Spectrum, or two
        arrays (mz, intensity).
    candidates: a formula or a sequence of formulas, as typed ("[C20H18NO4]+" for a
        permanent cation).
    ion: the ion of every candidate; a list of ions gives every candidate as each;
        "auto": the record's precursor type, else [M+H]+ or [M-H]- by polarity.
    resolution, instrument: the resolving power the candidates are simulated at, as
        centroids() takes it; default R = 30,000 (TOF). The instrument also chooses the
        error model and the default matching tolerance.
    ppm: how far the anchor peak may lie from a candidate's m/z (default TOF 5, Orbitrap 3,
        FT-ICR 1).
    noise: the list's cut in % of the cluster's tallest peak (default: its lowest peak).

    Returns a Comparison, best first: .formula, .ion, .score (0..1), .cosine, .ppm_error,
    .matched, .missing, .unexplained, and .peaks peak by peak. The numbers are those of
    quarvex-cli --compare.
    """
    return _q._compare(spectrum, candidates, ion, resolution, instrument, ppm, noise, select)


def sequence(text, kind="peptide", fixed=None, five_prime="hydroxyl", three_prime="hydroxyl"):
    """A peptide, DNA or RNA sequence read to its formula (ProForma notation).

    text: "PEPTIDE", "EM[Oxidation]EVEES[Phospho]PEK", "[Acetyl]-PEPTIDE-[Amidated]", ...
    kind: "peptide", "dna" or "rna" (written 5' to 3').
    fixed: fixed modifications, "Carbamidomethyl@C" or a list of them.
    five_prime, three_prime: the ends of DNA and RNA: "hydroxyl" or "phosphate".

    Returns a Sequence: .formula, .monoisotopic_mass, .average_mass, and .pattern().

    >>> s = sequence("PEPTIDE")
    >>> s.formula, round(s.monoisotopic_mass, 4)
    ('C34H53N7O15', 799.36)
    """
    return _q._sequence(text, kind, fixed, five_prime, three_prime)


def elements():
    """The element table: a list of (number, symbol, monoisotopic mass, average mass) in
    Da; the monoisotopic mass is the most abundant isotope's."""
    return _q._elements()


def isotopes():
    """The isotope table: {symbol: [(mass in Da, abundance), ...]}. The abundances are the
    single-precision values as stored (12C: 0.989300012588501 for 0.9893) and need not sum
    to 1 (carbon's come to 1.000000013); the fine structure normalises them per element."""
    return _q._isotopes()


def abbreviations():
    """The built-in abbreviations: a list of (name, formula, description, used); `used` is
    False where an element or an earlier row has the name."""
    return _q._abbreviations()


def write_csv(results, path=None):
    """Writes results as quarvex-cli --format csv writes them, byte for byte.

    results: a list of one kind: Pattern ("formula,mass,intensity", or with ions
        "formula,ion,mz,intensity"), FineStructure ("...,probability,composition"; the
        composition empty unless compositions=True), Centroids ("...,intensity,
        composition") or Profile ("...,intensity"). Failed results (errors="keep") give
        no rows, as quarvex-cli prints none for them.
    path: the file to write (str or path-like): written to a temporary file beside it that
        replaces it only when complete; returns the number of rows. None: returns the text.
    """
    return _q._write_csv(results, path)


# --- pandas ---

def _pandas():
    try:
        import pandas
    except ImportError as error:
        raise ImportError("to_dataframe() needs pandas (Debian: apt-get install "
                          "python3-pandas)") from error
    return pandas


def _pattern_frame(self):
    """A pandas DataFrame with the columns mz and intensity."""
    return _pandas().DataFrame({"mz": self.mz, "intensity": self.intensity})


def _fine_frame(self):
    """A pandas DataFrame with the columns mz, probability (and composition when asked
    for)."""
    columns = {"mz": self.mz, "probability": self.probability}
    if self.composition is not None:
        columns["composition"] = self.composition
    return _pandas().DataFrame(columns)


def _centroids_frame(self):
    """A pandas DataFrame with the columns mz, intensity and composition."""
    return _pandas().DataFrame({"mz": self.mz, "intensity": self.intensity,
                                "composition": self.composition})


def _find_frame(self):
    """A pandas DataFrame: query_mz, ion, formula, mz, error_ppm, rdbe (and with a spectrum
    pattern_score, score, log_likelihood), best first."""
    n = len(self)
    columns = {"query_mz": [self.query_mz] * n, "ion": [self.ion] * n, "formula": self.formula,
               "mz": self.mz, "error_ppm": self.error_ppm, "rdbe": self.rdbe}
    if n and not _isnan(self.score[0]):
        columns.update(pattern_score=self.pattern_score, score=self.score,
                       log_likelihood=self.log_likelihood)
    return _pandas().DataFrame(columns)


def _isnan(value):
    return value != value


def _comparison_frame(self):
    """A pandas DataFrame of the ranking: rank, formula, ion, score, cosine,
    log_likelihood, monoisotopic_mz, ppm_error, matched, missing, unexplained."""
    return _pandas().DataFrame({
        "rank": range(1, len(self) + 1), "formula": self.formula, "ion": self.ion,
        "score": self.score, "cosine": self.cosine, "log_likelihood": self.log_likelihood,
        "monoisotopic_mz": self.monoisotopic_mz, "ppm_error": self.ppm_error,
        "matched": self.matched, "missing": self.missing, "unexplained": self.unexplained})


Pattern.to_dataframe = _pattern_frame
Profile.to_dataframe = _pattern_frame
Spectrum.to_dataframe = _pattern_frame
FineStructure.to_dataframe = _fine_frame
Centroids.to_dataframe = _centroids_frame
FindResult.to_dataframe = _find_frame
Comparison.to_dataframe = _comparison_frame


def to_dataframe(results):
    """Many results in one long pandas DataFrame: a row per peak (isotopologue, centroid,
    sample, candidate) with the formula (and ion) it belongs to.

    results: a list of one kind, as patterns(), fine_structures(), centroids_many() or
    find_many() return them; failed results (errors="keep") give no rows.

    >>> frame = to_dataframe(patterns(["C6H6", "CH4"]))
    >>> frame.columns.tolist(), len(frame)
    (['formula', 'ion', 'mz', 'intensity'], 13)
    """
    import numpy

    pandas = _pandas()
    results = list(results)
    if results and isinstance(results[0], FindResult):
        frames = [r.to_dataframe() for r in results]
        return pandas.concat(frames, ignore_index=True) if frames else pandas.DataFrame()
    kinds = {Pattern: "intensity", Profile: "intensity", Centroids: "intensity",
             FineStructure: "probability"}
    kind = type(results[0]) if results else Pattern
    if kind not in kinds or any(type(r) is not kind for r in results):
        raise TypeError("to_dataframe() takes a list of one kind of result")
    value = kinds[kind]
    lengths = numpy.fromiter((len(r) for r in results), dtype=numpy.int64, count=len(results))
    formulas = numpy.empty(len(results), dtype=object)
    formulas[:] = [r.formula for r in results]
    ions = numpy.empty(len(results), dtype=object)
    ions[:] = [r.ion for r in results]
    columns = {
        "formula": numpy.repeat(formulas, lengths),
        "ion": numpy.repeat(ions, lengths),
        "mz": numpy.concatenate([r.mz for r in results]) if results else numpy.empty(0),
        value: (numpy.concatenate([getattr(r, value) for r in results]) if results
                else numpy.empty(0)),
    }
    if kind is Centroids:
        columns["composition"] = [c for r in results for c in r.composition]
    if kind is FineStructure and results and all(r.composition is not None for r in results):
        columns["composition"] = numpy.concatenate([r.composition for r in results])
    return pandas.DataFrame(columns)
