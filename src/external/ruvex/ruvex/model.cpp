// The input-model core: _Model with its object lists, builders, serialisation and the input
// file from the template service; the JSON encoder; OpenModel's public builders.
#include "external/ruvex/ruvex/ruvex.hpp"

#include <initializer_list>
#include <utility>

namespace lumora::ruvex {
namespace {

// The model's object lists, in the order of the serialised model.
const std::pair<const char*, const char*> kLists[] = {
    {"_mat_concrete_list", "mat_concrete_list"},
    {"_mat_reinforcement_list", "mat_reinforcement_list"},
    {"_cross_section_list", "cross_section_list"},
    {"_reinforced_cross_section_list", "reinforced_cross_section_list"},
    {"_check_member_list", "check_member_list"},
    {"_check_section_list", "check_section_list"},
    {"_attribute_list", "attribute_list"},
};

py::object attr(Handle obj, const char* name) {
  return rt::getattr(obj, rt::Name(name));
}

// One of the model's object lists, whatever object the attribute holds now: it is used through
// len(), append() and iteration.
py::object object_list(Handle self, const char* name) {
  return attr(self, name);
}

// The number of the next object of a list: its length + 1.
py::object next_number(Handle list) {
  // The length is read before the new object is appended, so an empty list gives 1 and a list of
  // three gives 4. The numbers stay unique as long as objects are only added to a list. A negative
  // length means that Python has already set an error, which is passed on.
  const Py_ssize_t n = PyObject_Length(list.ptr());
  if (n < 0) rt::throw_current();
  return py::int_(n + 1);
}

void append(Handle list, Handle obj) {
  rt::call(list, "append"_n, obj);
}

py::object item(Handle container, const char* key) {
  return rt::steal(PyObject_GetItem(container.ptr(), py::str(key).ptr()));
}

// The row of a material table for a base material (the table's own lookup error when missing).
py::object table_row(rt::Name table, Handle base_material) {
  return rt::steal(PyObject_GetItem(rt::global(table).ptr(), base_material.ptr()));
}

// The factor is a Python float, so an int comes out as a float too: 30 times 1e6 gives 30000000.0.
// The multiplication follows Python's rules, and None raises a TypeError.
py::object times(Handle value, double factor) {
  return rt::steal(PyNumber_Multiply(value.ptr(), py::float_(factor).ptr()));
}

py::object product(Handle a, Handle b) {
  return rt::steal(PyNumber_Multiply(a.ptr(), b.ptr()));
}

// `value` when it tests true, else what `fallback` makes.
template <class F>
py::object given_or(Handle value, F fallback) {
  // Python truth decides, so None, 0 and an empty string all count as not given. The fallback runs
  // only in that case, so a table lookup made there cannot fail when the caller gave a value.
  if (rt::truth(value)) return rt::borrow(value);
  return fallback();
}

// Links to another object by its id and a type name instead of holding the object itself. The id
// is read now, so a later change of the object's id does not reach the reference.
py::object reference(Handle obj, const char* type_name) {
  return rt::call(rt::global("_ReferenceElement"_n), rt::getattr(obj, "id"_n), type_name);
}

// An empty name is treated like None. The material table is read only when no name is given, and
// an unknown base material then raises the table's lookup error.
py::object material_name(Handle name, Handle base_material) {
  return given_or(name,
                  [&] { return item(table_row("_MATERIAL_NAMES"_n, base_material), "name"); });
}

// Called once per material, so two materials created without a thermal state do not share a
// default one.
py::object new_thermal_state(Handle thermal_state) {
  return given_or(thermal_state, [] { return rt::call(rt::global("ThermalState"_n)); });
}

// Calls `cls` with `values` as its positional arguments, in order.
py::object construct(Handle cls, std::initializer_list<py::handle> values) {
  // The tuple takes its own reference to each value. The handles in `values` own nothing:
  // temporaries written inside the caller's braces, such as times(a[3], 1e6), live until the
  // caller's full expression ends and so outlast the call.
  py::tuple args(values.size());
  std::size_t i = 0;
  for (py::handle v : values) args[i++] = rt::borrow(v);
  return rt::call_star(cls, args);
}

// Slot 0 of `a` is self, slot 1 the base material and slot 2 the name. The base material serves
// only for lookups and is not handed to the constructor; the number takes its place as first
// argument.
py::object create_concrete(rt::Args& a) {
  Handle self = a.self(), base = a[1];
  py::object list = object_list(self, "_mat_concrete_list");
  py::object number = next_number(list);
  py::object name = material_name(a[2], base);
  // The choice between argument and table comes first and the scaling after it, so both sources
  // use the same unit: 30 from either one becomes 30000000.0. A given 0 counts as missing and
  // takes the table value.
  py::object fck = times(
      given_or(a[13], [&] { return item(table_row("_MATERIAL_PROPERTIES"_n, base), "fck"); }), 1e6);
  py::object thermal = new_thermal_state(a[12]);
  // The arguments are positional, so their order is the contract with the constructor. From slot 2
  // on, slot n becomes argument n - 1, with the name, thermal state and fck standing in for slots
  // 2, 12 and 13.
  py::object material = construct(rt::global("MatConcreteEc2"_n), {number,
                                                                   name,
                                                                   times(a[3], 1e6),
                                                                   times(a[4], 1e6),
                                                                   a[5],
                                                                   a[6],
                                                                   a[7],
                                                                   a[8],
                                                                   a[9],
                                                                   a[10],
                                                                   a[11],
                                                                   thermal,
                                                                   fck,
                                                                   a[14],
                                                                   a[15],
                                                                   a[16],
                                                                   a[17],
                                                                   a[18],
                                                                   a[19],
                                                                   a[20]});
  // The object joins the list only after its constructor has succeeded, so a failed call uses up
  // no number and leaves the list as it was.
  append(list, material);
  return material;
}

// Works like create_concrete, but has more table defaults and one value, ftk, that is derived from
// two others.
py::object create_reinforcement(rt::Args& a) {
  Handle self = a.self(), base = a[1];
  py::object list = object_list(self, "_mat_reinforcement_list");
  py::object number = next_number(list);
  py::object name = material_name(a[2], base);
  py::object thermal = new_thermal_state(a[12]);
  // Each property is looked up on demand, so a call that gives all of these values, and a name,
  // never touches the material tables.
  auto property = [&](const char* key) {
    return item(table_row("_MATERIAL_PROPERTIES"_n, base), key);
  };
  // Kept unscaled here because the product for ftk needs it as well. Scaling happens once for each
  // result; a scaled fyk would put the factor 1e6 into ftk twice. With fyk 500 and ratio 1.08, ftk
  // is about 540 before scaling and 5.4e8 after it.
  py::object fyk = given_or(a[14], [&] { return property("fyk"); });
  py::object k = given_or(a[15], [&] { return property("ftk_by_fyk"); });
  // The tensile strength follows the yield strength and ratio of this call.
  py::object ftk = times(given_or(a[17], [&] { return product(fyk, k); }), 1e6);
  // This value has its own factor: 500, given or from the table, becomes 0.05.
  py::object epsuk = times(given_or(a[16], [&] { return property("epsuk"); }), 1e-4);
  // As with concrete, slot n becomes argument n - 1 from slot 2 on. The computed fyk, k, epsuk and
  // ftk stand in for slots 14 to 17, while slot 13 passes through unchanged.
  py::object material = construct(rt::global("MatReinforcementEc2"_n), {number,
                                                                        name,
                                                                        times(a[3], 1e6),
                                                                        times(a[4], 1e6),
                                                                        a[5],
                                                                        a[6],
                                                                        a[7],
                                                                        a[8],
                                                                        a[9],
                                                                        a[10],
                                                                        a[11],
                                                                        thermal,
                                                                        a[13],
                                                                        times(fyk, 1e6),
                                                                        k,
                                                                        epsuk,
                                                                        ftk,
                                                                        a[18],
                                                                        a[19],
                                                                        a[20],
                                                                        a[21]});
  append(list, material);
  return material;
}

// Turns a name of None into an empty string, so that the object gets a text in either case.
py::object empty_or(Handle name) {
  return given_or(name, [] { return py::str(""); });
}

// Builds a default name from the prefix and the object's number, for example "R3" for prefix "R"
// and number 3. The caller must therefore have worked out the number first.
py::object numbered_name(Handle name, const char* prefix, Handle number) {
  return given_or(name, [&] { return py::str(prefix + rt::str(number)); });
}

// Calls the method "_<name of the public builder>" of self with every slot of `a` in order.
py::object forward(rt::Args& a, const char* method) {
  // The size of `a` includes self in slot 0, so the tuple is one shorter and slot i moves to index
  // i - 1. The method is looked up on the instance, which lets a subclass override the underscored
  // builder.
  py::tuple args(a.size() - 1);
  for (int i = 1; i < a.size(); ++i) args[static_cast<std::size_t>(i - 1)] = rt::borrow(a[i]);
  return rt::call_star(attr(a.self(), method), args);
}

}  // namespace

void model_bodies(rt::Module& m) {
  m.body("_Model.__init__", [](Handle self, Handle project_data, Handle code_settings) {
    // Each instance gets new lists of its own. _serialize walks the same table, so a list added to
    // kLists is both created here and written there.
    for (const auto& [name, key] : kLists) {
      (void)key;
      rt::setattr(self, rt::Name(name), py::list());
    }
    // The default is made only when no project data is given, so each such model has its own
    // object. The code settings below follow the same rule.
    rt::setattr(self, "_project_data"_n,
                given_or(project_data, [] { return rt::call(rt::global("ProjectData"_n)); }));
    rt::setattr(self, "_code_settings"_n,
                given_or(code_settings, [] { return rt::call(rt::global("CodeSettings"_n)); }));
  });
  m.body("_Model.project_data", [](Handle self) { return rt::getattr(self, "_project_data"_n); });
  m.body("_Model.code_settings", [](Handle self) { return rt::getattr(self, "_code_settings"_n); });

  m.body("_Model._create_matconcrete_ec2", create_concrete);
  m.body("_Model._create_matreinforcement_ec2", create_reinforcement);

  m.body("_Model._create_cross_section_component", [](Handle self, Handle name) {
    // Component and parameter sections share this list and therefore one run of numbers: a
    // component created first gets 1 and a parameter section created next gets 2.
    py::object list = object_list(self, "_cross_section_list");
    py::object cs =
        construct(rt::global("CrossSectionComponent"_n), {next_number(list), empty_or(name)});
    append(list, cs);
    return cs;
  });
  m.body(
      "_Model._create_cross_section_parameter",
      [](Handle self, Handle cross_section_type, Handle material, Handle name, Handle parameters) {
        py::object list = object_list(self, "_cross_section_list");
        py::object number = next_number(list);
        py::object cs_name = empty_or(name);
        // The reference carries the general type name "MatConcrete", not the class name
        // MatConcreteEc2 of the object that create_concrete makes.
        py::object material_ref = reference(material, "MatConcrete");
        py::tuple args = py::make_tuple(number, cs_name, cross_section_type, material_ref);
        // The four fixed values go in by position and the caller's extra parameters as keywords. A
        // key that repeats one of the four positional parameters makes Python raise a TypeError.
        py::object cs = rt::call_star(rt::global("CrossSectionParameter"_n), args,
                                      py::dict(rt::borrow(parameters)));
        append(list, cs);
        return cs;
      });
  m.body("_Model._create_reinforced_cross_section",
         [](Handle self, Handle cross_section, Handle name) {
           py::object list = object_list(self, "_reinforced_cross_section_list");
           // The number is needed twice, as the object's number and for the default name, so it is
           // worked out once before both.
           py::object number = next_number(list);
           py::object rcs_name = numbered_name(name, "R", number);
           py::object rcs = construct(rt::global("ReinforcedCrossSection"_n),
                                      {number, rcs_name, reference(cross_section, "CrossSection")});
           append(list, rcs);
           return rcs;
         });
  m.body("_Model._create_check_member1d", [](Handle self) {
    py::object list = object_list(self, "_check_member_list");
    py::object member = construct(rt::global("CheckMember1D"_n), {next_number(list)});
    append(list, member);
    return member;
  });
  m.body("_Model._add_check_section",
         [](Handle self, Handle check_member, Handle reinf_section, Handle description) {
           // The description serves as the section's name; without one, the second section is
           // called "S2". Member and reinforced section are stored as references, so both objects
           // must already have their ids.
           py::object list = object_list(self, "_check_section_list");
           py::object number = next_number(list);
           py::object name = numbered_name(description, "S", number);
           py::object member_ref = reference(check_member, "CheckMember");
           py::object rcs_ref = reference(reinf_section, "ReinforcedCrossSection");
           py::object section =
               construct(rt::global("StandardCheckSection"_n), {number, name, member_ref, rcs_ref});
           append(list, section);
           return section;
         });
  // Unlike the other builders, this one gives its object no number and returns nothing. The data
  // is tied to its check member by the reference in the first argument; slots 2 to 8 are passed on
  // as they are.
  m.body("_Model._add_member_data_ec2", [](rt::Args& a) {
    py::object list = object_list(a.self(), "_attribute_list");
    py::object data =
        construct(rt::global("ConcreteMemberDataEc2"_n),
                  {reference(a[1], "CheckMember"), a[2], a[3], a[4], a[5], a[6], a[7], a[8]});
    append(list, data);
  });

  m.body("_Model.generate_xml_input", [](Handle self, Handle as_file) {
    // The model goes out as JSON text, gzip-compressed and then base64-encoded. The answer's file
    // comes back through the same two layers, which are undone in reverse order below.
    py::object model = rt::call(self, "_serialize"_n);
    // Needs no special encoder, because _serialize has already reduced the model to plain JSON
    // values.
    py::object text = rt::call(rt::global("json"_n), "dumps"_n, model);
    // gzip works on bytes, hence the encoding to UTF-8 first. The base64 result is bytes again and
    // is decoded below, so that the request body holds text.
    py::object packed = rt::call(rt::global("gzip"_n), "compress"_n,
                                 rt::call(text, "encode"_n, "utf-8"), rt::kw("compresslevel"_n, 9));
    py::dict body;
    body["input"] =
        rt::call(rt::call(rt::global("base64"_n), "b64encode"_n, packed), "decode"_n, "utf-8");
    // An InternalError from the service call is replaced by a general exception with a message for
    // the user, and the original error is kept as its cause.
    const py::object answer = rt::catching(
        [] { return rt::global("InternalError"_n); },
        [&] {
          return rt::call(rt::global("_post_on_addon_endpoint"_n), "fillruvextemplate/v2/jobs/",
                          body, rt::kw("timeout"_n, 60));
        },
        [](py::error_already_set& e) -> py::object {
          rt::raise_from(rt::call(py::handle(PyExc_Exception),
                                  "Input file could not be generated, please check your model"),
                         e);
        });
    // Base64 is removed first and gzip second. An answer without "input_file" raises the
    // container's own lookup error.
    py::object encoded = item(answer, "input_file");
    py::object data = rt::call(rt::global("gzip"_n), "decompress"_n,
                               rt::call(rt::global("base64"_n), "b64decode"_n, encoded));
    // The same bytes are returned in one of two wrappers: a File when as_file tests true,
    // otherwise an in-memory stream.
    if (rt::truth(as_file)) return rt::call(rt::global("File"_n), "from_data"_n, data);
    return rt::call(rt::global("BytesIO"_n), data);
  });

  m.body("_Model._serialize", [](Handle self) {
    py::dict model;
    // Each list gets a key in the result even when it is empty, and the keys follow the order of
    // kLists because a Python dict keeps insertion order.
    for (const auto& [name, key] : kLists) {
      py::list pairs;
      for (py::handle obj : object_list(self, name)) {
        // The class name is stored beside each object because the JSON form of the object alone
        // would not tell, for instance, a CrossSectionComponent from a CrossSectionParameter in
        // their common list.
        py::object class_name = rt::getattr(py::type::handle_of(obj), "__name__"_n);
        pairs.append(py::make_tuple(class_name, obj));
      }
      model[key] = pairs;
    }
    model["project_data"] = rt::getattr(self, "_project_data"_n);
    model["code_settings"] = rt::getattr(self, "_code_settings"_n);
    // The model is written to text and parsed again. This runs _EnumEncoder over each nested
    // object and leaves only plain dicts, lists, strings, numbers, booleans and None; the pairs
    // above come back as two-element lists.
    py::object json = rt::global("json"_n);
    py::object text =
        rt::call(json, "dumps"_n, model, rt::kw("cls"_n, rt::global("_EnumEncoder"_n)));
    return rt::call(json, "loads"_n, text);
  });

  // json calls this for objects it cannot encode itself and then encodes whatever is returned. An
  // object's _serialize may therefore return further objects or enum members, which come through
  // here in turn.
  m.body("_EnumEncoder.default", [](Handle self, Handle o) -> py::object {
    py::object standard =
        rt::getattr(rt::getattr(rt::global("json"_n), "JSONEncoder"_n), "default"_n);
    // The library's default signals an unsupported object with a TypeError. That is turned into an
    // empty object here, which is distinct from Python's None, so that the two cases below get
    // their turn.
    const py::object encoded = rt::catching(
        PyExc_TypeError, [&] { return rt::call(standard, self, o); }, [] { return py::object(); });
    if (encoded) return encoded;
    // Enum members are reduced to their value before _serialize is tried. Any other object must
    // have a _serialize method, or the call below raises an AttributeError.
    if (py::isinstance(o, rt::global("Enum"_n))) return rt::getattr(o, "value"_n);
    return rt::call(o, "_serialize"_n);
  });

  m.body("OpenModel.__init__", [](Handle self, Handle project_data, Handle code_settings) {
    // Calls the initialiser through the class with this instance as self, so the lists and
    // settings are set on the OpenModel object itself.
    rt::call(rt::getattr(rt::global("_Model"_n), "__init__"_n), self, project_data, code_settings);
  });
  m.body("OpenModel.create_matconcrete_ec2",
         [](rt::Args& a) { return forward(a, "_create_matconcrete_ec2"); });
  m.body("OpenModel.create_matreinforcement_ec2",
         [](rt::Args& a) { return forward(a, "_create_matreinforcement_ec2"); });
  m.body("OpenModel.create_cross_section_component",
         [](rt::Args& a) { return forward(a, "_create_cross_section_component"); });
  m.body(
      "OpenModel.create_cross_section_parameter",
      [](Handle self, Handle cross_section_type, Handle material, Handle name, Handle parameters) {
        // The parameters must be spread as keywords again. The forward helper would pass them as
        // one positional dict, which the underscored method does not expect.
        return rt::call_star(attr(self, "_create_cross_section_parameter"),
                             py::make_tuple(cross_section_type, material, name),
                             py::dict(rt::borrow(parameters)));
      });
  m.body("OpenModel.create_reinforced_cross_section",
         [](rt::Args& a) { return forward(a, "_create_reinforced_cross_section"); });
  m.body("OpenModel.create_check_member1d",
         [](rt::Args& a) { return forward(a, "_create_check_member1d"); });
  m.body("OpenModel.add_check_section",
         [](rt::Args& a) { return forward(a, "_add_check_section"); });
  // Drops the result of the forwarded call, so the public method returns nothing, like the one it
  // calls.
  m.body("OpenModel.add_member_data_ec2", [](rt::Args& a) { forward(a, "_add_member_data_ec2"); });
}

}  // namespace lumora::ruvex
