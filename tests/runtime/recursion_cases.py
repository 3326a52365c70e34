"""Python code that recurses through a kit call without end, beside a plain-Python stand-in of
the same code: each case is a pair of functions that build the input and return the call.

The kit side of each pair calls the kit where the stand-in calls plain Python code that does what
the kit does with its arguments (a float() of a number, a len() and indexing of a sequence, a
read() of a file-like, a callback called, an attribute read), so that both recurse through the
same Python code and differ only in the kit call."""
import functools
import io
import json


# --- plain stand-ins of the kit's classes and functions


class PlainPoint:
    def __init__(self, x, y, z=0):
        self.x, self.y, self.z = float(x), float(y), float(z)


class PlainVector(PlainPoint):
    def dot(self, other):
        return self.x * other.x + self.y * other.y + self.z * other.z


class PlainItem:
    def __init__(self, label, value, subgroup=None):
        self.label, self.value, self.subgroup = label, value, subgroup


def plain_rgb_to_hex(red, green, blue, include_hashtag=True):
    text = "".join(format(c, "02x") for c in (red, green, blue))
    return "#" + text if include_hashtag else text


def plain_polygon(points):
    return [points[i] for i in range(len(points))]


def plain_obj(file):
    return file.read().splitlines()


def plain_callback(callback, params):
    # The kit keeps a callback's failure as a callback exception of the field.
    try:
        return callback(params)
    except Exception:
        return None


def plain_field_check(minimum, value):
    bound = plain_callback(minimum, value) if callable(minimum) else minimum
    return bound is None or value >= bound


def plain_options(options, params):
    found = plain_callback(options, params) if callable(options) else options
    return list(found or [])


def plain_memoize(fun):
    cache = {}

    @functools.wraps(fun)
    def wrapper(*args, **kwargs):
        key = json.dumps({"name": fun.__name__, "api_instance": args[0].__dict__,
                          "args": list(args[1:]), "kwargs": kwargs}, sort_keys=True)
        if key not in cache:
            cache[key] = fun(*args, **kwargs)
        return cache[key]
    return wrapper


def outcome(call):
    """How a call ends: "ok", "RecursionError" (the interpreter's own message), or the error."""
    try:
        call()
        return "ok"
    except RecursionError as e:
        return "RecursionError" if str(e).startswith("maximum recursion depth exceeded") else repr(e)
    except BaseException as e:
        return repr(e)


# --- the cases: name -> (kit, plain); each builds its input and returns the call


def _walk(step):
    def walk(k):
        step()
        return walk(k + 1)
    return lambda: walk(0)


def point_walk(kit):
    if kit:
        from lumora import geometry as g
        return _walk(lambda: g.Point(1.0, 2.0))
    return _walk(lambda: PlainPoint(1.0, 2.0))


def data_item_walk(kit):
    if kit:
        from lumora import views as v
        return _walk(lambda: v.DataItem("a", 1))
    return _walk(lambda: PlainItem("a", 1))


def dot_walk(kit):
    if kit:
        from lumora import geometry as g
        a, b = g.Vector(1, 2, 3), g.Vector(4, 5, 6)
    else:
        a, b = PlainVector(1, 2, 3), PlainVector(4, 5, 6)
    return _walk(lambda: a.dot(b))


def _number(make):
    # A number whose conversion makes another one of its kind.
    class Number:
        def __float__(self):
            make(Number())
            return 1.0

        def __index__(self):
            make(Number())
            return 1

        def __format__(self, spec):
            make(Number())
            return format(1, spec)
    return lambda: make(Number())


def point_float(kit):
    if kit:
        from lumora import geometry as g
        return _number(lambda n: g.Point(n, 1.0))
    return _number(lambda n: PlainPoint(n, 1.0))


def rgb_format(kit):
    if kit:
        import warnings
        from lumora import geometry as g
        warnings.simplefilter("ignore")
        return _number(lambda n: g.rgb_to_hex(n, 0, 0))
    return _number(lambda n: plain_rgb_to_hex(n, 0, 0))


def map_point_float(kit):
    if kit:
        from lumora import views as v
        return _number(lambda n: v.MapPoint(n, 1.0))
    return _number(lambda n: PlainPoint(n, 1.0))


def label_float(kit):
    if kit:
        from lumora import geometry as g
        from lumora import views as v
        point = g.Point(0, 0)
        return _number(lambda n: v.Label(point, "a", size_factor=n))
    return _number(lambda n: PlainPoint(n, 1.0))


def node_float(kit):
    if kit:
        from lumora.external import tavrel
        return _number(lambda n: tavrel.Node(1, n, 0.0, 0.0))
    return _number(lambda n: PlainPoint(n, 0.0))


def kestrum_point_float(kit):
    if kit:
        from lumora.external import kestrum
        return _number(lambda n: kestrum._Point(n, 0.0))
    return _number(lambda n: PlainPoint(n, 0.0))


def cross_section_float(kit):
    if kit:
        from lumora.external.brenko import object as b
        material = b.Material(1, "m")
        return _number(lambda n: b.RectangularCrossSection(1, "r", material, n, 1.0))
    return _number(lambda n: PlainPoint(n, 1.0))


def _sequence(make):
    # A sequence whose length makes another one of its kind.
    class Points:
        def __len__(self):
            make(Points())
            return 0

        def __getitem__(self, i):
            raise IndexError(i)
    return lambda: make(Points())


def polygon_sequence(kit):
    if kit:
        from lumora import geometry as g
        return _sequence(g.Polygon)
    return _sequence(plain_polygon)


def polyline_sequence(kit):
    if kit:
        from lumora import geometry as g
        return _sequence(g.Polyline)
    return _sequence(plain_polygon)


def obj_read(kit):
    class File(io.StringIO):
        def read(self, *args):
            read_obj(File())
            return ""
    if kit:
        from lumora import geometry as g
        read_obj = g._Mesh.from_obj
    else:
        read_obj = plain_obj
    return lambda: read_obj(File())


def number_field_min(kit):
    if kit:
        from lumora import parametrization as p

        def minimum(params, **kwargs):
            return field._validate("x", {"x": 1}, {}) and 0
        field = p.NumberField("x", min=minimum)
        return lambda: field._validate("x", {"x": 1}, {})

    def plain_minimum(value):
        return plain_field_check(plain_minimum, value) and 0
    return lambda: plain_field_check(plain_minimum, 1)


def option_field_options(kit):
    if kit:
        from lumora import parametrization as p

        def options(params, **kwargs):
            return call() and [1]
        field = p.OptionField("x", options=options)
        call = lambda: field._generate("x", {}, entity_id=1, entity_name="e")  # noqa: E731
        return call

    def plain_options_of(params):
        return plain_options(plain_options_of, params) and [1]
    return lambda: plain_options(plain_options_of, {})


def _memoized(memoize, through_dict):
    class Client:
        @memoize
        def get(self, k):
            return self.get(k + 1)

    class Reading(Client):
        # The memoiser reads the instance's attributes, which ask for the method again.
        @property
        def __dict__(self):
            self.get(0)
            return {}
    client = Reading() if through_dict else Client()
    return lambda: client.get(0)


def _kit_memoize():
    from lumora import dorrin
    return dorrin._memoize


def memoized_self_call(kit):
    return _memoized(_kit_memoize() if kit else plain_memoize, False)


def memoized_dict_read(kit):
    return _memoized(_kit_memoize() if kit else plain_memoize, True)


CASES = {
    "Point(...), plain recursion": point_walk,
    "DataItem(...), plain recursion": data_item_walk,
    "Vector.dot, plain recursion": dot_walk,
    "Point, __float__": point_float,
    "rgb_to_hex, __format__": rgb_format,
    "MapPoint, __float__": map_point_float,
    "Label, __float__": label_float,
    "tavrel Node, __float__": node_float,
    "kestrum _Point, __float__": kestrum_point_float,
    "RectangularCrossSection, __float__": cross_section_float,
    "Polygon, __len__": polygon_sequence,
    "Polyline, __len__": polyline_sequence,
    "OBJ reader, read()": obj_read,
    "NumberField min callback": number_field_min,
    "OptionField options callback": option_field_options,
    "memoised method calling itself": memoized_self_call,
    "memoiser reading __dict__": memoized_dict_read,
}

