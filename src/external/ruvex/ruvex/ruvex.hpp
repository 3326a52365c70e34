// Shared pieces of the lumora.external.ruvex.ruvex module: the declaration groups and the
// helpers their bodies use.
#pragma once

#include "external/ruvex/ruvex/algo/checks.hpp"
#include "external/ruvex/ruvex/algo/xml.hpp"
#include "runtime/rt.hpp"

#include <string>

namespace lumora::ruvex {

namespace rt = lumora::rt;
namespace py = pybind11;
using rt::Handle;

void analysis_bodies(rt::Module& m);
void model_bodies(rt::Module& m);
void design_bodies(rt::Module& m);
void parser_bodies(rt::Module& m);

// Raises the kit's ParsingError (looked up at call time) with the message
// PyUnicode_FromFormat(format, value), so that any text of `value` shows whole.
[[noreturn]] void parsing_error(const char* format, Handle value);

// Element handles: the readers' own trees as Python objects.
py::object wrap(xml::Ref ref);
// The tree of an element: the kit's own element as it is, any other element (such as one of
// xml.etree.ElementTree: tag, text, tail and its children) read into a new tree.
xml::Ref tree_of(Handle element);
// The reader's failure as xml.etree.ElementTree.ParseError (code and position set).
py::object parse_error(const xml::ParseError& error);
// A check's value as Python values; a check failure as the matching standard exception.
py::object to_python(const checks::Value& value);
[[noreturn]] void raise_check_error(const checks::Error& error);
// The element as the nested maps of raw results, keyed by the elements' tags.
py::object element_dict(Handle element);

}  // namespace lumora::ruvex
