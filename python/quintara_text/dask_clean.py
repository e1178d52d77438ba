"""Clean a folder of text files on a Dask cluster with the Hangul repeat filter.

Each regular file under the input folder (subfolders included) is read as
UTF-8, filtered with :func:`quintara_text.collapse_repeats_utf8` and written to
the same relative path under the output folder, byte for byte what
``quintara-clean FILE > OUTPUT`` writes. A file that is not valid UTF-8 or
cannot be read, or whose output cannot be written, is reported and nothing
of it is written, as the tool does; the other files are still cleaned. Each
output is written to a temporary file beside it and renamed into place, so
that no output is ever partial.

The files are spread over the cluster's workers as a ``dask.bag``; every
worker must see the input and output folders at the same paths (a shared
file system) and must be able to import ``quintara_text``.

From Python::

    from distributed import Client
    from quintara_text.dask_clean import clean_folder

    with Client("tcp://scheduler.example:8786") as client:
        report = clean_folder("transcripts", "cleaned", client)
    for path, reason in report.failed:
        print(path, reason)

From the command line (``--scheduler`` omitted: a local cluster)::

    python3 -m quintara_text.dask_clean --scheduler tcp://scheduler.example:8786 transcripts cleaned
"""

from __future__ import annotations

import argparse
import os
import sys
import secrets
from dataclasses import dataclass, field
from pathlib import Path

from quintara_text import collapse_repeats_utf8

__all__ = ["CleanReport", "clean_file", "clean_folder", "main"]


@dataclass
class CleanReport:
    """What :func:`clean_folder` did: the relative paths written, in order, and
    the files left out, each with the reason."""

    written: list[str] = field(default_factory=list)
    failed: list[tuple[str, str]] = field(default_factory=list)


def clean_file(relative: str, input_dir: str, output_dir: str, min_repeats: int = 2) -> str | None:
    """Clean one file, ``input_dir/relative`` into ``output_dir/relative``.

    Returns None when the output was written, else the reason it was not:
    the file could not be read, the byte offset of its first invalid UTF-8
    sequence, or the output could not be written (then nothing of it is
    left, and an output that was there before stays as it was).
    """
    source = os.path.join(input_dir, relative)
    try:
        with open(source, "rb") as f:
            data = f.read()
    except OSError as e:
        return f"cannot be read: {e.strerror}"
    try:
        result = collapse_repeats_utf8(data, min_repeats)
    except UnicodeDecodeError as e:
        return f"invalid UTF-8 at byte offset {e.start}"

    target = os.path.join(output_dir, relative)
    try:
        _write_beside(target, result)
    except OSError as e:
        return f"cannot be written to {target}: {e.strerror or e}"
    return None


def _write_beside(target, result):
    """Writes ``result`` to a new file beside ``target`` and renames it over
    ``target``; on failure the new file is removed and the error raised."""
    directory = os.path.dirname(target)
    os.makedirs(directory, exist_ok=True)
    # Made as a shell's redirection makes a file (0666 less the umask), under
    # a name no input has.
    while True:
        temporary = os.path.join(directory, f".quintara-clean-{secrets.token_hex(6)}")
        try:
            fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
            break
        except FileExistsError:
            continue
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(result)
        os.replace(temporary, target)
    except BaseException:
        try:
            os.unlink(temporary)
        except FileNotFoundError:
            pass
        raise


def _clean_files(relatives, input_dir, output_dir, min_repeats):
    return [(r, clean_file(r, input_dir, output_dir, min_repeats)) for r in relatives]


def input_files(input_dir: str | os.PathLike) -> list[str]:
    """The regular files under ``input_dir``, subfolders included, as sorted
    relative paths."""
    root = Path(input_dir)
    if not root.is_dir():
        raise NotADirectoryError(f"input folder {str(root)!r} is not a directory")
    return sorted(str(p.relative_to(root)) for p in root.rglob("*") if p.is_file())


def _checked_folders(input_dir, output_dir):
    source = Path(input_dir).resolve()
    target = Path(output_dir).resolve()
    if not source.is_dir():
        raise NotADirectoryError(f"input folder {str(input_dir)!r} is not a directory")
    if target == source or source in target.parents:
        raise ValueError(f"output folder {str(output_dir)!r} lies inside input folder {str(input_dir)!r}")
    # The output folder, or the nearest of its parents that exists, must be a
    # folder, or every worker would fail to make it.
    existing = next(p for p in [target, *target.parents] if p.exists())
    if not existing.is_dir():
        raise NotADirectoryError(f"output folder {str(output_dir)!r} is not a directory")
    return source, target


def clean_folder(
    input_dir: str | os.PathLike,
    output_dir: str | os.PathLike,
    client,
    min_repeats: int = 2,
    files_per_task: int | None = None,
) -> CleanReport:
    """Clean every file of ``input_dir`` into ``output_dir`` on the
    ``distributed.Client`` given, one output file per input file.

    The file list is made here and handed to the workers as a ``dask.bag``
    in parts of ``files_per_task`` files (by default about four parts per
    worker thread, at most a hundred files each). Raises ValueError when the
    output folder is the input folder or lies inside it, NotADirectoryError
    when the input folder is not a folder or the output folder (or the
    nearest of its parents that exists) is not one, and before anything is
    written when ``min_repeats`` is not one the filter takes.
    """
    import dask.bag as db

    collapse_repeats_utf8(b"", min_repeats)
    source, target = _checked_folders(input_dir, output_dir)
    relatives = input_files(source)
    report = CleanReport()
    if not relatives:
        return report
    if files_per_task is None:
        threads = sum(client.nthreads().values()) or 1
        files_per_task = max(1, min(100, -(-len(relatives) // (4 * threads))))
    bag = db.from_sequence(relatives, partition_size=files_per_task)
    outcomes = bag.map_partitions(
        _clean_files, str(source), str(target), min_repeats
    )
    for relative, reason in client.compute(outcomes, sync=True):
        if reason is None:
            report.written.append(relative)
        else:
            report.failed.append((relative, reason))
    return report


def main(argv: list[str] | None = None) -> int:
    """The command line: exit status 0 when every file was cleaned, 1 when a
    file was left out, 2 for bad usage."""
    parser = argparse.ArgumentParser(
        prog="python3 -m quintara_text.dask_clean",
        description="Clean a folder of UTF-8 text files of repeated Hangul words on a Dask cluster.",
    )
    parser.add_argument("input_dir", help="folder of text files, read recursively")
    parser.add_argument("output_dir", help="folder for the cleaned files, same relative names")
    parser.add_argument(
        "--scheduler",
        metavar="ADDRESS",
        help="the Dask scheduler's address, e.g. tcp://10.0.0.5:8786 (default: a local cluster)",
    )
    parser.add_argument("--min-repeats", type=int, default=2, metavar="N")
    parser.add_argument("--workers", type=int, default=None, metavar="N",
                        help="worker processes of the local cluster (default: Dask's)")
    args = parser.parse_args(argv)

    from distributed import Client, LocalCluster

    try:
        _checked_folders(args.input_dir, args.output_dir)
        if not 1 <= args.min_repeats <= 2**31 - 1:
            raise ValueError(f"--min-repeats must be from 1 to 2147483647, not {args.min_repeats}")
        # A local cluster of no workers would wait for one for ever.
        if args.workers is not None and args.workers < 1:
            raise ValueError(f"--workers must be 1 or more, not {args.workers}")
    except (NotADirectoryError, ValueError) as e:
        print(f"quintara-dask-clean: {e}", file=sys.stderr)
        return 2
    try:
        if args.scheduler:
            client = Client(args.scheduler)
            cluster = None
        else:
            cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True)
            client = Client(cluster)
    except (OSError, ValueError) as e:
        print(f"quintara-dask-clean: cannot reach the scheduler: {e}", file=sys.stderr)
        return 1
    try:
        report = clean_folder(args.input_dir, args.output_dir, client, args.min_repeats)
    except (NotADirectoryError, ValueError) as e:
        print(f"quintara-dask-clean: {e}", file=sys.stderr)
        return 2
    except OSError as e:
        print(f"quintara-dask-clean: {e}", file=sys.stderr)
        return 1
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    for relative, reason in report.failed:
        print(f"quintara-dask-clean: {os.path.join(args.input_dir, relative)}: {reason}", file=sys.stderr)
    return 1 if report.failed else 0


if __name__ == "__main__":
    # Through the module's own name, so that the tasks sent to the workers
    # name their functions by module rather than carry them as values.
    from quintara_text.dask_clean import main as module_main

    sys.exit(module_main())
