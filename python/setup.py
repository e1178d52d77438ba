# The compiled part of quintara_text for setuptools: the engine's sources
# (../text/src) and the module's (src/) built into quintara_text._core with
# pybind11's setup helpers, in parallel (QUINTARA_BUILD_JOBS jobs, default
# the processors). The package's metadata is in pyproject.toml.
import os
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

here = Path(__file__).resolve().parent
engine = here.parent / "text"
if not (engine / "include" / "quintara" / "hangul_repeat_filter.h").is_file():
    raise SystemExit(f"quintara_text is built from the source tree: {engine} has no engine sources")

# setuptools takes sources relative to this directory only.
sources = sorted(os.path.relpath(p, here) for p in (engine / "src").rglob("*.cpp"))
sources += sorted(os.path.relpath(p, here) for p in (here / "src").glob("*.cpp"))

ParallelCompile("QUINTARA_BUILD_JOBS").install()
setup(
    ext_modules=[
        Pybind11Extension(
            "quintara_text._core",
            sources,
            include_dirs=[os.path.relpath(engine / d, here) for d in ["include", "src"]],
            cxx_std=20,
        )
    ],
    cmdclass={"build_ext": build_ext},
)
