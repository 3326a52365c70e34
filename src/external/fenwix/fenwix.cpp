// Fenwix: the base of every outside-program integration and its job protocol.
#include "external/fenwix/fenwix.hpp"
#include "external/fenwix/algo/json_scan.hpp"
#include "external/fenwix/base64_encoder.hpp"

#include <string_view>

namespace lumora::fenwix {

namespace {

constexpr int kRequestTimeout = 10;
// Bytes read and written at a time when an input file is copied: a multiple of three, so that
// the base64 texts of whole chunks carry no padding and join into the text of the whole content.
constexpr std::size_t kCopyChunk = 59049;

bool one_of(std::string_view q, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (q == n) return true;
  return false;
}

// Exact, case-sensitive queue-name tests; anything that is not text matches nothing.
bool streamed_upload(Handle queue) {
  return PyUnicode_CheckExact(queue.ptr()) &&
         one_of(queue.cast<std::string>(), {"brenko", "orvast", "morvane", "generic"});
}
bool streamed_result(Handle queue) {
  return PyUnicode_CheckExact(queue.ptr()) &&
         one_of(queue.cast<std::string>(), {"brenko", "ruvex"});
}

long status_of(Handle response) {
  return rt::getattr(response, "status_code"_n).cast<long>();
}

bool equals(Handle a, const char* b) {
  const int r = PyObject_RichCompareBool(a.ptr(), py::str(b).ptr(), Py_EQ);
  if (r < 0) rt::throw_current();
  return r == 1;
}

// A new map of the entries of `first`, then those of `second` (any mappings, as {**a, **b}).
py::dict merged(Handle first, Handle second) {
  py::dict out;
  if (PyDict_Update(out.ptr(), first.ptr()) < 0 || PyDict_Update(out.ptr(), second.ptr()) < 0) {
    rt::throw_current();
  }
  return out;
}

// What a request was, for messages about its answer: "POST <address>".
std::string request_text(const char* method, const std::string& url) {
  return std::string(method) + " " + url;
}

std::string answered(const char* method, const std::string& url, long status) {
  return request_text(method, url) + " answered " + std::to_string(status);
}

// Raises `type(message)` with `note` added to it (shown after the message, not part of it):
// the fixed texts that callers compare stay exact, and the request and its answer are told.
[[noreturn]] void raise_with_note(PyObject* type, const std::string& message,
                                  const std::string& note) {
  const py::object error = rt::call(type, message);
  rt::call(error, "add_note"_n, note);
  rt::raise(error);
}

// The JSON map of a platform answer; a body that is not JSON, or JSON that is not a map,
// is refused naming the request and its status instead of surfacing as a parser's error.
py::dict answer_map(Handle response, const char* method, const std::string& url) {
  const std::string what = answered(method, url, status_of(response));
  py::object parsed = rt::catching(
      PyExc_ValueError, [&] { return rt::call(response, "json"_n); },
      [&]() -> py::object {
        rt::raise(PyExc_ValueError, "The platform's answer is not JSON: " + what);
      });
  if (!PyDict_Check(parsed.ptr())) {
    rt::raise(PyExc_ValueError,
              "The platform's answer is not a map: " + what + " with " + rt::type_name(parsed));
  }
  return py::dict(std::move(parsed));
}

// answer[key], refused naming the request when the platform left it out.
py::object answer_item(const py::dict& answer, const char* key, const char* method,
                       const std::string& url) {
  PyObject* v = PyDict_GetItemWithError(answer.ptr(), py::str(key).ptr());
  if (!v) {
    if (PyErr_Occurred()) rt::throw_current();
    rt::raise(PyExc_ValueError,
              "The platform's answer to " + request_text(method, url) + " has no \"" + key + "\"");
  }
  return rt::borrow(v);
}

// The job id as it goes into the start and poll addresses: an integer's decimal digits or a
// text of ASCII digits; anything else could change which address the job token is sent to.
std::string job_id_text(Handle id, const std::string& url) {
  if (PyLong_CheckExact(id.ptr())) return rt::str(id);
  if (PyUnicode_CheckExact(id.ptr())) {
    const std::string text = id.cast<std::string>();
    bool digits = !text.empty();
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    if (digits) return text;
  }
  rt::raise(PyExc_ValueError, "The platform's answer to " + request_text("POST", url) +
                                  " has a job id that is not a number: " + rt::repr(id));
}

[[noreturn]] void raise_execution_error(const std::string& message) {
  rt::raise(rt::global("ExecutionError"_n), message);
}

std::string class_name(Handle self) {
  return rt::str(rt::getattr(py::type::handle_of(self), "__name__"_n));
}

// The job document of a streamed queue, written into a temporary File before anything is
// sent: "{", the hook's members, then "version" and "execution_timeout". It must be one
// valid JSON object, so a missing or faulty hook is refused before a job is created.
py::object write_job_file(Handle self, Handle timeout) {
  py::object file = rt::call(rt::global("File"_n));
  {
    rt::Closing w(rt::call(file, "open"_n, rt::kw("encoding"_n, "utf-8")));
    rt::call(w.get(), "write"_n, "{");
    rt::call(self, "_write_job_content"_n, w.get());
    rt::call(w.get(), "write"_n,
             ", \"version\": " + rt::str(rt::getattr(self, "_version"_n)) +
                 ", \"execution_timeout\": " + rt::str(timeout) + "}");
  }
  rt::Closing r(rt::call(file, "open_binary"_n));
  try {
    PyReader reader(r.get());
    JsonScanner scanner(reader);
    scanner.skip_ws();
    if (scanner.cursor().peek() != '{') scanner.fail("expected an object");
    scanner.validate_document();
  } catch (const StreamError& e) {
    rt::raise(PyExc_ValueError, "The job content written by " + class_name(self) +
                                    "._write_job_content is not valid JSON (" + e.what() + ")");
  }
  return file;
}

// The job document of an in-memory queue as UTF-8 JSON; values that JSON cannot carry
// (including NaN and infinities) are refused here, before a job is created.
py::object job_document(Handle self, Handle timeout) {
  py::dict content(rt::getattr(self, "_job_content"_n));
  content["execution_timeout"] = timeout;
  py::object text =
      rt::call(rt::global("json"_n), "dumps"_n, content, rt::kw("allow_nan"_n, false));
  return rt::call(text, "encode"_n, "utf-8");
}

// What the steps of one job share: the session, the headers and the job's addresses.
struct JobRequest {
  py::object queue, headers, user_agent;
  py::object session;  // these three once the job is created
  std::string api, create_url;
  std::string url;  // the job's own address
};

JobRequest prepare(Handle self) {
  py::object token = rt::getattr(rt::global("_Context"_n), "job_token"_n);
  if (token.is_none()) rt::raise(PyExc_OSError, "Job token is not initialized");
  JobRequest job;
  job.queue = rt::getattr(self, "_queue_name"_n);
  job.user_agent = rt::global("_get_requests_user_agent_header"_n);
  job.headers = merged(rt::call(rt::global("_get_requests_authorization_header"_n), token),
                       rt::call(job.user_agent));
  return job;
}

// Where the job document goes, as the platform's answer to the job's creation names it.
struct Upload {
  py::object url, fields;
};

// Creates the job; the platform's answer names where the document goes and the job's id.
Upload create(JobRequest& job) {
  job.session = rt::getattr(rt::global("_Context"_n), "session"_n);
  job.api = rt::str(rt::call(rt::global("_get_api_endpoint"_n)));
  job.create_url = job.api + "jobs/" + rt::str(job.queue) + "/";
  const std::string& url = job.create_url;
  py::object created =
      rt::call(job.session, "post"_n, url, rt::kw("json"_n, py::dict()),
               rt::kw("headers"_n, job.headers), rt::kw("timeout"_n, kRequestTimeout));
  const long status = status_of(created);
  if (status != 200) {
    if (status == 404) {
      py::dict refusal = answer_map(created, "POST", url);
      rt::raise(rt::call(PyExc_ConnectionError, answer_item(refusal, "detail", "POST", url)));
    }
    raise_with_note(PyExc_ConnectionError, "External program is not accessible",
                    answered("POST", url, status));
  }
  py::dict answer = answer_map(created, "POST", url);
  Upload upload{answer_item(answer, "upload_url", "POST", url),
                answer_item(answer, "upload_data", "POST", url)};
  job.url = url + job_id_text(answer_item(answer, "id", "POST", url), url);
  return upload;
}

// Sends the job document: streamed from its File as a multipart body, or as one file field.
void upload(const JobRequest& job, const Upload& to, Handle document, bool streamed) {
  const py::object& url = to.url;
  const py::object& fields = to.fields;
  py::object uploaded;
  if (streamed) {
    rt::Closing r(rt::call(document, "open_binary"_n));
    py::object m = rt::call(rt::global("_MultipartEncoder"_n), fields, r.get());
    py::dict headers;
    headers["Content-Type"] = rt::getattr(m, "content_type"_n);
    headers = merged(headers, rt::call(job.user_agent));
    uploaded = rt::call(job.session, "post"_n, url, rt::kw("data"_n, m),
                        rt::kw("headers"_n, headers), rt::kw("timeout"_n, kRequestTimeout));
  } else {
    py::dict files;
    files["file"] = document;
    uploaded = rt::call(job.session, "post"_n, url, rt::kw("data"_n, fields),
                        rt::kw("files"_n, files), rt::kw("headers"_n, rt::call(job.user_agent)),
                        rt::kw("timeout"_n, kRequestTimeout));
  }
  if (status_of(uploaded) != 204)
    rt::raise(PyExc_ValueError, "Sending job to external program has failed.");
}

void start(const JobRequest& job) {
  py::object started =
      rt::call(job.session, "post"_n, job.url + "/start/", rt::kw("headers"_n, job.headers),
               rt::kw("timeout"_n, kRequestTimeout));
  // A refused start would otherwise only show as a time-out much later.
  const long status = status_of(started);
  if (status < 200 || status >= 300)
    rt::raise(PyExc_ValueError, "Starting job on external program has failed.");
}

// The result of a finished job: a streamed map for the queues that stream it, else the
// downloaded JSON document.
py::object finished_result(const JobRequest& job, const py::dict& answer) {
  py::object result_url = answer_item(answer, "result_url", "GET", job.url);
  if (streamed_result(job.queue))
    return rt::call(rt::global("_StreamedDict"_n), "from_url"_n, result_url);
  py::object text = download_result(result_url);
  return rt::catching(
      PyExc_ValueError, [&] { return rt::call(rt::global("json"_n), "loads"_n, text); },
      [&]() -> py::object {
        rt::raise(PyExc_ValueError,
                  "The result document of " + request_text("GET", job.url) + " is not JSON");
      });
}

// Asks for the job's state until it is finished or the timeout has passed, waiting a second
// longer after each "not yet" up to five.
py::object poll(Handle self, const JobRequest& job, Handle timeout) {
  py::object clock = rt::global("time"_n);
  long wait_time = 0;
  py::object start_time = rt::call(clock, "time"_n);
  for (;;) {
    py::object elapsed = rt::call(clock, "time"_n) - start_time;
    const int in_time = PyObject_RichCompareBool(elapsed.ptr(), timeout.ptr(), Py_LT);
    if (in_time < 0) rt::throw_current();
    if (!in_time) break;
    py::object polled = rt::call(job.session, "get"_n, job.url, rt::kw("headers"_n, job.headers),
                                 rt::kw("timeout"_n, kRequestTimeout));
    const long status = status_of(polled);
    if (status == 200) {
      py::dict answer = answer_map(polled, "GET", job.url);
      py::object response_status = answer_item(answer, "status", "GET", job.url);
      py::object response_message = answer_item(answer, "message", "GET", job.url);
      if (!equals(response_status, "SUCCESS")) {
        rt::call(self, "_handle_generic_error"_n, response_message, response_status);
        rt::call(self, "_handle_execution_error"_n, response_message);
        raise_execution_error("Something went wrong during the execution.");
      }
      // Only a finished job's answer must name its result.
      return finished_result(job, answer);
    }
    if (status != 404)
      raise_with_note(PyExc_ValueError, "Unexpected error", answered("GET", job.url, status));
    if (wait_time < 5) ++wait_time;
    rt::call(rt::global("logger"_n), "info"_n,
             "External analysis not yet finished, waiting " + std::to_string(wait_time) +
                 " seconds to retry...");
    rt::call(clock, "sleep"_n, wait_time);
  }
  rt::raise(PyExc_TimeoutError,
            "Timeout: external analysis has taken longer than " + rt::str(timeout) + " seconds");
}

void execute(Handle self, Handle timeout) {
  JobRequest job = prepare(self);
  // The whole job document is ready before the platform hears of the job.
  const bool streamed = streamed_upload(job.queue);
  py::object document = streamed ? write_job_file(self, timeout) : job_document(self, timeout);
  const Upload to = create(job);
  upload(job, to, document, streamed);
  start(job);
  py::object result = poll(self, job, timeout);
  rt::call(rt::global("logger"_n), "info"_n,
           "External analysis completed successfully, returning results");
  rt::setattr(self, "_result_content"_n, result);
}

// The binary buffer under `file_to` when the base64 text may go there as bytes: a plain
// io.TextIOWrapper writing UTF-8 (as the job file is), with the text `encoding` UTF-8 too. Its
// pending text is flushed first, so the order of what is written stays. Null otherwise.
py::object ascii_buffer(Handle file_to, const std::string& encoding) {
  static PyObject* const text_writer =
      rt::getattr(py::module_::import("io"), "TextIOWrapper"_n).release().ptr();
  if (Py_TYPE(file_to.ptr()) != reinterpret_cast<PyTypeObject*>(text_writer)) return {};
  const py::object writer_encoding = rt::getattr(file_to, "encoding"_n);
  if (!PyUnicode_Check(writer_encoding.ptr()) || !is_utf8(rt::str(writer_encoding)) ||
      !is_utf8(encoding))
    return {};
  rt::call(file_to, "flush"_n);
  return rt::getattr(file_to, "buffer"_n);
}

// Base64 text of the whole stream, chunk by chunk, written as text in `encoding`. A short read
// whose length is no multiple of three is the last one of a file; from a stream that reads short
// before its end, its bytes wait for the next read, so that padding stays at the text's end.
void write_base64_chunks(Handle file_to, Handle file_from, const std::string& encoding) {
  const py::object read = rt::getattr(file_from, "read"_n);
  const py::object buffer = ascii_buffer(file_to, encoding);
  const py::object write = rt::getattr(buffer ? buffer : rt::borrow(file_to), "write"_n);
  const auto put = [&](Handle data) {
    const py::object encoded = base64_encode(data);
    rt::call(write, buffer ? encoded : rt::call(encoded, "decode"_n, encoding));
  };
  std::string pending;
  for (;;) {
    const py::bytes chunk = rt::call(read, kCopyChunk);
    const auto n = static_cast<std::size_t>(PyBytes_GET_SIZE(chunk.ptr()));
    if (n == 0) break;
    if (pending.empty() && n % 3 == 0) {
      put(chunk);
      continue;
    }
    const bool held = !pending.empty();
    pending.append(PyBytes_AS_STRING(chunk.ptr()), n);
    if (!held) continue;
    const std::size_t whole = pending.size() - pending.size() % 3;
    put(py::bytes(pending.data(), whole));
    pending.erase(0, whole);
  }
  if (!pending.empty()) put(py::bytes(pending));
}

void write_file_content_to_file(Handle file_to, Handle file_from, Handle encoding_arg,
                                Handle base64_arg) {
  const std::string encoding = encoding_arg.cast<std::string>();
  const bool base64 = rt::truth(base64_arg);
  py::object position = rt::call(file_from, "tell"_n);
  rt::call(file_from, "seek"_n, 0);
  if (base64) {
    write_base64_chunks(file_to, file_from, encoding);
  } else {
    const py::object write = rt::getattr(file_to, "write"_n);
    decode_chunks(rt::getattr(file_from, "read"_n), encoding, kCopyChunk,
                  [&](Handle text) { rt::call(write, text); });
  }
  rt::call(file_from, "seek"_n, position);
}

}  // namespace

void fenwix_bodies(rt::Module& m) {
  m.body("Fenwix.__init__", [](Handle self, Handle queue_name, Handle version) {
    rt::setattr(self, "_queue_name"_n, queue_name);
    rt::setattr(self, "_result_content"_n, py::none());
    rt::setattr(self, "_version"_n, version);
  });

  m.body("Fenwix._job_content", [](Handle self) {
    py::object content = rt::call(rt::call(self, "_generate_job_content"_n), "_serialize"_n);
    if (content.is_none()) rt::raise(PyExc_TypeError, "The job content must be a dict, not None");
    py::dict out = rt::call(py::handle(reinterpret_cast<PyObject*>(&PyDict_Type)), content);
    out["version"] = rt::getattr(self, "_version"_n);
    return out;
  });

  m.body("Fenwix._generate_job_content", [](Handle) -> py::object {
    PyErr_SetNone(PyExc_NotImplementedError);
    rt::throw_current();
  });

  m.body("Fenwix._write_job_content", [](Handle, Handle) {});
  m.body("Fenwix._handle_execution_error", [](Handle, Handle) {});

  m.body("Fenwix._handle_generic_error", [](Handle self, Handle message, Handle status) {
    if (equals(message, "Error creating directory")) {
      raise_execution_error("Error creating directory, please check worker permissions");
    }
    for (const char* m : {"Remove files error 1", "Remove files error 2", "Remove files error 3"}) {
      if (equals(message, m))
        raise_execution_error("Error removing files, please check worker permissions");
    }
    if (equals(status, "CONTENT_VERSION_NOT_SUPPORTED_ERROR")) {
      raise_execution_error(
          "Current worker version does not support the feature you are requesting on '" +
          class_name(self) + "'. Please contact LUMORA to receive the latest worker.");
    }
  });

  m.body("Fenwix.execute", execute);

  m.body("Fenwix._get_result_content", [](Handle self) {
    py::object content = rt::getattr(self, "_result_content"_n);
    if (content.is_none()) {
      log_error(result_content_not_present());
      rt::raise(PyExc_ValueError, result_content_not_present());
    }
    return content;
  });

  m.body("Fenwix._get_result", [](Handle self, Handle key, Handle as_file, Handle base64_decode) {
    py::object content = rt::call(self, "_get_result_content"_n);
    if (rt::truth(as_file) && py::isinstance(content, rt::global("_StreamedDict"_n))) {
      return rt::call(content, "get_value_as_file"_n, key,
                      rt::kw("base64_decode"_n, base64_decode));
    }
    return rt::call(rt::global("_get_file_body"_n), py::object(content[key]));
  });

  m.body("Fenwix._write_file_content_to_file", write_file_content_to_file);
}

}  // namespace lumora::fenwix
