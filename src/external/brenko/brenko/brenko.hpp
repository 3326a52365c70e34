// lumora.external.brenko.brenko: the Brenko model builder, analysis job and output reader.
#pragma once

#include "runtime/rt.hpp"

namespace lumora::brenko {

namespace py = pybind11;
using rt::Handle;

// A model's collections: an ordered list (the layers: a map by name); membership is identity.
bool in_collection(Handle model, rt::Name collection, Handle obj);
void register_object(Handle model, rt::Name collection, Handle obj, Handle key = Handle());
Py_ssize_t collection_size(Handle model, rt::Name collection);

[[noreturn]] void value_error(const std::string& message);

void model_bodies(rt::Module& m);
void builder_bodies(rt::Module& m);
void analysis_bodies(rt::Module& m);
void output_bodies(rt::Module& m);

}  // namespace lumora::brenko
