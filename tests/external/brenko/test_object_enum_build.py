"""Every enumeration of the Brenko object module equals the one Python's EnumType makes from
the same class statement of the declarations: class namespace (order included), members,
lookups, text forms and pickling."""
import ast
import builtins
import copy
import enum
import pathlib
import pickle

import pytest

import lumora.external.brenko.object as o

DECLARATIONS = pathlib.Path(__file__).parents[3] / "src/external/brenko/object/object.pyi"


def _keep_docstring(cls):
    """The class's docstring as written, as the declarations keep it: 3.13's compiler strips
    its indentation, so it is set again right after itself (the name keeps its place)."""
    first = cls.body[0] if cls.body else None
    if isinstance(first, ast.Expr) and isinstance(first.value, ast.Constant) and \
            isinstance(first.value.value, str):
        cls.body.insert(1, ast.Assign(targets=[ast.Name(id="__doc__", ctx=ast.Store())],
                                      value=ast.Constant(first.value.value)))


def _enum_statements():
    """(qualname, module AST holding only that enumeration inside its enclosing classes)."""
    found = []

    def walk(node, outer):
        for child in node.body:
            if not isinstance(child, ast.ClassDef):
                continue
            if any(isinstance(b, ast.Name) and b.id == "Enum" for b in child.bases):
                _keep_docstring(child)
                stmt = child
                for parent in reversed(outer):
                    stmt = ast.ClassDef(name=parent.name, bases=[], keywords=[], body=[stmt],
                                        decorator_list=[])
                tree = ast.fix_missing_locations(ast.Module(body=[stmt], type_ignores=[]))
                found.append((".".join([p.name for p in outer] + [child.name]), tree))
            walk(child, outer + [child])

    walk(ast.parse(DECLARATIONS.read_text()), [])
    return found


STATEMENTS = _enum_statements()


def _reference(qualname, tree):
    ns = {"__name__": o.__name__, "Enum": enum.Enum}
    exec(compile(tree, str(DECLARATIONS), "exec"), ns)
    obj = ns
    for part in qualname.split("."):
        obj = obj[part] if isinstance(obj, dict) else getattr(obj, part)
    return obj


def _kit(qualname):
    obj = o
    for part in qualname.split("."):
        obj = getattr(obj, part)
    return obj


def _member_layout(m, cls):
    assert type(m) is cls
    items = list(vars(m).items())
    assert items[2] == ("__objclass__", cls)
    return [(k, v) for k, v in items if k != "__objclass__"] + [("repr", repr(m)), ("str", str(m)),
                                                                ("format", format(m)), ("hash", hash(m))]


def _shared(value):
    """An entry that EnumType takes from enum.Enum: from 3.12 on each class has its own
    staticmethod wrapper of `_generate_next_value_`, around the same function."""
    return value.__func__ if isinstance(value, staticmethod) else value


def _class_layout(cls):
    """The class namespace with members and maps spelled out; other entries as objects."""
    out = []
    for key, value in cls.__dict__.items():
        if key == "_generate_next_value_":
            value = (type(value), _shared(value))
        elif isinstance(value, cls):
            value = ("member", _member_layout(value, cls))
        elif key in ("_member_map_", "_value2member_map_"):
            value = [(k, m._name_) for k, m in value.items()]
        out.append((key, value))
    return out


@pytest.mark.parametrize("qualname,tree", STATEMENTS, ids=[q for q, _ in STATEMENTS])
def test_enum_is_the_one_enum_type_makes(qualname, tree):
    ref = _reference(qualname, tree)
    kit = _kit(qualname)
    assert type(kit) is type(ref) is enum.EnumType
    assert kit.__bases__ == ref.__bases__ == (enum.Enum,)
    assert kit.__mro__[1:] == ref.__mro__[1:]
    for attr in ("__name__", "__qualname__", "__module__", "__doc__"):
        assert getattr(kit, attr) == getattr(ref, attr)
    assert _class_layout(kit) == _class_layout(ref)
    # Entries that are shared objects are the same objects.
    for key in ("_generate_next_value_", "_new_member_", "_use_args_", "_member_type_", "_value_repr_",
                "__new__"):
        assert _shared(kit.__dict__[key]) is _shared(ref.__dict__[key])
    assert dir(kit) == dir(ref)
    assert list(kit.__members__) == list(ref.__members__)
    assert [m.name for m in kit] == [m.name for m in ref] == ref._member_names_
    assert len(kit) == len(ref)
    for r in ref:
        m = kit[r.name]
        assert (m.name, m.value) == (r.name, r.value)
        assert kit(r.value) is m and getattr(kit, r.name) is m and m in kit
        assert dir(m) == dir(r)
        assert pickle.loads(pickle.dumps(m)) is m
        assert copy.copy(m) is m and copy.deepcopy(m) is m
    missing = max(m.value for m in ref) + 1
    with pytest.raises(ValueError) as kit_error:
        kit(missing)
    with pytest.raises(ValueError) as ref_error:
        ref(missing)
    assert str(kit_error.value) == str(ref_error.value)
    with pytest.raises(AttributeError, match="cannot reassign member"):
        setattr(kit, ref._member_names_[0], 0)


def test_module_keeps_the_builtins():
    assert o.__dict__["__builtins__"] is builtins.__dict__
