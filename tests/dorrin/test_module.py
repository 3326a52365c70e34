"""What loading the module defines: names in order, constants and documentation."""

import inspect
import os
import subprocess
import sys

import pytest

NAMES = [
    "datetime", "hashlib", "json",
    "EntityNotFoundError", "InternalError", "EntityCreateError", "EntityDeleteError", "EntityReviseError",
    "_Context", "File", "_MultipartEncoder", "_get_requests_headers", "_get_requests_user_agent_header",
    "_get_api_endpoint",
    "Munch",
    "_DEFAULT_PAGINATION_LIMIT", "_REQUEST_TIMEOUT", "_PRIVILEGED_PARAM_DESCRIPTION",
    "_serialize_target", "_memoize",
    "FileResource", "_FileResource", "User", "EntityType", "_ResolvedEntity", "EntityRevision", "Entity",
    "EntityList", "_API", "API",
]

PRIVILEGED_METHODS = [
    ("Entity", "parent"), ("Entity", "children"), ("Entity", "siblings"), ("Entity", "create_child"),
    ("Entity", "delete"), ("Entity", "set_params"), ("Entity", "rename"),
    ("_API", "get_entity"), ("_API", "get_root_entities"), ("_API", "get_entity_parent"),
    ("_API", "get_entity_children"), ("_API", "get_entity_siblings"), ("_API", "create_child_entity"),
    ("_API", "get_entity_revisions"), ("_API", "delete_entity"), ("_API", "set_entity_params"),
    ("_API", "rename_entity"), ("_API", "get_entities_by_type"), ("_API", "generate_upload_url"),
]


def test_names_in_load_order(dorrin):
    assert [name for name in vars(dorrin) if not name.startswith("__")] == NAMES


def test_constants(dorrin):
    assert dorrin._DEFAULT_PAGINATION_LIMIT == 100 and dorrin._REQUEST_TIMEOUT == 10
    text = dorrin._PRIVILEGED_PARAM_DESCRIPTION
    assert text.startswith("\n:param privileged: bypass the user access restrictions managed by the admin of an "
                           "application.\n")
    assert "uses_privileged_api" in text and text.endswith("\n")


def test_classes_are_plain_python_classes(dorrin):
    assert dorrin.API.__mro__ == (dorrin.API, dorrin._API, object)
    for name in ("FileResource", "User", "EntityType", "Entity", "EntityList", "_API"):
        assert getattr(dorrin, name).__bases__ == (object,) and type(getattr(dorrin, name)) is type


@pytest.mark.parametrize("cls, method", PRIVILEGED_METHODS)
def test_privileged_documentation(dorrin, cls, method):
    doc = getattr(getattr(dorrin, cls), method).__doc__
    assert doc.startswith(" ") and doc.endswith(dorrin._PRIVILEGED_PARAM_DESCRIPTION + "\n")


def test_entity_file_documentation(dorrin):
    doc = dorrin._API.get_entity_file.__doc__
    assert doc.startswith(" Get the file of the entity with given id.\n")
    assert dorrin._PRIVILEGED_PARAM_DESCRIPTION + "\n\n:return: File object (SourceType.URL)\n" in doc
    assert doc.endswith(":raises ValueError: if file does not have a file associated with it.\n")


def test_api_constructor_documents_thirteen_methods(dorrin):
    listed = [line.split("::")[1].strip() for line in dorrin.API.__init__.__doc__.splitlines()]
    assert listed == ["get_entity", "get_entities_by_type", "get_root_entities", "get_entity_parent",
                      "get_entity_children", "get_entity_siblings", "get_entity_revisions", "get_entity_file",
                      "get_current_user", "create_child_entity", "delete_entity", "rename_entity",
                      "set_entity_params"]


@pytest.mark.parametrize("cls, method, signature", [
    ("_API", "get_entity", "(self, id_: int, *, privileged: bool = False)"),
    ("_API", "create_child_entity",
     "(self, parent_entity_id: int, entity_type_name: str, name: str, *, params: dict = None, "
     "privileged: bool = False, **kwargs)"),
    ("_API", "_generate_temporary_file_urls", "(self, file_name: str = '', view_type: str = None)"),
    ("EntityList", "__init__",
     "(self, api: '_API', relation: str, origin: lumora.dorrin.Entity | None, "
     "entity_type_names: list[str] | None, include_params: bool, *, privileged: bool = False)"),
    ("User", "__init__", "(self, *, first_name: str, last_name: str, email: str, job_title: str)"),
])
def test_signatures(dorrin, cls, method, signature):
    text = str(inspect.signature(getattr(getattr(dorrin, cls), method)))
    assert text.split(" -> ")[0] == signature


def _run(code, *paths):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join([*map(str, paths), *sys.path]))
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env)


def test_munch_is_bound_without_warnings_and_filters_are_restored(tmp_path):
    (tmp_path / "munch.py").write_text(
        "import warnings\nwarnings.warn('munch warns', DeprecationWarning)\nclass Munch(dict):\n    pass\n")
    result = _run(
        "import warnings\n"
        "import lumora.core, lumora.errors\n"
        "warnings.simplefilter('error')\n"
        "before = list(warnings.filters)\n"
        "from lumora import dorrin\n"
        "assert list(warnings.filters) == before, 'filters changed'\n"
        "print(dorrin.Munch.__module__)\n", tmp_path)
    assert result.stdout.strip() == "munch", result.stderr


def test_loading_needs_the_context_cache():
    result = _run(
        "from lumora import core\n"
        "del core._Context.api_local_cache\n"
        "try:\n"
        "    from lumora import dorrin\n"
        "except AttributeError:\n"
        "    print('refused')\n")
    assert result.stdout.strip() == "refused", result.stderr
