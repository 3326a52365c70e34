"""What the program workers of the local platform share (not a plug-in itself).

A program worker serves one queue and answers each job from the job's own document: it checks
the document as the real worker would, then ends the job with a status, a message and a result
(``Outcome``). The outside programs are not here, so their outputs come from fixtures that
tests (or the demo) set on the program object, ``platform.programs[queue]``; the generic worker
really runs a command. ``failure`` set to a worker message makes every job fail with it.

Each program module defines ``install(platform)`` and ``reset(platform)`` with ``serve`` and
``restore``. A test that scripts the queue itself (``platform.workers.script(queue, ...)``)
replaces the program worker until the next reset.
"""

import base64
import binascii
import json

__all__ = ["DudozizProgram", "Outcome", "Program", "b64", "decode_base64", "json_bytes", "restore", "serve"]


class Outcome:
    """How a job ends: the worker's status and message, and the result document (a map)."""

    def __init__(self, status, message="", result=None):
        self.status = status
        self.message = message
        self.result = {} if result is None else result

    @classmethod
    def failed(cls, message):
        return cls("FAILED", message)

    def __repr__(self):
        return f"<Outcome {self.status} {self.message!r}>"


def b64(data):
    return base64.b64encode(data).decode("ascii")


def decode_base64(text):
    """Strict base64 decoding of a text; a ValueError for anything else."""
    if not isinstance(text, str):
        raise ValueError("not a base64 text")
    try:
        return base64.b64decode(text, validate=True)
    except binascii.Error as error:
        raise ValueError(str(error)) from None


class Program:
    """One queue's worker. Subclasses set ``queue`` and implement ``run(job, content)``."""

    queue = None
    version = 1

    def __init__(self, platform):
        self.platform = platform
        self.reset()

    def reset(self):
        """Back to the defaults; subclasses add their fixtures."""
        self.failure = None
        self.jobs = []  # (job, Outcome) of every job this worker ended, in order

    def attach(self, pending=0):
        """Serves the queue: ``pending`` polls answer "not finished" before the job ends."""
        worker = self.platform.workers.script(self.queue, pending=pending)
        worker.end = self._end
        worker.result = self._result
        return worker

    def _end(self, job, status):
        outcome = self._outcome(job)
        return outcome.status, outcome.message

    def _result(self, job):
        return self._outcome(job).result

    def _outcome(self, job):
        outcome = getattr(job, "outcome", None)
        if outcome is None:
            content = job.content
            if not isinstance(content, dict):
                outcome = Outcome.failed("Job content is not a JSON object")
            elif content.get("version") != self.version:
                outcome = Outcome("CONTENT_VERSION_NOT_SUPPORTED_ERROR", "")
            elif self.failure is not None:
                outcome = Outcome.failed(self.failure)
            else:
                outcome = self.run(job, content)
            job.outcome = outcome
            self.jobs.append((job, outcome))
        return outcome

    def run(self, job, content):
        raise NotImplementedError


def serve(platform, program_class):
    """``install``: makes the program, lists it in ``platform.programs`` and serves its queue."""
    programs = platform.__dict__.setdefault("programs", {})
    program = programs[program_class.queue] = program_class(platform)
    program.attach()
    return []


def restore(platform, queue):
    """``reset``: fixtures back to their defaults and the queue served again."""
    program = platform.programs[queue]
    program.reset()
    program.attach()


class DudozizProgram(Program):
    """A program of the D-Udoziz family: one input file as "body", output files by extension.

    Fixtures: ``outputs``, a map of extension (with its leading dot) to the bytes of that output
    file, returned as "files" in that order; or ``body``, the bytes of a single output file,
    returned as the result's own "body" instead. ``job.input`` holds the decoded input file.
    """

    def reset(self):
        super().reset()
        self.outputs = {}
        self.body = None

    def run(self, job, content):
        try:
            job.input = decode_base64(content.get("body"))
        except ValueError:
            return Outcome.failed("D-Udoziz did not start properly. Check correctness of input file and installation")
        if self.body is not None:
            return Outcome("SUCCESS", result={"body": b64(self.body)})
        return Outcome("SUCCESS", result={
            "files": [{"extension": extension, "body": b64(data)} for extension, data in self.outputs.items()]})


def json_bytes(value):
    """Bytes as they are; text as UTF-8; anything else as its JSON text."""
    if isinstance(value, bytes):
        return value
    if isinstance(value, str):
        return value.encode("utf-8")
    return json.dumps(value).encode("utf-8")
