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


@pytest.mark.skipif(shutil.which("make") is None, reason="no make")
@pytest.mark.parametrize("hold, timeout, installs", [
    (1, 60, True),
    (60, 1, False),
])
def test_sysdeps_waits_for_a_held_lock(tmp_path, hold, timeout, installs):
    bin_ = tmp_path / "bin"
    bin_.mkdir()
    log = tmp_path / "apt-get.log"
    for name, body in [("apt-get", f'echo "$*" >> {log}'), ("sudo", 'exec "$@"')]:
        (bin_ / name).write_text(f"#!/bin/sh\n{body}\n")
        (bin_ / name).chmod(0o755)
    lock = tmp_path / "lock-frontend"
    holder = subprocess.Popen([sys.executable, "-c", HOLD, str(lock), str(hold)],
                              stdout=subprocess.PIPE, text=True)
    try:
        assert holder.stdout.readline() == "held\n"
        env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
        env.update(PATH=f"{bin_}{os.pathsep}{env['PATH']}", LUMORA_APT_LOCKS=f"{tmp_path}/absent {lock}",
                   LUMORA_APT_LOCK_TIMEOUT=str(timeout))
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
