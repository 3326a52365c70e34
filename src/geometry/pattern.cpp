// Patterns: Pattern, LinearPattern and BidirectionalPattern.
#include "geometry/algo/gltf.hpp"
#include "geometry/geometry.hpp"

#include <vector>

namespace lumora::geometry {
namespace {

namespace gltf = algo::gltf;

// Makes the group from the base object alone, then adds one moved copy per translation. Each
// translation is unpacked into the arguments of Vector, so its length has to suit that
// constructor. With no translations the pattern still holds the base object.
void init_pattern(Handle self, Handle base, Handle translations) {
  py::list objects;
  objects.append(base);
  init_group(self, objects);
  // Set before the loop, since _add_base_object_copy reads base_object from the pattern.
  rt::setattr(self, "base_object"_n, base);
  const py::object vector = rt::global("Vector"_n);
  for (py::object& element : rt::iterate(translations)) {
    py::object components = rt::steal(PySequence_Tuple(element.ptr()));
    py::object translation = rt::call_star(vector, components);
    rt::call(self, "_add_base_object_copy"_n, translation);
  }
}

// An element count as range() takes it.
long long element_count(Handle value) {
  py::object index = rt::steal(PyNumber_Index(value.ptr()));
  int overflow = 0;
  const long long n = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow > 0) rt::raise(PyExc_OverflowError, "too many elements in a pattern");
  // A count below the range of long long becomes -1, which both constructors treat like 0: no
  // copies. Only a count that is too large raises.
  if (overflow < 0) return -1;
  return n;
}

std::vector<double> direction_values(Handle direction) {
  py::object items =
      rt::steal(PySequence_Fast(direction.ptr(), "a pattern direction must be iterable"));
  std::vector<double> out;
  // For a list, items is that list itself, so its size is read again on each pass and each element
  // is held while it is converted.
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(items.ptr()); ++i)
    out.push_back(rt::as_double(rt::borrow(PySequence_Fast_GET_ITEM(items.ptr(), i))));
  return out;
}

// Splits the flat values into one list per translation. Row i starts at i * dimension: with
// dimension 3, the second component of translation 2 is values[7].
py::object translation_lists(const gltf::Translations& t) {
  py::list out;
  for (size_t i = 0; i < t.count(); ++i) {
    py::list v;
    for (size_t k = 0; k < t.dimension; ++k) v.append(float_(t.values[i * t.dimension + k]));
    out.append(v);
  }
  return out;
}

// The base scene's node tree under fresh names, sharing the base scene's meshes: the root of
// an empty scene gets a fresh name too.
py::object relabelled_scene(Handle base_scene) {
  py::object graph = rt::getattr(base_scene, "graph"_n);
  py::object edges = rt::call(graph, "to_edgelist"_n);
  py::dict renamed;
  // Gives one old name the same new name each time, so a node that is the child in one edge and
  // the parent in another stays a single node. A null lookup means either a missing key or an
  // error, hence the check.
  const auto fresh_for = [&](py::handle name) -> py::object {
    PyObject* known = PyDict_GetItemWithError(renamed.ptr(), name.ptr());
    if (known) return rt::borrow(known);
    if (PyErr_Occurred()) rt::throw_current();
    py::object fresh = fresh_name();
    renamed[name] = fresh;
    return fresh;
  };
  py::list relabelled;
  for (py::handle edge : edges) {
    py::object parent = fresh_for(edge[py::int_(0)]);
    py::object child = fresh_for(edge[py::int_(1)]);
    relabelled.append(py::make_tuple(parent, child, edge[py::int_(2)]));
  }
  // Goes through the same map as the edges, so that the copy's root is the node its relabelled
  // edges hang from.
  py::object root = fresh_for(rt::getattr(graph, "base_frame"_n));
  py::object copy =
      rt::call(rt::getattr(rt::global("trimesh"_n), "Scene"_n), rt::kw("base_frame"_n, root));
  py::object geometry = rt::getattr(copy, "geometry"_n);
  // The geometry keys stay as they were, because the edge data is passed on unchanged and names
  // its meshes by them.
  rt::call(geometry, "update"_n, rt::getattr(base_scene, "geometry"_n));
  rt::call(rt::getattr(copy, "graph"_n), "from_edgelist"_n, relabelled);
  return copy;
}

// Converts only the base object to a mesh or scene. For the copies just _transformation is read,
// so any other change made to a child does not show in the result.
py::object pattern_scene(Handle self) {
  py::object scene_cls = rt::getattr(rt::global("trimesh"_n), "Scene"_n);
  py::object scene = rt::call(scene_cls, rt::kw("base_frame"_n, fresh_name()));
  py::object add = rt::getattr(rt::global("_GLTF"_n), "add_geometry_to_scene"_n);
  py::object base = rt::getattr(self, "base_object"_n);
  py::object geometry = rt::call(base, "_to_trimesh"_n);
  py::object base_name = rt::getattr(base, "_name"_n);
  py::object node =
      rt::call(add, scene, geometry, rt::kw("transform"_n, rt::getattr(base, "_transformation"_n)),
               rt::kw("name"_n, base_name));
  // A tuple keeps the children alive and in place while the loop borrows them and calls into
  // Python.
  py::object children = rt::steal(PySequence_Tuple(rt::getattr(self, "_children"_n).ptr()));
  const int nested = PyObject_IsInstance(geometry.ptr(), scene_cls.ptr());
  if (nested < 0) rt::throw_current();
  py::object graph = rt::getattr(scene, "graph"_n);
  const std::string prefix = rt::str(base_name) + "-";
  // Starts at 1 because the base object, child 0, is in the scene already. A base named "box"
  // gives "box-1", "box-2" and so on.
  for (Py_ssize_t i = 1; i < PyTuple_GET_SIZE(children.ptr()); ++i) {
    Handle child = PyTuple_GET_ITEM(children.ptr(), i);
    py::object name = py::str(prefix + std::to_string(i));
    py::object transform = rt::getattr(child, "_transformation"_n);
    if (!nested) {
      py::dict extras;
      extras["lumora-name"] = name;
      // A single mesh is not added again: a new node refers to the geometry under the name that
      // add returned. The node's own name is fresh, and the readable one goes into the metadata.
      rt::call(graph, "update"_n, rt::kw("frame_to"_n, fresh_name()), rt::kw("geometry"_n, node),
               rt::kw("matrix"_n, transform), rt::kw("metadata"_n, extras));
    } else {
      // A base that is itself a scene is added once per copy, so each needs fresh node names to
      // keep its nodes apart from those already there.
      rt::call(add, scene, relabelled_scene(geometry), rt::kw("transform"_n, transform),
               rt::kw("name"_n, name));
    }
  }
  return scene;
}

}  // namespace

void pattern_bodies(rt::Module& m) {
  m.body("Pattern.__init__", init_pattern);
  m.body("Pattern._add_base_object_copy", [](Handle self, Handle translation_vector) {
    py::object base = rt::getattr(self, "base_object"_n);
    const int is_group = PyObject_IsInstance(base.ptr(), state().group);
    if (is_group < 0) rt::throw_current();
    // A group is copied by its own duplicate method, anything else by deepcopy. The translation
    // then moves the copy and leaves the base object where it is.
    py::object copy = is_group ? rt::call(base, "duplicate"_n)
                               : rt::call(rt::global("copy"_n), "deepcopy"_n, base);
    rt::call(copy, "translate"_n, translation_vector);
    rt::call(self, "add"_n, copy);
  });
  m.body("Pattern._name", [](Handle) { return py::str("pattern"); });
  m.body("Pattern._to_trimesh", pattern_scene);
  m.body("LinearPattern.__init__", [](Handle self, Handle base_object, Handle direction,
                                      Handle number_of_elements, double spacing) {
    const long long count = element_count(number_of_elements);
    gltf::Translations t;
    // The count includes the base object, so 1 or less needs no translations, and the direction is
    // then not even read.
    if (count > 1)
      t = gltf::linear_pattern_translations(direction_values(direction), count, spacing);
    init_pattern(self, base_object, translation_lists(t));
  });
  m.body("BidirectionalPattern.__init__",
         [](Handle self, Handle base_object, Handle direction_1, Handle direction_2,
            Handle number_of_elements_1, Handle number_of_elements_2, double spacing_1,
            double spacing_2) {
           const long long count_1 = element_count(number_of_elements_1);
           // The second count is converted only when the first is at least 1, as in nested range()
           // loops: with a first count of 0, an unusable second one raises nothing.
           const long long count_2 = count_1 >= 1 ? element_count(number_of_elements_2) : 0;
           gltf::Translations t;
           // A 1 by 1 pattern is just the base object, while 1 by 3 still needs translations. If
           // either count is below 1, the base object stands alone.
           if (count_1 >= 1 && count_2 >= 1 && count_1 * count_2 > 1)
             t = gltf::bidirectional_pattern_translations(direction_values(direction_1),
                                                          direction_values(direction_2), count_1,
                                                          count_2, spacing_1, spacing_2);
           init_pattern(self, base_object, translation_lists(t));
         });
}

}  // namespace lumora::geometry
