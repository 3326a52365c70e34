// Action buttons and the map-selection interaction a button can ask for.
#include "parametrization/parametrization.hpp"

namespace lumora::parametrization {

namespace {

// Shared by the five button classes registered below. The description length is checked before the
// first setattr, so a description that is too long leaves none of the eight fields set by this
// call.
void button_init(Handle self, Handle ui_name, Handle method, Handle longpoll, Handle visible,
                 Handle always_available, Handle flex, Handle description, Handle interaction) {
  check_callback_signature(visible, ui_name);
  if (!description.is_none()) {
    // None has no length, hence the guard above. A description of exactly 200 passes; 201 raises,
    // with "(201 / 200)" in the message.
    const Py_ssize_t n = length(description);
    if (n > 200)
      rt::raise(PyExc_ValueError, "The 'description' in button '" + text(ui_name) +
                                      "' exceeds the maximum number of characters (" +
                                      std::to_string(n) + " / 200)");
  }
  rt::setattr(self, "_ui_name"_n, ui_name);
  rt::setattr(self, "_description"_n, description);
  rt::setattr(self, "_method"_n, method);
  rt::setattr(self, "_longpoll"_n, longpoll);
  rt::setattr(self, "_visible"_n, visible);
  rt::setattr(self, "_always_available"_n, always_available);
  rt::setattr(self, "_flex"_n, flex);
  rt::setattr(self, "_interaction"_n, interaction);
}

// Builds the element without evaluating the visibility callback: "visible" is None and
// "callback_exceptions" an empty list until button_generate overwrites both. The one name serves
// as the element's name and as its path.
py::dict button_element(Handle self, Handle name) {
  py::dict e;
  put(e, "name"_n, name);
  put(e, "parametrization_path"_n, name);
  put(e, "ui_name"_n, self_attr(self, "_ui_name"_n));
  put(e, "description"_n, self_attr(self, "_description"_n));
  put(e, "method"_n, self_attr(self, "_method"_n));
  put(e, "longpoll"_n, self_attr(self, "_longpoll"_n));
  put(e, "type"_n, self_attr(self, "_button_type"_n));
  put(e, "alwaysAvailable"_n, self_attr(self, "_always_available"_n));
  put(e, "flex"_n, self_attr(self, "_flex"_n));
  put(e, "visible"_n, Py_None);
  put(e, "callback_exceptions"_n, py::list());
  py::object interaction = self_attr(self, "_interaction"_n);
  // Unlike the other keys, "interaction" is absent when there is none. The call goes by method
  // name, so a MapSelectInteraction adds its selection limits here.
  if (!interaction.is_none()) put(e, "interaction"_n, rt::call(interaction, "_serialize"_n));
  return e;
}

py::dict button_generate(Handle self, Handle name, Handle params, Handle entity_id,
                         Handle entity_name) {
  py::object element = call_generate_entity_type(self, name);
  py::list failures;
  // A pair: the evaluated visibility first, then the failure of the callback, or None if there was
  // none.
  py::tuple visibility =
      handle_visible_constraint(rt::borrow(classes().Field), self_attr(self, "_visible"_n), params,
                                Py_None, entity_id, entity_name);
  if (!py::object(visibility[1]).is_none()) failures.append(visibility[1]);
  // Both keys are replaced even on success, where the failure list is empty. The same list then
  // feeds the reports, so element and reports agree.
  set_item(element, "visible"_n, visibility[0]);
  set_item(element, "callback_exceptions"_n, failures);
  py::list reports;
  add_reports(reports, self_attr(self, "_ui_name"_n), name, failures);
  return evaluated(element, reports, py::list());
}

void interaction_init(Handle self, Handle view, Handle selection) {
  rt::setattr(self, "_view"_n, view);
  rt::setattr(self, "_selection"_n, selection);
}

py::dict interaction_map(Handle self) {
  py::object selection = self_attr(self, "_selection"_n);
  py::dict out;
  put(out, "type"_n, self_attr(self, "_type"_n));
  put(out, "view"_n, self_attr(self, "_view"_n));
  // A falsy selection is written as None, so an empty list and None give the same output.
  put(out, "include"_n, rt::truth(selection) ? selection : py::none());
  return out;
}

// The comparison has three outcomes: 1, 0 and -1 for a Python error. The error is rethrown first,
// since -1 would otherwise count as true in the final test.
bool less(Handle a, Handle b) {
  const int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_LT);
  if (r < 0) rt::throw_current();
  return r != 0;
}

}  // namespace

void buttons_bodies(rt::Module& m) {
  m.body("_ActionButton.__init__", button_init);
  m.body("_ActionButton._button_type", [](Handle) {});
  entity_type_body(
      m, "_ActionButton._generate_entity_type",
      [](Handle self, Handle name) -> py::object { return button_element(self, name); });
  generate_body(m, "_ActionButton._generate",
                [](Handle self, Handle name, Handle params, Handle entity_id,
                   Handle entity_name) -> py::object {
                  return button_generate(self, name, params, entity_id, entity_name);
                });
  for (const char* init : {"DownloadButton.__init__", "ActionButton.__init__",
                           "OptimizationButton.__init__", "SetParamsButton.__init__"})
    m.body(init, button_init);
}

void interactions_bodies(rt::Module& m) {
  m.body("Interaction.__init__", interaction_init);
  m.body("Interaction._type", [](Handle) {});
  m.body("Interaction._serialize", interaction_map);
  m.body("MapSelectInteraction.__init__",
         [](Handle self, Handle view, Handle selection, Handle min_select, Handle max_select) {
           // Runs before the limits are checked, so a refused limit leaves _view and _selection
           // already set.
           interaction_init(self, view, selection);
           if (less(min_select, py::int_(1)))
             rt::raise(PyExc_ValueError, "min_select must be >= 1");
           rt::setattr(self, "_min_select"_n, min_select);
           // None skips the comparison. With min_select 3, a max_select of 2 raises and 3 passes,
           // since only a strictly smaller maximum is refused.
           if (!max_select.is_none() && less(max_select, min_select))
             rt::raise(PyExc_ValueError, "max_select must be >= min_select");
           rt::setattr(self, "_max_select"_n, max_select);
         });
  m.body("MapSelectInteraction._serialize", [](Handle self) {
    // Extends the base map, so "type", "view" and "include" follow the same rules as for a plain
    // Interaction; a max_select of None is still written under its key.
    py::dict out = interaction_map(self);
    put(out, "min_select"_n, self_attr(self, "_min_select"_n));
    put(out, "max_select"_n, self_attr(self, "_max_select"_n));
    return out;
  });
}

}  // namespace lumora::parametrization
