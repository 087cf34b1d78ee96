# SPDX-License-Identifier: MIT
# Types of the package quarvex.
import os
from typing import Any, Dict, Iterable, List, Literal, Mapping, Optional, Sequence, Tuple, Union

from ._quarvex import (
    Centroids as Centroids,
    Comparison as Comparison,
    DroppedSymbolWarning as DroppedSymbolWarning,
    FindResult as FindResult,
    FineStructure as FineStructure,
    Formula as Formula,
    InputError as InputError,
    Pattern as Pattern,
    Profile as Profile,
    Sequence as Sequence,
    Spectrum as Spectrum,
    __version__ as __version__,
)

_Charge = Union[Literal["neutral", "positive", "negative"], int]
_Limit = Union[float, str]
_Resolution = Union[float, str]
_Instrument = Literal["tof", "orbitrap", "fticr"]
_Errors = Literal["raise", "keep"]
_Ions = Union[None, str, Iterable[Optional[str]]]
_Path = Union[str, os.PathLike]
_SpectrumArgument = Union[_Path, Spectrum, Tuple[Iterable[float], Iterable[float]]]
_Ranges = Union[None, str, Mapping[str, Union[int, Tuple[int, int]]]]
_Rules = Union[None, str, Iterable[str]]

def pattern(formula: str, ion: Optional[str] = ..., charge: _Charge = ...,
            limit: _Limit = ...) -> Pattern: ...
def patterns(formulas: Iterable[str], ion: _Ions = ..., charge: _Charge = ...,
             limit: _Limit = ..., *, threads: Optional[int] = ...,
             errors: _Errors = ...) -> List[Pattern]: ...
def fine_structure(formula: str, coverage: Optional[float] = ...,
                   threshold: Optional[float] = ..., ion: Optional[str] = ...,
                   charge: _Charge = ..., compositions: bool = ...) -> FineStructure: ...
def fine_structures(formulas: Iterable[str], coverage: Optional[float] = ...,
                    threshold: Optional[float] = ..., ion: _Ions = ..., charge: _Charge = ...,
                    compositions: bool = ..., *, threads: Optional[int] = ...,
                    errors: _Errors = ...) -> List[FineStructure]: ...
def centroids(formula: str, resolution: _Resolution, instrument: _Instrument = ...,
              ion: Optional[str] = ..., charge: _Charge = ...) -> Centroids: ...
def centroids_many(formulas: Iterable[str], resolution: _Resolution,
                   instrument: _Instrument = ..., ion: _Ions = ..., charge: _Charge = ..., *,
                   threads: Optional[int] = ..., errors: _Errors = ...) -> List[Centroids]: ...
def profile(formula: str, resolution: _Resolution, instrument: _Instrument = ...,
            ion: Optional[str] = ..., charge: _Charge = ...) -> Profile: ...
def read_spectrum(path: _Path, select: Optional[str] = ...) -> Spectrum: ...
def find(mz: float, ion: Optional[str] = ..., ppm: Optional[float] = ...,
         mda: Optional[float] = ..., ranges: _Ranges = ..., rules: _Rules = ...,
         rdbe: Union[None, str, Tuple[float, float]] = ..., top: Optional[int] = ...,
         spectrum: Optional[_SpectrumArgument] = ..., select: Optional[str] = ...,
         resolution: Optional[_Resolution] = ..., instrument: Optional[_Instrument] = ...,
         noise: Optional[float] = ...) -> FindResult: ...
def find_many(mzs: Iterable[float], ion: Optional[str] = ..., ppm: Optional[float] = ...,
              mda: Optional[float] = ..., ranges: _Ranges = ..., rules: _Rules = ...,
              rdbe: Union[None, str, Tuple[float, float]] = ..., top: Optional[int] = ...,
              spectrum: Optional[_SpectrumArgument] = ..., select: Optional[str] = ...,
              resolution: Optional[_Resolution] = ...,
              instrument: Optional[_Instrument] = ..., noise: Optional[float] = ..., *,
              threads: Optional[int] = ..., errors: _Errors = ...) -> List[FindResult]: ...
def compare(spectrum: _SpectrumArgument, candidates: Union[str, Iterable[str]],
            ion: Union[str, Iterable[str]] = ..., resolution: Optional[_Resolution] = ...,
            instrument: Optional[_Instrument] = ..., ppm: Optional[float] = ...,
            noise: Optional[float] = ..., select: Optional[str] = ...) -> Comparison: ...
def sequence(text: str, kind: Literal["peptide", "dna", "rna"] = ...,
             fixed: Union[None, str, Iterable[str]] = ...,
             five_prime: Literal["hydroxyl", "phosphate"] = ...,
             three_prime: Literal["hydroxyl", "phosphate"] = ...) -> Sequence: ...
def elements() -> List[Tuple[int, str, float, float]]: ...
def isotopes() -> Dict[str, List[Tuple[float, float]]]: ...
def abbreviations() -> List[Tuple[str, str, str, bool]]: ...
def write_csv(results: Sequence[Any], path: Optional[_Path] = ...) -> Union[int, str]: ...
def to_dataframe(results: Iterable[Any]) -> Any: ...
