// The current user: `User`.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

const rt::Name n_first_name("first_name");
const rt::Name n_last_name("last_name");
const rt::Name n_email("email");
const rt::Name n_job_title("job_title");

const char* kInitDoc =
    " User information.\n"
    "\n"
    ":param first_name: user's first name\n"
    ":param last_name: user's last name\n"
    ":param email: user's email address\n"
    ":param job_title: user's job title\n";

}  // namespace

void declare_user(rt::Module& m) {
  rt::ClassBuilder c(m, "User");
  c.def("__init__", "(self, *, first_name: str, last_name: str, email: str, job_title: str)",
        [](rt::Args& a) -> py::object {
          rt::setattr(a[0], n_first_name, a[1]);
          rt::setattr(a[0], n_last_name, a[2]);
          rt::setattr(a[0], n_email, a[3]);
          rt::setattr(a[0], n_job_title, a[4]);
          return py::none();
        },
        kInitDoc);
  c.def("__eq__", "(self, other: object) -> bool", [](rt::Args& a) -> py::object {
    if (!py::isinstance(a[1], global("User")))
      return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    for (const rt::Name* field : {&n_first_name, &n_last_name, &n_email, &n_job_title}) {
      if (!rt::getattr(a[0], *field).equal(rt::getattr(a[1], *field))) return py::bool_(false);
    }
    return py::bool_(true);
  });
  c.property("full_name", "(self) -> str", [](rt::Args& a) -> py::object {
    return py::str(text(rt::getattr(a[0], n_first_name)) + " " +
                   text(rt::getattr(a[0], n_last_name)));
  }, " User's full name (first name + last name). ");
  c.finish();
}

}  // namespace lumora::dorrin
