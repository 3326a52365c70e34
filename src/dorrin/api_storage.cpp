// Files and storage of `_API`: entity files, file-manager resources, upload addresses and the
// temporary storage.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {

// Supplies the `_API` bodies that deal with files: downloads of entity files and file-manager
// resources, and uploads through addresses the platform hands out. Most ask the platform for a
// record or an address and turn it into a `File`, a `_FileResource` or plain values. A temporary
// upload takes two steps, first fetching the address and form fields, then posting the file there.
// Failures surface as ValueError, FileNotFoundError, InternalError or the response's own error,
// depending on the method.
void api_storage_bodies(rt::Module& m) {
  m.body("_API.get_entity_file", [](Handle self, Handle entity_id, Handle privileged) {
    // The id must be exactly an int, so its text is digits with at most a minus sign and needs
    // neither escaping nor a dot-segment check. True is refused, although Python counts bool as an
    // int.
    const std::string id = exact_entity_id(entity_id);
    py::object response = send(self, "get"_n, "entities/" + id + "/download/",
                               rt::kw("params"_n, privileged_query(privileged)));
    if (status_of(response) != 200)
      rt::raise(PyExc_ValueError, "Entity with id " + id + " does not have a file.");
    py::object url = item(json_of(response), "temporary_download_url"_n);
    return rt::call(rt::global("File"_n), "from_url"_n, url);
  });
  m.body("_API._get_file_resource", [](Handle self, Handle source_id) {
    const PathId id = path_id(source_id, "source id");
    const std::string path = "files/" + id.segment + "/";
    refuse_dot_segment(id);
    py::object response = send(self, "get"_n, path);
    if (status_of(response) != 200) rt::raise(PyExc_FileNotFoundError, "Could not retrieve file.");
    return rt::call(rt::global("_FileResource"_n), "_from_json"_n, source_id, json_of(response));
  });
  m.body("_API._get_file_by_source_id", [](Handle self, Handle source_id) {
    const PathId id = path_id(source_id, "source id");
    refuse_dot_segment(id);
    // No request is sent from this body: the address and headers go to `File`, which needs the
    // credentials because the address lies on the platform's own host.
    py::object url = address(self, "files/" + id.segment + "/download/");
    py::object own = rt::getattr(self, "_headers"_n);
    py::dict headers;
    // Just these two headers are copied, so whatever else the client sends stays out of the file's
    // request.
    headers["User-Agent"] = item(own, "User-Agent"_n);
    headers["Authorization"] = item(own, "Authorization"_n);
    return rt::call(rt::global("File"_n), "from_url"_n, url, rt::kw("headers"_n, headers));
  });

  m.body("_API.generate_upload_url", [](Handle self, Handle entity_type_name, Handle privileged) {
    py::object type_id = rt::call(self, "_request_entity_type_id"_n, entity_type_name);
    const PathId id = path_id(type_id, "entity type id");
    const std::string path = "entity_types/" + id.segment + "/upload/";
    py::dict query = privileged_query(privileged);
    refuse_dot_segment(id);
    py::object response = send(self, "post"_n, path, rt::kw("params"_n, query));
    const long status = status_of(response);
    if (status != 200) unexpected_status("post"_n, path, status);
    py::object answer = json_of(response);
    // None passes this check as well; any other value that is not a dict raises TypeError.
    check_result(answer, &PyDict_Type, "dict", "generate_upload_url() result");
    return answer;
  });

  m.body("_API._generate_temporary_file_urls", [](Handle self, Handle file_name, Handle view_type) {
    std::string path = "storage/temporary_file/";
    // The view type is outside input: escaped so that it stays one query value.
    if (!view_type.is_none())
      path += "?view_type=" + escape_query_value(py::cast<std::string>(view_type));
    py::dict body;
    body["file_name"] = file_name;
    py::object response = send(self, "post"_n, path, rt::kw("json"_n, body));
    // Raises the response's own HTTP error for 4xx and 5xx, not one of this module's exceptions.
    rt::call(response, "raise_for_status"_n);
    py::object answer = json_of(response);
    py::object upload_url = item(answer, "temporary_upload_url"_n);
    // Both lookups fall back to an empty dict, so an answer without upload keywords gives empty
    // form fields. The two addresses are required.
    py::object upload_kwargs = rt::call(answer, "get"_n, "temporary_upload_kwargs", py::dict());
    py::object fields = rt::call(upload_kwargs, "get"_n, "data", py::dict());
    py::object download_url = item(answer, "temporary_download_url"_n);
    return py::make_tuple(upload_url, fields, download_url);
  });

  m.body("_API._upload_temporary_file", [](Handle self, Handle file, Handle file_name,
                                           Handle view_type) {
    py::tuple triple =
        py::tuple(rt::call(self, "_generate_temporary_file_urls"_n,
                           rt::kw("file_name"_n, file_name), rt::kw("view_type"_n, view_type)));
    // Gives the error that unpacking into three names gives in Python, since the method is called
    // by name and may return anything iterable.
    if (triple.size() != 3)
      rt::raise(PyExc_ValueError,
                "expected 3 values to unpack (got " + std::to_string(triple.size()) + ")");
    py::object encoder = rt::call(rt::global("_MultipartEncoder"_n), py::object(triple[1]), file);
    py::dict headers;
    // Taken from the encoder that produces the body, because the multipart boundary named in this
    // header must match the one in the data.
    headers["Content-Type"] = rt::getattr(encoder, "content_type"_n);
    if (PyDict_Update(headers.ptr(),
                      rt::call(rt::global("_get_requests_user_agent_header"_n)).ptr()) < 0)
      rt::throw_current();
    py::object timeout = rt::global("_REQUEST_TIMEOUT"_n);
    py::object session = rt::getattr(rt::global("_Context"_n), "session"_n);
    // Uses the session directly and not `send`, which would put the client's host in front of this
    // complete address and attach the client's own headers.
    py::object response =
        rt::call(session, "post"_n, py::object(triple[0]), rt::kw("data"_n, encoder),
                 rt::kw("timeout"_n, timeout), rt::kw("headers"_n, headers));
    rt::call(response, "raise_for_status"_n);
    py::object download_url = triple[2];
    check_result(download_url, &PyUnicode_Type, "str", "_upload_temporary_file() result");
    return download_url;
  });
}

}  // namespace lumora::dorrin
