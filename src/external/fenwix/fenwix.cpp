// Fenwix: the base of every outside-program integration and its job protocol.
#include "external/fenwix/algo/json_scan.hpp"
#include "external/fenwix/fenwix.hpp"

#include <string_view>

namespace lumora::fenwix {

namespace {

const rt::Name n_queue_name("_queue_name");
const rt::Name n_result_content("_result_content");
const rt::Name n_version("_version");
const rt::Name n_status_code("status_code");

constexpr int kRequestTimeout = 10;
constexpr std::size_t kCopyChunk = 59049;  // 3**10: its base64 text has no padding

bool one_of(std::string_view q, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (q == n) return true;
  return false;
}

// Exact, case-sensitive queue-name tests; anything that is not text matches nothing.
bool streamed_upload(py::handle queue) {
  return PyUnicode_CheckExact(queue.ptr()) &&
         one_of(queue.cast<std::string>(), {"brenko", "orvast", "morvane", "generic"});
}
bool streamed_result(py::handle queue) {
  return PyUnicode_CheckExact(queue.ptr()) && one_of(queue.cast<std::string>(), {"brenko", "ruvex"});
}

long status_of(py::handle response) { return rt::getattr(response, n_status_code).cast<long>(); }

bool equals(py::handle a, const char* b) {
  const int r = PyObject_RichCompareBool(a.ptr(), py::str(b).ptr(), Py_EQ);
  if (r < 0) rt::throw_current();
  return r == 1;
}

// A new map of the entries of `first`, then those of `second` (any mappings, as {**a, **b}).
py::dict merged(py::handle first, py::handle second) {
  py::dict out;
  if (PyDict_Update(out.ptr(), first.ptr()) < 0 || PyDict_Update(out.ptr(), second.ptr()) < 0) {
    rt::throw_current();
  }
  return out;
}

[[noreturn]] void raise_execution_error(rt::Args& a, const std::string& message) {
  PyErr_SetObject(a.global("ExecutionError").ptr(), py::str(message).ptr());
  rt::throw_current();
}

// The job document of a streamed queue, written into a temporary File before anything is
// sent: "{", the hook's members, then "version" and "execution_timeout". It must be one
// valid JSON object, so a missing or faulty hook is refused before a job is created.
py::object write_job_file(rt::Args& a, py::handle self, py::handle timeout) {
  py::object file = a.global("File")();
  py::object w = file.attr("open")(py::arg("encoding") = "utf-8");
  try {
    w.attr("write")("{");
    self.attr("_write_job_content")(w);
    w.attr("write")(", \"version\": " + text(rt::getattr(self, n_version)) +
                    ", \"execution_timeout\": " + text(timeout) + "}");
  } catch (...) {
    w.attr("close")();
    throw;
  }
  w.attr("close")();

  py::object r = file.attr("open_binary")();
  try {
    PyReader reader(r);
    JsonScanner scanner(reader);
    scanner.skip_ws();
    if (scanner.cursor().peek() != '{') scanner.fail("expected an object");
    scanner.validate_document();
  } catch (const StreamError& e) {
    r.attr("close")();
    rt::raise(PyExc_ValueError, "The job content written by " +
                                    text(py::type::handle_of(self).attr("__name__")) +
                                    "._write_job_content is not valid JSON (" + e.what() + ")");
  } catch (...) {
    r.attr("close")();
    throw;
  }
  r.attr("close")();
  return file;
}

// The job document of an in-memory queue as UTF-8 JSON; values that JSON cannot carry
// (including NaN and infinities) are refused here, before a job is created.
py::object job_document(rt::Args& a, py::handle self, py::handle timeout) {
  py::dict content(self.attr("_job_content"));
  content["execution_timeout"] = timeout;
  py::object text = a.global("json").attr("dumps")(content, py::arg("allow_nan") = false);
  return text.attr("encode")("utf-8");
}

py::object execute(rt::Args& a) {
  py::handle self = a.self();
  py::handle timeout = a[1];
  py::object context = a.global("_Context");
  if (context.attr("job_token").is_none()) rt::raise(PyExc_OSError, "Job token is not initialized");
  py::object queue = rt::getattr(self, n_queue_name);
  const std::string q = text(queue);
  py::object user_agent = a.global("_get_requests_user_agent_header");
  py::dict headers = merged(a.global("_get_requests_authorization_header")(context.attr("job_token")),
                            user_agent());

  // The whole job document is ready before the platform hears of the job.
  const bool streamed = streamed_upload(queue);
  py::object job_file = streamed ? write_job_file(a, self, timeout) : py::object();
  py::object file_content = streamed ? py::object() : job_document(a, self, timeout);

  py::object session = context.attr("session");
  const std::string api = text(a.global("_get_api_endpoint")());
  py::object created = session.attr("post")(api + "jobs/" + q + "/", py::arg("json") = py::dict(),
                                            py::arg("headers") = headers,
                                            py::arg("timeout") = kRequestTimeout);
  if (status_of(created) != 200) {
    if (status_of(created) == 404) {
      PyErr_SetObject(PyExc_ConnectionError, py::object(created.attr("json")()["detail"]).ptr());
      rt::throw_current();
    }
    rt::raise(PyExc_ConnectionError, "External program is not accessible");
  }
  py::object result = created.attr("json")();
  py::object upload_url = result["upload_url"];
  py::object upload_fields = result["upload_data"];
  py::object job_id = result["id"];

  py::object uploaded;
  if (streamed) {
    py::object r = job_file.attr("open_binary")();
    try {
      py::object m = a.global("_MultipartEncoder")(upload_fields, r);
      py::dict upload_headers;
      upload_headers["Content-Type"] = m.attr("content_type");
      upload_headers = merged(upload_headers, user_agent());
      uploaded = session.attr("post")(upload_url, py::arg("data") = m,
                                      py::arg("headers") = upload_headers,
                                      py::arg("timeout") = kRequestTimeout);
    } catch (...) {
      r.attr("close")();
      throw;
    }
    r.attr("close")();
  } else {
    py::dict files;
    files["file"] = file_content;
    uploaded = session.attr("post")(upload_url, py::arg("data") = upload_fields,
                                    py::arg("files") = files, py::arg("headers") = user_agent(),
                                    py::arg("timeout") = kRequestTimeout);
  }
  if (status_of(uploaded) != 204) rt::raise(PyExc_ValueError, "Sending job to external program has failed.");

  const std::string job = api + "jobs/" + q + "/" + text(job_id);
  py::object started = session.attr("post")(job + "/start/", py::arg("headers") = headers,
                                            py::arg("timeout") = kRequestTimeout);
  // A refused start would otherwise only show as a time-out much later.
  const long start_status = status_of(started);
  if (start_status < 200 || start_status >= 300) {
    rt::raise(PyExc_ValueError, "Starting job on external program has failed.");
  }

  py::object clock = a.global("time");
  long wait_time = 0;
  py::object start_time = clock.attr("time")();
  py::object result_content = py::none();
  bool finished = false;
  for (;;) {
    py::object elapsed = clock.attr("time")() - start_time;
    const int in_time = PyObject_RichCompareBool(elapsed.ptr(), timeout.ptr(), Py_LT);
    if (in_time < 0) rt::throw_current();
    if (!in_time) break;
    py::object polled = session.attr("get")(job, py::arg("headers") = headers,
                                            py::arg("timeout") = kRequestTimeout);
    const long status = status_of(polled);
    if (status == 200) {
      py::object answer = polled.attr("json")();
      py::object response_status = answer["status"];
      py::object response_message = answer["message"];
      py::object result_url = answer["result_url"];
      if (!equals(response_status, "SUCCESS")) {
        self.attr("_handle_generic_error")(response_message, response_status);
        self.attr("_handle_execution_error")(response_message);
        raise_execution_error(a, "Something went wrong during the execution.");
      }
      if (streamed_result(queue)) {
        result_content = a.global("_StreamedDict").attr("from_url")(result_url);
      } else {
        result_content = a.global("json").attr("loads")(download_result(a, result_url));
      }
      finished = true;
      break;
    }
    if (status == 404) {
      if (wait_time < 5) ++wait_time;
      a.global("logger").attr("info")("External analysis not yet finished, waiting " +
                                      std::to_string(wait_time) + " seconds to retry...");
      clock.attr("sleep")(wait_time);
      continue;
    }
    rt::raise(PyExc_ValueError, "Unexpected error");
  }
  if (!finished) {
    PyErr_SetString(PyExc_TimeoutError,
                    ("Timeout: external analysis has taken longer than " + text(timeout) + " seconds").c_str());
    rt::throw_current();
  }
  a.global("logger").attr("info")("External analysis completed successfully, returning results");
  rt::setattr(self, n_result_content, result_content);
  return py::none();
}

// The base64 text of `data`: standard alphabet, "=" padding, no line breaks.
std::string base64_encode(std::string_view data) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (const std::size_t rest = data.size() - i; rest > 0) {
    const std::uint32_t v = (p[i] << 16) | (rest == 2 ? p[i + 1] << 8 : 0);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Reads up to `n` bytes, going on after short reads so that every chunk but the last is full.
py::bytes read_chunk(py::handle read, std::size_t n) {
  py::bytes chunk = read(n);
  std::size_t got = static_cast<std::size_t>(PyBytes_GET_SIZE(chunk.ptr()));
  if (got == 0 || got == n) return chunk;
  std::string joined = chunk.cast<std::string>();
  while (joined.size() < n) {
    py::bytes more = read(n - joined.size());
    if (PyBytes_GET_SIZE(more.ptr()) == 0) break;
    joined += more.cast<std::string>();
  }
  return py::bytes(joined);
}

py::object write_file_content_to_file(rt::Args& a) {
  py::handle file_to = a[0];
  py::handle file_from = a[1];
  const std::string encoding = a[2].cast<std::string>();
  const bool base64 = truth(a[3]);
  py::object position = file_from.attr("tell")();
  file_from.attr("seek")(0);
  py::object read = file_from.attr("read");
  py::object write = file_to.attr("write");
  if (base64) {
    for (;;) {
      py::bytes chunk = read_chunk(read, kCopyChunk);
      if (PyBytes_GET_SIZE(chunk.ptr()) == 0) break;
      const std::string encoded = base64_encode(std::string_view(PyBytes_AS_STRING(chunk.ptr()),
                                                                 PyBytes_GET_SIZE(chunk.ptr())));
      py::object text = py::reinterpret_steal<py::object>(PyUnicode_Decode(
          encoded.data(), static_cast<Py_ssize_t>(encoded.size()), encoding.c_str(), nullptr));
      if (!text) rt::throw_current();
      write(text);
    }
  } else {
    // Decoded across chunk borders, so a character split by a border stays whole.
    py::object decoder = py::module_::import("codecs").attr("getincrementaldecoder")(encoding)();
    for (;;) {
      py::bytes chunk = read(kCopyChunk);
      const bool last = PyBytes_GET_SIZE(chunk.ptr()) == 0;
      py::object text = decoder.attr("decode")(chunk, last);
      if (PyUnicode_GET_LENGTH(text.ptr()) > 0) write(text);
      if (last) break;
    }
  }
  file_from.attr("seek")(position);
  return py::none();
}

}  // namespace

void declare_fenwix(rt::Module& m) {
  rt::ClassBuilder c(m, "Fenwix", "ABC",
                     ".. warning:: Do not use this class directly in an application!\n\n"
                     "Base-class of an external analysis.");

  c.def("__init__", "(self, queue_name: str, version: int)", [](rt::Args& a) -> py::object {
    rt::setattr(a.self(), n_queue_name, a[1]);
    rt::setattr(a.self(), n_result_content, py::none());
    rt::setattr(a.self(), n_version, a[2]);
    return py::none();
  },
  ":param queue_name: Name of the external integration.\n"
  ":param version: Version of the API between SDK <-> worker.");

  c.property("_job_content", "(self) -> dict", [](rt::Args& a) -> py::object {
    py::object content = a.self().attr("_generate_job_content")().attr("_serialize")();
    if (content.is_none()) rt::raise(PyExc_TypeError, "The job content must be a dict, not None");
    py::dict out(py::module_::import("builtins").attr("dict")(content));
    out["version"] = rt::getattr(a.self(), n_version);
    return out;
  });

  c.def("_generate_job_content", "(self) -> _JobContent", [](rt::Args&) -> py::object {
    PyErr_SetNone(PyExc_NotImplementedError);
    rt::throw_current();
  },
  "The specific job content should be generated in the class inheriting this baseclass.");

  c.def("_write_job_content", "(self, w: TextIO) -> None",
        [](rt::Args&) -> py::object { return py::none(); }, "Write without the opening and closing bracket!");

  c.def("_handle_execution_error", "(self, message: str) -> None",
        [](rt::Args&) -> py::object { return py::none(); });

  c.def("_handle_generic_error", "(self, message: str, status: str) -> None",
        [](rt::Args& a) -> py::object {
          py::handle message = a[1];
          if (equals(message, "Error creating directory")) {
            raise_execution_error(a, "Error creating directory, please check worker permissions");
          }
          for (const char* m : {"Remove files error 1", "Remove files error 2", "Remove files error 3"}) {
            if (equals(message, m)) raise_execution_error(a, "Error removing files, please check worker permissions");
          }
          if (equals(a[2], "CONTENT_VERSION_NOT_SUPPORTED_ERROR")) {
            raise_execution_error(a, "Current worker version does not support the feature you are requesting on '" +
                                         text(py::type::handle_of(a.self()).attr("__name__")) +
                                         "'. Please contact LUMORA to receive the latest worker.");
          }
          return py::none();
        },
        "Error mapping applicable for all workers.");

  c.def("execute", "(self, timeout: int = 25) -> None", execute,
        "Run method to start an external analysis using a LUMORA worker.\n\n"
        ":param timeout: Timeout period in seconds.");

  c.def("_get_result_content", "(self) -> Union[dict, _StreamedDict]", [](rt::Args& a) -> py::object {
    py::object content = rt::getattr(a.self(), n_result_content);
    if (content.is_none()) {
      log_error(a, kResultContentNotPresent);
      rt::raise(PyExc_ValueError, kResultContentNotPresent);
    }
    return content;
  });

  c.def("_get_result", "(self, key: str, *, as_file: bool, base64_decode: bool = True) -> Optional[Union[BytesIO, File]]",
        [](rt::Args& a) -> py::object {
          py::object content = a.self().attr("_get_result_content")();
          if (truth(a[2]) && py::isinstance(content, a.global("_StreamedDict"))) {
            return content.attr("get_value_as_file")(a[1], py::arg("base64_decode") = a[3]);
          }
          return a.global("_get_file_body")(content[a[1]]);
        });

  c.staticmethod("_write_file_content_to_file",
                 "(file_to: TextIO, file_from: BinaryIO, *, encoding: str = 'utf-8', "
                 "base64_encoding: bool = False) -> None",
                 write_file_content_to_file, "Write the content of file_from to file_to in chunks.");

  c.finish();
}

}  // namespace lumora::fenwix
