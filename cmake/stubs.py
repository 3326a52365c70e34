"""Writes a module's type stub, derived from its declarations file.

    stubs.py DECLARATIONS OUT

The declarations file is the module's interface exactly as the runtime runs it (its signatures
and annotations are the module's own); type checkers read a few of its forms otherwise than
Python does. The stub is the same text with only these changes:
- a parameter whose default is None admits None: `x: T = None` becomes `x: T | None = None`
  (a quoted type is unquoted first; a type that admits None already is left as it is);
- names that the stub uses and the `typing` module offers are imported from it where the file
  does not import them;
- assignments to attributes (documentation texts that one function takes from another at load)
  are left out: a stub declares names, and its checker cannot follow such texts;
- a value the runtime makes in C++ (`name = __lumora__.value(...)`) is declared `Any`;
- members that a metaclass adds to each class it makes are declared (RUNTIME_MEMBERS);
- the instance attributes that an `__init__` declares (`self.name: T` before its `...`) are
  declared in the class body, `name: T`, just above that `__init__`;
- a public name of a class's `__slots__` that its body does not declare is declared with the
  type of the `__init__` parameter of that name (`Any` where there is none);
- a member declared `-> None` where a base class declares it with a type that does not admit
  None (a subclass hiding what it inherits) is marked as the deliberate override it is.
"""
import ast
import builtins
import os
import sys
import typing

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "runtime"))
from declarations import instance_attribute  # noqa: E402

# Members a metaclass of the kit sets on every class it makes, by metaclass name, as
# stub declarations (lumora.core._OrderedClass records the names of a class body in order).
RUNTIME_MEMBERS = {"_OrderedClass": ["__fields__: ClassVar[tuple[str, ...]]"]}

OVERRIDE_IGNORE = "  # type: ignore[override]"


def _unquoted(node):
    """The annotation `node`, with a quoted type parsed into its expression."""
    if isinstance(node, ast.Constant) and isinstance(node.value, str):
        return ast.parse(node.value.strip(), mode="eval").body
    return node


def _name(node):
    """The last part of a dotted name (`typing.Optional` gives "Optional"), or None."""
    if isinstance(node, ast.Name):
        return node.id
    if isinstance(node, ast.Attribute):
        return node.attr
    return None


def _admits_none(node, aliases, seen=()):
    """Whether the type `node` admits None (`aliases`: the module's assignments by name)."""
    node = _unquoted(node)
    if isinstance(node, ast.Constant):
        return node.value is None
    if isinstance(node, ast.BinOp) and isinstance(node.op, ast.BitOr):
        return _admits_none(node.left, aliases, seen) or _admits_none(node.right, aliases, seen)
    if isinstance(node, ast.Subscript):
        base = _name(node.value)
        args = node.slice.elts if isinstance(node.slice, ast.Tuple) else [node.slice]
        if base == "Optional":
            return True
        if base == "Union":
            return any(_admits_none(a, aliases, seen) for a in args)
        if base == "Annotated":
            return _admits_none(args[0], aliases, seen)
        return False
    name = _name(node)
    if name in ("Any", "object", "None"):
        return True
    if isinstance(node, ast.Name) and name in aliases and name not in seen:
        return _admits_none(aliases[name], aliases, seen + (name,))
    return False


class _Text:
    """The source as bytes (ast's column offsets count UTF-8 bytes) and edits to it."""

    def __init__(self, source):
        self.data = source.encode("utf-8")
        self.starts = [0]
        for line in self.data.splitlines(keepends=True):
            self.starts.append(self.starts[-1] + len(line))
        self.edits = []

    def at(self, line, col):
        return self.starts[line - 1] + col

    def line_end(self, line):
        end = self.starts[line]
        return end - 1 if self.data[end - 1:end] == b"\n" else end

    def replace(self, start, end, text):
        self.edits.append((start, end, text.encode("utf-8")))

    def segment(self, node):
        return self.data[self.at(node.lineno, node.col_offset):
                         self.at(node.end_lineno, node.end_col_offset)].decode("utf-8")

    def drop_lines(self, node):
        start, end = self.at(node.lineno, 0), self.starts[node.end_lineno]
        head = self.data[start:self.at(node.lineno, node.col_offset)]
        tail = self.data[self.at(node.end_lineno, node.end_col_offset):end]
        if head.strip() or tail.strip():
            raise ValueError(f"line {node.lineno}: a statement to leave out shares its lines")
        self.replace(start, end, "")

    def result(self):
        data = self.data
        for start, end, text in sorted(self.edits, reverse=True):
            data = data[:start] + text + data[end:]
        return data.decode("utf-8")


def _none_defaults(tree, text, aliases):
    for node in ast.walk(tree):
        if not isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
            continue
        a = node.args
        pos = a.posonlyargs + a.args
        pairs = list(zip(pos[len(pos) - len(a.defaults):], a.defaults))
        pairs += [(p, d) for p, d in zip(a.kwonlyargs, a.kw_defaults) if d is not None]
        for param, default in pairs:
            ann = param.annotation
            if ann is None or not (isinstance(default, ast.Constant) and default.value is None):
                continue
            if _admits_none(ann, aliases):
                continue
            inner = ann.value.strip() if isinstance(ann, ast.Constant) else text.segment(ann)
            text.replace(text.at(ann.lineno, ann.col_offset),
                         text.at(ann.end_lineno, ann.end_col_offset), inner + " | None")


def _statements(tree, text):
    """Leaves out attribute assignments; declares values made in C++ as `Any`."""
    bodies = [tree.body] + [n.body for n in ast.walk(tree) if isinstance(n, ast.ClassDef)]
    for body in bodies:
        for stmt in body:
            targets = stmt.targets if isinstance(stmt, ast.Assign) else \
                [stmt.target] if isinstance(stmt, ast.AugAssign) else []
            if any(not isinstance(t, ast.Name) for t in targets):
                text.drop_lines(stmt)
            elif isinstance(stmt, ast.Assign) and isinstance(stmt.value, ast.Call) \
                    and isinstance(stmt.value.func, ast.Attribute) \
                    and isinstance(stmt.value.func.value, ast.Name) \
                    and stmt.value.func.value.id == "__lumora__":
                names = ", ".join(t.id for t in targets)
                text.replace(text.at(stmt.lineno, stmt.col_offset),
                             text.at(stmt.end_lineno, stmt.end_col_offset), f"{names}: Any")


def _classes(tree, text, aliases):
    classes = {n.name: n for n in tree.body if isinstance(n, ast.ClassDef)}

    def returns(cls, name, seen):
        """The return annotation of `name` in `cls` or its bases of this module, or None."""
        for stmt in cls.body:
            if isinstance(stmt, (ast.FunctionDef, ast.AsyncFunctionDef)) and stmt.name == name:
                return stmt.returns
        for base in cls.bases:
            b = classes.get(_name(base)) if isinstance(base, ast.Name) else None
            if b is not None and b.name not in seen:
                found = returns(b, name, seen | {b.name})
                if found is not None:
                    return found
        return None

    for cls in ast.walk(tree):
        if not isinstance(cls, ast.ClassDef):
            continue
        for kw in cls.keywords:
            members = RUNTIME_MEMBERS.get(_name(kw.value), []) if kw.arg == "metaclass" else []
            if members:
                first = cls.body[0]
                doc = isinstance(first, ast.Expr) and isinstance(first.value, ast.Constant) \
                    and isinstance(first.value.value, str)
                indent = " " * first.col_offset
                lines = "".join(indent + m + "\n" for m in members)
                if doc:
                    text.replace(text.starts[first.end_lineno], text.starts[first.end_lineno],
                                 lines)
                else:
                    start = text.at(first.lineno, 0)
                    text.replace(start, start, lines)
        _instance_attributes(cls, text)
        _slot_members(cls, text, aliases)
        for stmt in cls.body:
            if not (isinstance(stmt, (ast.FunctionDef, ast.AsyncFunctionDef))
                    and isinstance(stmt.returns, ast.Constant) and stmt.returns.value is None) \
                    or any(_name(d) in ("setter", "deleter") for d in stmt.decorator_list):
                continue
            bases = [classes.get(_name(b)) for b in cls.bases if isinstance(b, ast.Name)]
            inherited = [returns(b, stmt.name, {b.name}) for b in bases if b is not None]
            if any(r is not None and not _admits_none(r, aliases) for r in inherited):
                end = text.line_end(stmt.lineno)
                if b"#" in text.data[text.at(stmt.lineno, 0):end]:
                    raise ValueError(f"line {stmt.lineno}: a comment on an overriding def")
                text.replace(end, end, OVERRIDE_IGNORE)


def _init(cls):
    return next((s for s in cls.body if isinstance(s, ast.FunctionDef) and s.name == "__init__"),
                None)


def _declared_in_init(cls):
    """The statements of the class's `__init__` that declare instance attributes, by name."""
    init = _init(cls)
    if init is None:
        return {}
    return {name: stmt for stmt in init.body
            for name in [instance_attribute(stmt, init)] if name is not None}


def _instance_attributes(cls, text):
    """Moves the instance attributes declared in `__init__` into the class body."""
    declared = _declared_in_init(cls)
    if not declared:
        return
    init = _init(cls)
    lines = "".join(" " * init.col_offset + f"{name}: {text.segment(stmt.annotation)}\n"
                    for name, stmt in declared.items()) + "\n"
    for stmt in declared.values():
        text.drop_lines(stmt)
    start = text.at(min([init.lineno] + [d.lineno for d in init.decorator_list]), 0)
    text.replace(start, start, lines)


def _slot_members(cls, text, aliases):
    """Declares the public names of the class's `__slots__` that its body leaves undeclared."""
    declared = set(_declared_in_init(cls))
    slots = None
    for stmt in cls.body:
        if isinstance(stmt, ast.Assign) and any(isinstance(t, ast.Name) and t.id == "__slots__"
                                                for t in stmt.targets):
            slots = stmt
        targets = stmt.targets if isinstance(stmt, ast.Assign) else [getattr(stmt, "target", None)]
        declared.update(t.id for t in targets if isinstance(t, ast.Name))
        if isinstance(stmt, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
            declared.add(stmt.name)
    if slots is None or not isinstance(slots.value, (ast.Tuple, ast.List)):
        return
    init = _init(cls)
    params = {}
    if init is not None:
        args = init.args
        positional = args.posonlyargs + args.args
        defaults = [None] * (len(positional) - len(args.defaults)) + args.defaults
        for arg, default in list(zip(positional, defaults)) + list(zip(args.kwonlyargs, args.kw_defaults)):
            if arg.annotation is not None:
                kind = text.segment(_unquoted(arg.annotation)) if not isinstance(arg.annotation, ast.Constant) \
                    else arg.annotation.value
                if isinstance(default, ast.Constant) and default.value is None \
                        and not _admits_none(arg.annotation, aliases):
                    kind += " | None"
                params[arg.arg] = kind
    names = [e.value for e in slots.value.elts if isinstance(e, ast.Constant) and isinstance(e.value, str)]
    lines = "".join(" " * slots.col_offset + f"{name}: {params.get(name, 'Any')}\n" for name in names
                    if not name.startswith("_") and name not in declared)
    if lines:
        text.replace(text.starts[slots.end_lineno], text.starts[slots.end_lineno], lines)


def _names(annotation):
    """The names an annotation uses, its quoted parts included."""
    try:
        annotation = _unquoted(annotation)
    except SyntaxError:  # a text that is no type, as in Literal["a b"]
        return
    for node in ast.walk(annotation):
        if isinstance(node, ast.Name):
            yield node.id
        elif isinstance(node, ast.Constant) and isinstance(node.value, str):
            yield from _names(node)


def _imports(source):
    """`source` with the `typing` names it uses but does not bind imported."""
    tree = ast.parse(source)
    bound, used = set(dir(builtins)), set()
    for node in ast.walk(tree):
        if isinstance(node, (ast.Import, ast.ImportFrom)):
            bound.update((a.asname or a.name).split(".")[0] for a in node.names)
        elif isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
            bound.add(node.name)
        elif isinstance(node, ast.Name):
            (used if isinstance(node.ctx, ast.Load) else bound).add(node.id)
        annotations = [node.annotation] if isinstance(node, (ast.arg, ast.AnnAssign)) else \
            [node.returns] if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)) else []
        used.update(n for a in annotations if a is not None for n in _names(a))
    missing = sorted(n for n in used - bound if hasattr(typing, n))
    if not missing:
        return source
    # After the module docstring and any `from __future__` imports.
    body, i = tree.body, 0
    if body and isinstance(body[0], ast.Expr) and isinstance(body[0].value, ast.Constant):
        i = 1
    while i < len(body) and isinstance(body[i], ast.ImportFrom) and body[i].module == "__future__":
        i += 1
    lines = source.splitlines(keepends=True)
    at = body[i].lineno - 1 if i < len(body) else len(lines)
    lines.insert(at, "from typing import " + ", ".join(missing) + "\n")
    return "".join(lines)


def derive_stub(source):
    """The type stub derived from a declarations file's text."""
    tree = ast.parse(source)
    aliases = {t.id: n.value for n in tree.body if isinstance(n, ast.Assign)
               for t in n.targets if isinstance(t, ast.Name)}
    text = _Text(source)
    _none_defaults(tree, text, aliases)
    _statements(tree, text)
    _classes(tree, text, aliases)
    return _imports(text.result())


def main(argv):
    source, output = argv
    stub = derive_stub(open(source, encoding="utf-8").read())
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output, "w", encoding="utf-8") as out:
        out.write(stub)


if __name__ == "__main__":
    main(sys.argv[1:])
