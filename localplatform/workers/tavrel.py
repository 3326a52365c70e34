"""The Tavrel worker: the queue "tavrel" answers with results and files that tests or the demo give.

``platform.tavrel.script(results=None, model_file=b"", result_file=b"", status="SUCCESS", message="",
pending=0)`` scripts the next jobs. The answer follows the job's "command" as the worker builds it:
"ModelFile" holds ``model_file`` (base64) for "CreateModel" and "RunReturnModel" and is empty
otherwise, "ResultFile" holds ``result_file`` for "Run" and "RunReturnModel", and the results (a map,
by default empty "Forces", "Displacements" and "Sections" maps) follow for the commands that run an
analysis. Files are bytes or text (stored as UTF-8). A status other than "SUCCESS" ends the job with
``message``. ``platform.tavrel.last_job`` is the latest "tavrel" job; its ``content`` is the job
document as the worker received it.
"""

import base64

__all__ = ["TavrelWorker", "install", "reset"]

RUNS = ("Run", "RunReturnModel")
RETURNS_MODEL = ("CreateModel", "RunReturnModel")


def _b64(content):
    if isinstance(content, str):
        content = content.encode("utf-8")
    return base64.b64encode(content).decode("ascii")


class TavrelWorker:
    def __init__(self, platform):
        self._platform = platform

    def script(self, results=None, model_file=b"", result_file=b"", status="SUCCESS", message="", pending=0):
        if results is None:
            results = {"Forces": {}, "Displacements": {}, "Sections": {}}

        def answer(job):
            command = (job.content or {}).get("command")
            out = {"ModelFile": _b64(model_file) if command in RETURNS_MODEL else "",
                   "ResultFile": _b64(result_file) if command in RUNS else ""}
            if command in RUNS:
                out.update(results)
            return out

        return self._platform.workers.script("tavrel", pending=pending, status=status, message=message,
                                             result=answer)

    @property
    def jobs(self):
        return [job for job in self._platform.workers.jobs if job.queue == "tavrel"]

    @property
    def last_job(self):
        jobs = self.jobs
        return jobs[-1] if jobs else None


def install(platform):
    platform.tavrel = TavrelWorker(platform)
    return []


def reset(platform):
    platform.tavrel = TavrelWorker(platform)
