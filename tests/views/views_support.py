"""Helpers of the views tests: running a view as the platform does, sample files, and
reading an uploaded GLB back."""
import io
import json
import struct
import zlib

import trimesh


def run_view(controller, method_name, **kwargs):
    """Runs a view as the platform's app framework does: the decorated method is looked up on
    the controller's class and called with the controller and the job's keyword arguments; the
    result is checked against the controller's summary and serialised. Returns the view
    description and the envelope, both as they travel (JSON, which refuses NaN)."""
    method = getattr(type(controller), method_name)
    result = method(controller, **kwargs)
    result._validate(getattr(type(controller), "summary", None), method_name)
    envelope = json.loads(json.dumps(result._serialize(), allow_nan=False))
    description = json.loads(json.dumps(method.__self__._serialize(), allow_nan=False))
    return description, envelope


def png_bytes():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00"))
            + chunk(b"IEND", b""))


PNG = png_bytes()
JPEG = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xd9"
PDF = b"%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n"


def glb_scene(platform, url):
    data = platform.read_temporary(url)
    assert data[:4] == b"glTF"
    return trimesh.load(io.BytesIO(data), file_type="glb")
