"""The README's Python code runs as written against the local platform, started both as the
tests start it and as the README tells a reader to."""
import os
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
README = (ROOT / "README.md").read_text(encoding="utf-8")
# The Python blocks in order, run as one script.
CODE = "\n".join(re.findall(r"^```python\n(.*?)^```$", README, re.S | re.M))


def test_readme_code_runs_on_the_platform_of_the_tests(platform):
    # Its error handling is where the error is raised: nothing escapes, though one entity read
    # is of an id the platform does not have.
    exec(compile(CODE, "README.md", "exec"), {"__name__": "__main__"})
    assert platform.requests("GET", "entities/*"), "the code made no request of the platform"


def test_readme_code_runs_on_the_platform_started_as_a_process(tmp_path):
    # The job token that the README passes to the example.
    token = re.search(r"LUMORA_JOB_TOKEN=(\S+)", README)
    assert token, "the README names no job token"
    env = dict(os.environ)
    env.pop("LUMORA_JOB_TOKEN", None)
    env.pop("LUMORA_API_URL", None)
    server = subprocess.Popen([sys.executable, "-m", "localplatform", "0", "--quiet"], cwd=ROOT,
                              env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        url = server.stdout.readline().strip()
        assert url.startswith("http://127.0.0.1:"), server.stderr.read() if not url else url
        script = tmp_path / "example.py"
        script.write_text(CODE, encoding="utf-8")
        job = dict(env, LUMORA_API_URL=url, LUMORA_JOB_TOKEN=token.group(1))
        run = subprocess.run([sys.executable, str(script)], cwd=ROOT, env=job, capture_output=True,
                             text=True, timeout=120)
        assert run.returncode == 0, run.stderr
        # The entity of the workspace, then the missing one caught where it is read.
        assert run.stdout.splitlines() == ["North bridge", "no entity 42"]
    finally:
        server.terminate()
        server.wait(timeout=10)
