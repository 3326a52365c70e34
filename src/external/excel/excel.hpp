// lumora.external.excel internals: the declaration groups.
#pragma once

#include "runtime/rt.hpp"

namespace lumora::excel {

void macro_bodies(rt::Module& m);  // Macro
void excel_bodies(rt::Module& m);  // Excel

}  // namespace lumora::excel
