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


def test_pip_install_into_a_virtual_environment(tmp_path):
    checkout = tmp_path / "checkout"
    shutil.copytree(SOURCE, checkout, ignore=LEFT_OUT, symlinks=True)
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PIP_INDEX_URL")}
    env["QON_BUILD_JOBS"] = "8"
    venv = tmp_path / "venv"
    run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], env=env)
    python = str(venv / "bin" / "python")
    run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "-q", str(checkout / "python")],
        env=env, cwd=tmp_path)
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
