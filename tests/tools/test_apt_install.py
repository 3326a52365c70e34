"""`make sysdeps` waits for a package manager's lock that another process holds, then goes on,
or fails naming the holder once the wait is over. apt-get is a stand-in that logs its calls,
and the lock is a file of the test's own, locked as apt and dpkg lock theirs (fcntl)."""
import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
MISSING = "lumora-no-such-package"
HOLD = """\
import fcntl, sys, time
lock = open(sys.argv[1], "a")
fcntl.lockf(lock, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(float(sys.argv[2]))
"""


def stand_in_apt(tmp_path):
    bin_ = tmp_path / "bin"
    bin_.mkdir()
    log = tmp_path / "apt-get.log"
    for name, body in [("apt-get", f'echo "$*" >> {log}'), ("sudo", 'exec "$@"')]:
        (bin_ / name).write_text(f"#!/bin/sh\n{body}\n")
        (bin_ / name).chmod(0o755)
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
    env.update(PATH=f"{bin_}{os.pathsep}{env['PATH']}", LUMORA_APT_LOCKS=f"{tmp_path}/absent")
    return bin_, log, env


@pytest.mark.skipif(shutil.which("make") is None, reason="no make")
@pytest.mark.parametrize("hold, timeout, installs", [
    (1, 60, True),
    (60, 1, False),
])
def test_sysdeps_waits_for_a_held_lock(tmp_path, hold, timeout, installs):
    _, log, env = stand_in_apt(tmp_path)
    lock = tmp_path / "lock-frontend"
    holder = subprocess.Popen([sys.executable, "-c", HOLD, str(lock), str(hold)],
                              stdout=subprocess.PIPE, text=True)
    try:
        assert holder.stdout.readline() == "held\n"
        env.update(LUMORA_APT_LOCKS=f"{tmp_path}/absent {lock}", LUMORA_APT_LOCK_TIMEOUT=str(timeout))
        run = subprocess.run(["make", "-s", "-C", str(ROOT), "sysdeps", f"SYSTEM_PACKAGES={MISSING}"],
                             env=env, capture_output=True, text=True, timeout=120)
    finally:
        holder.kill()
        holder.wait()
    assert (f"waiting up to {timeout} s for the package manager's lock {lock}, held by process "
            f"{holder.pid} (") in run.stderr
    if installs:
        assert run.returncode == 0, run.stderr
        assert log.read_text().splitlines() == [
            "update -qq", f"-o DPkg::Lock::Timeout={timeout} install -y -qq {MISSING}"]
    else:
        assert run.returncode != 0
        assert f"lock {lock} is still held after 1 s, by process {holder.pid} (" in run.stderr
        assert not log.exists()


# A stand-in of a stock Debian's python3: no venv module (ensurepip), no C headers.
STOCK_PYTHON = """#!/bin/sh
case "$*" in
  *ensurepip*|*Python.h*) exit 1 ;;
  *base_prefix*) exit 0 ;;
esac
exec {python} "$@"
"""


@pytest.mark.skipif(shutil.which("make") is None, reason="no make")
@pytest.mark.parametrize("target", ["test", "demo"])
def test_a_stock_debian_gets_venv_headers_and_compiler_before_the_venv(tmp_path, target):
    bin_, log, env = stand_in_apt(tmp_path)
    python = bin_ / "python3"
    python.write_text(STOCK_PYTHON.format(python=sys.executable))
    python.chmod(0o755)
    env["CXX"] = str(tmp_path / "no-compiler")
    version = "%d.%d" % sys.version_info[:2]
    system = subprocess.run(["/usr/bin/python3", "-c", 'import sys; print("%d.%d" % sys.version_info[:2])'],
                            capture_output=True, text=True).stdout.strip()
    name = "python3" if version == system else f"python{version}"
    # Make's dry run prints the steps in the order it would run them: the packages are
    # installed before `-m venv`.
    venv = tmp_path / "venv"
    run = subprocess.run(["make", "-C", str(ROOT), "-n", target, f"PYTHON={python}", f"VENV={venv}",
                          f"BUILD={tmp_path / 'build'}"], env=env, capture_output=True, text=True,
                         timeout=120)
    assert run.returncode == 0, run.stderr
    steps = run.stdout
    assert steps.index("tools/missing-toolchain.sh") < steps.index(f"{python} -m venv {venv}")
    run = subprocess.run(["make", "-s", "-C", str(ROOT), "toolchain", f"PYTHON={python}"], env=env,
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert log.read_text().splitlines() == [
        "update -qq", f"-o DPkg::Lock::Timeout=300 install -y -qq {name}-venv {name}-dev g++"]


@pytest.mark.skipif(shutil.which("make") is None, reason="no make")
def test_a_complete_machine_installs_nothing(tmp_path):
    _, log, env = stand_in_apt(tmp_path)
    run = subprocess.run(["make", "-s", "-C", str(ROOT), "toolchain", f"PYTHON={sys.executable}"],
                         env=env, capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    assert not log.exists()
