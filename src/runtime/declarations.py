"""Turns a module's declarations file into code that makes runtime functions.

Every `def` at module or class level gets one innermost decorator,
`__lumora__.body(kind, computed, in_class, doc)`, which replaces the Python function by a runtime
function with the C++ body registered under its qualified name. Docstrings are kept exactly as
written, whatever the compiler makes of them (from 3.13 on it strips their indentation): a
function's is passed to its decorator, a class's and the module's are set again as `__doc__`
right after the docstring (so the name keeps its place in the namespace). An `__init__` may
declare the instance attributes it sets, as `self.name: T` statements before its `...`: they are
for the derived stub alone (cmake/stubs.py) and are left out of the code. The build compiles each
declarations file with `compile_declarations` and embeds the marshalled code, which the
runtime (rt.cpp, `Module::run_declarations`) runs in the module namespace with `__lumora__`
bound; declarations given as text are compiled by `compile_declarations` first.
"""

import ast
import marshal
from importlib.util import MAGIC_NUMBER


def _literal(node):
    try:
        ast.literal_eval(node)
        return True
    except Exception:
        return False


def _docstring(body):
    """The docstring statement that opens `body`, or None."""
    if body and isinstance(body[0], ast.Expr) and isinstance(body[0].value, ast.Constant) \
            and isinstance(body[0].value.value, str):
        return body[0]
    return None


def _set_doc(body, after):
    """Sets `__doc__` to the docstring's text as written, in `body` after statement `after`."""
    doc = body[0]
    assign = ast.Assign(targets=[ast.Name(id="__doc__", ctx=ast.Store())],
                        value=ast.Constant(doc.value.value))
    for n in ast.walk(assign):
        ast.copy_location(n, doc)
    body.insert(after + 1, assign)


def instance_attribute(stmt, init):
    """The name of the instance attribute that `stmt` declares in `__init__` `init`
    (`self.name: T`), or None."""
    params = init.args.posonlyargs + init.args.args
    if isinstance(stmt, ast.AnnAssign) and stmt.value is None \
            and isinstance(stmt.target, ast.Attribute) and isinstance(stmt.target.value, ast.Name) \
            and params and stmt.target.value.id == params[0].arg:
        return stmt.target.attr
    return None


class _Declare(ast.NodeTransformer):
    def __init__(self, filename):
        self.filename = filename
        self.scopes = []

    def visit_Module(self, node):
        self.generic_visit(node)
        if _docstring(node.body):
            # After the docstring and any `from __future__` imports, which must come first.
            last = 0
            while last + 1 < len(node.body) and isinstance(node.body[last + 1], ast.ImportFrom) \
                    and node.body[last + 1].module == "__future__":
                last += 1
            _set_doc(node.body, last)
        return node

    def visit_ClassDef(self, node):
        self.scopes.append("class")
        self.generic_visit(node)
        self.scopes.pop()
        if _docstring(node.body):
            _set_doc(node.body, 0)
        return node

    def visit_FunctionDef(self, node):
        body = node.body
        doc = _docstring(body)
        if doc:
            body = body[1:]
        if node.name == "__init__":
            body = [s for s in body if instance_attribute(s, node) is None]
            node.body = ([doc] if doc else []) + body
        if not (len(body) == 1 and isinstance(body[0], ast.Expr)
                and isinstance(body[0].value, ast.Constant) and body[0].value.value is Ellipsis):
            raise SyntaxError("the body of the declaration %r must be '...'" % node.name,
                              (self.filename, node.lineno, node.col_offset + 1, None))
        kind = ""
        for d in node.decorator_list:
            if isinstance(d, ast.Attribute) and d.attr in ("setter", "deleter"):
                kind = d.attr
        a = node.args
        pos = a.posonlyargs + a.args
        computed = [p.arg for p, d in zip(pos[len(pos) - len(a.defaults):], a.defaults)
                    if not _literal(d)]
        computed += [p.arg for p, d in zip(a.kwonlyargs, a.kw_defaults)
                     if d is not None and not _literal(d)]
        in_class = bool(self.scopes) and self.scopes[-1] == "class"
        call = ast.Call(
            func=ast.Attribute(value=ast.Name(id="__lumora__", ctx=ast.Load()), attr="body",
                               ctx=ast.Load()),
            args=[ast.Constant(kind), ast.Tuple([ast.Constant(c) for c in computed], ast.Load()),
                  ast.Constant(in_class), ast.Constant(doc.value.value if doc else None)],
            keywords=[])
        # The decorator stands on the def's own line, so locations need no second pass.
        for n in ast.walk(call):
            ast.copy_location(n, node)
            n.end_lineno, n.end_col_offset = node.lineno, node.col_offset
        node.decorator_list.append(call)
        return node

    visit_AsyncFunctionDef = visit_FunctionDef


def compile_declarations(source, filename):
    """The code object of a declarations file, ready to run."""
    tree = _Declare(filename).visit(ast.parse(source, filename))
    return compile(tree, filename, "exec")


def marshal_declarations(source, filename):
    """The interpreter's magic number followed by the marshalled code."""
    return MAGIC_NUMBER + marshal.dumps(compile_declarations(source, filename))

