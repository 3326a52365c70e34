// A test-only module that exercises every feature of the binding runtime.
#include "runtime/rt.hpp"

#include <cmath>

namespace rt = lumora::rt;
namespace py = pybind11;

namespace {

const rt::Name n_x("_x");
const rt::Name n_y("_y");

// Returns the bound arguments as a tuple so tests can see what the body received.
py::object echo(rt::Args& a) {
  PyObject* t = PyTuple_New(a.size());
  if (!t) rt::throw_current();
  for (int i = 0; i < a.size(); ++i) {
    Py_INCREF(a.ptr(i));
    PyTuple_SET_ITEM(t, i, a.ptr(i));
  }
  return py::reinterpret_steal<py::object>(t);
}

void load(rt::Module& m) {
  m.import("math");
  m.from_import("abc", {"abstractmethod", "ABC"});
  m.from_import("typing", {"Optional", "List"});
  m.import("enum");
  m.set_policy(rt::Policy{.float_args = true, .str_args = true, .dict_args = true, .list_args = true});

  m.def("positional", "(a, b, c=3)", echo, "Positional parameters.");
  m.def("posonly", "(a, /, b)", echo);
  m.def("kwonly", "(a, *, b, c=None)", echo);
  m.def("varargs", "(a, *args, **kwargs)", echo);
  m.def("nothing", "()", echo);
  m.def("one", "(a)", echo);
  m.def("annotated", "(x: float, y: 'Point' = None, *, z: Optional[List[int]] = None) -> float",
        echo);
  m.def("floats", "(x: float, y: float = 1, z: float = None, w: float = math.pi)", echo);
  m.def("texts", "(s: str, d: dict = None, l: list = None)", echo);
  m.def("unchecked", "(x: float)", echo, "", {{"x", rt::Check::None}});
  m.def("shared_default", "(items=[])", echo);
  m.def("fail", "(kind: str)", [](rt::Args& a) -> py::object {
    const std::string kind = py::cast<std::string>(a[0]);
    if (kind == "value") throw std::invalid_argument("bad value");
    if (kind == "index") throw std::out_of_range("bad index");
    if (kind == "key") rt::raise(PyExc_KeyError, "bad key");
    if (kind == "warn") {
      rt::warn(PyExc_DeprecationWarning, "old stuff");
      return py::str("warned");
    }
    throw std::runtime_error("other");
  });
  m.def("lookup", "(name: str)", [](rt::Args& a) -> py::object {
    return a.global(py::cast<std::string>(a[0]).c_str());
  });

  {
    rt::ClassBuilder c(m, "Point", "", "A point.");
    c.def("__init__", "(self, x: float, y: float = 0) -> None", [](rt::Args& a) -> py::object {
      rt::setattr(a[0], n_x, a[1]);
      rt::setattr(a[0], n_y, a[2]);
      return py::none();
    });
    c.property("x", "(self) -> float", [](rt::Args& a) { return rt::getattr(a[0], n_x); },
               "The x coordinate.");
    c.setter("x", "(self, value: float) -> None", [](rt::Args& a) -> py::object {
      rt::setattr(a[0], n_x, a[1]);
      return py::none();
    });
    c.def("__eq__", "(self, other: object) -> bool", [](rt::Args& a) -> py::object {
      if (!py::isinstance(a[1], py::type::of(a[0]))) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
      return py::bool_(rt::getattr(a[0], n_x).equal(rt::getattr(a[1], n_x)) &&
                       rt::getattr(a[0], n_y).equal(rt::getattr(a[1], n_y)));
    });
    c.classmethod("origin", "(cls) -> 'Point'", [](rt::Args& a) -> py::object { return a[0](0, 0); });
    c.staticmethod("distance", "(a: 'Point', b: 'Point') -> float", [](rt::Args& a) -> py::object {
      const double dx = rt::as_double(rt::getattr(a[0], n_x)) - rt::as_double(rt::getattr(a[1], n_x));
      const double dy = rt::as_double(rt::getattr(a[0], n_y)) - rt::as_double(rt::getattr(a[1], n_y));
      return py::float_(std::sqrt(dx * dx + dy * dy));
    });
    c.attr("DIMENSIONS", py::int_(2));
    c.attr_expr("HALF_DIMENSIONS", "DIMENSIONS // 2");
    c.def("scaled", "(self, factor: float = DIMENSIONS)", echo);
    {
      rt::ClassBuilder inner(c, "Kind", "enum.Enum");
      inner.attr("FLAT", py::str("flat"));
      inner.attr("DEEP", py::str("deep"));
      inner.attr("ALIAS", py::str("flat"));
      inner.finish();
    }
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "Shape", "ABC", "An abstract shape.");
    c.abstract_method("area", "(self) -> float", rt::not_implemented("Shape.area"));
    c.abstract_property("name", "(self) -> str", rt::not_implemented("Shape.name"));
    c.def("describe", "(self) -> str", [](rt::Args& a) -> py::object {
      return py::str(rt::str(a[0].attr("name")) + ": " + rt::str(a[0].attr("area")()));
    });
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "Square", "Shape");
    c.def("__init__", "(self, side: float) -> None", [](rt::Args& a) -> py::object {
      rt::setattr(a[0], n_x, a[1]);
      return py::none();
    });
    c.def("area", "(self) -> float", [](rt::Args& a) -> py::object {
      const double s = rt::as_double(rt::getattr(a[0], n_x));
      return py::float_(s * s);
    });
    c.property("name", "(self) -> str", [](rt::Args&) -> py::object { return py::str("square"); });
    c.finish();
  }
  {
    rt::ClassBuilder c(m, "Color", "str, enum.Enum", "Colours by name.");
    c.attr("RED", py::str("red"));
    c.attr("GREEN", py::str("green"));
    c.finish();
  }
  m.def("later", "()", rt::not_implemented("later"));
}

}  // namespace

LUMORA_MODULE(_rt_testmod, "_rt_testmod", load)
