#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Isotope patterns of a large formula list on a Dask cluster, one CSV per partition.
"""Isotope patterns of a large formula list on a Dask cluster.

Reads INPUT (CSV with a header; a formula column and, optionally, an ion column: "[M+H]+",
empty for the molecule), cuts it into partitions of about --blocksize bytes (1 MB, about
54,000 formulas of the generated list, by default), calculates each partition with the
quarvex module on a worker and writes OUTDIR/part-00000.csv, part-00001.csv, ... in the
columns quarvex-cli --format csv writes (formula,ion,mz,
intensity for patterns and centroids; formula,ion,mz,probability,composition for the fine
structure). Formulas that fail are listed in part-NNNNN.errors.csv (formula,ion,error) and
give no rows, as quarvex-cli prints none for them. Each part is written to a temporary
file first and renamed when complete.

    # a LocalCluster of 2 worker processes on this machine
    python3 examples/dask_patterns.py formulas.csv out --workers 2
    # a running cluster: dask-scheduler on host1, dask-worker tcp://host1:8786 on others
    python3 examples/dask_patterns.py formulas.csv out --scheduler tcp://host1:8786
    # the same work in this process, one partition after the other (no Dask)
    python3 examples/dask_patterns.py formulas.csv out --no-cluster
    # centroids at a resolving power, or the fine structure
    python3 examples/dask_patterns.py formulas.csv out --mode centroids --resolution 60000@200 \\
        --instrument orbitrap
    python3 examples/dask_patterns.py formulas.csv out --mode fine --coverage 0.99
    # a list to try it on: a million generated small molecules with ions
    python3 examples/formula_list.py 1000000 formulas.csv

On a cluster every worker must see INPUT and OUTDIR under the same paths (a shared file
system), and have the quarvex module installed. The script prints one line at the end:
formulas, rows, failures, the seconds the work took (reading, calculating, writing;
without the cluster's start-up), the rate per worker, and the CPU time the partitions took
(their processes' CPU while each ran).
"""

import argparse
import os
import sys
import time


def calculate(formulas, ions, options):
    """The partition's results with the quarvex module (imported on the worker)."""
    import quarvex

    common = dict(ion=ions, errors="keep", threads=options.threads_per_call)
    if options.mode == "pattern":
        return quarvex.patterns(formulas, limit=options.limit, **common)
    if options.mode == "fine":
        return quarvex.fine_structures(formulas, coverage=options.coverage, compositions=True,
                                       **common)
    return quarvex.centroids_many(formulas, options.resolution, instrument=options.instrument,
                                  **common)


def process_partition(frame, index, options):
    """Calculates one partition (a pandas DataFrame) and writes its CSV; returns a summary."""
    import quarvex

    start, cpu = time.perf_counter(), time.process_time()
    formulas = frame[options.formula_column].astype(str).tolist()
    ions = None
    if options.ion_column in frame.columns:
        ions = [ion if ion else None for ion in frame[options.ion_column].astype(str).tolist()]
    with_warnings_off()
    results = calculate(formulas, ions, options)
    name = os.path.join(options.outdir, f"part-{index:05d}")
    rows = quarvex.write_csv(results, name + ".csv")
    failures = [(r.formula, r.ion or "", r.error) for r in results if not r.ok]
    errors = name + ".errors.csv"
    if failures:
        import csv

        with open(errors + ".tmp", "w", newline="") as out:
            writer = csv.writer(out)
            writer.writerow(["formula", "ion", "error"])
            writer.writerows(failures)
        os.replace(errors + ".tmp", errors)
    elif os.path.exists(errors):
        os.remove(errors)
    return {"partition": index, "formulas": len(formulas), "rows": rows,
            "failures": len(failures), "seconds": time.perf_counter() - start,
            "cpu": time.process_time() - cpu}


def with_warnings_off():
    """Dropped symbols ("M" of "DMSO") are not an error; the module's warning about them
    would be printed once per partition by every worker."""
    import warnings

    import quarvex

    warnings.simplefilter("ignore", quarvex.DroppedSymbolWarning)


def warm_up():
    """What a worker imports once: the module, pandas and Dask's DataFrame (seconds)."""
    import dask.dataframe  # noqa: F401
    import pandas  # noqa: F401
    import quarvex  # noqa: F401


def read_partitions(options):
    """The input as a Dask DataFrame: every column as text, empty cells as "" (not NaN), in
    partitions of about --blocksize bytes, each read where it is calculated."""
    import dask.dataframe

    return dask.dataframe.read_csv(options.input, dtype=str, keep_default_na=False,
                                   na_filter=False, blocksize=options.blocksize)


def run_on_cluster(options):
    import dask
    import distributed

    if options.scheduler:
        client = distributed.Client(options.scheduler)
    else:
        cluster = distributed.LocalCluster(n_workers=options.workers, threads_per_worker=1,
                                           processes=True, dashboard_address=None)
        client = distributed.Client(cluster)
    try:
        # Start-up done: the workers have imported what they use before the clock starts.
        # The time then counts reading the input, calculating and writing.
        client.run(warm_up)
        start = time.perf_counter()
        tasks = [dask.delayed(process_partition)(part, i, options)
                 for i, part in enumerate(read_partitions(options).to_delayed())]
        summaries = dask.compute(*tasks)
        seconds = time.perf_counter() - start
        workers = len(client.scheduler_info()["workers"])
    finally:
        client.close()
        if not options.scheduler:
            cluster.close()
    return summaries, seconds, workers


def run_here(options):
    """The same partitions, one after the other in this process (read, calculated and
    written as a worker does it): the yardstick of the cluster's rate."""
    warm_up()
    start = time.perf_counter()
    summaries = [process_partition(part.compute(scheduler="synchronous"), i, options)
                 for i, part in enumerate(read_partitions(options).to_delayed())]
    return summaries, time.perf_counter() - start, 1


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input", help="CSV with a header, a formula column and an ion column")
    parser.add_argument("outdir", help="directory for part-NNNNN.csv")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", help="address of a running scheduler, tcp://host:8786")
    where.add_argument("--workers", type=int, default=2,
                       help="worker processes of a LocalCluster (default 2)")
    where.add_argument("--no-cluster", action="store_true",
                       help="calculate in this process, no Dask")
    parser.add_argument("--blocksize", default="1MB",
                        help="bytes of input per partition (default 1MB: about 54,000 small "
                             "formulas, under a second of work; smaller parts balance the "
                             "workers better, larger ones cost less scheduling)")
    parser.add_argument("--threads-per-call", type=int, default=1,
                        help="threads of each quarvex batch call (default 1: the workers' "
                             "processes and threads share the cores)")
    parser.add_argument("--mode", choices=["pattern", "fine", "centroids"], default="pattern")
    parser.add_argument("--limit", default="0.000001", help="pattern: the intensity limit")
    parser.add_argument("--coverage", type=float, default=0.9999, help="fine: the coverage")
    parser.add_argument("--resolution", default="60000", help="centroids: R or R@M0")
    parser.add_argument("--instrument", default="tof", help="centroids: tof, orbitrap, fticr")
    parser.add_argument("--formula-column", default="formula")
    parser.add_argument("--ion-column", default="ion")
    options = parser.parse_args(argv)
    os.makedirs(options.outdir, exist_ok=True)

    if options.no_cluster:
        summaries, seconds, workers = run_here(options)
    else:
        summaries, seconds, workers = run_on_cluster(options)
    formulas = sum(s["formulas"] for s in summaries)
    rows = sum(s["rows"] for s in summaries)
    failures = sum(s["failures"] for s in summaries)
    cpu = sum(s["cpu"] for s in summaries)
    rate = formulas / seconds if seconds > 0 else 0
    print(f"{formulas} formulas, {rows} rows, {failures} failed, {len(summaries)} partitions, "
          f"{workers} workers: {seconds:.2f} s, {rate:.0f} formulas/s, "
          f"{rate / workers:.0f} per worker; CPU in the partitions {cpu:.2f} s, "
          f"{formulas / cpu if cpu > 0 else 0:.0f} formulas per CPU second")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
