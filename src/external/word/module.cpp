// lumora.external.word: Word template components and rendering over the Word filling service.
#include "external/spreadsheet/office.hpp"

namespace lumora::word {

namespace rt = lumora::rt;
namespace py = pybind11;
using office::item;
using rt::Handle;

namespace {

void component_bodies(rt::Module& m) {
  m.body("WordFileComponent.__init__",
         [](Handle self, Handle identifier) { rt::setattr(self, "identifier"_n, identifier); });
  m.body("WordFileComponent._serialize", [](Handle) -> py::object {
    PyErr_SetNone(PyExc_NotImplementedError);
    rt::throw_current();
  });

  m.body("WordFileTag.__init__", [](Handle self, Handle identifier, Handle value) {
    rt::call(rt::getattr(rt::global("WordFileComponent"_n), "__init__"_n), self, identifier);
    rt::setattr(self, "value"_n, value);
  });
  m.body("WordFileTag._serialize", [](Handle self) {
    py::dict entry;
    entry["value"] = rt::getattr(self, "value"_n);
    py::dict out;
    out[rt::getattr(self, "identifier"_n)] = entry;
    return out;
  });

  m.body("WordFileImage.__init__",
         [](Handle self, Handle file, Handle identifier, Handle width, Handle height) {
           rt::call(rt::getattr(rt::global("WordFileComponent"_n), "__init__"_n), self, identifier);
           rt::setattr(self, "file_content"_n, rt::call(self, "_get_file_content"_n, file));
           rt::setattr(self, "width"_n, width);
           rt::setattr(self, "height"_n, height);
         });
  m.body("WordFileImage._get_file_content", [](Handle file) {
    office::FromStart from_start(file);
    py::object data = rt::call(file, "read"_n);
    from_start.restore();
    py::object encoded = rt::call(rt::global("base64"_n), "b64encode"_n, data);
    return rt::call(encoded, "decode"_n, "utf-8");
  });
  m.body("WordFileImage.from_path",
         [](Handle cls, Handle file_path, Handle identifier, Handle width, Handle height) {
           rt::Closing file(rt::call(rt::global("open"_n), file_path, "rb"));
           py::object image = rt::call(cls, file.get(), identifier, width, height);
           file.close();
           return image;
         });
  m.body("WordFileImage._serialize", [](Handle self) {
    py::dict entry;
    entry["value"] = rt::getattr(self, "file_content"_n);
    entry["type"] = "image";
    entry["width"] = rt::getattr(self, "width"_n);
    entry["height"] = rt::getattr(self, "height"_n);
    py::dict out;
    out[rt::getattr(self, "identifier"_n)] = entry;
    return out;
  });
}

py::dict create_request_body(Handle template_, Handle components) {
  // An identifier already in the tags map, or one that meets another as a key of the JSON
  // payload (None and "null" are one tag).
  py::dict tags;
  py::set seen;
  for (py::handle component : components) {
    py::object identifier = rt::getattr(component, "identifier"_n);
    py::object key = office::json_key(identifier);
    int known = PyDict_Contains(tags.ptr(), identifier.ptr());
    if (known == 0) known = PySet_Contains(seen.ptr(), key.ptr());
    if (known < 0) rt::throw_current();
    if (known)
      rt::raise(rt::global("WordFileError"_n), "There are two equal tags: " + rt::str(identifier));
    seen.add(key);
    if (PyDict_Update(tags.ptr(), rt::call(component, "_serialize"_n).ptr()) < 0)
      rt::throw_current();
  }

  office::FromStart from_start(template_);
  py::object content = rt::call(template_, "read"_n);
  from_start.restore();

  py::object api = rt::call(rt::global("API"_n));
  py::dict payload;
  payload["file_content"] =
      rt::call(rt::call(rt::global("base64"_n), "b64encode"_n, content), "decode"_n, "utf-8");
  payload["tags"] = tags;
  py::object text = rt::call(rt::global("json"_n), "dumps"_n, payload);
  py::object payload_file = rt::call(rt::global("File"_n), "from_data"_n, text);

  rt::Closing stream(rt::call(payload_file, "open_binary"_n));
  py::object download_url = rt::call(api, "_upload_temporary_file"_n, stream.get());
  stream.close();

  py::object answer = rt::call(api, "_generate_temporary_file_urls"_n);
  const py::tuple triple(rt::steal(PySequence_Tuple(answer.ptr())));
  if (triple.size() != 3)
    rt::raise(PyExc_ValueError,
              "expected 3 values to unpack (got " + std::to_string(triple.size()) + ")");
  py::dict body;
  body["download_url"] = download_url;
  body["result_upload_url"] = triple[0];
  body["result_upload_kwargs"] = triple[1];
  body["result_download_url"] = triple[2];
  return body;
}

void call_fill_addon(Handle body) {
  py::dict mapping;
  mapping["TemplateSyntaxError"] = rt::global("WordFileError"_n);
  rt::call(rt::global("_post_on_addon_endpoint"_n), "fillwordfile/v3/jobs/", body,
           rt::kw("timeout"_n, 60), rt::kw("error_mapping"_n, mapping));
}

py::object body_for(Handle template_, Handle components) {
  return rt::call(rt::global("_create_fill_word_file_request_body"_n), template_, components);
}

void rendering_bodies(rt::Module& m) {
  m.body("render_word_file", [](Handle template_, Handle components) {
    py::object body = body_for(template_, components);
    rt::call(rt::global("_call_fill_word_file_addon"_n), body);
    return rt::call(rt::global("File"_n), "from_url"_n, item(body, "result_download_url"));
  });
  m.body("_create_fill_word_file_request_body", create_request_body);
  m.body("_call_fill_word_file_addon", call_fill_addon);

  m.body("WordFileResult.__init__", [](Handle self, Handle file_content) {
    office::check_bytes("file_content", file_content);
    rt::setattr(self, "_file_content"_n, file_content);
  });
  m.body("WordFileResult.file_content", [](Handle self) {
    py::object content = rt::getattr(self, "_file_content"_n);
    if (content.is_none()) rt::raise(PyExc_ValueError, "This result does not have file_content");
    return content;
  });

  m.body("WordFileTemplate.__init__", [](Handle self, Handle file, Handle components) {
    rt::setattr(self, "_file"_n, file);
    rt::setattr(self, "_components"_n, components);
    rt::setattr(self, "_result"_n, py::none());
  });
  m.body("WordFileTemplate.from_path", [](Handle cls, Handle file_path, Handle components) {
    py::object stream = rt::call(rt::global("BytesIO"_n));
    rt::Closing file(rt::call(rt::global("open"_n), file_path, "rb"));
    rt::call(stream, "write"_n, rt::call(file.get(), "read"_n));
    file.close();
    return rt::call(cls, stream, components);
  });
  m.body("WordFileTemplate.render", [](Handle self) {
    py::object body = body_for(rt::getattr(self, "_file"_n), rt::getattr(self, "_components"_n));
    rt::call(rt::global("_call_fill_word_file_addon"_n), body);
    py::object file =
        rt::call(rt::global("File"_n), "from_url"_n, item(body, "result_download_url"));
    py::object result = rt::call(rt::global("WordFileResult"_n),
                                 rt::kw("file_content"_n, rt::call(file, "getvalue_binary"_n)));
    rt::setattr(self, "_result"_n, result);
    return result;
  });
  m.body("WordFileTemplate.result", [](Handle self) {
    py::object result = rt::getattr(self, "_result"_n);
    if (result.is_none())
      rt::raise(rt::global("WordFileError"_n),
                "Render template first before trying to get results");
    return result;
  });
}

void load(rt::Module& m) {
  m.set_policy(rt::Policy{.str_args = true, .dict_args = true});
  component_bodies(m);
  rendering_bodies(m);
}

}  // namespace
}  // namespace lumora::word

LUMORA_MODULE(word, "lumora.external.word", lumora::word::load)
