"""The Dask example against quintara-clean on the same files and the same two
processors: about 200 MB of transcript-like Korean in 400 files, cleaned by
quintara_text.dask_clean.clean_folder on a LocalCluster of two worker
processes of one thread each (one output file per input), and by one
quintara-clean process with --threads 2 over the same files (one output
file for all). The whole benchmark, scheduler and workers included, runs on
two processors of its CPU mask (sched_setaffinity, which the workers and the
tool inherit; where the system has no CPU mask, on all of them). The
cluster is started and warmed up before the timing; rounds alternate, and
the fastest of each side is taken. Before timing it checks that the
outputs, put together, equal the tool's. Goal: at most 3x the tool's time.

    python3 bench/python/dask_bench.py QUINTARA_CLEAN MAKE_CLEAN_INPUTS WORK_DIR [ROUNDS]
(with PYTHONPATH at the build's python/ folder; the CMake target
run_dask_bench does this).
"""

import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

import bench_corpus
from distributed import Client, LocalCluster
from quintara_text.dask_clean import clean_folder

TOTAL = 200_000_000
FILES = 400


def main():
    tool, make_clean_inputs, work = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    if hasattr(os, "sched_setaffinity"):
        cpus = sorted(os.sched_getaffinity(0))[:2]
        os.sched_setaffinity(0, cpus)
        print(f"processors: {cpus}")
    else:
        print("processors: all (no CPU mask on this system)")
    inputs = work / "inputs"
    shutil.rmtree(work, ignore_errors=True)
    paths = bench_corpus.make_transcript_files(make_clean_inputs, inputs, TOTAL, FILES)
    size = sum(p.stat().st_size for p in paths)
    print(f"{len(paths)} files, {size:,} bytes")

    tool_output = work / "tool_output.txt"

    def run_tool():
        with open(tool_output, "wb") as out:
            subprocess.run([tool, "--threads", "2", *map(str, paths)], stdout=out, check=True)

    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      scheduler_port=0, dashboard_address=None) as cluster, Client(cluster) as client:
        warm = work / "warm"
        (warm / "in").mkdir(parents=True)
        shutil.copy(paths[0], warm / "in")
        clean_folder(warm / "in", warm / "out", client)

        def run_dask(n):
            out = work / f"dask_output_{n}"
            start = time.perf_counter()
            report = clean_folder(inputs, out, client)
            took = time.perf_counter() - start
            if report.failed or len(report.written) != len(paths):
                raise SystemExit(f"FAILED: the Dask run left out {report.failed}")
            return took, out

        run_tool()
        _, out = run_dask(0)
        joined = b"".join((out / p.name).read_bytes() for p in paths)
        if joined != tool_output.read_bytes():
            print("FAILED: the Dask outputs differ from quintara-clean's")
            return 1
        shutil.rmtree(out)

        tool_times, dask_times = [], []
        for n in range(1, rounds + 1):
            start = time.perf_counter()
            run_tool()
            tool_times.append(time.perf_counter() - start)
            took, out = run_dask(n)
            dask_times.append(took)
            shutil.rmtree(out)
    tool_s, dask_s = min(tool_times), min(dask_times)
    ratio = dask_s / tool_s
    print(f"  quintara-clean --threads 2      {tool_s * 1e3:8.0f} ms  {size / tool_s / 1e6:6.0f} MB/s")
    print(f"  clean_folder, 2 Dask workers    {dask_s * 1e3:8.0f} ms  {size / dask_s / 1e6:6.0f} MB/s")
    print(f"  {ratio:.2f}x quintara-clean (goal at most 3x): {'met' if ratio <= 3 else 'NOT MET'}")
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
