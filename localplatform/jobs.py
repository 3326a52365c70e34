"""Worker queues of the local platform: job creation, upload, start, polling and results.

The job protocol as the kit speaks it:

    POST /api/jobs/<queue>/                 create; 200 {"upload_url", "upload_data", "id"},
                                            404 {"detail"} when no worker serves the queue
    POST <upload_url>                       multipart form: the "upload_data" fields and the job
                                            document as the file part "file"; 204
    POST /api/jobs/<queue>/<id>/start/      200 {"id", "status": "RUNNING"}
    GET  /api/jobs/<queue>/<id>             404 while the job runs; 200 {"status", "message",
                                            "result_url"} when it has ended
    GET  <result_url>                       the result document

Requests under /api/ carry the job token (checked by the platform). The upload and result
addresses are handed out by the platform and, like pre-signed storage addresses, refuse a request
that carries an Authorization header (400), so tests see at once if the token leaks there.

Workers are scripted per queue: ``platform.workers.script(queue, ...)`` returns the queue's
``Worker``. Its ``polls`` list is what each status request after the start answers, in order,
the last entry repeating: an integer is answered as that HTTP status (404: not finished yet; any
other: a platform fault), a text ends the job with that status. ``pending=n`` is short for n
answers 404 before the end. ``message`` is the worker's message; ``result`` is a map (served as
JSON), bytes or text (served as they are), a callable ``result(job)`` giving one of those, or
``result_file``, the path of a result document streamed from disk (see ``write_result_file``).
A job whose uploaded document is not valid JSON ends with the status "INVALID_JOB_CONTENT".

``platform.workers.jobs`` lists the jobs in creation order (``Job``: ``id``, ``queue``,
``upload`` bytes, ``upload_form`` fields, ``content`` parsed or None, ``content_error``,
``started``, ``polls``). Faults of any single request come from ``platform.inject``; the upload
and result paths are "/workers/upload/<key>/" and "/workers/results/<key>/".
"""

import base64
import hashlib
import hmac
import itertools
import json
import os
import secrets
import threading
import zlib

from werkzeug.routing import Rule
from werkzeug.wrappers import Response
from werkzeug.wsgi import wrap_file

__all__ = ["Base64Value", "Job", "Worker", "Workers", "install", "reset", "write_result_file"]

_CHUNK = 1 << 16


class Worker:
    """The scripted behaviour of one queue."""

    def __init__(self, queue, polls=None, pending=0, status="SUCCESS", message="", result=None,
                 result_file=None):
        self.queue = queue
        self.polls = list(polls) if polls is not None else [404] * pending + [status]
        if not self.polls:
            raise ValueError("a worker needs at least one poll answer")
        self.message = message
        self.result = {} if result is None and result_file is None else result
        self.result_file = result_file

    def poll_answer(self, index):
        return self.polls[min(index, len(self.polls) - 1)]

    def result_body(self, job):
        result = self.result(job) if callable(self.result) else self.result
        if isinstance(result, bytes):
            return result
        if isinstance(result, str):
            return result.encode("utf-8")
        return json.dumps(result).encode("utf-8")


class Job:
    """One job as the platform keeps it."""

    def __init__(self, job_id, queue, worker):
        self.id = job_id
        self.queue = queue
        self.worker = worker
        self.key = secrets.token_urlsafe(12)
        self.result_key = secrets.token_urlsafe(12)
        self.upload = None
        self.upload_form = None
        self.content = None
        self.content_error = None
        self.started = False
        self.polls = 0

    def __repr__(self):
        return f"<Job {self.id} on {self.queue!r}>"


class Workers:
    """The scripted workers and the jobs of one platform."""

    def __init__(self, platform):
        self._platform = platform
        self._lock = threading.Lock()
        self._secret = secrets.token_bytes(16)
        self.clear()

    def clear(self):
        with self._lock:
            self._scripts = {}
            self.jobs = []
            self._ids = itertools.count(1)

    def script(self, queue, polls=None, **kwargs):
        worker = Worker(queue, polls, **kwargs)
        with self._lock:
            self._scripts[queue] = worker
        return worker

    def __getitem__(self, queue):
        return self._scripts[queue]

    def job(self, job_id):
        for job in self.jobs:
            if job.id == job_id:
                return job
        return None

    @property
    def last(self):
        return self.jobs[-1] if self.jobs else None

    def signature(self, key):
        return hmac.new(self._secret, key.encode(), hashlib.sha256).hexdigest()

    def create(self, queue):
        with self._lock:
            worker = self._scripts.get(queue)
            if worker is None:
                return None
            job = Job(next(self._ids), queue, worker)
            self.jobs.append(job)
            return job

    def by_key(self, key, attribute="key"):
        for job in self.jobs:
            if hmac.compare_digest(getattr(job, attribute), key):
                return job
        return None


# --------------------------------------------------------------------------------------------
# Result documents written piece by piece
# --------------------------------------------------------------------------------------------


class Base64Value:
    """A value written as base64 text, optionally gzip-compressed first.

    ``source`` is bytes or an iterable of byte chunks, so values larger than memory can be
    written.
    """

    def __init__(self, source, gzip=False):
        self.source = source
        self.gzip = gzip

    def chunks(self):
        chunks = [self.source] if isinstance(self.source, (bytes, bytearray)) else self.source
        if not self.gzip:
            yield from chunks
            return
        packer = zlib.compressobj(6, zlib.DEFLATED, 31)
        for chunk in chunks:
            packed = packer.compress(chunk)
            if packed:
                yield packed
        yield packer.flush()

    def write_to(self, out):
        pending = b""
        for chunk in self.chunks():
            pending += chunk
            whole = len(pending) - len(pending) % 3
            if whole:
                out.write(base64.b64encode(pending[:whole]))
                pending = pending[whole:]
        out.write(base64.b64encode(pending))


def write_result_file(path, members):
    """Writes a result document: one JSON object of ``members``, (key, value) pairs in order.

    A ``Base64Value`` is written as a base64 string without being held in memory; any other
    value as ``json.dumps`` writes it.
    """
    with open(path, "wb") as out:
        out.write(b"{")
        for index, (key, value) in enumerate(members):
            if index:
                out.write(b", ")
            out.write(json.dumps(key).encode("ascii") + b": ")
            if isinstance(value, Base64Value):
                out.write(b'"')
                value.write_to(out)
                out.write(b'"')
            else:
                out.write(json.dumps(value).encode("ascii"))
        out.write(b"}")
    return path


# --------------------------------------------------------------------------------------------
# Handlers
# --------------------------------------------------------------------------------------------


def _refuse_authorization(platform, request):
    if "Authorization" in request.headers:
        return platform.error_response(400, "Requests to this address must not carry an Authorization header.")
    return None


def _create(platform, request, queue):
    job = platform.workers.create(queue)
    if job is None:
        return platform.error_response(404, f"No worker is available for '{queue}'.")
    return platform.json_response({
        "upload_url": platform.base_url + f"workers/upload/{job.key}/",
        "upload_data": {"key": job.key, "signature": platform.workers.signature(job.key)},
        "id": job.id,
    })


def _upload(platform, request, key):
    refused = _refuse_authorization(platform, request)
    if refused:
        return refused
    job = platform.workers.by_key(key)
    if job is None:
        return platform.error_response(404, "Unknown upload address.")
    form = request.form.to_dict()
    if form.get("key") != key or not hmac.compare_digest(
            form.get("signature", ""), platform.workers.signature(key)):
        return platform.error_response(403, "The upload form fields do not match.")
    part = request.files.get("file")
    if part is None:
        return platform.error_response(400, "The upload has no file part 'file'.")
    job.upload = part.read()
    job.upload_form = form
    try:
        job.content = json.loads(job.upload.decode("utf-8"))
    except ValueError as error:
        job.content_error = str(error)
    return Response(status=204)


def _job_or_404(platform, queue, job_id):
    job = platform.workers.job(job_id)
    if job is None or job.queue != queue:
        return None, platform.error_response(404, "Job not found.")
    return job, None


def _start(platform, request, queue, job_id):
    job, error = _job_or_404(platform, queue, job_id)
    if error:
        return error
    if job.upload is None:
        return platform.error_response(400, "The job has no content yet.")
    if job.started:
        return platform.error_response(409, "The job has been started already.")
    job.started = True
    return platform.json_response({"id": job.id, "status": "RUNNING"})


def _poll(platform, request, queue, job_id):
    job, error = _job_or_404(platform, queue, job_id)
    if error:
        return error
    if not job.started:
        return platform.error_response(404, "The job has not been started.")
    answer = job.worker.poll_answer(job.polls)
    job.polls += 1
    if isinstance(answer, int):
        if answer == 404:
            return platform.error_response(404, "The job is not finished yet.")
        return platform.error_response(answer, "Injected worker status.")
    status, message = answer, job.worker.message
    if job.content_error is not None:
        status, message = "INVALID_JOB_CONTENT", f"Job content is not valid JSON: {job.content_error}"
    elif getattr(job.worker, "end", None) is not None:
        # A program worker (workers/<program>.py) runs the job and gives (status, message).
        status, message = job.worker.end(job, answer)
    return platform.json_response({
        "status": status,
        "message": message,
        "result_url": platform.base_url + f"workers/results/{job.result_key}/",
    })


def _result(platform, request, key):
    refused = _refuse_authorization(platform, request)
    if refused:
        return refused
    job = platform.workers.by_key(key, "result_key")
    if job is None:
        return platform.error_response(404, "Unknown result address.")
    path = job.worker.result_file
    if path is not None:
        stream = open(path, "rb")
        response = Response(wrap_file(request.environ, stream, _CHUNK), direct_passthrough=True,
                            content_type="application/json")
        response.content_length = os.path.getsize(path)
        return response
    return Response(job.worker.result_body(job), content_type="application/json")


def install(platform):
    platform.workers = Workers(platform)
    return [
        (Rule("/api/jobs/<queue>/", methods=["POST"]), _create),
        (Rule("/api/jobs/<queue>/<int:job_id>/start/", methods=["POST"]), _start),
        (Rule("/api/jobs/<queue>/<int:job_id>", methods=["GET"]), _poll),
        (Rule("/workers/upload/<key>/", methods=["POST"]), _upload),
        (Rule("/workers/results/<key>/", methods=["GET"]), _result),
    ]


def reset(platform):
    platform.workers.clear()
