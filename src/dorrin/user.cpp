// The current user: `User`.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {

void user_bodies(rt::Module& m) {
  m.body("User.__init__",
         [](Handle self, Handle first_name, Handle last_name, Handle email, Handle job_title) {
           rt::setattr(self, "first_name"_n, first_name);
           rt::setattr(self, "last_name"_n, last_name);
           rt::setattr(self, "email"_n, email);
           rt::setattr(self, "job_title"_n, job_title);
         });
  m.body("User.__eq__", [](Handle self, Handle other) -> py::object {
    if (!py::isinstance(other, rt::global("User"_n))) return rt::borrow(Py_NotImplemented);
    for (rt::Name field : {"first_name"_n, "last_name"_n, "email"_n, "job_title"_n}) {
      if (!rt::getattr(self, field).equal(rt::getattr(other, field))) return py::bool_(false);
    }
    return py::bool_(true);
  });
  m.body("User.full_name", [](Handle self) {
    return py::str(rt::str(rt::getattr(self, "first_name"_n)) + " " +
                   rt::str(rt::getattr(self, "last_name"_n)));
  });
}

}  // namespace lumora::dorrin
