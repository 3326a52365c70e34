// lumora.errors: the exception types the kit raises.
#include "runtime/rt.hpp"

namespace rt = lumora::rt;
namespace py = pybind11;

namespace {

struct ErrorClass {
  const char* name;
  const char* base;
  const char* doc;
};

// In definition order; each base is looked up by name when its class is created.
constexpr ErrorClass kErrors[] = {
    {"_OldExcelWorkerError", "Exception",
     "Used to break out of result processing early when the job ran on an older Excel worker."},
    {"_ParamNotFoundError", "ValueError", "Raised when a parameter cannot be found in the parametrization."},
    {"Error", "Exception", nullptr},
    {"EntityError", "Error", "Base class exception for all entity errors raised in the API."},
    {"EntityCreateError", "EntityError", "Raised when creating an entity fails."},
    {"EntityDeleteError", "EntityError", "Raised when deleting an entity fails."},
    {"EntityNotFoundError", "EntityError", "Raised when a requested entity does not exist."},
    {"EntityReviseError", "EntityError",
     "Raised when creating a revision of an entity fails, e.g. when setting its params or renaming it."},
    {"ExecutionError", "Error", "Raised when an error occurs during the execution of an external analysis."},
    {"GEFClassificationError", "Exception", "Raised when an error occurs while classifying GEF data."},
    {"GEFParsingError", "Exception", "Raised when an error occurs while parsing a GEF file."},
    {"InternalError", "Error",
     "Raised when the internal logic of the kit reaches an incorrect state. Please contact the makers "
     "of lumora."},
    {"LicenseError", "Error",
     "Raised when an external analysis cannot be executed because of license problems."},
    {"ModelError", "Error",
     "Raised when an error is present in the model of an external integration, e.g. a Brenko or "
     "Kestrum model."},
    {"ParsingError", "Error", "Raised when an error occurs while parsing the output of an external program."},
    {"BrenkoParsingError", "Exception",
     "Raised when an error occurs while parsing the output results of the Brenko program."},
    {"SpreadsheetError", "Exception", "Raised when an error occurs in the Excel or spreadsheet service."},
    {"SummaryError", "Exception", "Raised when an error occurs while generating the summary of an entity."},
    {"ViewError", "Exception", "Raised when an error occurs while generating a view."},
    {"WordFileError", "Exception", "Raised when an error occurs while rendering a Word file."},
};

const rt::Name n_key("_key");

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.str_args = true});
  for (const ErrorClass& e : kErrors) {
    rt::ClassBuilder c(m, e.name, e.base, e.doc ? e.doc : "");
    if (std::string_view(e.name) == "_ParamNotFoundError") {
      c.def("__init__", "(self, key: str)", [](rt::Args& a) -> py::object {
        // The message stays empty whatever the key: callers read `_key`.
        if (reinterpret_cast<PyTypeObject*>(PyExc_ValueError)->tp_init(a.ptr(0), py::tuple().ptr(), nullptr) < 0)
          rt::throw_current();
        rt::setattr(a[0], n_key, a[1]);
        return py::none();
      });
    }
    c.finish();
  }
}

}  // namespace

LUMORA_MODULE(errors, "lumora.errors", load)
