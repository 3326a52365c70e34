"""The local platform: the platform's REST interface and temporary storage on loopback.

A werkzeug WSGI app over an in-memory store seeded from ``fixtures/workspace.json``. Tests
start it in a thread (``tests/conftest.py``), the demo as a process (``python -m
localplatform [port]``).

Interface for tests and for the plug-ins ``jobs.py`` (worker queues) and ``addons.py``
(add-on services):

``Platform(fixture=None, token=DEFAULT_TOKEN)``
    ``start(host="127.0.0.1", port=0)`` serves in a daemon thread (port 0: a free port) and
    returns the platform; ``stop()`` ends it; ``serve_forever(host, port)`` serves in the
    calling thread. ``url`` is the REST base address "http://127.0.0.1:<port>/api/",
    ``base_url`` the server root "http://127.0.0.1:<port>/".
    ``token``: the job token that requests under /api/ must carry as
    "Authorization: Bearer <token>".
    ``reset()``: store back to the fixture, empty log, no faults, empty temporary storage,
    then ``reset(platform)`` of every plug-in that defines one.
    ``store``: the ``Store`` (entities, entity types, files, user; see its methods).

Request log: ``platform.log`` is the list of ``LoggedRequest`` in arrival order, each with
    ``method``, ``path`` (e.g. "/api/entities/1/"), ``api_path`` (the path after "/api/", or
    None), ``query`` (list of (name, value) pairs in order), ``query_string``, ``headers``
    (case-insensitive), ``body`` (bytes), ``json`` (decoded body or None), ``form`` and
    ``files`` (multipart fields and file contents, name to value).
    ``platform.requests(method=None, path=None)`` filters it; ``path`` is matched like an
    injected fault's path.

Fault injection: ``platform.inject(method, path, status=None, delay=None, body=None,
    times=None, query=None)``. ``method`` is an HTTP method or "*"; ``path`` is a server path
    ("/api/...", "/storage/...") or one relative to "/api/" ("entities/1/"); a trailing "*"
    matches any rest; ``query`` (a dict) limits the fault to requests whose query holds these
    values. The first matching fault applies: it waits ``delay`` seconds, then answers
    ``status`` with ``body`` (bytes or text as they are, anything else as JSON; by default a
    JSON error document), or, without status and body, lets the request through.
    ``times`` limits how often it applies (None: always). ``clear_faults()`` removes all.

Helpers for handlers:
    ``platform.check_token(request)`` raises ``werkzeug.exceptions.Unauthorized`` unless the
    request carries the job token. Every path under /api/ is checked before its handler runs;
    handlers of other paths call it themselves when they need it.
    ``json_response(data, status=200)`` and ``error_response(status, detail)`` build answers.
    ``query_flag(request, name, default=False)`` reads a "true"/"false" query parameter.
    Temporary storage: ``new_temporary_file(file_name="", view_type=None)`` returns the answer
    of the temporary-file request (upload address, form fields, download address);
    ``store_temporary(content, file_name="", view_type=None)`` stores bytes and returns their
    download address; ``read_temporary(url)`` returns the stored bytes (None if nothing was
    uploaded). Uploads are multipart POSTs of the form fields plus one file part to the
    upload address; they carry no job token.

Plug-ins: ``localplatform/jobs.py``, and every module in ``localplatform/workers/`` and
    ``localplatform/addons/`` (one per program or service family, loaded by file name): its
    ``install(platform)`` is called once when the platform is made and returns a list of
    ``(werkzeug.routing.Rule, handler)`` pairs; each handler is called as
    ``handler(platform, request, **url_values)`` and returns a ``werkzeug.Response``. A
    plug-in may set attributes on the platform and may define ``reset(platform)``.
"""

import copy
import datetime
import hashlib
import hmac
import importlib
import importlib.util
import io
import json
import os
import secrets
import threading
import time
import traceback
from urllib.parse import quote

from werkzeug.datastructures import Headers
from werkzeug.exceptions import BadRequest, HTTPException, NotFound, Unauthorized
from werkzeug.routing import Map, RequestRedirect, Rule
from werkzeug.serving import WSGIRequestHandler, make_server
from werkzeug.wrappers import Request, Response

DEFAULT_TOKEN = "local-job-token"
FIXTURE_PATH = os.path.join(os.path.dirname(__file__), "fixtures", "workspace.json")
PLUGINS = ("jobs", "addons")
# Service families: one module per program or service, each with its own install/reset.
PLUGIN_PACKAGES = ("workers", "addons")


def _plugin_names():
    """The plug-in modules in load order: the fixed ones, then each family's files by name."""
    names = [n for n in PLUGINS if importlib.util.find_spec(f"{__package__}.{n}") is not None
             and not os.path.isdir(os.path.join(os.path.dirname(__file__), n))]
    for package in PLUGIN_PACKAGES:
        folder = os.path.join(os.path.dirname(__file__), package)
        if not os.path.isdir(folder):
            continue
        for file in sorted(os.listdir(folder)):
            if file.endswith(".py") and not file.startswith("_"):
                names.append(f"{package}.{file[:-3]}")
    return names

_VIEW_CONTENT_TYPES = {"web": "text/html", "pdf": "application/pdf"}
_TIMESTAMP_FORMAT = "%Y-%m-%dT%H:%M:%S.%fZ"


def _now_text():
    return datetime.datetime.now(datetime.timezone.utc).strftime(_TIMESTAMP_FORMAT)


# --------------------------------------------------------------------------------------------
# Store
# --------------------------------------------------------------------------------------------


class Store:
    """The workspace: entity types, entities (a tree), file-manager files and the user.

    An entity is a dict with "id", "name", "entity_type" (type id), "parent" (id or None),
    "properties", "param_types", "summary" (None when it has none), "restricted" (reachable
    only with privileged=true), "file" ({"filename", "content"} or None) and "revisions"
    (list of {"created_at", "properties", "param_types"}, oldest first).
    """

    def __init__(self, fixture):
        self.user = dict(fixture.get("user") or {})
        self.entity_types = [dict(t) for t in fixture.get("entity_types", [])]
        self.entities = {}
        self._children = {}
        self.files = {}
        for record in fixture.get("entities", []):
            self.add_entity(**record)
        for spec in fixture.get("generated", []):
            self.add_children(spec["parent"], spec["count"], spec["entity_type"],
                              name=spec.get("name", "Child {n}"), first_id=spec.get("first_id"))
        for record in fixture.get("files", []):
            self.add_file(**record)

    # Entity types
    def entity_type(self, type_id_or_name):
        for entity_type in self.entity_types:
            if type_id_or_name in (entity_type["id"], entity_type["class_name"]):
                return entity_type
        return None

    def add_entity_type(self, class_name, label=None, id=None):
        id = id if id is not None else max((t["id"] for t in self.entity_types), default=0) + 1
        self.entity_types.append({"id": id, "class_name": class_name, "label": label or class_name})
        return id

    # Entities
    def _next_id(self):
        return max(self.entities, default=0) + 1

    def add_entity(self, name, entity_type, parent=None, properties=None, param_types=None,
                   summary=None, restricted=False, file=None, revisions=None, id=None):
        """Adds an entity and returns its id; ``entity_type`` is a type id or name."""
        type_record = self.entity_type(entity_type)
        if type_record is None:
            raise ValueError(f"unknown entity type {entity_type!r}")
        if parent is not None and parent not in self.entities:
            raise ValueError(f"unknown parent {parent!r}")
        id = self._next_id() if id is None else id
        if id in self.entities:
            raise ValueError(f"entity {id} exists")
        revisions = [dict(r) for r in revisions or []]
        if revisions:
            properties = revisions[-1].get("properties") if properties is None else properties
            param_types = revisions[-1].get("param_types") if param_types is None else param_types
        self.entities[id] = {
            "id": id,
            "name": name,
            "entity_type": type_record["id"],
            "parent": parent,
            "properties": properties if properties is not None else {},
            "param_types": param_types if param_types is not None else {},
            "summary": summary,
            "restricted": bool(restricted),
            "file": dict(file) if file else None,
            "revisions": revisions,
        }
        self._children.setdefault(parent, []).append(id)
        return id

    def add_children(self, parent, count, entity_type, name="Child {n}", first_id=None):
        """Adds ``count`` children named ``name.format(n=1..count)``; returns their ids."""
        start = first_id if first_id is not None else self._next_id()
        return [self.add_entity(name.format(n=n + 1), entity_type, parent=parent, id=start + n)
                for n in range(count)]

    def entity(self, entity_id):
        return self.entities.get(entity_id)

    def children(self, parent):
        """Ids of the children of ``parent`` (None: the root entities), in creation order."""
        return list(self._children.get(parent, ()))

    def ancestors(self, entity_id):
        """The parent chain of an entity, nearest first."""
        chain = []
        parent = self.entities[entity_id]["parent"]
        while parent is not None:
            chain.append(parent)
            parent = self.entities[parent]["parent"]
        return chain

    def delete(self, entity_id):
        """Removes an entity and everything below it."""
        for child in self.children(entity_id):
            self.delete(child)
        entity = self.entities.pop(entity_id)
        self._children[entity["parent"]].remove(entity_id)
        self._children.pop(entity_id, None)

    def add_revision(self, entity_id, properties=None):
        entity = self.entities[entity_id]
        if properties is not None:
            entity["properties"] = properties
        entity["revisions"].append({
            "created_at": _now_text(),
            "properties": copy.deepcopy(entity["properties"]),
            "param_types": copy.deepcopy(entity["param_types"]),
        })

    # File manager
    def add_file(self, source_id, filename, content, scope="workspace", entity_id=None):
        self.files[source_id] = {"source_id": source_id, "scope": scope, "entity_id": entity_id,
                                 "filename": filename, "content": content}
        return source_id


def _as_bytes(content):
    return content.encode("utf-8") if isinstance(content, str) else bytes(content)


# --------------------------------------------------------------------------------------------
# Request log and faults
# --------------------------------------------------------------------------------------------


class LoggedRequest:
    """One request as the platform received it."""

    def __init__(self, request, body):
        self.method = request.method
        self.path = request.path
        self.api_path = self.path[len("/api/"):] if self.path.startswith("/api/") else None
        self.query = list(request.args.items(multi=True))
        self.query_string = request.query_string.decode("latin-1")
        self.headers = Headers(request.headers)
        self.body = body
        self.json = None
        if request.mimetype == "application/json" and body:
            try:
                self.json = json.loads(body)
            except ValueError:
                pass
        self.form = {}
        self.files = {}

    @property
    def authorized(self):
        """Whether the request carried an Authorization header at all."""
        return "Authorization" in self.headers

    def __repr__(self):
        query = f"?{self.query_string}" if self.query_string else ""
        return f"<{self.method} {self.path}{query}>"


def _full_path(path):
    return path if path.startswith("/") else "/api/" + path


def _path_matches(pattern, path):
    pattern = _full_path(pattern)
    if pattern.endswith("*"):
        return path.startswith(pattern[:-1])
    return path == pattern


class _Fault:
    def __init__(self, method, path, status, delay, body, times, query):
        self.method = (method or "*").upper()
        self.query = {name: str(value) for name, value in (query or {}).items()}
        self.path = path
        self.status = status
        self.delay = delay
        self.body = body
        self.times = times

    def matches(self, request):
        return (self.method in ("*", request.method) and _path_matches(self.path, request.path)
                and all(request.args.get(k) == v for k, v in self.query.items()))

    def response(self):
        status = self.status if self.status is not None else 200
        if self.body is None:
            return Platform.error_response(status, "Injected fault.")
        if isinstance(self.body, (bytes, str)):
            return Response(self.body, status=status, content_type="application/json")
        return Platform.json_response(self.body, status)


class _QuietHandler(WSGIRequestHandler):
    def log_request(self, *args, **kwargs):
        pass


# --------------------------------------------------------------------------------------------
# The platform
# --------------------------------------------------------------------------------------------


class Platform:
    def __init__(self, fixture=None, token=DEFAULT_TOKEN):
        if fixture is None or isinstance(fixture, (str, os.PathLike)):
            with open(fixture or FIXTURE_PATH, encoding="utf-8") as stream:
                fixture = json.load(stream)
        self._fixture = copy.deepcopy(fixture)
        self.token = token
        self.store = Store(copy.deepcopy(self._fixture))
        self.log = []
        self.errors = []  # tracebacks of handlers that failed (answered 500)
        self._faults = []
        self._lock = threading.Lock()
        self._temporary = {}
        self._storage_key = secrets.token_bytes(16)
        self._server = None
        self._thread = None
        self.host = "127.0.0.1"
        self.port = None
        self._handlers = {}
        self._map = Map(strict_slashes=True)
        self._add_rules("platform", self._core_rules())
        self._plugins = []
        for name in _plugin_names():
            plugin = importlib.import_module(f"{__package__}.{name}")
            self._plugins.append(plugin)
            self._add_rules(name, plugin.install(self) or [])

    # Addresses
    @property
    def base_url(self):
        return f"http://{self.host}:{self.port}/"

    @property
    def url(self):
        return self.base_url + "api/"

    # Life cycle
    def start(self, host="127.0.0.1", port=0, quiet=True):
        self._server = make_server(host, port, self, threaded=True,
                                   request_handler=_QuietHandler if quiet else None)
        self.host, self.port = host, self._server.server_port
        self._thread = threading.Thread(target=self._server.serve_forever,
                                        name="localplatform", daemon=True)
        self._thread.start()
        return self

    def serve_forever(self, host="127.0.0.1", port=0, quiet=False, ready=None):
        self._server = make_server(host, port, self, threaded=True,
                                   request_handler=_QuietHandler if quiet else None)
        self.host, self.port = host, self._server.server_port
        if ready is not None:
            ready(self)
        try:
            self._server.serve_forever()
        finally:
            self._server.server_close()

    def stop(self):
        if self._server is not None:
            self._server.shutdown()
            self._server.server_close()
            self._thread.join(timeout=5)
            self._server = self._thread = None

    def reset(self):
        with self._lock:
            self.store = Store(copy.deepcopy(self._fixture))
            self.log = []
            self.errors = []
            self._faults = []
            self._temporary = {}
        for plugin in self._plugins:
            reset = getattr(plugin, "reset", None)
            if reset is not None:
                reset(self)

    # Faults and log
    def inject(self, method, path, status=None, delay=None, body=None, times=None, query=None):
        with self._lock:
            self._faults.append(_Fault(method, path, status, delay, body, times, query))

    def clear_faults(self):
        with self._lock:
            self._faults = []

    def _take_fault(self, request):
        with self._lock:
            for fault in self._faults:
                if fault.matches(request):
                    if fault.times is not None:
                        fault.times -= 1
                        if fault.times <= 0:
                            self._faults.remove(fault)
                    return fault
        return None

    def requests(self, method=None, path=None):
        return [entry for entry in list(self.log)
                if (method is None or entry.method == method.upper())
                and (path is None or _path_matches(path, entry.path))]

    # Helpers for handlers
    def check_token(self, request):
        if request.headers.get("Authorization") != f"Bearer {self.token}":
            raise Unauthorized("Authentication credentials were not provided or are invalid.")

    @staticmethod
    def json_response(data, status=200):
        return Response(json.dumps(data), status=status, content_type="application/json")

    @staticmethod
    def error_response(status, detail):
        return Platform.json_response({"detail": detail}, status)

    @staticmethod
    def query_flag(request, name, default=False):
        value = request.args.get(name)
        if value is None:
            return default
        if value not in ("true", "false"):
            raise BadRequest(f"'{name}' must be 'true' or 'false'.")
        return value == "true"

    @staticmethod
    def query_int(request, name):
        value = request.args.get(name)
        if value is None:
            return None
        if not value.isascii() or not value.isdigit():
            raise BadRequest(f"'{name}' must be a non-negative integer.")
        return int(value)

    # Temporary storage
    def _signature(self, key):
        return hmac.new(self._storage_key, key.encode(), hashlib.sha256).hexdigest()

    def new_temporary_file(self, file_name="", view_type=None):
        key = secrets.token_urlsafe(12)
        with self._lock:
            self._temporary[key] = {"file_name": file_name, "view_type": view_type, "content": None}
        return {
            "temporary_upload_url": self.base_url + f"storage/upload/{key}/",
            "temporary_upload_kwargs": {"data": {"key": key, "signature": self._signature(key)}},
            "temporary_download_url": self.base_url + f"storage/download/{key}/",
        }

    def store_temporary(self, content, file_name="", view_type=None):
        answer = self.new_temporary_file(file_name, view_type)
        key = answer["temporary_upload_kwargs"]["data"]["key"]
        self._temporary[key]["content"] = _as_bytes(content)
        return answer["temporary_download_url"]

    def read_temporary(self, url):
        key = url.rstrip("/").rsplit("/", 1)[-1]
        slot = self._temporary.get(key)
        return None if slot is None else slot["content"]

    # WSGI
    def _add_rules(self, source, pairs):
        for index, (rule, handler) in enumerate(pairs):
            rule.endpoint = (source, index)
            self._handlers[rule.endpoint] = handler
            self._map.add(rule)

    def __call__(self, environ, start_response):
        body = _read_body(environ)
        # The request's multipart parts are spooled to temporary files: they are closed once the
        # request has been answered (the log keeps their contents, as bytes).
        with Request(environ) as request:
            entry = LoggedRequest(request, body)
            if request.mimetype == "multipart/form-data":
                entry.form = request.form.to_dict()
                for name, part in request.files.items():
                    entry.files[name] = part.read()
                    part.stream.seek(0)
            self.log.append(entry)
            return self._dispatch(request, environ)(environ, start_response)

    def _dispatch(self, request, environ):
        try:
            fault = self._take_fault(request)
            if fault is not None:
                if fault.delay:
                    time.sleep(fault.delay)
                if fault.status is not None or fault.body is not None:
                    return fault.response()
            endpoint, values = self._map.bind_to_environ(environ).match()
            if request.path.startswith("/api/"):
                self.check_token(request)
            return self._handlers[endpoint](self, request, **values)
        except RequestRedirect as redirect:
            return redirect.get_response(environ)
        except HTTPException as error:
            return self.error_response(error.code, error.description)
        except Exception:
            self.errors.append(traceback.format_exc())
            return self.error_response(500, "Internal server error.")

    # REST handlers
    def _core_rules(self):
        h = _handlers
        return [
            (Rule("/api/entities/", methods=["GET"]), h.root_entities),
            (Rule("/api/entities/<int:entity_id>/", methods=["GET"]), h.get_entity),
            (Rule("/api/entities/<int:entity_id>/", methods=["PATCH"]), h.set_params),
            (Rule("/api/entities/<int:entity_id>/", methods=["DELETE"]), h.delete_entity),
            (Rule("/api/entities/<int:entity_id>/parents/", methods=["GET"]), h.parents),
            (Rule("/api/entities/<int:entity_id>/entities/", methods=["GET"]), h.children),
            (Rule("/api/entities/<int:entity_id>/entities/", methods=["POST"]), h.create_child),
            (Rule("/api/entities/<int:entity_id>/siblings/", methods=["GET"]), h.siblings),
            (Rule("/api/entities/<int:entity_id>/revisions/", methods=["GET"]), h.revisions),
            (Rule("/api/entities/<int:entity_id>/rename/", methods=["POST"]), h.rename),
            (Rule("/api/entities/<int:entity_id>/download/", methods=["GET"]), h.entity_file),
            (Rule("/api/entity_types/", methods=["GET"]), h.entity_types),
            (Rule("/api/entity_types/<int:type_id>/entities/", methods=["GET"]), h.entities_by_type),
            (Rule("/api/entity_types/<int:type_id>/upload/", methods=["POST"]), h.upload_url),
            (Rule("/api/files/<int:source_id>/", methods=["GET"]), h.file_resource),
            (Rule("/api/files/<int:source_id>/download/", methods=["GET"]), h.file_download),
            (Rule("/api/users/current/", methods=["GET"]), h.current_user),
            (Rule("/api/storage/temporary_file/", methods=["POST"]), h.temporary_file),
            (Rule("/storage/upload/<key>/", methods=["POST"]), h.temporary_upload),
            (Rule("/storage/download/<key>/", methods=["GET"]), h.temporary_download),
        ]


def _read_body(environ):
    stream = environ["wsgi.input"]
    length = environ.get("CONTENT_LENGTH")
    if length:
        body = stream.read(int(length))
    elif environ.get("wsgi.input_terminated"):
        body = stream.read()
    else:
        body = b""
    environ["wsgi.input"] = io.BytesIO(body)
    environ["CONTENT_LENGTH"] = str(len(body))
    return body


class _handlers:
    """The REST interface, one function per route: ``f(platform, request, **url_values)``."""

    # Shared pieces
    @staticmethod
    def _reachable(platform, request, entity_id):
        """The entity, or 404 when it does not exist, 403 when the user may not reach it."""
        entity = platform.store.entity(entity_id)
        if entity is None:
            raise NotFound("Not found.")
        if entity["restricted"] and not platform.query_flag(request, "privileged"):
            return None
        return entity

    @staticmethod
    def _entity_or_error(platform, request, entity_id):
        entity = _handlers._reachable(platform, request, entity_id)
        if entity is None:
            return None, platform.error_response(403, "You do not have permission to perform this action.")
        return entity, None

    @staticmethod
    def record(platform, entity, properties=True, param_types=True):
        type_record = platform.store.entity_type(entity["entity_type"])
        record = {
            "id": entity["id"],
            "name": entity["name"],
            "entity_type": entity["entity_type"],
            "entity_type_name": type_record["class_name"],
            "parent": entity["parent"],
        }
        if properties:
            record["properties"] = entity["properties"]
        if param_types:
            record["param_types"] = entity["param_types"]
        if entity["summary"] is not None:
            record["summary"] = entity["summary"]
        return record

    @staticmethod
    def page(platform, request, ids):
        """One page of entity records: filtered by type and permission, then limit/offset."""
        privileged = platform.query_flag(request, "privileged")
        properties = platform.query_flag(request, "properties")
        param_types = platform.query_flag(request, "param_types")
        type_names = request.args.getlist("entity_type")
        limit = platform.query_int(request, "limit")
        offset = platform.query_int(request, "offset") or 0
        store = platform.store
        type_ids = {t["id"] for t in store.entity_types if t["class_name"] in type_names}
        entities = [store.entities[i] for i in ids]
        entities = [e for e in entities
                    if (privileged or not e["restricted"])
                    and (not type_names or e["entity_type"] in type_ids)]
        chosen = entities[offset:] if limit is None else entities[offset:offset + limit]
        return platform.json_response({
            "count": len(entities),
            "results": [_handlers.record(platform, e, properties, param_types) for e in chosen],
        })

    # Reads
    @staticmethod
    def root_entities(platform, request):
        return _handlers.page(platform, request, platform.store.children(None))

    @staticmethod
    def get_entity(platform, request, entity_id):
        entity, error = _handlers._entity_or_error(platform, request, entity_id)
        if error:
            return error
        return platform.json_response(_handlers.record(
            platform, entity, platform.query_flag(request, "properties"),
            platform.query_flag(request, "param_types")))

    @staticmethod
    def parents(platform, request, entity_id):
        entity, error = _handlers._entity_or_error(platform, request, entity_id)
        if error:
            return error
        properties = platform.query_flag(request, "properties")
        param_types = platform.query_flag(request, "param_types")
        store = platform.store
        return platform.json_response([
            _handlers.record(platform, store.entity(i), properties, param_types)
            for i in store.ancestors(entity["id"])])

    @staticmethod
    def children(platform, request, entity_id):
        entity, error = _handlers._entity_or_error(platform, request, entity_id)
        if error:
            return error
        return _handlers.page(platform, request, platform.store.children(entity_id))

    @staticmethod
    def siblings(platform, request, entity_id):
        entity, error = _handlers._entity_or_error(platform, request, entity_id)
        if error:
            return error
        ids = [i for i in platform.store.children(entity["parent"]) if i != entity_id]
        return _handlers.page(platform, request, ids)

    @staticmethod
    def revisions(platform, request, entity_id):
        entity, error = _handlers._entity_or_error(platform, request, entity_id)
        if error:
            return error
        param_types = platform.query_flag(request, "param_types")
        answer = []
        for revision in entity["revisions"]:
            record = {"created_at": revision["created_at"], "properties": revision["properties"]}
            if param_types:
                record["param_types"] = revision["param_types"]
            answer.append(record)
        return platform.json_response(answer)

    @staticmethod
    def entity_file(platform, request, entity_id):
        entity, error = _handlers._entity_or_error(platform, request, entity_id)
        if error:
            return error
        if entity["file"] is None:
            return platform.error_response(404, "Entity has no file.")
        url = platform.store_temporary(entity["file"]["content"], entity["file"]["filename"])
        return platform.json_response({"temporary_download_url": url})

    @staticmethod
    def entity_types(platform, request):
        return platform.json_response(platform.store.entity_types)

    @staticmethod
    def entities_by_type(platform, request, type_id):
        if platform.store.entity_type(type_id) is None:
            raise NotFound("Not found.")
        ids = [i for i, e in platform.store.entities.items() if e["entity_type"] == type_id]
        return _handlers.page(platform, request, ids)

    @staticmethod
    def file_resource(platform, request, source_id):
        record = platform.store.files.get(source_id)
        if record is None:
            raise NotFound("Not found.")
        return platform.json_response({key: record[key] for key in ("scope", "entity_id", "filename")})

    @staticmethod
    def file_download(platform, request, source_id):
        record = platform.store.files.get(source_id)
        if record is None:
            raise NotFound("Not found.")
        return Response(_as_bytes(record["content"]), content_type="application/octet-stream",
                        headers={"Content-Disposition": f"attachment; filename=\"{record['filename']}\""})

    @staticmethod
    def current_user(platform, request):
        return platform.json_response(platform.store.user)

    # Changes
    @staticmethod
    def _json_body(request):
        try:
            body = json.loads(request.get_data() or b"null")
        except ValueError:
            raise BadRequest("Body is not JSON.")
        if not isinstance(body, dict):
            raise BadRequest("Body must be a JSON object.")
        return body

    @staticmethod
    def create_child(platform, request, entity_id):
        parent, error = _handlers._entity_or_error(platform, request, entity_id)
        if error:
            return error
        body = _handlers._json_body(request)
        name, type_id = body.get("name"), body.get("entity_type")
        if not isinstance(name, str) or not name:
            return platform.error_response(400, "A name is required.")
        if (not isinstance(type_id, int) or isinstance(type_id, bool)
                or platform.store.entity_type(type_id) is None):
            return platform.error_response(400, "Unknown entity type.")
        properties = body.get("properties") or {}
        new_id = platform.store.add_entity(name, type_id, parent=entity_id, properties=properties)
        entity = platform.store.entity(new_id)
        if body.get("filename"):
            entity["file"] = {"filename": body["filename"], "content": b""}
        platform.store.add_revision(new_id)
        return platform.json_response(_handlers.record(platform, entity))

    @staticmethod
    def set_params(platform, request, entity_id):
        entity, error = _handlers._entity_or_error(platform, request, entity_id)
        if error:
            return error
        properties = _handlers._json_body(request).get("properties")
        if not isinstance(properties, dict):
            return platform.error_response(400, "'properties' must be an object.")
        platform.store.add_revision(entity_id, properties)
        return platform.json_response(_handlers.record(platform, entity))

    @staticmethod
    def rename(platform, request, entity_id):
        entity, error = _handlers._entity_or_error(platform, request, entity_id)
        if error:
            return error
        name = _handlers._json_body(request).get("name")
        if not isinstance(name, str) or not name:
            return platform.error_response(400, "A name is required.")
        entity["name"] = name
        platform.store.add_revision(entity_id)
        return platform.json_response(_handlers.record(platform, entity))

    @staticmethod
    def delete_entity(platform, request, entity_id):
        entity, error = _handlers._entity_or_error(platform, request, entity_id)
        if error:
            return error
        platform.store.delete(entity_id)
        return Response(status=204)

    # Uploads and temporary storage
    @staticmethod
    def upload_url(platform, request, type_id):
        if platform.store.entity_type(type_id) is None:
            raise NotFound("Not found.")
        answer = platform.new_temporary_file()
        return platform.json_response({"url": answer["temporary_upload_url"],
                                       "fields": answer["temporary_upload_kwargs"]["data"]})

    @staticmethod
    def temporary_file(platform, request):
        body = _handlers._json_body(request)
        file_name = body.get("file_name", "")
        if not isinstance(file_name, str):
            return platform.error_response(400, "'file_name' must be text.")
        answer = platform.new_temporary_file(file_name, request.args.get("view_type"))
        return platform.json_response(answer, 201)

    @staticmethod
    def temporary_upload(platform, request, key):
        slot = platform._temporary.get(key)
        if slot is None:
            raise NotFound("Unknown upload address.")
        fields = request.form
        if fields.get("key") != key or not hmac.compare_digest(
                fields.get("signature", ""), platform._signature(key)):
            return platform.error_response(403, "Invalid upload form.")
        if len(request.files) != 1:
            return platform.error_response(400, "Exactly one file part is required.")
        slot["content"] = next(iter(request.files.values())).read()
        return Response(status=204)

    @staticmethod
    def temporary_download(platform, request, key):
        slot = platform._temporary.get(key)
        if slot is None or slot["content"] is None:
            raise NotFound("Not found.")
        content_type = _VIEW_CONTENT_TYPES.get(slot["view_type"], "application/octet-stream")
        headers = {}
        if slot["file_name"]:
            headers["Content-Disposition"] = f"attachment; filename*=UTF-8''{quote(slot['file_name'])}"
        return Response(slot["content"], content_type=content_type, headers=headers)
