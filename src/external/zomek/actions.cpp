// The Zomek actions: value objects that hold the worker's identifier of an action and build its
// configuration map on every read.
#include "external/zomek/zomek.hpp"

#include <string>

namespace lumora::zomek {
namespace {

void init_action(Handle self, const char* class_name, int id) {
  py::object base = rt::call(rt::global("super"_n), rt::global(rt::Name(class_name)), self);
  rt::call(base, "__init__"_n, id);
}

py::object loading_value(Handle self) {
  return rt::getattr(rt::getattr(self, "loading_type"_n), "value"_n);
}

}  // namespace

void actions_bodies(rt::Module& m) {
  m.body("ZomekAction.__init__", [](Handle self, Handle id) { rt::setattr(self, "_id"_n, id); });
  m.body("ZomekAction._config", [](Handle) -> py::object {
    PyErr_SetNone(PyExc_NotImplementedError);
    rt::throw_current();
  });

  m.body("EnergyOptimizationAction.__init__",
         [](Handle self, Handle load_cases, Handle loading_type, double goal, double accuracy) {
           init_action(self, "EnergyOptimizationAction", 0);
           rt::setattr(self, "load_cases"_n, load_cases);
           rt::setattr(self, "loading_type"_n, loading_type);
           rt::setattr(self, "goal"_n, py::float_(goal));
           rt::setattr(self, "accuracy"_n, py::float_(accuracy));
         });
  m.body("EnergyOptimizationAction._config", [](Handle self) {
    py::dict config;
    config["goal"] = rt::getattr(self, "goal"_n);
    config["accuracy"] = rt::getattr(self, "accuracy"_n);
    config["loads"] = rt::getattr(self, "load_cases"_n);
    config["loadingType"] = loading_value(self);
    return config;
  });

  m.body("CopyNodalLoadAction.__init__",
         [](Handle self, Handle copy_from_to, Handle loading_type, double factor) {
           init_action(self, "CopyNodalLoadAction", 5);
           rt::setattr(self, "factor"_n, py::float_(factor));
           // A one-shot iterator (such as a zip of two lists) is kept as a list, so that every
           // reading of the configuration sees all pairs.
           py::object pairs = rt::borrow(copy_from_to);
           if (PyIter_Check(copy_from_to.ptr())) pairs = py::list(pairs);
           rt::setattr(self, "copy_from_to"_n, pairs);
           rt::setattr(self, "loading_type"_n, loading_type);
         });
  m.body("CopyNodalLoadAction._config", [](Handle self) {
    py::list from, to;
    for (Handle pair : rt::getattr(self, "copy_from_to"_n)) {
      py::list items(rt::borrow(pair));
      if (items.size() != 2) {
        rt::raise(PyExc_ValueError, items.size() < 2
                                        ? "not enough values to unpack (expected 2, got " +
                                              std::to_string(items.size()) + ")"
                                        : std::string("too many values to unpack (expected 2)"));
      }
      from.append(items[0]);
      to.append(items[1]);
    }
    py::dict config;
    config["Factor"] = rt::getattr(self, "factor"_n);
    config["SlsLoads"] = from;
    config["UlsLoads"] = to;
    config["loadingType"] = loading_value(self);
    return config;
  });

  m.body("WriteResultsAction.__init__", [](Handle self, Handle load_cases, Handle loading_type) {
    init_action(self, "WriteResultsAction", 4);
    rt::setattr(self, "load_cases"_n, load_cases);
    rt::setattr(self, "loading_type"_n, loading_type);
  });
  m.body("WriteResultsAction._config", [](Handle self) {
    py::dict config;
    config["FilenamePrefix"] = "summary";
    config["LoadingType"] = loading_value(self);
    py::object load_cases = rt::getattr(self, "load_cases"_n);
    if (!load_cases.is_none() && rt::truth(load_cases)) config["Loads"] = load_cases;
    return config;
  });
}

}  // namespace lumora::zomek
