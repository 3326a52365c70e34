// Files and storage of `_API`: entity files, file-manager resources, upload addresses and the
// temporary storage.
#include "dorrin/dorrin.hpp"

namespace lumora::dorrin {
namespace {

const rt::Name n_from_url("from_url");
const rt::Name n_request_entity_type_id("_request_entity_type_id");
const rt::Name n_generate_temporary_file_urls("_generate_temporary_file_urls");
const rt::Name n_raise_for_status("raise_for_status");
const rt::Name n_content_type("content_type");

const char* kGetEntityFileDoc =
    " Get the file of the entity with given id.\n"
    "\n"
    ":param entity_id: id of the entity.\n";

const char* kGetEntityFileReturns =
    "\n"
    "\n"
    ":return: File object (SourceType.URL)\n"
    ":raises ValueError: if file does not have a file associated with it.\n";

const char* kGenerateUploadUrlDoc =
    " Generate a URL to enable the uploading of a file along with the creation of\n"
    "a child entity.\n"
    "\n"
    ".. warning:: This method exists so that app code does not need to hard-code backend\n"
    "   endpoints; any other use is highly discouraged.\n"
    "\n"
    ":param entity_type_name: type of the child entity to be created.\n";

const char* kTemporaryUrlsDoc =
    " Generate temporary upload and download url required for file upload.\n"
    "\n"
    ":param file_name: name, extension included, under which the user downloads the file.\n"
    ":param view_type: how the stored file is served; e.g. 'web' serves it with Content-Type\n"
    "    'text/html'. None sends no view type.\n"
    ":return: A tuple with (temporary) upload-url, upload-data and download-url\n";

const char* kUploadDoc =
    " The file is uploaded using a temporary upload link and a temporary download url is "
    "returned.\n"
    "\n"
    ":param file: readable binary stream of the content.\n"
    ":param file_name: name, extension included, under which the user downloads the file.\n"
    ":param view_type: how the stored file is served; e.g. 'web' serves it with Content-Type\n"
    "    'text/html'. None sends no view type.\n"
    ":return: the temporary download url\n";

}  // namespace

void declare_api_files(rt::ClassBuilder& c) {
  c.def("get_entity_file", "(self, entity_id: int, *, privileged: bool = False) -> File",
        [](rt::Args& a) -> py::object {
          const std::string id = exact_entity_id(a[1]);
          py::object response =
              send(a[0], "get", "entities/" + id + "/download/", privileged_query(a[2]), py::handle());
          if (status_of(response) != 200)
            rt::raise(PyExc_ValueError, "Entity with id " + id + " does not have a file.");
          py::object url = item(json_of(response), "temporary_download_url");
          return rt::getattr(global("File"), n_from_url)(url);
        },
        with_privileged(kGetEntityFileDoc) + std::string(kGetEntityFileReturns).substr(1));
  memoized(c, "_get_file_resource", "(self, *, source_id: int) -> _FileResource",
           [](rt::Args& a) -> py::object {
             const std::string path = "files/" + path_id(a[1], "source id") + "/";
             py::object response = send(a[0], "get", path, py::handle(), py::handle());
             if (status_of(response) != 200)
               rt::raise(PyExc_FileNotFoundError, "Could not retrieve file.");
             return rt::getattr(global("_FileResource"), n_from_json_private)(a[1], json_of(response));
           });
  c.def("_get_file_by_source_id", "(self, *, source_id: int) -> File",
        [](rt::Args& a) -> py::object {
          const std::string path = "files/" + path_id(a[1], "source id") + "/download/";
          PyObject* url = PyNumber_Add(rt::getattr(a[0], n_host).ptr(), py::str(path).ptr());
          if (!url) rt::throw_current();
          py::object address = py::reinterpret_steal<py::object>(url);
          py::object own = rt::getattr(a[0], n_headers);
          py::dict headers;
          headers["User-Agent"] = item(own, "User-Agent");
          headers["Authorization"] = item(own, "Authorization");
          py::dict options;
          options["headers"] = headers;
          return call_kw(rt::getattr(global("File"), n_from_url), py::make_tuple(address), options);
        },
        " Retrieve the File by its source id. No request required. ");
}

void declare_api_storage(rt::ClassBuilder& c) {
  c.def("generate_upload_url", "(self, entity_type_name: str, *, privileged: bool = False) -> dict",
        [](rt::Args& a) -> py::object {
          py::object type_id = rt::getattr(a[0], n_request_entity_type_id)(a[1]);
          const std::string path = "entity_types/" + path_id(type_id, "entity type id") + "/upload/";
          py::object response = send(a[0], "post", path, privileged_query(a[2]), py::handle());
          const long status = status_of(response);
          if (status != 200) unexpected_status("post", path, status);
          py::object answer = json_of(response);
          check_result(answer, &PyDict_Type, "dict", "generate_upload_url() result");
          return answer;
        },
        with_privileged(kGenerateUploadUrlDoc));

  c.def("_generate_temporary_file_urls",
        "(self, file_name: str = '', view_type: str = None) -> tuple[str, dict, str]",
        [](rt::Args& a) -> py::object {
          std::string path = "storage/temporary_file/";
          // The view type is outside input: escaped so that it stays one query value.
          if (!a.is_none(2)) path += "?view_type=" + escape_query_value(py::cast<std::string>(a[2]));
          py::dict body;
          body["file_name"] = a[1];
          py::object response = send(a[0], "post", path, py::handle(), body);
          rt::getattr(response, n_raise_for_status)();
          py::object answer = json_of(response);
          py::object upload_url = item(answer, "temporary_upload_url");
          py::object upload_kwargs = answer.attr("get")("temporary_upload_kwargs", py::dict());
          py::object fields = upload_kwargs.attr("get")("data", py::dict());
          py::object download_url = item(answer, "temporary_download_url");
          return py::make_tuple(upload_url, fields, download_url);
        },
        kTemporaryUrlsDoc);

  c.def("_upload_temporary_file", "(self, file, file_name: str = '', view_type: str = None) -> str",
        [](rt::Args& a) -> py::object {
          py::dict kwargs;
          kwargs["file_name"] = a[2];
          kwargs["view_type"] = a[3];
          py::object urls =
              call_kw(rt::getattr(a[0], n_generate_temporary_file_urls), py::tuple(), kwargs);
          py::tuple triple = py::tuple(urls);
          if (triple.size() != 3)
            rt::raise(PyExc_ValueError, "expected 3 values to unpack (got " +
                                            std::to_string(triple.size()) + ")");
          py::object encoder = global("_MultipartEncoder")(triple[1], a[1]);
          py::dict headers;
          headers["Content-Type"] = rt::getattr(encoder, n_content_type);
          if (PyDict_Update(headers.ptr(), global("_get_requests_user_agent_header")().ptr()) < 0)
            rt::throw_current();
          py::dict options;
          options["data"] = encoder;
          options["timeout"] = global("_REQUEST_TIMEOUT");
          options["headers"] = headers;
          py::object session = rt::getattr(global("_Context"), n_session);
          py::object response =
              call_kw(session.attr("post"), py::make_tuple(triple[0]), options);
          rt::getattr(response, n_raise_for_status)();
          py::object download_url = triple[2];
          check_result(download_url, &PyUnicode_Type, "str", "_upload_temporary_file() result");
          return download_url;
        },
        kUploadDoc);
}

}  // namespace lumora::dorrin
