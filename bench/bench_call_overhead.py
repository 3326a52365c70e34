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

CASES = [
    ("function call, positional", lambda: kit.positional(1, 2), lambda: py.positional(1, 2)),
    ("function call, keywords", lambda: kit.kwonly(1, b=2), lambda: py.kwonly(1, b=2)),
    ("class construction", lambda: kit.Point(1.0, 2.0), lambda: py.Point(1.0, 2.0)),
]


def best(fn, number=200_000, repeat=5):
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number


def main():
    kit_point, py_point = kit.Point(1.0), Point(1.0)
    cases = CASES + [("property read", lambda: kit_point.x, lambda: py_point.x)]
    for name, kit_fn, py_fn in cases:
        k, p = best(kit_fn), best(py_fn)
        goal = f"  goal <= 1 {'met' if k <= p else 'NOT met'}" if name == "class construction" else ""
        print(f"{name:28s} kit {k * 1e9:7.1f} ns  python {p * 1e9:7.1f} ns  ratio {k / p:.2f}{goal}")


if __name__ == "__main__":
    main()
