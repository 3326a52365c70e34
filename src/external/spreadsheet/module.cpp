// lumora.external.spreadsheet: spreadsheet cells, calculation and template filling.
#include "external/spreadsheet/spreadsheet.hpp"

namespace lumora::spreadsheet {

py::object upload_whole(py::handle api, py::handle stream) {
  // The upload reads from the stream's position: one that can seek is sent from its start
  // and put back; any other is handed over as it is.
  const py::object seekable = rt::getattr_or_null(stream, "seekable"_n);
  if (!seekable || !rt::truth(rt::call(seekable)))
    return rt::call(api, "_upload_temporary_file"_n, stream);
  office::FromStart from_start(stream);
  py::object url = rt::call(api, "_upload_temporary_file"_n, stream);
  from_start.restore();
  return url;
}

Location new_location(py::handle api) {
  py::object answer = rt::call(api, "_generate_temporary_file_urls"_n);
  const py::tuple triple(rt::steal(PySequence_Tuple(answer.ptr())));
  if (triple.size() != 3)
    rt::raise(PyExc_ValueError,
              "expected 3 values to unpack (got " + std::to_string(triple.size()) + ")");
  return Location{triple[0], triple[1], triple[2]};
}

bool contains(py::handle container, py::handle value) {
  const int r = PySequence_Contains(container.ptr(), value.ptr());
  if (r < 0) rt::throw_current();
  return r == 1;
}

namespace {

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.str_args = true, .dict_args = true});
  cell_bodies(m);
  calculation_bodies(m);
  template_bodies(m);
}

}  // namespace
}  // namespace lumora::spreadsheet

LUMORA_MODULE(spreadsheet, "lumora.external.spreadsheet", lumora::spreadsheet::load)
