"""The package as a new user installs it: pip install --no-build-isolation
./python into a virtual environment that sees the system's packages, from
a copy of the checkout, without the network."""

import os
import shutil
import subprocess
import sys

from conftest import SOURCE

LEFT_OUT = shutil.ignore_patterns(".git", "build", "build-*", "*.egg-info", "__pycache__")


def run(args, **kwargs):
    done = subprocess.run(args, capture_output=True, text=True, **kwargs)
    assert done.returncode == 0, "%s failed:\n%s%s" % (" ".join(args), done.stdout, done.stderr)
    return done.stdout


# What a user of the installed package runs: the reader, the xarray backend
# through the package's entry point (by name and by the file's first
# line), and the version of the distribution.
USE = """
import importlib.metadata, sys
import qon, xarray
print(qon.__file__)
print(qon.load(sys.argv[1]).values.shape)
print(tuple(xarray.open_dataset(sys.argv[1], engine="qon").to_array().shape[::-1]))
print(tuple(xarray.open_dataset(sys.argv[1]).to_array().shape[::-1]))
print(qon.__version__ == importlib.metadata.version("qon"))
"""


def clean_environment():
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PIP_INDEX_URL")}
    env["QON_BUILD_JOBS"] = "8"
    return env


def new_venv(path, env):
    run([sys.executable, "-m", "venv", "--system-site-packages", str(path)], env=env)
    return str(path / "bin" / "python")


def check_installed(python, venv, env, cwd):
    where, shape, by_engine, by_guess, same_version = run(
        [python, "-c", USE, os.path.join(SOURCE, "examples", "walk.txt")], env=env, cwd=cwd).splitlines()
    assert where.startswith(str(venv))
    assert shape == "(600, 9)" and by_engine == by_guess == "(600, 9)" and same_version == "True"


def test_sdist_installs_outside_any_checkout(tmp_path):
    checkout = tmp_path / "checkout"
    shutil.copytree(SOURCE, checkout, ignore=LEFT_OUT, symlinks=True)
    env = clean_environment()
    run([sys.executable, "-m", "build", "--sdist", "--no-isolation", "-o", str(tmp_path / "dist"),
         str(checkout / "python")], env=env, cwd=tmp_path)
    tarball, = (tmp_path / "dist").glob("qon-*.tar.gz")
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    shutil.move(str(tarball), str(elsewhere))
    shutil.rmtree(checkout)
    python = new_venv(elsewhere / "venv", env)
    run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "-q", tarball.name],
        env=env, cwd=elsewhere)
    check_installed(python, elsewhere / "venv", env, elsewhere)


def test_pip_install_into_a_virtual_environment(tmp_path):
    checkout = tmp_path / "checkout"
    shutil.copytree(SOURCE, checkout, ignore=LEFT_OUT, symlinks=True)
    env = clean_environment()
    venv = tmp_path / "venv"
    python = new_venv(venv, env)
    run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "-q", str(checkout / "python")],
        env=env, cwd=tmp_path)
    check_installed(python, venv, env, tmp_path)
    out = run([python, "-c", "import qon, sys\n"
               "print(qon.__file__)\n"
               "try:\n"
               "    qon.SendPipe('127.0.0.1,-2049', 'M', 'I', ['v'])\n"
               "except qon.PipeError as e:\n"
               "    print('PipeError')\n"], env=env, cwd=tmp_path)
    where, refused = out.split()
    assert where.startswith(str(venv)) and refused == "PipeError"
    # The reader's side, as a new user tries it from the checkout.
    shape = run([python, "-c", "import qon; print(qon.load('examples/walk.txt').values.shape)"], env=env,
                cwd=checkout)
    assert shape == "(600, 9)\n"


def test_an_interpreter_without_what_the_build_needs_is_named(tmp_path):
    bare = tmp_path / "bare"
    run([sys.executable, "-m", "venv", "--without-pip", str(bare)])
    python = str(bare / "bin" / "python")
    done = subprocess.run([python, os.path.join(SOURCE, "python", "setup.py"), "--version"],
                          capture_output=True, text=True, cwd=tmp_path)
    assert done.returncode != 0
    assert "the interpreter %s (Python %d.%d) lacks setuptools, pybind11, numpy" % (
        python, sys.version_info[0], sys.version_info[1]) in done.stderr
