// Parametrization, the root of an app's input declaration, and the layout groups (pages, steps,
// tabs and sections) that arrange its elements.
#include "parametrization/parametrization.hpp"

namespace lumora::parametrization {

namespace {

// Runs the element's own `_validate`, which gets the parameters collected so far and returns the
// ones to carry on with. The result must be None or an exact dict; a dict subclass is refused with
// the same error as a list.
py::object element_validate(Handle element, Handle location, Handle params, Handle valid_params) {
  py::object result = rt::call(element, "_validate"_n, location, params, valid_params);
  if (!result.is_none() && !PyDict_CheckExact(result.ptr()))
    rt::raise(PyExc_TypeError,
              std::string("Argument 'valid_params' has incorrect type (expected dict, got ") +
                  Py_TYPE(result.ptr())->tp_name + ")");
  return result;
}

// ---------------------------------------------------------------------------------
// Layout groups

void group_init(Handle self, Handle title, Handle description) {
  attr_group_init(self);
  if (!description.is_none()) {
    // The limit includes 200 itself: 200 characters pass and 201 raise. The check runs before the
    // title and description are stored.
    const Py_ssize_t n = length(description);
    if (n > 200)
      rt::raise(PyExc_ValueError,
                "The 'description' in " + text(self_attr(self, "_type"_n)) + " '" + text(title) +
                    "' exceeds the maximum number of characters (" + std::to_string(n) + " / 200)");
  }
  rt::setattr(self, "_title"_n, title);
  rt::setattr(self, "_description"_n, description);
}

// The group's element for the location `name`; with `content` given, the elements' static
// elements (which a description that the group evaluated only builds and drops) are made only for
// the elements whose building does more than that.
py::dict group_element(Handle self, Handle name, const py::object& content = py::object()) {
  // Groups nest (a group may even hold itself).
  const rt::Recursion level(" while describing a group");
  // The nesting rules run before any member is described, so a forbidden child is reported before
  // its own description can fail.
  rt::call(self, "_specific_validation"_n, name);
  py::list built;
  for_members(self, [&](Handle member, Handle element) {
    // Reached only with evaluated content. Members that are skipped here have nothing to
    // contribute, because the list built below is not used in that case.
    if (content && quiet_static_element(element)) return;
    // The call is made even when its result is dropped, so that an error or other effect of
    // describing the member still occurs.
    py::object e = call_generate_entity_type(element, child_location(name, member));
    if (!content) built.append(e);
  });
  py::dict e;
  put(e, "title"_n, self_attr(self, "_title"_n));
  put(e, "type"_n, self_attr(self, "_type"_n));
  put(e, "name"_n, name);
  put(e, "description"_n, self_attr(self, "_description"_n));
  put(e, "parametrization_path"_n, name);
  // The test is whether `content` was passed at all, not whether it has entries. An evaluated
  // group without members passes an empty list and still gets that list.
  put(e, "content"_n, content ? Handle(content) : Handle(built));
  return e;
}

void page_keys(Handle self, py::dict& e) {
  put(e, "views"_n, self_attr(self, "_views"_n));
}

// A step is described as a page with two labels more, so a key added to page_keys appears on steps
// too.
void step_keys(Handle self, py::dict& e) {
  page_keys(self, e);
  put(e, "previous_label"_n, self_attr(self, "_previous_label"_n));
  put(e, "next_label"_n, self_attr(self, "_next_label"_n));
}

// The group's description for its evaluation, holding the evaluated `content`.
py::object evaluated_group_element(Handle self, Handle name, const py::list& content) {
  static const rt::Own own_group("_generate_entity_type"_n, "_Group._generate_entity_type");
  static const rt::Own own_page("_generate_entity_type"_n, "Page._generate_entity_type");
  static const rt::Own own_step("_generate_entity_type"_n, "Step._generate_entity_type");
  // Finds out whether the object's class still describes itself with one of the bodies registered
  // below. Only then can its description be built directly here.
  const bool group = uses(own_group, self), page = uses(own_page, self),
             step = uses(own_step, self);
  if (!group && !page && !step) {
    // A class with its own description method has that method run in full, and the static content
    // it returns is then replaced by the evaluated one. Its other keys are kept.
    py::object element = call_generate_entity_type(self, name);
    set_item(element, "content"_n, content);
    return element;
  }
  py::dict e = group_element(self, name, content);
  if (page) page_keys(self, e);
  if (step) step_keys(self, e);
  return e;
}

// Adds the group's evaluated element to `out`, and the reports and violations of its elements.
py::object group_generate(Evaluation& out, Handle self, Handle name, Handle params,
                          Handle entity_id, Handle entity_name) {
  const rt::Recursion level(" while evaluating a group");
  // The nested evaluation shares the two report lists with `out`, so what a deeply nested member
  // reports lands in the outer result directly. Only `content` is separate, since it becomes this
  // group's own content.
  Evaluation members;
  members.failures = out.failures;
  members.violations = out.violations;
  for_members(self, [&](Handle member, Handle element) {
    generate_into(members, element, child_location(name, member), params, entity_id, entity_name);
  });
  // The members are evaluated first, and the group is described afterwards around their finished
  // content.
  py::object element = evaluated_group_element(self, name, members.content);
  out.content.append(element);
  // The element is returned after it was added, so a caller such as Page can still set keys on the
  // same object.
  return element;
}

// Passes one result through the members in order: each gets what the previous one returned,
// starting with the caller's `valid_params`. A group without value-carrying members returns its
// input unchanged.
py::object group_validate(Handle self, Handle name, Handle params, Handle valid_params) {
  const rt::Recursion level(" while checking a group's parameters");
  py::object valid = rt::borrow(valid_params.ptr());
  py::object attrs = group_members(self);
  for (py::handle pair : rt::call(attrs, "items"_n)) {
    const auto [member, element] = key_and_value(pair);
    // A static text is skipped, while a nested group is entered because it counts as
    // value-carrying.
    if (!value_carrying(element)) continue;
    valid = element_validate(element, child_location(name, member), params, valid);
  }
  return valid;
}

// Raises the nesting error for the first element of `self` that is an instance of one of `refused`.
void refuse_nested(Handle self, Handle name,
                   std::initializer_list<std::pair<PyObject*, const char*>> refused,
                   const char* group) {
  // Stops at the first offending member. A Tab stored as `b` in a Tab at location `a` gives "Not
  // allowed to add a Tab as attribute of a Tab ('a.b')".
  for_members(self, [&](Handle member, Handle element) {
    for (const auto& [cls, kind] : refused)
      if (is_instance(element, cls))
        rt::raise(PyExc_TypeError, std::string("Not allowed to add a ") + kind +
                                       " as attribute of a " + group + " ('" + text(name) + "." +
                                       text(member) + "')");
  });
}

// Brings the accepted forms to a new list: None becomes [], "map" becomes ["map"], and ("map",
// "plot") becomes ["map", "plot"].
py::object view_names(Handle views) {
  if (views.is_none()) return py::list();
  // A text must be handled before the general case, because it is iterable and would be split into
  // characters.
  if (PyUnicode_CheckExact(views.ptr())) {
    py::list one;
    one.append(views);
    return one;
  }
  // Only obtaining the iterator is guarded. A TypeError raised later, while the views are being
  // walked, is passed on with its own message.
  const py::object iterator = rt::catching(
      PyExc_TypeError, [&] { return rt::iter(views); },
      [&](py::error_already_set& e) -> py::object {
        rt::raise_from_none(
            rt::call(PyExc_TypeError,
                     "Page/Step input 'views' should be of type 'str' or 'Sequence[str]', got " +
                         text(reinterpret_cast<PyObject*>(Py_TYPE(views.ptr())))),
            e);
      });
  return py::list(iterator);
}

// The title and description are handled first, so an overlong description is reported before an
// unusable `views`.
void page_init(Handle self, Handle title, Handle views, Handle description) {
  group_init(self, title, description);
  rt::setattr(self, "_views"_n, view_names(views));
}

void check_label(Handle self, Handle title, Handle label, const char* which) {
  if (label.is_none()) return;
  const Py_ssize_t n = length(label);
  // A label of 30 characters passes and one of 31 raises. None means no label and is not measured.
  if (n > 30)
    rt::raise(PyExc_ValueError, std::string("The '") + which + "' in " +
                                    text(self_attr(self, "_type"_n)) + " '" + text(title) +
                                    "' exceeds the maximum number of characters (" +
                                    std::to_string(n) + " / 30)");
}

void layout_groups_bodies(rt::Module& m) {
  m.body("_Group.__init__", group_init);
  m.body("_Group._type", [](Handle) -> py::object { not_implemented(); });
  // Each concrete group needs its own nesting rule, since group_element calls it for every
  // description.
  m.body("_Group._specific_validation", [](Handle, Handle) { not_implemented(); });
  m.body("_Group._validate", group_validate);
  entity_type_body(m, "_Group._generate_entity_type", [](Handle self, Handle name) -> py::object {
    return group_element(self, name);
  });
  generate_body(
      m, "_Group._generate",
      [](Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
         Handle entity_name) { group_generate(out, self, name, params, entity_id, entity_name); });

  m.body("Page.__init__", page_init);
  m.body("Page._specific_validation", [](Handle self, Handle name) {
    // Only pages are refused, so tabs and sections may be placed inside a page.
    refuse_nested(self, name, {{classes().Page, "Page/Step"}}, "Page/Step");
  });
  entity_type_body(m, "Page._generate_entity_type", [](Handle self, Handle name) {
    py::dict e = group_element(self, name);
    page_keys(self, e);
    return e;
  });
  generate_body(m, "Page._generate",
                [](Evaluation& out, Handle self, Handle name, Handle params, Handle entity_id,
                   Handle entity_name) {
                  py::object element =
                      group_generate(out, self, name, params, entity_id, entity_name);
                  // The element is already in the output, and this changes it in place. For a
                  // class with its own description method this is what supplies the views, since
                  // evaluated_group_element adds page keys only for the registered bodies.
                  set_item(element, "views"_n, self_attr(self, "_views"_n));
                });

  m.body("Step.__init__", [](Handle self, Handle title, Handle views, Handle description,
                             Handle previous_label, Handle next_label) {
    page_init(self, title, views, description);
    // Both labels are checked before either is stored, so a bad next label does not leave a step
    // with only its previous label set.
    check_label(self, title, previous_label, "previous_label");
    check_label(self, title, next_label, "next_label");
    rt::setattr(self, "_previous_label"_n, previous_label);
    rt::setattr(self, "_next_label"_n, next_label);
  });
  entity_type_body(m, "Step._generate_entity_type", [](Handle self, Handle name) {
    py::dict e = group_element(self, name);
    step_keys(self, e);
    return e;
  });

  m.body("Tab.__init__", group_init);
  m.body("Tab._specific_validation", [](Handle self, Handle name) {
    const Classes& c = classes();
    // Sections are absent from the list, so a tab may hold them.
    refuse_nested(self, name, {{c.Page, "Page/Step"}, {c.Tab, "Tab"}}, "Tab");
  });
  m.body("Section.__init__", group_init);
  m.body("Section._specific_validation", [](Handle self, Handle name) {
    const Classes& c = classes();
    // A section is the innermost level: it refuses all three kinds, its own included.
    refuse_nested(self, name, {{c.Page, "Page/Step"}, {c.Tab, "Tab"}, {c.Section, "Section"}},
                  "Section");
  });
}

// ---------------------------------------------------------------------------------
// Parametrization

// Calls f(name, element) for each element declared on the class of `self`, in declaration order.
template <class F>
void for_elements(Handle self, F&& f) {
  // The names come from the class but the elements are read through `self`, so an attribute set on
  // the instance is the one used. Names that private_name accepts are left out.
  py::object fields = rt::getattr(reinterpret_cast<PyObject*>(Py_TYPE(self.ptr())), "__fields__"_n);
  for (py::handle name : fields) {
    if (private_name(name)) continue;
    py::object element = rt::getattr(self, name);
    f(name, element);
  }
}

void check_names(Handle descriptions) {
  if (!descriptions.is_none() && !PyList_CheckExact(descriptions.ptr()))
    rt::raise(PyExc_TypeError,
              std::string("Argument 'parametrization' has incorrect type (expected list, got ") +
                  Py_TYPE(descriptions.ptr())->tp_name + ")");
  const rt::Recursion level(" while checking field names");
  py::object blacklist = rt::global("_PARAMS_BLACKLIST"_n);
  for (py::handle description : descriptions) {
    // A description without a name yields None here and is not an error by itself.
    py::object name = rt::call(description, "get"_n, py::str("name"));
    const int reserved = PySequence_Contains(blacklist.ptr(), name.ptr());
    if (reserved < 0) rt::throw_current();
    if (reserved)
      rt::raise(PyExc_ValueError, "Not allowed to use '" + text(name) + "' as field name.");
    // Goes down into the content of groups, so a reserved name is found at any depth. A
    // description without content yields an empty list, which ends the descent.
    check_names(rt::call(description, "get"_n, py::str("content"), py::list()));
  }
}

void parametrization_bodies(rt::Module& m) {
  m.body("Parametrization.__init__", [](Handle self, Handle width) {
    if (!width.is_none()) {
      // The exact check refuses True and False, which are ints in Python, with a TypeError.
      if (!PyLong_CheckExact(width.ptr()))
        rt::raise(PyExc_TypeError,
                  "Parametrization input argument 'width' should be of type 'int'.");
      const long w = PyLong_AsLong(width.ptr());
      // An integer too large for a C long, such as 10**30, gives -1 with an overflow error
      // pending. Clearing that error leaves -1, which the range check below turns into the same
      // ValueError as any other width outside 20 to 80.
      if (w == -1 && PyErr_Occurred()) PyErr_Clear();
      if (w < 20 || w > 80 || PyErr_Occurred())
        rt::raise(PyExc_ValueError,
                  "Parametrization input argument 'width' should be between 20 and 80.");
    }
    rt::setattr(self, "_width"_n, width);
  });
  m.body("Parametrization._create_valid_params", [](Handle self, Handle params) -> py::object {
    rt::CollectorPause pause;
    py::object valid = py::dict();
    for_elements(self, [&](Handle name, Handle element) {
      // The dict is handed from element to element, and the one returned last is the result.
      // Static elements are passed over and leave it as it is.
      if (value_carrying(element)) valid = element_validate(element, name, params, valid);
    });
    // The platform's own entries come along, in place of what an element stored there.
    for (rt::Name key : {"name"_n, "url"_n, "_is_processed"_n}) {
      // The key is tested before it is read, so a parameter set without it is accepted and gets no
      // entry for it.
      const int submitted = PySequence_Contains(params.ptr(), key.ptr());
      if (submitted < 0) rt::throw_current();
      if (!submitted) continue;
      py::object value = rt::steal(PyObject_GetItem(params.ptr(), key.ptr()));
      if (!value || PyObject_SetItem(valid.ptr(), key.ptr(), value.ptr()) < 0) rt::throw_current();
    }
    return valid;
  });
  m.body("Parametrization._validate_field_name",
         [](Handle, Handle parametrization) { check_names(parametrization); });
  m.body("Parametrization._generate_entity_type", [](Handle self) {
    rt::CollectorPause pause;
    py::list descriptions;
    for_elements(self, [&](Handle name, Handle element) {
      descriptions.append(call_generate_entity_type(element, name));
    });
    // Runs on the finished descriptions, because names inside groups are only known once the
    // groups are described. It is called through the object, so a subclass can replace the check.
    rt::call(self, "_validate_field_name"_n, descriptions);
    return descriptions;
  });
  m.body("Parametrization._generate",
         [](Handle self, Handle params, Handle entity_id, Handle entity_name) {
           rt::CollectorPause pause;
           WalkMemo memo;
           Evaluation evaluation;
           // All elements add to the same evaluation in declaration order, so the three lists
           // returned below keep that order across groups and fields.
           for_elements(self, [&](Handle name, Handle element) {
             generate_into(evaluation, element, name, params, entity_id, entity_name);
           });
           py::dict result;
           put(result, "parametrization"_n, evaluation.content);
           put(result, "callback_exceptions"_n, evaluation.failures);
           put(result, "constraint_violations"_n, evaluation.violations);
           return result;
         });
}

}  // namespace

// A static text is a field that carries no value: the containers do not ask it.
bool value_carrying(Handle element) {
  // Decides which elements `_validate` is called on. A group counts because its members may carry
  // values, and group_validate passes the question on to them.
  const Classes& c = classes();
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(element.ptr()));
  // These three are matched by exact type, whereas groups and fields include their subclasses. A
  // subclass of one of the three is accepted only if it is a group, or a field that is not a text.
  return type == c.OutputField || type == c.DynamicArray || type == c.HiddenField ||
         is_instance(element, c.Group) ||
         (is_instance(element, c.Field) && !is_instance(element, c.Text));
}

void groups_bodies(rt::Module& m) {
  parametrization_bodies(m);
  layout_groups_bodies(m);
}

}  // namespace lumora::parametrization
