"""The package installed the two ways it is offered, each into a temporary
folder and imported from there by a fresh interpreter, which calls each
function (the UTF-8 check at its edges): cmake --install of
the build's python component (QUINTARA_BUILD_DIR) under a prefix, and
pip install --no-build-isolation from a copy of the source tree, with no
package index, so that only what the system has is used."""

import os
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
CHECK = (
    "import pathlib, sys, quintara_text\n"
    "from quintara_text import collapse_repeats, collapse_repeats_many\n"
    "from quintara_text.dask_clean import clean_folder\n"
    "package = pathlib.Path(quintara_text.__file__).parent\n"
    "assert package.is_relative_to(sys.argv[1]), package\n"
    "assert (package / 'py.typed').is_file() and (package / '_core.pyi').is_file()\n"
    "assert collapse_repeats('안녕 안녕 안녕 😀') == '안녕 😀'\n"
    "assert collapse_repeats_many(['네 네 네', '정말정말'], threads=2) == ['네', '정말']\n"
    # The UTF-8 check at the ends of every sequence length, which a build
    # without simdjson (pip's) makes with its scalar check alone.
    "from quintara_text import collapse_repeats_utf8\n"
    "ends = [0x7f, 0x80, 0x7ff, 0x800, 0xfff, 0x1000, 0xcfff, 0xd000, 0xd7ff, 0xe000, 0xffff,\n"
    "        0x10000, 0x3ffff, 0x40000, 0xfffff, 0x100000, 0x10ffff]\n"
    "sample = ''.join(map(chr, ends)) + ' 안녕 안녕 안녕'\n"
    "assert collapse_repeats_utf8(sample.encode()) == collapse_repeats(sample).encode()\n"
    "for bad in [b'\\xed\\xa0\\x80', b'\\xf4\\x90\\x80\\x80', b'\\xe0\\x9f\\xbf', b'\\xc1\\xbf', b'\\xe0\\xa0']:\n"
    "    try:\n"
    "        collapse_repeats_utf8(b'ok ' + bad)\n"
    "    except UnicodeDecodeError as e:\n"
    "        assert e.start == 3, (bad, e)\n"
    "    else:\n"
    "        raise AssertionError(bad)\n"
)


def imports_from(site, tmp_path):
    # From a folder of its own, so that nothing else named quintara_text is
    # on the path.
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(site)
    run = subprocess.run([sys.executable, "-c", CHECK, str(site)], cwd=tmp_path, env=env,
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr


def test_cmake_install_under_a_prefix(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", os.environ["QUINTARA_BUILD_DIR"], "--component", "python",
                    "--prefix", str(prefix)], check=True, capture_output=True)
    platlib = Path(sysconfig.get_path("platlib"))
    # The interpreter's own site folder, taken under the prefix.
    relative = platlib.relative_to("/usr/local") if platlib.is_relative_to("/usr/local") else None
    sites = [p.parent.parent for p in prefix.rglob("quintara_text/__init__.py")]
    assert len(sites) == 1
    if relative is not None:
        assert sites[0] == prefix / relative
    imports_from(sites[0], tmp_path)


def test_pip_install_without_fetching(tmp_path):
    tree = tmp_path / "source"
    for part in ["python", "text"]:
        shutil.copytree(SOURCE / part, tree / part,
                        ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    target = tmp_path / "site"
    # No cache and a home of its own: nothing is written outside tmp_path.
    env = dict(os.environ, QUINTARA_BUILD_JOBS=os.environ.get("QUINTARA_BUILD_JOBS", "3"),
               PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1", HOME=str(tmp_path / "home"),
               XDG_CACHE_HOME=str(tmp_path / "cache"))
    run = subprocess.run(
        [sys.executable, "-m", "pip", "install", "--no-build-isolation", "--no-deps", "--no-index",
         "--no-cache-dir", "--target", str(target), "."],
        cwd=tree / "python", env=env, capture_output=True, text=True)
    assert run.returncode == 0, run.stdout + run.stderr
    imports_from(target, tmp_path)
