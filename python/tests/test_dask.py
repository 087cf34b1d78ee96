# SPDX-License-Identifier: MIT
# examples/dask_patterns.py on a LocalCluster of two workers over 10,000 formulas: every
# partition's rows are quarvex-cli's rows for the same formulas and ions, byte for byte.
import csv
import glob
import io
import os
import subprocess
import sys

import pytest

from support import run_cli

pytest.importorskip("distributed")

SOURCE = os.environ.get("QUARVEX_SOURCE_DIR",
                        os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
EXAMPLES = os.path.join(SOURCE, "examples")
sys.path.insert(0, EXAMPLES)
import formula_list  # noqa: E402

# Rows that fail or that the csv must quote, and ions that fail.
SPECIAL = [("CuSO4.5H2O", "[M+H]+"), ("c6h6", "[M+H]+"), ('C6H6,"1"', ""), ("CH4", "[M-H2O]+"),
           ("C₆H₁₂O₆", "[M+Na]+"), ("DMSO", "")]


def test_dask_example_matches_the_cli(tmp_path):
    rows = [(f, formula_list.IONS[i % 4])
            for i, f in enumerate(formula_list.formulas(10000 - len(SPECIAL)))]
    rows[5000:5000] = SPECIAL
    source = tmp_path / "formulas.csv"
    with open(source, "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["formula", "ion"])
        writer.writerows(rows)
    outdir = tmp_path / "out"
    done = subprocess.run(
        [sys.executable, os.path.join(EXAMPLES, "dask_patterns.py"), str(source), str(outdir),
         "--workers", "2", "--blocksize", "32KB"],
        capture_output=True, text=True, check=False, timeout=500)
    assert done.returncode == 1, done.stderr[-3000:]  # two formulas fail, as in the CLI
    summary = done.stdout.strip().splitlines()[-1]
    assert summary.startswith("10000 formulas,") and " 2 failed, " in summary, summary
    assert "2 workers" in summary
    parts = sorted(glob.glob(str(outdir / "part-*[0-9].csv")))
    assert len(parts) >= 3

    # The partitions in order are the input in order: rows of each ion, compared with the
    # CLI run on the formulas of that ion.
    mine = {}
    for part in parts:
        with open(part, newline="") as f:
            text = f.read()
        header, *lines = text.splitlines(keepends=True)
        assert header == "formula,ion,mz,intensity\n"
        for line in lines:
            record = next(csv.reader([line]))
            mine.setdefault(record[1], []).append(line)
    for ion in formula_list.IONS:
        formulas = [f for f, i in rows if i == ion]
        args = ["--ion", ion] if ion else []
        expected = run_cli(["--format", "csv", "-q", *args, "-"], formulas).stdout.decode()
        expected_lines = expected.splitlines(keepends=True)[1:]
        if not ion:  # the molecule's rows: the CLI has no ion column
            got = [_without_ion(line) for line in mine.get("", [])]
        else:
            got = mine.get(ion, [])
        assert got == expected_lines, ion

    errors = sorted(glob.glob(str(outdir / "part-*.errors.csv")))
    failed = []
    for name in errors:
        with open(name, newline="") as f:
            failed += list(csv.DictReader(f))
    # The CLI's message: "c6h6 [M+H]+: The molecule M has no element".
    assert [(e["formula"], e["ion"], e["error"]) for e in failed] == [
        (f, ion, run_cli(["--ion", ion, f]).stderr.decode().split(": ", 1)[1].strip())
        for f, ion in (("c6h6", "[M+H]+"), ("CH4", "[M-H2O]+"))]


def _without_ion(line):
    record = next(csv.reader([line]))
    out = io.StringIO()
    # Python's csv quotes the fields the CLI quotes: a comma, a quote, a line break.
    csv.writer(out, lineterminator="\n").writerow([record[0]] + record[2:])
    return out.getvalue()
