"""A process that used the module ends cleanly: nothing it keeps outlives the interpreter."""
import os
import subprocess
import sys
import textwrap

USE_EVERY_FUNCTION = textwrap.dedent("""
    import base64, io, json, struct
    from lumora.core import File
    from lumora.external.dynamo import DynamoFile, convert_geometry_to_glb, get_dynamo_result

    script = {"View": {"NodeViews": [{"Name": "a", "Id": "n-1"}]}, "Nodes": [{"Id": "n-1"}]}
    dyn = DynamoFile(File.from_data(json.dumps(script).encode()))
    dyn.update("a", 3)
    dyn.generate()
    xml = b'<R><Node guid="n-1"><output0 value="7"/></Node></R>'
    assert get_dynamo_result(io.BytesIO(xml), "n1") == "7"
    point = base64.b64encode(struct.pack("<3f", 1, 2, 3)).decode()
    colour = base64.b64encode(bytes(4)).decode()
    entry = {"TriangleVertices": "", "LineStripVertices": "", "PointVertices": point,
             "PointVertexColors": colour}
    convert_geometry_to_glb(File.from_data(json.dumps([{"Id": "x", "GeometryEntries": [entry]}]).encode()), ["x"])
    print("done")
""")


def test_process_that_used_the_module_exits_cleanly():
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    done = subprocess.run([sys.executable, "-c", USE_EVERY_FUNCTION], env=env, capture_output=True, text=True,
                          timeout=120)
    assert (done.returncode, done.stdout.strip()) == (0, "done"), done.stderr
