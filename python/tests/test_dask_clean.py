"""The Dask example, quintara_text.dask_clean, on a LocalCluster of two
worker processes over generated files: each output byte for byte what
quintara-clean (QUINTARA_CLEAN, the built tool) writes for the same file,
invalid UTF-8 left out and reported with the tool's byte offset, through the
function and through the command line given the cluster's scheduler
address; an unreadable input and outputs that cannot be written (a folder in
the way, a file-size limit) reported while the other files are still
cleaned; the usage errors refused before any cluster is reached."""

import os
import random
import re
import resource
import subprocess
import sys

import pytest
from distributed import Client, LocalCluster

from quintara_text.dask_clean import clean_folder

TOOL = os.environ["QUINTARA_CLEAN"]
WORDS = ["안녕", "하세요", "정말", "좋아요", "네", "그리고", "대박", "하", "ok", "😀"]
SEPARATORS = [" ", " ", " ", "\n", "\r\n", "\u3000", ", ", ". "]


def transcript(rng, words):
    out = []
    for _ in range(words):
        word = rng.choice(WORDS)
        for _ in range(rng.choice([1, 1, 1, 2, 3, 4])):
            out.append(word + rng.choice(SEPARATORS[:4] if rng.random() < 0.5 else [""]))
        out.append(rng.choice(SEPARATORS))
    return "".join(out)


@pytest.fixture(scope="module")
def inputs(tmp_path_factory):
    root = tmp_path_factory.mktemp("inputs")
    rng = random.Random(22)
    files = {
        "a.txt": transcript(rng, 200).encode(),
        "sub/b.srt": ("1\r\n00:00:01,000 --> 00:00:02,000\r\n네 네 네 정말정말\r\n\r\n" * 50).encode(),
        "sub/deeper/c.txt": b"\xef\xbb\xbf" + "하하하하하하하 안녕 안녕 안녕".encode(),
        "empty.txt": b"",
        "latin.txt": b"hello hello hello\n",
        "large.txt": transcript(rng, 150_000).encode(),
        # Not valid UTF-8: a stray continuation byte, an encoded surrogate
        # and a file cut inside a code point.
        "bad/stray.txt": "안녕 안녕 안녕".encode() + b"\x80",
        "bad/surrogate.txt": b"abc \xed\xa0\x80 " + "네 네 네".encode(),
        "bad/cut.txt": "정말정말".encode()[:-1],
        # Names a shell would need quoting for.
        "odd names/-lead, space\nnewline.txt": "네 네 네".encode(),
    }
    for name, data in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    # A name that is not UTF-8, where the file system takes one.
    latin1 = os.fsdecode(b"odd names/caf\xe9.txt")
    try:
        (root / latin1).write_bytes("하하하".encode())
        files[latin1] = None
    except OSError:
        pass
    return root, sorted(files)


@pytest.fixture(scope="module")
def client():
    with LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
        scheduler_port=0, dashboard_address=None,
    ) as cluster, Client(cluster) as client:
        yield client


def tool(path, min_repeats):
    return subprocess.run([TOOL, "--min-repeats", str(min_repeats), str(path)], capture_output=True)


def check_against_tool(root, names, out, min_repeats, written, failed):
    """Each output equals the tool's; each file the tool rejects has no
    output and is reported with the tool's byte offset."""
    for name in names:
        result = tool(root / name, min_repeats)
        if result.returncode == 0:
            assert name in written
            assert (out / name).read_bytes() == result.stdout, name
        else:
            assert result.returncode == 1 and not (out / name).exists(), name
            offset = re.search(rb"invalid UTF-8 at byte offset (\d+)", result.stderr).group(1)
            assert f"invalid UTF-8 at byte offset {offset.decode()}" in failed[name]
    made = sorted(str(p.relative_to(out)) for p in out.rglob("*") if p.is_file())
    assert made == sorted(written)


@pytest.mark.parametrize("min_repeats", [2, 1])
def test_outputs_are_the_tools(inputs, client, tmp_path, min_repeats):
    root, names = inputs
    out = tmp_path / "out"
    report = clean_folder(root, out, client, min_repeats=min_repeats, files_per_task=2)
    assert sorted(dict(report.failed)) == ["bad/cut.txt", "bad/stray.txt", "bad/surrogate.txt"]
    check_against_tool(root, names, out, min_repeats, report.written, dict(report.failed))


def test_existing_outputs_are_replaced(inputs, client, tmp_path):
    # An output already there, and a symbolic link in an output's place, are
    # replaced by new files; the link's target is left as it was.
    root, names = inputs
    out = tmp_path / "out"
    out.mkdir()
    (out / "a.txt").write_bytes(b"old output")
    (out / "a.txt").chmod(0o600)
    (tmp_path / "elsewhere.txt").write_bytes(b"not an output")
    (out / "latin.txt").symlink_to(tmp_path / "elsewhere.txt")
    report = clean_folder(root, out, client)
    assert {"a.txt", "latin.txt"} <= set(report.written)
    umask = os.umask(0)
    os.umask(umask)
    for name in ["a.txt", "latin.txt"]:
        assert not (out / name).is_symlink()
        assert (out / name).read_bytes() == tool(root / name, 2).stdout
        assert (out / name).stat().st_mode & 0o777 == 0o666 & ~umask
    assert (tmp_path / "elsewhere.txt").read_bytes() == b"not an output"


def test_outputs_that_cannot_be_written_are_left_out(inputs, client, tmp_path):
    # A folder where an output goes, and a file where a subfolder goes: those
    # outputs are reported, the others still written, no temporary left.
    root, names = inputs
    out = tmp_path / "out"
    (out / "a.txt").mkdir(parents=True)
    (out / "sub").write_bytes(b"kept")
    report = clean_folder(root, out, client, files_per_task=1)
    failed = dict(report.failed)
    blocked = ["a.txt", "sub/b.srt", "sub/deeper/c.txt"]
    for name in blocked:
        assert re.fullmatch(rf"cannot be written to {re.escape(str(out / name))}: .+", failed[name]), failed
    assert sorted(failed) == sorted(blocked + ["bad/cut.txt", "bad/stray.txt", "bad/surrogate.txt"])
    assert sorted(report.written) == sorted(set(names) - set(failed))
    for name in report.written:
        assert (out / name).read_bytes() == tool(root / name, 2).stdout, name
    assert (out / "sub").read_bytes() == b"kept" and not any((out / "a.txt").iterdir())
    assert not [p for p in out.rglob(".quintara-clean-*")]


def test_unreadable_input_is_reported(client, tmp_path):
    # A file that opens but cannot be read (the worker's own memory, which
    # reads fail with EIO even for root): reported, nothing of it written,
    # the other file cleaned; the tool refuses it too.
    if os.path.exists("/proc/self/mem"):
        root = tmp_path / "in"
        root.mkdir()
        (root / "unreadable.txt").symlink_to("/proc/self/mem")
        reason = "cannot be read: Input/output error"
    elif os.geteuid() != 0:
        root = tmp_path / "in"
        root.mkdir()
        (root / "unreadable.txt").write_bytes(b"x")
        (root / "unreadable.txt").chmod(0)
        reason = "cannot be read: Permission denied"
    else:
        pytest.skip("no file here that root cannot read")
    (root / "good.txt").write_bytes("네 네 네".encode())
    out = tmp_path / "out"
    report = clean_folder(root, out, client)
    assert report.failed == [("unreadable.txt", reason)]
    assert report.written == ["good.txt"] and (out / "good.txt").read_bytes() == "네".encode()
    assert not (out / "unreadable.txt").exists()
    assert tool(root / "unreadable.txt", 2).returncode == 1


def test_command_line_under_a_file_size_limit(inputs, tmp_path):
    # The outputs larger than the limit cannot be written ("File too large",
    # as on a full disk): each is named, the others are written, status 1.
    root, names = inputs
    out = tmp_path / "out"
    limit = 64 * 1024

    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    run = subprocess.run(
        [sys.executable, "-m", "quintara_text.dask_clean", "--workers", "1", str(root), str(out)],
        capture_output=True, text=True, timeout=300, preexec_fn=limited,
    )
    assert run.returncode == 1, run.stderr
    reported = re.findall(r"^quintara-dask-clean: (.*?): (.*)$", run.stderr, re.MULTILINE)
    failed = {os.path.relpath(path, root): reason for path, reason in reported}
    too_large = [n for n in names if n not in failed and len(tool(root / n, 2).stdout) > limit]
    assert too_large == [], (too_large, run.stderr)
    assert failed["large.txt"] == f"cannot be written to {out / 'large.txt'}: File too large"
    for name in names:
        if name in failed:
            assert not (out / name).exists(), name
        else:
            assert (out / name).read_bytes() == tool(root / name, 2).stdout, name
    assert not [p for p in out.rglob(".quintara-clean-*")]


def test_command_line_at_a_scheduler_address(inputs, client, tmp_path):
    root, names = inputs
    out = tmp_path / "out"
    address = client.scheduler.address
    run = subprocess.run(
        [sys.executable, "-m", "quintara_text.dask_clean", "--scheduler", address,
         "--min-repeats", "3", str(root), str(out)],
        capture_output=True, text=True,
    )
    assert run.returncode == 1, run.stderr
    failed = {}
    for line in run.stderr.splitlines():
        path, reason = re.fullmatch(r"quintara-dask-clean: (.*?): (invalid UTF-8 .*)", line).groups()
        failed[os.path.relpath(path, root)] = reason
    written = sorted(set(names) - set(failed))
    check_against_tool(root, names, out, 3, written, failed)


def test_refusals(inputs, client, tmp_path):
    root, _ = inputs
    with pytest.raises(ValueError, match="lies inside input folder"):
        clean_folder(root, root / "cleaned", client)
    with pytest.raises(ValueError, match="min_repeats"):
        clean_folder(root, tmp_path / "out", client, min_repeats=0)
    with pytest.raises(NotADirectoryError):
        clean_folder(tmp_path / "missing", tmp_path / "out", client)
    assert not (tmp_path / "out").exists()
    # An output folder that is a file, or lies under one, is refused before
    # any worker is asked to write into it.
    (tmp_path / "file").write_bytes(b"kept")
    for output in [tmp_path / "file", tmp_path / "file" / "out"]:
        with pytest.raises(NotADirectoryError, match="output folder .* is not a directory"):
            clean_folder(root, output, client)
    assert (tmp_path / "file").read_bytes() == b"kept"


def test_command_line_usage_errors(inputs, tmp_path):
    # Refused before any cluster is reached or started: a local cluster of no
    # workers would wait for one for ever.
    root, _ = inputs
    (tmp_path / "file").write_bytes(b"kept")
    scheduler = ["--scheduler", "tcp://127.0.0.1:1"]
    for args, message in [
        ([*scheduler, str(root), str(root / "cleaned")], "lies inside input folder"),
        ([*scheduler, str(tmp_path / "missing"), str(tmp_path / "out")], "is not a directory"),
        ([*scheduler, "--min-repeats", "0", str(root), str(tmp_path / "out")],
         "--min-repeats must be from 1 to 2147483647, not 0"),
        ([*scheduler, "--min-repeats", str(2**31), str(root), str(tmp_path / "out")],
         f"--min-repeats must be from 1 to 2147483647, not {2**31}"),
        ([*scheduler, str(root), str(tmp_path / "file")], "is not a directory"),
        ([*scheduler, str(root), str(tmp_path / "file" / "out")], "is not a directory"),
        (["--workers", "0", str(root), str(tmp_path / "out")], "--workers must be 1 or more, not 0"),
        (["--workers", "-2", str(root), str(tmp_path / "out")], "--workers must be 1 or more, not -2"),
    ]:
        run = subprocess.run([sys.executable, "-m", "quintara_text.dask_clean", *args],
                             capture_output=True, text=True, timeout=120)
        assert run.returncode == 2, (args, run.stderr)
        assert run.stderr.startswith("quintara-dask-clean: ") and message in run.stderr, run.stderr
    assert not (tmp_path / "out").exists()
    assert (tmp_path / "file").read_bytes() == b"kept"
