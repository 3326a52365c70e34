// Fenwix: the base of every outside-program integration and its job protocol.
#include "external/fenwix/fenwix.hpp"
#include "external/fenwix/algo/json_scan.hpp"
#include "external/fenwix/base64_encoder.hpp"
#include "runtime/buffer.hpp"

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

std::string answered(const char* method, const std::string& url, long status) {
  return std::string(method) + " " + url + " answered " + std::to_string(status);
}

// Raises `type(message)` with `note` added to it (shown after the message, not part of it):
// the fixed texts that callers compare stay exact, and the request and its answer are told.
[[noreturn]] void raise_with_note(PyObject* type, const std::string& message,
                                  const std::string& note) {
  const py::object error = rt::call(type, message);
  rt::call(error, "add_note"_n, note);
  rt::raise(error);
}

// answer[key]: the JSON reader's and the lookup's own errors pass unchanged.
py::object item(Handle answer, const char* key) {
  return rt::steal(PyObject_GetItem(answer.ptr(), py::str(key).ptr()));
}

// The job id as one path segment of the start and poll addresses: its text, with every
// character that could end the segment or the path escaped. Only "." and "..", which the
// HTTP session would resolve to another address, are refused.
std::string job_id_segment(Handle id) {
  static PyObject* const quote =
      rt::getattr(py::module_::import("urllib.parse"), "quote"_n).release().ptr();
  const py::str text(rt::str(id));
  const std::string segment = rt::str(rt::call(quote, text, rt::kw("safe"_n, "!$&'()*+,;=:@")));
  if (segment == "." || segment == "..")
    rt::raise(PyExc_ValueError, "The job id " + rt::repr(id) + " cannot be a path segment");
  return segment;
}

[[noreturn]] void raise_execution_error(const std::string& message) {
  rt::raise(rt::global("ExecutionError"_n), message);
}

std::string class_name(Handle self) {
  return rt::str(rt::getattr(py::type::handle_of(self), "__name__"_n));
}

// The job document of a streamed queue, written into a temporary File: "{", the hook's
// members, then "version" and "execution_timeout". It must be one valid JSON object, so a
// missing or faulty hook is refused before anything is uploaded.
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
// (including NaN and infinities) are refused before anything is uploaded.
py::object job_document(Handle self, Handle timeout) {
  py::dict content(rt::getattr(self, "_job_content"_n));
  content["execution_timeout"] = timeout;
  py::object text =
      rt::call(rt::global("json"_n), "dumps"_n, content, rt::kw("allow_nan"_n, false));
  return rt::call(text, "encode"_n, "utf-8");
}

// What the steps of one job share: the session, the headers and the addresses.
struct JobRequest {
  py::object queue, headers, user_agent, session;
  std::string job_url;  // the address of the job's queue, then of the job itself
};

JobRequest prepare(Handle self) {
  py::object token = rt::getattr(rt::global("_Context"_n), "job_token"_n);
  if (token.is_none()) rt::raise(PyExc_OSError, "Job token is not initialized");
  JobRequest job;
  job.queue = rt::getattr(self, "_queue_name"_n);
  job.user_agent = rt::global("_get_requests_user_agent_header"_n);
  job.headers = merged(rt::call(rt::global("_get_requests_authorization_header"_n),
                                rt::getattr(rt::global("_Context"_n), "job_token"_n)),
                       rt::call(job.user_agent));
  return job;
}

// Creates the job; its answer names where the document goes and the job's id.
py::object create(JobRequest& job) {
  job.session = rt::getattr(rt::global("_Context"_n), "session"_n);
  job.job_url =
      rt::str(rt::call(rt::global("_get_api_endpoint"_n))) + "jobs/" + rt::str(job.queue) + "/";
  py::object created =
      rt::call(job.session, "post"_n, job.job_url, rt::kw("json"_n, py::dict()),
               rt::kw("headers"_n, job.headers), rt::kw("timeout"_n, kRequestTimeout));
  const long status = status_of(created);
  if (status != 200) {
    if (status == 404)
      rt::raise(rt::call(PyExc_ConnectionError, item(rt::call(created, "json"_n), "detail")));
    raise_with_note(PyExc_ConnectionError, "External program is not accessible",
                    answered("POST", job.job_url, status));
  }
  return rt::call(created, "json"_n);
}

// Sends the job document: streamed from its File as a multipart body, or as one file field.
void upload(const JobRequest& job, Handle url, Handle fields, Handle self, Handle timeout,
            bool streamed) {
  py::object uploaded;
  if (streamed) {
    py::object file = write_job_file(self, timeout);
    rt::Closing r(rt::call(file, "open_binary"_n));
    py::object m = rt::call(rt::global("_MultipartEncoder"_n), fields, r.get());
    py::dict headers;
    headers["Content-Type"] = rt::getattr(m, "content_type"_n);
    headers = merged(headers, rt::call(job.user_agent));
    uploaded = rt::call(job.session, "post"_n, url, rt::kw("data"_n, m),
                        rt::kw("headers"_n, headers), rt::kw("timeout"_n, kRequestTimeout));
  } else {
    py::dict files;
    files["file"] = job_document(self, timeout);
    uploaded = rt::call(job.session, "post"_n, url, rt::kw("data"_n, fields),
                        rt::kw("files"_n, files), rt::kw("headers"_n, rt::call(job.user_agent)),
                        rt::kw("timeout"_n, kRequestTimeout));
  }
  if (status_of(uploaded) != 204)
    rt::raise(PyExc_ValueError, "Sending job to external program has failed.");
}

// The result of a finished job: a streamed map for the queues that stream it, else the
// downloaded JSON document.
py::object finished_result(const JobRequest& job, Handle result_url) {
  if (streamed_result(job.queue))
    return rt::call(rt::global("_StreamedDict"_n), "from_url"_n, result_url);
  py::object got =
      rt::call(job.session, "get"_n, result_url, rt::kw("headers"_n, rt::call(job.user_agent)),
               rt::kw("timeout"_n, kRequestTimeout));
  if (status_of(got) != 200) rt::raise(PyExc_ValueError, "Result can not be obtained");
  py::object text = rt::call(rt::getattr(got, "content"_n), "decode"_n, "utf-8");
  return rt::call(rt::global("json"_n), "loads"_n, text);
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
    py::object polled =
        rt::call(job.session, "get"_n, job.job_url, rt::kw("headers"_n, job.headers),
                 rt::kw("timeout"_n, kRequestTimeout));
    const long status = status_of(polled);
    if (status == 200) {
      py::object answer = rt::call(polled, "json"_n);
      py::object response_status = item(answer, "status");
      py::object response_message = item(answer, "message");
      py::object result_url = item(answer, "result_url");
      if (!equals(response_status, "SUCCESS")) {
        rt::call(self, "_handle_generic_error"_n, response_message, response_status);
        rt::call(self, "_handle_execution_error"_n, response_message);
        raise_execution_error("Something went wrong during the execution.");
      }
      return finished_result(job, result_url);
    }
    if (status != 404)
      raise_with_note(PyExc_ValueError, "Unexpected error", answered("GET", job.job_url, status));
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
  py::object result = create(job);
  py::object upload_url = item(result, "upload_url");
  py::object upload_fields = item(result, "upload_data");
  py::object external_job_id = item(result, "id");
  upload(job, upload_url, upload_fields, self, timeout, streamed_upload(job.queue));
  job.job_url += job_id_segment(external_job_id);
  // The answer to the start is not examined: polling tells what became of the job.
  rt::call(job.session, "post"_n, job.job_url + "/start/", rt::kw("headers"_n, job.headers),
           rt::kw("timeout"_n, kRequestTimeout));
  py::object content = poll(self, job, timeout);
  rt::call(rt::global("logger"_n), "info"_n,
           "External analysis completed successfully, returning results");
  rt::setattr(self, "_result_content"_n, content);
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
    const py::object chunk = read_byte_chunk(read, kCopyChunk);
    const auto n = static_cast<std::size_t>(Py_SIZE(chunk.ptr()));
    if (n == 0) break;
    if (pending.empty() && n % 3 == 0) {
      put(chunk);
      continue;
    }
    const bool held = !pending.empty();
    {
      const rt::BufferView bytes(chunk);
      pending.append(bytes.data(), bytes.size());
    }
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
