"""The Morvane worker: the queue "morvane" answers with output files that tests or the demo give.

``platform.morvane.script(files=None, body=None, status="SUCCESS", message="", pending=0)``
scripts the next jobs: ``files`` maps an extension (".fod", ".fos", ".err", ...) to the file's
bytes (or text, stored as UTF-8) and becomes the result's "files" list in that order; ``body``
(bytes or text) becomes the result's single "body". A status other than "SUCCESS" ends the job
with ``message``. ``platform.morvane.input_file(job)`` decodes the input file that a job carried
(its "body", base64) and ``platform.morvane.last_job`` is the latest "morvane" job.
"""

import base64

__all__ = ["MorvaneWorker", "install", "reset"]


def _b64(content):
    if isinstance(content, str):
        content = content.encode("utf-8")
    return base64.b64encode(content).decode("ascii")


class MorvaneWorker:
    def __init__(self, platform):
        self._platform = platform

    def script(self, files=None, body=None, status="SUCCESS", message="", pending=0):
        result = {}
        if files is not None:
            result["files"] = [{"extension": ext, "body": _b64(content)} for ext, content in files.items()]
        if body is not None:
            result["body"] = _b64(body)
        return self._platform.workers.script("morvane", pending=pending, status=status, message=message,
                                             result=result)

    @property
    def last_job(self):
        jobs = [job for job in self._platform.workers.jobs if job.queue == "morvane"]
        return jobs[-1] if jobs else None

    @staticmethod
    def input_file(job):
        return base64.b64decode(job.content["body"])


def install(platform):
    platform.morvane = MorvaneWorker(platform)
    return []


def reset(platform):
    platform.morvane = MorvaneWorker(platform)
