// The result and calculation interfaces and the Tavrel model that owns every interface.
#include "external/tavrel/tavrel.hpp"

#include <vector>

namespace lumora::tavrel {
namespace {

// Turns requests for results and for a calculation into recorded calls, and builds the model whose
// interfaces they draw on. Model.__init__ creates the interfaces and hands four of them to
// ResultInterface, which reads ids from them and appends one named call per object to an
// instruction list. Forces, displacements and section results go to separate lists, the last one
// owned by the section interface. Model._serialize gathers the interfaces' maps and the
// calculation into one dict, while ResultInterface._serialize yields the requests as a dict of
// their own.
py::object new_list() {
  return rt::call(rt::global("_InstructionList"_n));
}

// Builds a new list, so the loop that follows walks a snapshot and not the live interface or dict
// view.
py::object as_list(Handle iterable) {
  return rt::steal(PySequence_List(iterable.ptr()));
}

// One call per object, each naming the object's id under `key`, recorded as its turn comes.
void request_each(Handle instructions, Handle objects, bool by_load_case, rt::Name by_case,
                  rt::Name by_combination, rt::Name key) {
  // The two names differ only in what the results are grouped by, so one choice before the loop
  // holds for the whole request.
  const rt::Name call = by_load_case ? by_case : by_combination;
  for (py::handle obj : objects) {
    // Each call needs its own dict: _InstructionList.add_function keeps the dict it is given
    // without copying it, so a reused one would leave all entries showing the last id. Objects
    // with ids 3 and 5 give two calls, one with 3 and one with 5 under `key`.
    py::dict params;
    put(params, key, id_of(obj));
    record_function(instructions, call, params);
  }
}

// Only None means everything in `source`. An empty list is not None, so it passes through and
// requests nothing; a given collection is returned as it is, not copied.
py::object all_or(Handle given, Handle source) {
  return given.is_none() ? as_list(source) : rt::borrow(given);
}

// One call per load combination and section, combination by combination; any object with an
// id is taken, and each call is recorded as its turn comes.
void section_request(Handle self, Handle sections, Handle cases, Handle chain_index,
                     rt::Name call) {
  // The section interface serves twice here: iterating it gives the default sections, and its own
  // `_instructions` receives the calls. ResultInterface._serialize later reads them back from that
  // same list.
  py::object section_interface = rt::getattr(self, "_sections"_n);
  py::object chosen = all_or(sections, section_interface);
  py::object instructions = rt::getattr(section_interface, "_instructions"_n);
  // Converted once, before anything is recorded, and then put into every call below.
  const py::object index = json_ready(chain_index);
  // Two combinations and three sections give six calls: the first combination with each section in
  // turn, then the second. `cases` does not go through all_or, so None does not stand for all
  // combinations.
  for (py::handle combination : cases) {
    for (py::handle section : chosen) {
      py::dict params;
      put(params, "Index"_n, id_of(section));
      put(params, "ChainIndex"_n, index);
      put(params, "LoadCombinationId"_n, id_of(combination));
      // This value and the analysis type are the same in every call; the callers have no parameter
      // that changes them.
      put_int(params, "LoadLevelOrModeShapeOrTimeStep"_n, 1);
      put_int(params, "AnalysisType"_n, 0);
      record_function(instructions, call, params);
    }
  }
}

void results_bodies(rt::Module& m) {
  m.body("ResultInterface.__init__",
         [](Handle self, Handle nodes, Handle node_supports, Handle lines, Handle sections) {
           // The interfaces are kept by reference, so a request for all objects covers what they
           // hold at the time of the request, not at construction.
           rt::setattr(self, "_nodes"_n, nodes);
           rt::setattr(self, "_node_supports"_n, node_supports);
           rt::setattr(self, "_lines"_n, lines);
           rt::setattr(self, "_sections"_n, sections);
           // Support and line forces share the first list and nodal displacements use the second.
           // Section requests use neither.
           rt::setattr(self, "_force_instructions"_n, new_list());
           rt::setattr(self, "_displacement_instructions"_n, new_list());
         });
  m.body("ResultInterface.nodal_displacements", [](Handle self, Handle nodes, Handle by_load_case) {
    // The nodes are settled before anything is recorded; any true value of `by_load_case` selects
    // the load case call, any false one the combination call.
    py::object chosen = all_or(nodes, rt::getattr(self, "_nodes"_n));
    request_each(rt::getattr(self, "_displacement_instructions"_n), chosen, rt::truth(by_load_case),
                 "NodalDisplacementByLoadCaseId"_n, "NodalDisplacementByLoadCombinationId"_n,
                 "NodeId"_n);
  });
  m.body("ResultInterface.nodal_support_forces",
         [](Handle self, Handle supports, Handle by_load_case) {
           py::object chosen = all_or(supports, rt::getattr(self, "_node_supports"_n));
           request_each(rt::getattr(self, "_force_instructions"_n), chosen, rt::truth(by_load_case),
                        "NodalSupportForceByLoadCaseId"_n, "NodalSupportForceByLoadCombinationId"_n,
                        "NodalSupportId"_n);
         });
  m.body("ResultInterface.line_forces", [](Handle self, Handle members, Handle by_load_case) {
    // The default comes from the line interface's `_members`, not from its lines, so a line
    // without an entry there is not requested. A Member takes over the id of its line, which is
    // why its id can be sent as LineId.
    py::object chosen =
        members.is_none()
            ? as_list(
                  rt::call(rt::getattr(rt::getattr(self, "_lines"_n), "_members"_n), "values"_n))
            : rt::borrow(members);
    request_each(rt::getattr(self, "_force_instructions"_n), chosen, rt::truth(by_load_case),
                 "LineForcesByLoadCaseId"_n, "LineForcesByLoadCombinationId"_n, "LineId"_n);
  });
  m.body("ResultInterface.section_surface_forces",
         [](Handle self, Handle sections, Handle cases, Handle chain_index) {
           section_request(self, sections, cases, chain_index,
                           "GetSegmentChainSurfaceForcesByLoadCombinationId"_n);
         });
  m.body("ResultInterface.section_surface_stresses",
         [](Handle self, Handle sections, Handle cases, Handle chain_index) {
           section_request(self, sections, cases, chain_index,
                           "GetSegmentChainSurfaceStressesByLoadCombinationId"_n);
         });
  // Reads the three lists without emptying them, so requests stay recorded after serialisation.
  // The section list has to be fetched through `_sections`, where section_request put the calls.
  m.body("ResultInterface._serialize", [](Handle self) {
    py::dict d;
    put(d, "Forces"_n, rt::call(rt::getattr(self, "_force_instructions"_n), "serialize"_n));
    put(d, "Displacements"_n,
        rt::call(rt::getattr(self, "_displacement_instructions"_n), "serialize"_n));
    put(d, "Sections"_n,
        rt::call(rt::getattr(rt::getattr(self, "_sections"_n), "_instructions"_n), "serialize"_n));
    return d;
  });
}

void calculation_bodies(rt::Module& m) {
  m.body("_CalculationInterface.__init__",
         [](Handle self) { rt::setattr(self, "instructions"_n, new_list()); });
  m.body("_CalculationInterface.create_linear_analysis", [](Handle self) {
    py::dict params;
    // The code is looked up when the analysis is recorded, not when the body is registered:
    // read_codes is set to run only after the module has loaded.
    put(params, "UserInteraction"_n, codes().auto_correct);
    record_function(rt::getattr(self, "instructions"_n), "LinearAnalysis"_n, params);
  });
  m.body("_CalculationInterface._serialize",
         [](Handle self) { return rt::call(rt::getattr(self, "instructions"_n), "serialize"_n); });
}

struct Part {
  rt::Name field;  // the model's attribute
  rt::Name key;    // its entry in the model map (Calculation stands apart)
};

// Keys are written out by hand because they do not all follow from the attribute: `_node_supports`
// goes under NodesSupports. The order here is the order of entries in the map. An interface added
// to Model.__init__ reaches the map only if it also gets a row here.
const Part kParts[] = {
    {"_references"_n, "References"_n},
    {"_materials"_n, "Materials"_n},
    {"_nodes"_n, "Nodes"_n},
    {"_cross_sections"_n, "CrossSections"_n},
    {"_lines"_n, "Lines"_n},
    {"_domains"_n, "Domains"_n},
    {"_node_supports"_n, "NodesSupports"_n},
    {"_line_supports"_n, "LineSupports"_n},
    {"_load_cases"_n, "LoadCases"_n},
    {"_loads"_n, "Loads"_n},
    {"_load_combinations"_n, "LoadCombinations"_n},
};

void model_type_bodies(rt::Module& m) {
  m.body("Model.__init__", [](Handle self) {
    // Looks the class up by name, constructs it without arguments and returns the object as well,
    // for those that later constructors need.
    auto make = [&](rt::Name field, rt::Name cls) {
      py::object made = rt::call(rt::global(cls));
      rt::setattr(self, field, made);
      return made;
    };
    make("_references"_n, "ReferenceInterface"_n);
    make("_materials"_n, "MaterialInterface"_n);
    py::object nodes = make("_nodes"_n, "NodeInterface"_n);
    make("_cross_sections"_n, "CrossSectionInterface"_n);
    py::object lines = make("_lines"_n, "LineInterface"_n);
    make("_domains"_n, "DomainInterface"_n);
    // Built without `make` because its constructor takes the line interface, which must therefore
    // exist first.
    py::object node_supports = rt::call(rt::global("NodeSupportInterface"_n), lines);
    rt::setattr(self, "_node_supports"_n, node_supports);
    make("_line_supports"_n, "LineSupportInterface"_n);
    make("_load_cases"_n, "LoadCaseInterface"_n);
    make("_loads"_n, "LoadInterface"_n);
    make("_load_combinations"_n, "LoadCombinationInterface"_n);
    make("_calculations"_n, "_CalculationInterface"_n);
    py::object sections = make("_sections"_n, "SectionInterface"_n);
    // Comes last, since it needs four interfaces made above. It receives the same objects that the
    // model holds, so objects added through the model are seen by result requests.
    rt::setattr(self, "_results"_n,
                rt::call(rt::global("ResultInterface"_n), nodes, node_supports, lines, sections));
  });
  const std::pair<const char*, rt::Name> properties[] = {
      {"Model.references", "_references"_n},
      {"Model.materials", "_materials"_n},
      {"Model.nodes", "_nodes"_n},
      {"Model.cross_sections", "_cross_sections"_n},
      {"Model.lines", "_lines"_n},
      {"Model.domains", "_domains"_n},
      {"Model.node_supports", "_node_supports"_n},
      {"Model.line_supports", "_line_supports"_n},
      {"Model.load_cases", "_load_cases"_n},
      {"Model.loads", "_loads"_n},
      {"Model.load_combinations", "_load_combinations"_n},
      {"Model.sections", "_sections"_n},
      {"Model.results", "_results"_n}};
  for (const auto& [q, field] : properties) {
    // Copied into a plain variable and captured by value, because the body is called long after
    // the local table has gone.
    const rt::Name f = field;
    m.body(q, [f](Handle self) { return rt::getattr(self, f); });
  }
  // The model map; each serialisation first records the linear analysis the job runs.
  m.body("Model._serialize", [](Handle self) {
    const py::object calculations = rt::getattr(self, "_calculations"_n);
    // Has to precede the Calculation entry below, which serialises the list this call adds to.
    rt::call(calculations, "create_linear_analysis"_n);
    py::dict d;
    // Every part is asked through its own `_serialize`, so an interface listed in kParts must
    // provide one.
    for (const Part& p : kParts)
      put(d, p.key, rt::call(rt::getattr(self, p.field), "_serialize"_n));
    put(d, "Calculation"_n, rt::call(calculations, "_serialize"_n));
    return d;
  });
}

}  // namespace

// Classes are looked up through rt::global when a body runs, not while it is registered, so a body
// may name a class whose bodies are registered elsewhere.
void model_bodies(rt::Module& m) {
  results_bodies(m);
  calculation_bodies(m);
  model_type_bodies(m);
}

}  // namespace lumora::tavrel
