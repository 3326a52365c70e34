"""The module's image-type recognition (bound as `imghdr`), on the headers of real files."""
import io
import pathlib
import struct
import subprocess
import sys
import warnings
import zlib

import pytest

import lumora.views as v
from views_support import JPEG, PNG


def bmp():
    pixels = b"\x00\x00\xff\x00"  # one red pixel, rows padded to 4 bytes
    info = struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 14 + len(info)) + info + pixels


def webp():
    lossless = b"\x2f\x00\x00\x00\x00\x88\x88\x08"  # VP8L: signature, 1 x 1, no alpha, version 0
    chunk = b"VP8L" + struct.pack("<I", len(lossless)) + lossless
    return b"RIFF" + struct.pack("<I", 4 + len(chunk)) + b"WEBP" + chunk


def tiff(order):
    pack = (lambda fmt, *a: struct.pack(("<" if order == b"II" else ">") + fmt, *a))
    entries = [(256, 3, 1, 1), (257, 3, 1, 1), (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
               (273, 4, 1, 8 + 2 + 12 * 8 + 4), (278, 3, 1, 1), (279, 4, 1, 1)]
    ifd = pack("H", len(entries)) + b"".join(
        pack("HHI", tag, kind, count) + (pack("HH", value, 0) if kind == 3 else pack("I", value))
        for tag, kind, count, value in entries) + pack("I", 0)
    return order + pack("H", 42) + pack("I", 8) + ifd + b"\x80"


def sgi():
    header = struct.pack(">hBBHHHHii", 474, 0, 1, 2, 1, 1, 1, 0, 255).ljust(512, b"\x00")
    return header + b"\x80"


def sun_raster():
    return struct.pack(">8I", 0x59A66A95, 1, 1, 8, 2, 1, 0, 0) + b"\x80\x00"


def exr():
    return struct.pack("<II", 20000630, 2) + b"channels\x00chlist\x00"


def gif(version):
    return (version + b"\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
            b"!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")


EXIF_JPEG = (b"\xff\xd8\xff\xe1\x00\x16Exif\x00\x00MM\x00*\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00"
             + JPEG[20:])
QUANTISATION_FIRST_JPEG = b"\xff\xd8\xff\xdb\x00\x43\x00" + bytes(range(64)) + b"\xff\xd9"

HEADERS = [
    ("png", PNG),
    ("jpeg", JPEG),  # JFIF
    ("jpeg", EXIF_JPEG),
    ("jpeg", QUANTISATION_FIRST_JPEG),
    ("gif", gif(b"GIF89a")),
    ("gif", gif(b"GIF87a")),
    ("tiff", tiff(b"II")),
    ("tiff", tiff(b"MM")),
    ("rgb", sgi()),
    ("pbm", b"P1\n1 1\n1\n"),
    ("pbm", b"P4\n1 1\n\x80"),
    ("pgm", b"P2\t1 1 255 0\n"),
    ("pgm", b"P5\n1 1\n255\n\x00"),
    ("ppm", b"P3\r\n1 1\n255\n255 0 0\n"),
    ("ppm", b"P6 1 1 255\n\xff\x00\x00"),
    ("rast", sun_raster()),
    ("xbm", b"#define dot_width 1\n#define dot_height 1\nstatic char dot_bits[] = { 0x01 };\n"),
    ("bmp", bmp()),
    ("webp", webp()),
    ("exr", exr()),
    (None, b""),
    (None, b'<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>'),
    (None, b"%PDF-1.4\n%%EOF\n"),
    (None, PNG[:6]),  # a cut-off signature
    (None, b"P7\nWIDTH 1\n"),  # a Netpbm arbitrary map, which is none of the three
    (None, b"RIFF\x24\x00\x00\x00WAVEfmt "),
    (None, b"\xff\xd8\xff\xe0\x00JFIF\x00"),  # the JFIF marker one byte early
]
IDS = [f"{kind}-{i}" for i, (kind, _) in enumerate(HEADERS)]


@pytest.mark.parametrize("kind, data", HEADERS, ids=IDS)
def test_recognises_the_bytes_given(kind, data):
    assert v.imghdr.what(None, data) == kind
    assert v.imghdr.what("not read when the bytes are given", h=bytearray(data)) == kind


@pytest.mark.parametrize("kind, data", HEADERS, ids=IDS)
def test_reads_a_file_by_path_or_stream(tmp_path, kind, data):
    path = tmp_path / "image"
    path.write_bytes(data)
    assert v.imghdr.what(str(path)) == kind
    assert v.imghdr.what(path) == kind
    stream = io.BytesIO(b"leading bytes" + data)
    stream.seek(13)
    assert v.imghdr.what(stream) == kind
    assert stream.tell() == 13


@pytest.mark.skipif(sys.version_info >= (3, 13), reason="the standard library's recogniser is gone from 3.13")
@pytest.mark.parametrize("kind, data", HEADERS, ids=IDS)
def test_agrees_with_the_standard_librarys_recogniser(kind, data):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        import imghdr
    assert imghdr.what(None, data) == v.imghdr.what(None, data) == kind


def test_errors_of_the_inputs(tmp_path):
    with pytest.raises(FileNotFoundError):
        v.imghdr.what(tmp_path / "missing.png")
    with pytest.raises(TypeError):
        v.imghdr.what(None, "text is not bytes")
    with pytest.raises(AttributeError):
        v.imghdr.what(42)


def test_the_name_is_the_kits_module_and_loading_leaves_the_standard_recogniser_alone():
    assert v.imghdr.__name__ == "lumora.views.imghdr" and callable(v.imghdr.what)
    code = "import sys, lumora.views; print('imghdr' in sys.modules)"
    out = subprocess.run([sys.executable, "-W", "error::DeprecationWarning", "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.strip() == "False"


@pytest.mark.parametrize("cls, kind, data", [
    (v.PNGResult, "gif", gif(b"GIF89a")), (v.PNGResult, "bmp", bmp()), (v.JPGResult, "webp", webp()),
    (v.JPGResult, "tiff", tiff(b"MM")),
])
def test_image_results_name_the_type_they_found(cls, kind, data):
    expected = "png" if cls is v.PNGResult else "jpeg"
    with pytest.raises(TypeError) as info:
        cls(io.BytesIO(data))._serialize()
    assert str(info.value) == f"Expected image of type {expected}, but got {kind} instead."


def test_an_image_file_is_recognised_as_the_result_reads_it(tmp_path):
    path = pathlib.Path(tmp_path / "photo.jpg")
    path.write_bytes(EXIF_JPEG)
    assert v.JPGResult.from_path(path)._serialize()["image"]["type"] == "jpeg"
