"""Kit call overhead against plain Python with the same signatures (ratios, one run)."""
import timeit
import types

import _rt_testmod as kit


def positional(a, b, c=3):
    return (a, b, c)


def kwonly(a, *, b, c=None):
    return (a, b, c)


class Point:
    def __init__(self, x: float, y: float = 0) -> None:
        self._x = x
        self._y = y

    @property
    def x(self) -> float:
        return self._x


# Both sides are reached the same way: as attributes of a module.
py = types.ModuleType("plain")
py.positional, py.kwonly, py.Point = positional, kwonly, Point

kit_point, py_point = kit.Point(1.0), Point(1.0)
NAMES = {"kit": kit, "py": py, "kit_point": kit_point, "py_point": py_point}

# Each statement is timed as written (no wrapper around it), both sides reaching their names the
# same way; `a == b` of the sides' results is checked first.
CASES = [
    ("function call, positional", "kit.positional(1, 2)", "py.positional(1, 2)"),
    ("function call, keywords", "kit.kwonly(1, b=2)", "py.kwonly(1, b=2)"),
    ("class construction", "kit.Point(1.0, 2.0)", "py.Point(1.0, 2.0)"),
    ("property read", "kit_point.x", "py_point.x"),
]


def same(kit_statement, py_statement):
    a, b = eval(kit_statement, NAMES), eval(py_statement, NAMES)
    if isinstance(b, Point):
        return (a.x, a._y) == (b.x, b._y)
    return a == b


def best_of_turns(kit_statement, py_statement, number=200_000, repeat=7):
    """Best seconds per run of either statement, timed in turns (kit, plain, kit, plain, ...)."""
    kit_timer = timeit.Timer(kit_statement, globals=NAMES)
    py_timer = timeit.Timer(py_statement, globals=NAMES)
    kit_times, py_times = [], []
    for _ in range(repeat):
        kit_times.append(kit_timer.timeit(number))
        py_times.append(py_timer.timeit(number))
    return min(kit_times) / number, min(py_times) / number


def main():
    for name, kit_statement, py_statement in CASES:
        assert same(kit_statement, py_statement), name
        k, p = best_of_turns(kit_statement, py_statement)
        goal = f"  goal <= 1 {'met' if k <= p else 'NOT met'}" if name == "class construction" else ""
        print(f"{name:28s} kit {k * 1e9:7.1f} ns  python {p * 1e9:7.1f} ns  ratio {k / p:.2f}{goal}")


if __name__ == "__main__":
    main()
