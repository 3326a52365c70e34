"""DynamoFile: node look-up by name, input updates and the generated script."""
import inspect
import json
from typing import BinaryIO

import pytest

from lumora.core import File
from lumora.external import dynamo
from lumora.external.dynamo import DynamoFile


def script(views, nodes, **extra):
    return {"Uuid": "abc", "Nodes": nodes, **extra, "View": {"NodeViews": views, "Zoom": 1.0}}


def dyn(document):
    return DynamoFile(File.from_data(json.dumps(document).encode("utf-8")))


@pytest.fixture
def two_nodes():
    return script(
        views=[{"Name": "Length", "Id": "id-1"}, {"Name": "Area", "Id": "id-2"}],
        nodes=[{"Id": "id-1", "InputValue": 1.5, "NodeType": "NumberInputNode"},
               {"Id": "id-2", "NodeType": "CodeBlockNode"}])


def test_module_namespace_in_load_order():
    names = [n for n in vars(dynamo) if not n.startswith("__")]
    assert names[-3:] == ["DynamoFile", "get_dynamo_result", "convert_geometry_to_glb"]
    assert names.index("trimesh_logger") == names.index("DynamoFile") - 1
    assert dynamo.trimesh_logger is __import__("logging").getLogger("trimesh")
    assert dynamo.File is File


def test_signatures_and_documentation():
    assert str(inspect.signature(DynamoFile.update)) == "(self, name: str, value: Any) -> None"
    assert str(inspect.signature(DynamoFile.get_node_id)) == "(self, name: str) -> str"
    assert inspect.signature(DynamoFile.generate).return_annotation is File
    assert dynamo.get_dynamo_result.__annotations__ == {"file": BinaryIO, "id_": str, "return": str}
    sig = inspect.signature(dynamo.convert_geometry_to_glb)
    assert list(sig.parameters) == ["file", "filter"] and sig.parameters["filter"].default is None
    assert DynamoFile.get_node_id.__doc__.startswith("Retrieve the unique node id by name.")
    assert "Name of the node." in DynamoFile.get_node_id.__doc__
    assert "Dynamo input file (.dyn)." in DynamoFile.__init__.__doc__
    assert DynamoFile.generate.__doc__ == "Generate the (updated) Dynamo input file."
    assert dynamo.get_dynamo_result.__doc__.startswith(
        "Extract results from a Dynamo output file (.xml) by means of a node 'id'")


def test_get_node_id_and_update_in_place(two_nodes):
    file = dyn(two_nodes)
    assert file.get_node_id("Area") == "id-2"
    file.update("Length", 7)
    file.update("Area", [1, 2])
    nodes = file._data["Nodes"]
    # An existing member keeps its place, a new one comes last.
    assert list(nodes[0]) == ["Id", "InputValue", "NodeType"] and nodes[0]["InputValue"] == 7
    assert list(nodes[1]) == ["Id", "NodeType", "InputValue"] and nodes[1]["InputValue"] == [1, 2]


@pytest.mark.parametrize("name", ["length", " Length", "Length ", "Other", None, "Length\x00", "\udc80"])
def test_name_not_found(two_nodes, name):
    file = dyn(two_nodes)
    message = f"Could not find Node with name '{name}'"
    with pytest.raises(ValueError, match=f"^{message}$".replace("(", r"\(")):
        file.get_node_id(name)
    with pytest.raises(ValueError, match="^" + message + "$"):
        file.update(name, 1)


def test_first_of_duplicates_wins():
    file = dyn(script(views=[{"Name": "A", "Id": "x"}, {"Name": "A", "Id": "y"}],
                      nodes=[{"Id": "x", "InputValue": 0}, {"Id": "x", "InputValue": 0},
                             {"Id": "y", "InputValue": 0}]))
    assert file.get_node_id("A") == "x"
    file.update("A", 5)
    assert [n["InputValue"] for n in file._data["Nodes"]] == [5, 0, 0]


def test_none_name_matches_null_and_null_id_is_returned():
    file = dyn(script(views=[{"Name": None, "Id": None}], nodes=[{"Id": None}]))
    assert file.get_node_id(None) is None
    file.update(None, "v")
    assert file._data["Nodes"][0]["InputValue"] == "v"


def test_id_in_views_but_not_in_nodes_leaves_document_unchanged():
    document = script(views=[{"Name": "A", "Id": "x"}], nodes=[{"Id": "z"}])
    file = dyn(document)
    with pytest.raises(ValueError, match="^Could not find Node with name 'A'$"):
        file.update("A", 1)
    assert file._data == document


@pytest.mark.parametrize("bad_id", [3, 1.5, ["x"], {"a": 1}, True])
def test_node_id_of_another_type_is_refused(bad_id):
    file = dyn(script(views=[{"Name": "A", "Id": bad_id}], nodes=[]))
    with pytest.raises(TypeError):
        file.get_node_id("A")


@pytest.mark.parametrize("name", [1, b"A", ["A"]])
def test_name_type_is_checked_before_reading(name):
    file = DynamoFile.__new__(DynamoFile)  # no _data: the check must come first
    for call in (lambda: file.get_node_id(name), lambda: file.update(name, 1)):
        with pytest.raises(TypeError, match="Argument 'name' has incorrect type"):
            call()


def test_str_subclass_name_is_refused(two_nodes):
    class Name(str):
        pass

    with pytest.raises(TypeError, match=r"expected str, got Name"):
        dyn(two_nodes).get_node_id(Name("Area"))


@pytest.mark.parametrize("document, key", [
    ({"Nodes": []}, "View"),
    ({"View": {}, "Nodes": []}, "NodeViews"),
    ({"View": {"NodeViews": [{"Id": "x"}]}}, "Name"),
    ({"View": {"NodeViews": [{"Name": "A"}]}}, "Id"),
])
def test_missing_members_are_key_errors(document, key):
    with pytest.raises(KeyError, match=key):
        dyn(document).get_node_id("A")


def test_missing_nodes_member_is_key_error():
    file = dyn({"View": {"NodeViews": [{"Name": "A", "Id": "x"}]}})
    with pytest.raises(KeyError, match="Nodes"):
        file.update("A", 1)


def test_invalid_json_is_refused():
    with pytest.raises(ValueError):
        DynamoFile(File.from_data(b"{not json"))


@pytest.mark.parametrize("encoding", ["utf-8", "utf-8-sig", "utf-16", "utf-32"])
def test_encodings_are_recognised(two_nodes, encoding):
    file = DynamoFile(File.from_data(json.dumps(two_nodes).encode(encoding)))
    assert file.get_node_id("Length") == "id-1"


def test_generate_is_indented_ascii_json_in_document_order():
    document = script(views=[{"Name": "Lengte \u00e9\u00e9n", "Id": "a"}],
                      nodes=[{"Id": "a", "InputValue": 0.1, "Empty": {}, "List": [], "Big": 1e16}])
    file = dyn(document)
    file.update("Lengte \u00e9\u00e9n", 3.0)
    data = file.generate().getvalue_binary()
    assert data == json.dumps(file._data, indent=2).encode("ascii")
    text = data.decode("ascii")
    assert "\\u00e9\\u00e9n" in text and '"InputValue": 3.0' in text and '"Big": 1e+16' in text
    assert '"Empty": {}' in text and '"List": []' in text
    assert all(line == line.rstrip() for line in text.splitlines())
    assert json.loads(data) == file._data
    assert list(json.loads(data)) == ["Uuid", "Nodes", "View"]


def test_generate_twice_and_later_updates(two_nodes):
    file = dyn(two_nodes)
    first, second = file.generate(), file.generate()
    assert first is not second and first.getvalue_binary() == second.getvalue_binary()
    file.update("Length", 99)
    assert json.loads(first.getvalue_binary())["Nodes"][0]["InputValue"] == 1.5
    assert json.loads(file.generate().getvalue_binary())["Nodes"][0]["InputValue"] == 99


def test_round_trip_changes_only_layout():
    source = '{"Nodes":[{"Id":"a","InputValue":1.50}],"View":{"NodeViews":[{"Name":"A","Id":"a"}]}}'
    data = dyn(json.loads(source)).generate().getvalue_binary()
    assert json.loads(data) == json.loads(source)


def test_unserialisable_value_fails_in_generate_not_update(two_nodes):
    file = dyn(two_nodes)
    marker = object()
    file.update("Length", marker)
    assert file._data["Nodes"][0]["InputValue"] is marker
    with pytest.raises(TypeError):
        file.generate()
