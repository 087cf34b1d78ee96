# SPDX-License-Identifier: MIT
# The three ways to install the module from a checkout, each from a copy of the tree (the
# tracked files and the working changes), each result imported by Debian's python in a
# fresh process and checked against the module under test. Slow: each builds the module
# (ccache makes the later builds quick).
import os
import shutil
import subprocess
import sys
import zipfile

import pytest

import quarvex

SOURCE = os.environ.get("QUARVEX_SOURCE_DIR",
                        os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
CHECK = ("import quarvex, sys; p = quarvex.pattern('C8H10N4O2', ion='[M+H]+'); "
         "print(quarvex.__file__); print(repr(p.mz.tolist())); print(repr(p.intensity.tolist()))")


def copy_tree(target):
    """The checkout as it stands, without build folders: git's tracked and untracked (not
    ignored) files, or, outside git, the tree without build*/ and dist/."""
    listing = subprocess.run(["git", "-C", SOURCE, "ls-files", "-co", "--exclude-standard",
                              "-z"], capture_output=True, check=False)
    if listing.returncode == 0 and listing.stdout:
        for name in listing.stdout.decode().split("\0"):
            if not name or not os.path.isfile(os.path.join(SOURCE, name)):
                continue
            os.makedirs(os.path.join(target, os.path.dirname(name)), exist_ok=True)
            shutil.copy2(os.path.join(SOURCE, name), os.path.join(target, name))
    else:
        shutil.copytree(SOURCE, target, dirs_exist_ok=True, ignore=shutil.ignore_patterns(
            "build", "build-*", "dist", ".venv", "*.egg-info", "__pycache__", ".git"))


def run(command, cwd, **extra):
    environment = {k: v for k, v in os.environ.items() if not k.startswith("PYTHON")}
    environment.update(extra)
    done = subprocess.run(command, cwd=cwd, env=environment, capture_output=True, text=True,
                          check=False)
    assert done.returncode == 0, f"{command}:\n{done.stdout[-3000:]}\n{done.stderr[-3000:]}"
    return done.stdout


def check_installed(python, where, path=None):
    lines = run([python, "-c", CHECK], cwd="/", **({"PYTHONPATH": path} if path else {}))
    location, mz, intensity = lines.splitlines()[-3:]
    assert location.startswith(where), location
    p = quarvex.pattern("C8H10N4O2", ion="[M+H]+")
    assert mz == repr(p.mz.tolist()) and intensity == repr(p.intensity.tolist())


@pytest.mark.parametrize("way", ["venv", "target", "wheel"])
def test_install_from_a_checkout(way, tmp_path):
    tree = str(tmp_path / "quarvex")
    copy_tree(tree)
    if way == "venv":
        run([PYTHON, "-m", "venv", "--system-site-packages", ".venv"], cwd=tree)
        run([".venv/bin/pip", "install", "--no-build-isolation", "."], cwd=tree)
        check_installed(os.path.join(tree, ".venv", "bin", "python"), os.path.join(tree, ".venv"))
    elif way == "target":
        target = str(tmp_path / "site")
        run([PYTHON, "-m", "pip", "install", "--no-build-isolation", "--target", target, "."],
            cwd=tree)
        check_installed(PYTHON, target, path=target)
    else:
        run([PYTHON, "-m", "build", "--no-isolation"], cwd=tree)
        wheels = [n for n in os.listdir(os.path.join(tree, "dist")) if n.endswith(".whl")]
        assert len(wheels) == 1
        unpacked = str(tmp_path / "wheel")
        with zipfile.ZipFile(os.path.join(tree, "dist", wheels[0])) as wheel:
            names = wheel.namelist()
            assert {"quarvex/__init__.py", "quarvex/__init__.pyi", "quarvex/py.typed"} <= set(names)
            wheel.extractall(unpacked)
        check_installed(PYTHON, unpacked, path=unpacked)
