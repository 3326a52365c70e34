import gc
import inspect
import io
import os
import subprocess
import sys
import threading
import types
import warnings

import pytest
import requests
from werkzeug.serving import make_server
from werkzeug.wrappers import Request, Response

from lumora import core
from lumora.core import (
    Color,
    File,
    UserException,
    _Context,
    _MultipartEncoder,
    _OrderedClass,
    _get_api_endpoint,
    _get_requests_headers,
    _post_on_addon_endpoint,
    _removed_argument_deprecation,
    _reset_context,
)


# ---------------------------------------------------------------------------- loopback servers


class _Server:
    """A werkzeug app on 127.0.0.1 that records every request it receives."""

    def __init__(self, handler):
        self.requests = []
        self._handler = handler
        self._server = make_server("127.0.0.1", 0, self._app, threaded=True)
        self.url = f"http://127.0.0.1:{self._server.server_port}"
        self._thread = threading.Thread(
            target=self._server.serve_forever, kwargs={"poll_interval": 0.02}, daemon=True
        )
        self._thread.start()

    @Request.application
    def _app(self, request):
        self.requests.append(
            {"path": request.path, "headers": dict(request.headers), "body": request.get_data()}
        )
        return self._handler(self, request)

    def stop(self):
        self._server.shutdown()
        self._thread.join()


@pytest.fixture
def serve():
    servers = []

    def start(handler):
        server = _Server(handler)
        servers.append(server)
        return server

    yield start
    for server in servers:
        server.stop()


@pytest.fixture
def context(monkeypatch):
    def set_env(**env):
        for name, value in env.items():
            if value is None:
                monkeypatch.delenv(name, raising=False)
            else:
                monkeypatch.setenv(name, value)
        _reset_context()

    yield set_env
    monkeypatch.undo()
    _reset_context()


# ---------------------------------------------------------------------------- package


def test_vendored_trimesh_is_the_installed_module():
    import trimesh

    from lumora._vendor import trimesh as vendored

    assert vendored is trimesh
    assert sys.modules["lumora._vendor.trimesh"] is trimesh


def test_package_import_loads_no_kit_module():
    code = "import sys, lumora; print(sorted(m for m in sys.modules if m.startswith('lumora')))"
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert result.stdout.strip() == "['lumora']"


# ---------------------------------------------------------------------------- Color


@pytest.mark.parametrize(
    "factory, rgb",
    [(Color.black, (0, 0, 0)), (Color.white, (255, 255, 255)), (Color.lumora_black, (30, 30, 30))],
)
def test_named_colours_are_new_objects(factory, rgb):
    first, second = factory(), factory()
    assert first.rgb == rgb and first == second and first is not second


def test_colour_components_iteration_and_text():
    colour = Color(221, 0, 15)
    r, g, b = colour
    assert (r, g, b) == colour.rgb == (colour.r, colour.g, colour.b) == (221, 0, 15)
    assert all(type(c) is int for c in colour)
    assert colour.hex == "#dd000f"
    assert repr(colour) == "Color(r=221, g=0, b=15)"
    assert colour != Color(221, 0, 16) and colour != (221, 0, 15)


@pytest.mark.parametrize("text", ["#DD000F", "dd000f", "#dd000f"])
def test_from_hex_round_trip(text):
    assert Color.from_hex(text) == Color(221, 0, 15)
    assert Color.hex_to_rgb(text) == (221, 0, 15)
    assert Color.rgb_to_hex(221, 0, 15) == "#dd000f"


@pytest.mark.parametrize("text", ["#dd00", "#gg0000", "dd000f0", "", None])
def test_from_hex_refuses_bad_codes(text):
    with pytest.raises(ValueError):
        Color.from_hex(text)


@pytest.mark.parametrize(
    "args, error",
    [((256, 0, 0), ValueError), ((0, -1, 0), ValueError), ((0, 0, 1.0), TypeError),
     ((True, 0, 0), TypeError), (("1", 0, 0), TypeError)],
)
def test_colour_components_are_checked(args, error):
    with pytest.raises(error):
        Color(*args)


@pytest.mark.parametrize("code", [0, 42495, 7077877, 16777215])
def test_rovovizo_code_round_trip(code):
    assert Color.from_rovovizo(code).rovovizo == code


def test_rovovizo_code_is_blue_green_red():
    assert Color.from_rovovizo(42495).rgb == (255, 165, 0)
    with pytest.raises(ValueError):
        Color.from_rovovizo(1 << 24)


def test_random_colour_is_a_colour():
    assert all(0 <= c <= 255 for c in Color.random())


# ---------------------------------------------------------------------------- File


def _files(tmp_path):
    path = tmp_path / "content.bin"
    path.write_bytes(b"h\xc3\xa9llo\nworld")
    written = File()
    with written.open_binary() as w:
        w.write(b"h\xc3\xa9llo\nworld")
    return {
        "data": File.from_data(b"h\xc3\xa9llo\nworld"),
        "text": File.from_data("héllo\nworld"),
        "path": File.from_path(path),
        "path-str": File.from_path(str(path)),
        "written": written,
    }


@pytest.mark.parametrize("kind", ["data", "text", "path", "path-str", "written"])
def test_file_content_reads_alike(tmp_path, kind):
    file = _files(tmp_path)[kind]
    assert file.getvalue_binary() == b"h\xc3\xa9llo\nworld"
    assert file.getvalue() == "héllo\nworld"
    with file.open() as text:
        assert text.read() == "héllo\nworld"
    for _ in range(2):  # every opening starts at the first byte
        with file.open_binary() as reader:
            assert reader.read(2) == b"h\xc3"
            reader.seek(-5, io.SEEK_END)
            assert reader.read() == b"world"
            assert reader.read(3) == b""
            assert reader.tell() == 12
        assert reader.closed
    copy = file.copy()
    assert copy is not file and copy.getvalue_binary() == file.getvalue_binary()


def test_new_file_text_writer_then_binary_reader():
    file = File()
    assert os.path.isfile(file.source)
    with file.open(encoding="utf-8") as w:
        w.write('{"a": "é"}')
    with file.open_binary() as r:
        assert r.read() == '{"a": "é"}'.encode()


def test_new_file_writer_is_closed_on_failure():
    file = File()
    with pytest.raises(ZeroDivisionError):
        with file.open_binary() as w:
            w.write(b"part")
            1 / 0
    assert w.closed
    assert file.getvalue_binary() == b"part"


@pytest.fixture
def temporary_paths(monkeypatch):
    """The temporary paths that new files take on disk, in order."""
    made = []
    make = core._new_temporary_path

    def recorded():
        made.append(make())
        return made[-1]

    monkeypatch.setattr(core, "_new_temporary_path", recorded)
    return made


def test_small_new_file_stays_in_memory_until_its_path_is_asked(temporary_paths):
    file = File()
    with file.open_binary() as w:
        w.write(b"glb bytes")
    assert file.getvalue_binary() == b"glb bytes" and file.copy().getvalue() == "glb bytes"
    assert temporary_paths == []
    with open(file.source, "rb") as on_disk:
        assert on_disk.read() == b"glb bytes"
    assert temporary_paths == [file.source]
    with open(file.source, "ab") as outside:  # the path is the content from now on
        outside.write(b"!")
    assert file.getvalue_binary() == b"glb bytes!"


@pytest.mark.parametrize("limit", [1 << 20, 10], ids=["memory", "disk"])
def test_new_file_writer_seeks_and_keeps_every_byte(monkeypatch, temporary_paths, limit):
    monkeypatch.setattr(core, "_SPOOL_LIMIT", limit)
    file = File()
    with file.open_binary() as w:
        w.write(b"0123456")
        assert w.tell() == 7
        w.seek(2)
        w.write(b"ab")
        w.seek(0, io.SEEK_END)
        w.write(b"789" * 5)
    assert file.getvalue_binary() == b"01ab456" + b"789" * 5
    assert len(temporary_paths) == (limit == 10)
    with pytest.raises(ValueError):
        w.write(b"late")


@pytest.mark.parametrize("blocks, on_disk", [
    ([b"x" * 50], False),  # one big block is kept as it is, with no copy
    ([b"x" * 50, b"yz"], True),  # a further block: all of it goes to disk
    ([b"ab", b"x" * 50], True),
    ([bytearray(b"x" * 50)], True),  # a block that can change is not kept
])
def test_blocks_past_the_memory_limit(monkeypatch, temporary_paths, blocks, on_disk):
    monkeypatch.setattr(core, "_SPOOL_LIMIT", 10)
    content = b"".join(blocks)
    file = File()
    with file.open_binary() as w:
        for block in blocks:
            w.write(block)
    if isinstance(blocks[-1], bytearray):
        blocks[-1][0] = 0  # changed by its owner after the write
    assert file.getvalue_binary() == content
    assert (file.getvalue_binary() is blocks[0]) == (not on_disk)
    assert len(temporary_paths) == on_disk
    with open(file.source, "rb") as stream:
        assert stream.read() == content


def test_one_block_is_kept_through_tell_and_seek(monkeypatch, temporary_paths):
    monkeypatch.setattr(core, "_SPOOL_LIMIT", 10)
    block = b"x" * 50
    file = File()
    with file.open_binary() as w:
        w.write(block)
        assert w.tell() == 50 and w.seek(-8, io.SEEK_END) == 42 and w.seek(0) == 0
    assert file.getvalue_binary() is block and temporary_paths == []


def test_path_asked_while_writing_keeps_both_parts(temporary_paths):
    file = File()
    with file.open(encoding="utf-8") as w:
        w.write("before ")
        w.flush()
        path = file.source
        w.write("after")
    assert file.getvalue() == "before after"
    with open(path, encoding="utf-8") as on_disk:
        assert on_disk.read() == "before after"


def test_copy_is_independent_of_its_original(tmp_path):
    path = tmp_path / "a.txt"
    path.write_bytes(b"one")
    copy = File.from_path(path).copy()
    path.write_bytes(b"two")
    assert copy.getvalue_binary() == b"one"
    assert copy.source != str(path)


def test_temporary_files_are_removed_when_collected():
    file = File()
    disk_copy = File.from_path(file.source).copy()
    paths = [file.source, disk_copy.source]
    del file, disk_copy
    gc.collect()
    assert not any(os.path.exists(p) for p in paths)


def test_from_path_is_read_lazily(tmp_path):
    file = File.from_path(tmp_path / "later.txt")
    (tmp_path / "later.txt").write_text("now")
    assert file.getvalue() == "now"
    assert File.from_path(tmp_path / "missing").source.endswith("missing")
    with pytest.raises(FileNotFoundError):
        File.from_path(tmp_path / "missing").getvalue_binary()


def test_from_data_refuses_other_types():
    with pytest.raises(TypeError):
        File.from_data(123)


# ---------------------------------------------------------------------------- File.from_url


def _content_server(serve, body=b"payload"):
    def handler(server, request):
        if request.path == "/file":
            return Response(body)
        if request.path == "/missing":
            return Response(status=404)
        return Response(status=500)

    return serve(handler)


def _redirecting_server(serve, target):
    def handler(server, request):
        if request.path == "/file":
            return Response(b"own")
        if request.path == "/away":
            return Response(status=302, headers={"Location": target + "/file"})
        if request.path == "/local":
            return Response(status=307, headers={"Location": "/file"})
        if request.path == "/loop":
            return Response(status=302, headers={"Location": "/loop"})
        return Response(status=500)

    return serve(handler)


def test_from_url_fetches_lazily_once_with_headers(serve, context):
    context()
    server = _content_server(serve)
    file = File.from_url(server.url + "/file", headers={"Authorization": "Bearer t", "X-A": "1"})
    assert server.requests == []
    assert file.getvalue_binary() == b"payload"
    with file.open_binary() as r:
        assert r.read() == b"payload"
    assert file.copy().getvalue_binary() == b"payload"
    assert len(server.requests) == 1
    assert server.requests[0]["headers"]["Authorization"] == "Bearer t"
    assert server.requests[0]["headers"]["X-A"] == "1"


def test_from_url_error_status_raises(serve, context):
    context()
    server = _content_server(serve)
    with pytest.raises(requests.HTTPError):
        File.from_url(server.url + "/missing").getvalue_binary()


def test_from_url_drops_authorization_on_redirect_to_other_origin(serve, context):
    context()
    other = _content_server(serve, body=b"foreign")
    own = _redirecting_server(serve, other.url)  # same host, other port: another origin
    file = File.from_url(own.url + "/away", headers={"authorization": "Bearer t", "X-A": "1"})
    assert file.getvalue_binary() == b"foreign"
    assert own.requests[0]["headers"]["Authorization"] == "Bearer t"
    assert "Authorization" not in other.requests[0]["headers"]
    assert other.requests[0]["headers"]["X-A"] == "1"


def test_from_url_keeps_authorization_on_redirect_within_origin(serve, context):
    context()
    own = _redirecting_server(serve, "http://unused")
    file = File.from_url(own.url + "/local", headers={"Authorization": "Bearer t"})
    assert file.getvalue_binary() == b"own"
    assert [r["path"] for r in own.requests] == ["/local", "/file"]
    assert all(r["headers"]["Authorization"] == "Bearer t" for r in own.requests)


def test_from_url_redirect_loop_ends(serve, context):
    context()
    own = _redirecting_server(serve, "http://unused")
    with pytest.raises(requests.TooManyRedirects):
        File.from_url(own.url + "/loop").getvalue_binary()


# ---------------------------------------------------------------------------- decorator


class _Extrusion:
    @_removed_argument_deprecation("open_ends", 4, 81)
    def __init__(self, diameter, line, *, shell_thickness=None, open_ends=False, material=None):
        """Circular extrusion."""
        self.args = (diameter, line, shell_thickness, open_ends, material)


def test_removed_argument_warns_and_passes_the_call_unchanged():
    with pytest.warns(DeprecationWarning, match="'open_ends'.*U81"):
        extrusion = _Extrusion(1.0, "line", open_ends=True)
    assert extrusion.args == (1.0, "line", None, True, None)


def test_removed_argument_absent_gives_no_warning():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        extrusion = _Extrusion(1.0, "line", shell_thickness=0.1, material="m")
    assert extrusion.args == (1.0, "line", 0.1, False, "m")


def test_removed_argument_wrapper_keeps_signature_and_errors():
    params = list(inspect.signature(_Extrusion.__init__).parameters)
    assert params == ["self", "diameter", "line", "shell_thickness", "open_ends", "material"]
    assert _Extrusion.__init__.__doc__ == "Circular extrusion."
    with pytest.raises(TypeError):
        _Extrusion(1.0)


# ---------------------------------------------------------------------------- metaclass etc.


def test_ordered_class_records_body_names_in_order():
    class Base(metaclass=_OrderedClass):
        def method(self):
            pass

    class App(Base):
        zeta = 1
        alpha = 2
        _hidden = 3
        middle = 4

    public = [name for name in App.__fields__ if not name.startswith("_")]
    assert public == ["zeta", "alpha", "middle"]
    assert "method" in Base.__fields__ and "method" not in App.__fields__
    assert type(App) is _OrderedClass


def test_user_exception_message():
    assert str(UserException("shown to users")) == "shown to users"
    assert issubclass(UserException, Exception)


# ---------------------------------------------------------------------------- context, endpoint


def test_context_from_environment(context):
    context(LUMORA_JOB_TOKEN="secret")
    _Context.api_local_cache["k"] = 1
    assert _Context.job_token == "secret"
    assert isinstance(_Context.session, requests.Session)
    context(LUMORA_JOB_TOKEN=None)
    assert _Context.job_token is None
    assert _Context.api_local_cache == {}


@pytest.mark.parametrize(
    "env, expected",
    [(None, "http://127.0.0.1:8000/api/"), ("http://h:1/api", "http://h:1/api/"),
     ("http://h:1/api/", "http://h:1/api/")],
)
def test_api_endpoint_ends_with_slash(context, env, expected):
    context(LUMORA_API_URL=env)
    assert _get_api_endpoint() == expected


def test_request_headers():
    headers = _get_requests_headers("tok")
    assert headers["Authorization"] == "Bearer tok"
    assert headers["User-Agent"].startswith("lumora-kit/")


def test_multipart_encoder_streams_fields_then_file(serve, context):
    context()
    server = serve(lambda s, r: Response(repr((dict(r.form), r.files["file"].read())), 200))
    encoder = _MultipartEncoder({"key": "a/b", "n": 3}, io.BytesIO(b"\x00bytes"))
    assert encoder.content_type.startswith("multipart/form-data; boundary=")
    answer = _Context.session.post(
        server.url + "/upload", data=encoder, headers={"Content-Type": encoder.content_type}
    )
    assert answer.text == repr(({"key": "a/b", "n": "3"}, b"\x00bytes"))
    body = server.requests[0]["body"]
    assert body.index(b'name="key"') < body.index(b'name="n"') < body.index(b'name="file"')


# ---------------------------------------------------------------------------- add-on endpoint


class _ServiceError(Exception):
    pass


def _addon_server(serve):
    def handler(server, request):
        if request.path.endswith("/ok/"):
            return Response('{"output": {"a": 1}}', content_type="application/json")
        if request.path.endswith("/mapped/"):
            return Response('{"error_type": "InvalidInputError", "message": "bad cell"}', 400,
                            content_type="application/json")
        return Response("boom", 500)

    return serve(handler)


def test_addon_call_posts_json_with_authorization(serve, context):
    server = _addon_server(serve)
    context(LUMORA_API_URL=server.url + "/api", LUMORA_JOB_TOKEN="tok")
    answer = _post_on_addon_endpoint("/svc/v1/ok/", {"x": [1, 2]}, timeout=5)
    assert answer == {"output": {"a": 1}}
    sent = server.requests[0]
    assert sent["path"] == "/api/addons/svc/v1/ok/"
    assert sent["body"] == b'{"x": [1, 2]}'
    assert sent["headers"]["Authorization"] == "Bearer tok"


def test_addon_mapped_error_raises_mapped_class(serve, context):
    server = _addon_server(serve)
    context(LUMORA_API_URL=server.url + "/api/", LUMORA_JOB_TOKEN="tok")
    with pytest.raises(_ServiceError, match="^bad cell$"):
        _post_on_addon_endpoint("svc/mapped/", {}, error_mapping={"InvalidInputError": _ServiceError})


@pytest.mark.parametrize("path, mapping", [("svc/mapped/", None), ("svc/mapped/", {"Other": _ServiceError}),
                                           ("svc/fails/", {"InvalidInputError": _ServiceError})])
def test_addon_other_failures_raise_internal_error(serve, context, monkeypatch, path, mapping):
    internal = type("InternalError", (Exception,), {})
    monkeypatch.setitem(sys.modules, "lumora.errors", types.SimpleNamespace(InternalError=internal))
    server = _addon_server(serve)
    context(LUMORA_API_URL=server.url + "/api/", LUMORA_JOB_TOKEN="tok")
    with pytest.raises(internal) as raised:
        _post_on_addon_endpoint(path, {}, error_mapping=mapping)
    assert path in str(raised.value) and ("400" in str(raised.value) or "500" in str(raised.value))
    assert "tok" not in str(raised.value)


def test_addon_call_without_token_sends_nothing(serve, context):
    server = _addon_server(serve)
    context(LUMORA_API_URL=server.url + "/api/", LUMORA_JOB_TOKEN=None)
    with pytest.raises(EnvironmentError):
        _post_on_addon_endpoint("svc/ok/", {})
    assert server.requests == []
