# SPDX-License-Identifier: MIT
# The build of the extension quarvex._quarvex for pip and python3 -m build: CMake configured
# with QUARVEX_PYTHON_ONLY (the engine, the readers and the module, nothing of the window or
# the command line), then only the module's target built, into the directory setuptools
# packs. The compile flags are the project's own (Release, -ffp-contract=off): the numbers
# are those of quarvex-cli.
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        output = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        configure = [
            "cmake", "-S", ROOT, "-B", build,
            "-DCMAKE_BUILD_TYPE=Release",
            "-DQUARVEX_PYTHON_ONLY=ON",
            f"-DPython3_EXECUTABLE={sys.executable}",
            f"-DQUARVEX_PYTHON_OUTPUT_DIR={output}",
        ]
        environment = dict(os.environ)
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        # ccache, where installed, hashes paths relative to the tree: a copy of the same
        # sources (pip's and build's temporary directories) finds the compiled objects.
        if shutil.which("ccache"):
            configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
            environment.setdefault("CCACHE_BASEDIR", ROOT)
        subprocess.run(configure, check=True, env=environment)
        jobs = str(len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else 2)
        subprocess.run(["cmake", "--build", build, "--target", "_quarvex", "-j", jobs],
                       check=True, env=environment)


setup(
    ext_modules=[CMakeExtension("quarvex._quarvex")],
    cmdclass={"build_ext": CMakeBuild},
    # Not build/, which is the program's CMake build directory in a checkout.
    options={"build": {"build_base": "build-python"}},
)
