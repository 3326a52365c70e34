"""The generic queue: runs a configured executable on the job's input files.

Like the real worker, it never runs a command that the job names: the job gives a key, which
is looked up in ``platform.programs["generic"].executables`` (key -> the command as a list of
arguments, set by tests and the demo). For each job the worker makes a fresh scratch folder,
writes the input files into it under their names (subfolders allowed), runs the command there
without a shell (time-out: the job's "execution_timeout"), reads the requested output files
and removes the folder. The result lists every requested file:
{"files": [{"filename": name, "body": base64}, ...]}.

Failures end the job with the worker's own messages (module constants below): an unknown key,
a command that cannot be started, exits with a non-zero code or runs out of time, a file name
that would leave the scratch folder (empty, absolute, a drive, or a ".." segment), an input
file that cannot be written, and a requested output file that the command did not write.
``runs`` records every command run (``Run``: key, command, return code, stdout, stderr, the
files the folder held afterwards).
"""

import os
import re
import shutil
import subprocess
import tempfile

from ._programs import Outcome, Program, b64, decode_base64, restore, serve

UNKNOWN_KEY = "Error converting config.ExecutablePath into absolute path"
CALL_FAILED = "Error calling executable"
DIRECTORY_FAILED = "Error creating directory"
INVALID_CONTENT = "Error reading job content"
INVALID_NAME = "Invalid file name, files must stay inside the working directory: {name!r}"
MISSING_OUTPUT = "Error reading output file {name!r}"

DEFAULT_TIMEOUT = 25
_DRIVE = re.compile(r"[A-Za-z]:")


def is_safe_name(name):
    """A non-empty relative name without a drive and without a ".." segment ("/" or "\\")."""
    if not isinstance(name, str) or not name or name[0] in "/\\" or _DRIVE.match(name) or "\0" in name:
        return False
    return ".." not in re.split(r"[/\\]", name)


def _inside(folder, path):
    real_folder = os.path.realpath(folder)
    return os.path.commonpath([real_folder, os.path.realpath(path)]) == real_folder


class Run:
    def __init__(self, key, command, returncode=None, stdout=b"", stderr=b"", files=()):
        self.key = key
        self.command = command
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr
        self.files = list(files)

    def __repr__(self):
        return f"<Run {self.key!r} exit {self.returncode}>"


def _listing(folder):
    names = []
    for root, _, files in os.walk(folder):
        for file in files:
            names.append(os.path.relpath(os.path.join(root, file), folder).replace(os.sep, "/"))
    return sorted(names)


class GenericProgram(Program):
    queue = "generic"

    def reset(self):
        super().reset()
        self.executables = {}
        self.runs = []

    def run(self, job, content):
        files = content.get("files")
        outputs = content.get("output_filenames")
        key = content.get("executable_key")
        if not (isinstance(files, list) and all(isinstance(f, dict) for f in files)
                and isinstance(outputs, list) and isinstance(key, str)):
            return Outcome.failed(INVALID_CONTENT)
        for name in [entry.get("filename") for entry in files] + outputs:
            if not is_safe_name(name):
                return Outcome.failed(INVALID_NAME.format(name=name))
        command = self.executables.get(key)
        if command is None:
            return Outcome.failed(UNKNOWN_KEY)
        command = [command] if isinstance(command, str) else list(command)
        timeout = content.get("execution_timeout")
        if isinstance(timeout, bool) or not isinstance(timeout, (int, float)) or timeout <= 0:
            timeout = DEFAULT_TIMEOUT

        folder = tempfile.mkdtemp(prefix="lumora-generic-")
        try:
            outcome = self._write_inputs(folder, files)
            if outcome is None:
                outcome = self._call(folder, key, command, timeout)
            if outcome is None:
                outcome = self._collect(folder, outputs)
            return outcome
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    @staticmethod
    def _write_inputs(folder, files):
        for entry in files:
            try:
                data = decode_base64(entry.get("body"))
            except ValueError:
                return Outcome.failed(INVALID_CONTENT)
            path = os.path.join(folder, *re.split(r"[/\\]", entry["filename"]))
            try:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                if not _inside(folder, path):
                    return Outcome.failed(INVALID_NAME.format(name=entry["filename"]))
                with open(path, "wb") as out:
                    out.write(data)
            except OSError:
                return Outcome.failed(DIRECTORY_FAILED)
        return None

    def _call(self, folder, key, command, timeout):
        run = Run(key, command)
        self.runs.append(run)
        try:
            done = subprocess.run(command, cwd=folder, capture_output=True, timeout=timeout, check=False)
        except subprocess.TimeoutExpired as expired:
            run.stdout, run.stderr = expired.stdout or b"", expired.stderr or b""
            return Outcome.failed(CALL_FAILED)
        except OSError as error:
            run.stderr = str(error).encode()
            return Outcome.failed(CALL_FAILED)
        finally:
            run.files = _listing(folder)
        run.returncode, run.stdout, run.stderr = done.returncode, done.stdout, done.stderr
        if done.returncode != 0:
            return Outcome.failed(CALL_FAILED)
        return None

    @staticmethod
    def _collect(folder, outputs):
        collected = []
        for name in outputs:
            path = os.path.join(folder, *re.split(r"[/\\]", name))
            # A link the command made must not let the worker read outside the folder.
            if not os.path.isfile(path) or not _inside(folder, path):
                return Outcome.failed(MISSING_OUTPUT.format(name=name))
            with open(path, "rb") as stream:
                collected.append({"filename": name, "body": b64(stream.read())})
        return Outcome("SUCCESS", result={"files": collected})


def install(platform):
    return serve(platform, GenericProgram)


def reset(platform):
    restore(platform, GenericProgram.queue)
