"""A small app run against an installed wheel: every compiled module imports, a beam is extruded
and exported as a binary glTF scene that trimesh reads back, and a gzip value is inflated by the
streamed result reader (the module that links ISA-L).

    python wheel-app.py lumora.geometry lumora.errors ...   (the modules the sources build)
"""

import base64
import ctypes
import gzip
import importlib
import importlib.machinery
import io
import json
import pathlib
import sys

import lumora

# The machine's libisal.so.2 is hidden: a module that still needs it fails to import below.
try:
    ctypes.CDLL("libisal.so.2")
except OSError as error:
    print("libisal.so.2 of the machine cannot be loaded:", error)
else:
    sys.exit("libisal.so.2 of the machine is not hidden")

package = pathlib.Path(lumora.__file__).parent
built = sorted({
    ".".join(("lumora", *path.relative_to(package).parent.parts, path.name.split(".")[0]))
    for suffix in importlib.machinery.EXTENSION_SUFFIXES for path in package.rglob("*" + suffix)})
expected = sorted(sys.argv[1:])
if built != expected:
    sys.exit(f"the wheel's compiled modules differ from the sources' ones:\n"
             f"  only in the wheel: {sorted(set(built) - set(expected))}\n"
             f"  missing: {sorted(set(expected) - set(built))}")
for name in built:
    module = importlib.import_module(name)
    # A stub beside each module (the declarations file) and py.typed make the package typed.
    stub = pathlib.Path(module.__file__).with_name(name.rsplit(".", 1)[1] + ".pyi")
    if not stub.is_file():
        sys.exit(f"{name} has no type stub beside it")
if not (package / "py.typed").is_file():
    sys.exit("the package has no py.typed")
print(f"{len(built)} modules import from {package}")

import trimesh  # noqa: E402
from lumora.external import fenwix  # noqa: E402
from lumora.geometry import Line, Point, Polygon, _GLTF  # noqa: E402

profile = Polygon([Point(0, 0), Point(0, 1), Point(1, 1), Point(1, 0)])
beam = profile.extrude(Line(Point(0, 0, 0), Point(0, 0, 10)))
glb = _GLTF.to_gltf(beam).getvalue_binary()
scene = trimesh.load(io.BytesIO(glb), file_type="glb")
bounds = scene.bounds.tolist()
if [[round(v, 9) for v in corner] for corner in bounds] != [[0, 0, 0], [1, 1, 10]]:
    sys.exit(f"the exported beam has the bounds {bounds}")
print(f"GLB of {len(glb)} bytes, bounds {bounds}")


class Document:
    def __init__(self, data):
        self.data = data

    def open_binary(self):
        return io.BytesIO(self.data)


body = b"lumora " * 10_000
result = json.dumps({"report": base64.b64encode(gzip.compress(body)).decode()}).encode()
inflated = fenwix._StreamedDict(Document(result), "utf-8").get_value_as_file("report", decompress=True)
if inflated.getvalue_binary() != body:
    sys.exit("the gzip value inflated to other bytes")
print(f"gzip value inflated to {len(body)} bytes")
