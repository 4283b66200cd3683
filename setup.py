"""The compiled half of the module, built by the project's CMake (see pyproject.toml)."""

import os
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = os.path.dirname(os.path.abspath(__file__))


def version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(vellora VERSION ([0-9.]+)", f.read()).group(1)


class CMakeBuild(build_ext):
    """Configures the project for this interpreter with the library linked into the module, builds the
    module's target alone and copies it where setuptools packs it."""

    def build_extension(self, ext):
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        subprocess.check_call(["cmake", "-S", ROOT, "-B", build, *generator, "-DCMAKE_BUILD_TYPE=Release",
                               "-DVELLORA_BUILD_TESTS=OFF", "-DVELLORA_BUILD_BENCH=OFF",
                               "-DVELLORA_PYTHON_WHEEL=ON", f"-DPython3_EXECUTABLE={sys.executable}"])
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(6, os.cpu_count() or 1)))
        subprocess.check_call(["cmake", "--build", build, "--target", "vellora_python", "-j", jobs])
        built = os.path.join(build, "python", "vellora", os.path.basename(self.get_ext_filename(ext.name)))
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built, target)


setup(version=version(), ext_modules=[Extension("vellora._vellora", sources=[])],
      cmdclass={"build_ext": CMakeBuild})
