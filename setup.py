"""Builds the Python package ordseqval: its native module comes from the project's own CMake
build (the target ordseqval_python), for the interpreter that runs this script. Needs what the
project's build needs (CMake, Ninja, a C++20 compiler, Bison) and pybind11; downloads nothing.

The CMake tree is kept in build/python/cmake, so that building again is quick.
"""

import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).resolve().parent


def project_version() -> str:
    """The version in the top-level project(), which everything else takes."""
    text = (ROOT / "CMakeLists.txt").read_text()
    found = re.search(r"project\(\s*ordseqval\s+VERSION\s+([0-9.]+)", text)
    if found is None:
        raise RuntimeError("no version in the project() of CMakeLists.txt")
    return found.group(1)


class cmake_build_ext(build_ext):
    """Builds each extension as the CMake target of the same name's module."""

    def build_extension(self, ext: Extension) -> None:
        tree = BUILD / "cmake"
        subprocess.run(
            ["cmake", "-S", str(ROOT), "-B", str(tree), "-G", "Ninja",
             "-DCMAKE_BUILD_TYPE=Release", "-DORDSEQVAL_TESTS=OFF", "-DORDSEQVAL_PYTHON=ON",
             f"-DPython3_EXECUTABLE={sys.executable}"],
            check=True)
        subprocess.run(["cmake", "--build", str(tree), "--target", "ordseqval_python"],
                       check=True)
        suffix = pathlib.Path(self.get_ext_filename(ext.name)).name.split(".", 1)[1]
        built = tree / "python" / "ordseqval" / f"_core.{suffix}"
        if not built.exists():
            raise RuntimeError(f"the CMake build made no {built}: are pybind11 and Python's "
                               "headers installed (pybind11-dev, python3-dev)?")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


# Everything the build writes goes under build/python, none of it into the sources.
BUILD = ROOT / "build" / "python"
BUILD.mkdir(parents=True, exist_ok=True)

setup(
    version=project_version(),
    ext_modules=[Extension("ordseqval._core", sources=[])],
    cmdclass={"build_ext": cmake_build_ext},
    options={"build": {"build_base": str(BUILD)}, "egg_info": {"egg_base": str(BUILD)}},
)
