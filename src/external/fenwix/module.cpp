// lumora.external.fenwix: the worker job protocol under every outside-program integration.
#include "external/fenwix/fenwix.hpp"

namespace fw = lumora::fenwix;

namespace {

void load(fw::rt::Module& m) {
  m.set_policy(fw::rt::Policy{.str_args = true, .dict_args = true});

  m.import("base64");
  m.import("logging");
  m.import("json");
  m.import("time");
  m.import("zlib");
  m.from_import("abc", {"ABC"});
  m.from_import("io", {"BytesIO", "SEEK_END"});
  m.from_import("typing", {"Any", "BinaryIO", "ItemsView", "Iterator", "KeysView", "Optional",
                           "TextIO", "Tuple", "Type", "Union"});
  m.from_import("lumora.core", {"_Context", "_SerializableObject", "File", "_MultipartEncoder",
                                "_get_requests_authorization_header",
                                "_get_requests_user_agent_header", "_get_api_endpoint"});
  m.from_import("lumora.errors", {"ExecutionError"});

  m.set("logger", fw::rt::logger(m.name()));
  m.set("RESULT_CONTENT_NOT_PRESENT", fw::py::str(fw::kResultContentNotPresent));

  // Failure messages of the D-Udoziz workers: worker text -> (user message, exception type).
  const char* stuck = "Cannot complete D-udoziz analysis, please check program on external calculation server";
  const std::pair<const char*, const char*> rows[] = {
      {"Something went wrong in killing D-udoziz after it got stuck", stuck},
      {"An error occured when running D-udoziz", stuck},
      {"Dudoziz got stuck after access violation error", stuck},
      {"D-Udoziz did not start properly. Check correctness of input file and installation",
       "Cannot start program, please check external calculation server and input file"},
      {"D-Udoziz output file was removed unexpectedly",
       "Unable to read output file, please check external program and worker installation"},
      {"D-Udoziz application is stuck", stuck},
  };
  fw::py::dict table;
  fw::py::object execution_error = m.dict()["ExecutionError"];
  for (const auto& [message, user_message] : rows) {
    table[fw::py::str(message)] = fw::py::make_tuple(user_message, execution_error);
  }
  m.set("_dudoziz_exception_map", table);
  m.set("_BASE64_MIN_DECODE_CHUNK", fw::py::int_(4));

  fw::declare_job_content(m);
  fw::declare_streamed_dict(m);
  fw::declare_fenwix(m);
  fw::declare_file_bodies(m);

  // Largest result, in bytes, that is downloaded or decoded (None: no limit).
  m.set("_RESULT_SIZE_LIMIT", fw::py::int_(fw::kDefaultSizeLimit));
}

}  // namespace

LUMORA_MODULE(fenwix, "lumora.external.fenwix", load)
