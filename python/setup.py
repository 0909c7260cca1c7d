"""Builds the package qon from the project's own sources.

    pip install --no-build-isolation ./python          (from a checkout)
    python3 -m build --sdist --no-isolation python/    (a source tarball)
    pip install --no-build-isolation qon-1.0.0.tar.gz  (from that tarball)

takes setuptools and pybind11 from the machine (Debian: python3-setuptools,
python3-pybind11) and needs no download. The compiled core links the same
libraries as the Octave commands; their source lists come from the
libraries' CMakeLists.txt, so that both builds compile the same files. In
a checkout they are beside this folder; a source tarball carries them in
its folder project/.
"""

import importlib.util
import os
import re
import shutil
import sys

NEEDED = [("setuptools", "python3-setuptools"), ("pybind11", "python3-pybind11"), ("numpy", "python3-numpy")]
_lacking = [(m, d) for m, d in NEEDED if importlib.util.find_spec(m) is None]
if _lacking:
    sys.exit("qon: the interpreter %s (Python %d.%d) lacks %s, which building qon needs. Install %s for "
             "that interpreter (on Debian, for /usr/bin/python3: apt-get install %s), or run pip with an "
             "interpreter that has them." % (sys.executable, sys.version_info[0], sys.version_info[1],
                                              ", ".join(m for m, _ in _lacking),
                                              "them" if len(_lacking) > 1 else "it",
                                              " ".join(d for _, d in _lacking)))

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension  # noqa: E402
from setuptools import setup  # noqa: E402
from setuptools.command.sdist import sdist  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# A source tarball's own copy of the project's libraries, else the checkout.
BUNDLED = "project"
ROOT = os.path.join(HERE, BUNDLED) if os.path.isdir(os.path.join(HERE, BUNDLED)) else os.path.dirname(HERE)

# Folder, library target: what the core links, in dependency order.
LIBRARIES = [
    ("core/support", "qonsupport"),
    ("core/dataset", "qondataset"),
    ("core/pipes", "qonpipes"),
    ("core/datalog", "qondatalog"),
    ("core/commands/sendpipe", "qon_sendpipe_logic"),
    ("core/commands/datalog_client", "datalog_client_logic"),
    ("core/commands/load", "qon_load_logic"),
    ("core/commands/save", "qon_save_logic"),
]
# The dataset library's callers see its include/ folder; its own sources
# include each other's headers by their folder.
INCLUDE_DIRS = [os.path.join(ROOT, folder) for folder, _ in LIBRARIES] + [os.path.join(ROOT, "core/dataset/include")]


def library_sources(folder, target):
    path = os.path.join(ROOT, folder, "CMakeLists.txt")
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        sys.exit("qon: %s is missing: build from a checkout of the whole project or from a source "
                 "tarball made by python3 -m build --sdist" % path)
    found = re.search(r"add_library\(\s*%s\s+STATIC\s+([^)]*)\)" % re.escape(target), text)
    if not found:
        sys.exit("qon: %s does not list the sources of %s" % (path, target))
    return [os.path.join(ROOT, folder, name) for name in found.group(1).split()]


def core_sources():
    sources = []
    for folder, target in LIBRARIES:
        sources += library_sources(folder, target)
    src = os.path.join(HERE, "src")
    sources += sorted(os.path.join(src, n) for n in os.listdir(src) if n.endswith(".cpp"))
    return sources


# What the core needs of the project beside its sources: the version.
PROJECT_FILES = ["package/DESCRIPTION"]


def version():
    try:
        with open(os.path.join(ROOT, PROJECT_FILES[0])) as f:
            found = re.search(r"^Version:\s*(\S+)", f.read(), re.M)
            if found:
                return found.group(1)
    except OSError:
        pass
    return "1.0.0"


class BundlingSdist(sdist):
    """A source tarball that builds alone: it carries the libraries' folders
    (sources, headers, source lists) and the version in project/."""

    def _add_defaults_ext(self):
        # The core's sources lie outside this folder; they go into project/.
        pass

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        bundle = os.path.join(base_dir, BUNDLED)
        for folder, _ in LIBRARIES:
            shutil.copytree(os.path.join(ROOT, folder), os.path.join(bundle, folder),
                            ignore=shutil.ignore_patterns("__pycache__", "*.o"))
        for name in PROJECT_FILES:
            os.makedirs(os.path.dirname(os.path.join(bundle, name)), exist_ok=True)
            shutil.copy2(os.path.join(ROOT, name), os.path.join(bundle, name))


def entry_points():
    """The entry points of entry_points.txt, which the build tree's metadata
    holds too."""
    points, group = {}, None
    with open(os.path.join(HERE, "entry_points.txt")) as f:
        for line in f:
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                group = line[1:-1]
            elif line and group:
                points.setdefault(group, []).append(line)
    return points


ParallelCompile("QON_BUILD_JOBS", default=4).install()

core = Pybind11Extension(
    "qon._qon",
    core_sources(),
    include_dirs=INCLUDE_DIRS + [os.path.join(HERE, "src")],
    cxx_std=17,
    # The libraries' symbols stay inside the module.
    extra_link_args=["-Wl,--exclude-libs,ALL", "-pthread"],
)

with open(os.path.join(HERE, "README.md")) as f:
    long_description = f.read()

setup(
    name="qon",
    version=version(),
    description="Recordings, send pipes and the data-log client of the qon toolbox, for Python",
    long_description=long_description,
    long_description_content_type="text/markdown",
    packages=["qon"],
    ext_modules=[core],
    python_requires=">=3.8",
    install_requires=["numpy"],
    # Each for the parts that hand recordings to it; qon works without.
    extras_require={"pandas": ["pandas"], "xarray": ["xarray"], "dask": ["xarray", "dask", "distributed"],
                    "plot": ["matplotlib"]},
    entry_points=entry_points(),
    cmdclass={"sdist": BundlingSdist},
    zip_safe=False,
)
