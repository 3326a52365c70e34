// The value checks of the Brenko object constructors that go beyond entry conversions.
#pragma once

#include "external/brenko/object/objects.hpp"

namespace lumora::brenko::checks {

void subsoil(Ctx& c);
void plane(Ctx& c);
void internal_edge(Ctx& c);
void hinge_on_plane(Ctx& c);
void line_support(Ctx& c);
void line_support_surface(Ctx& c);
void point_support_line(Ctx& c);
void load_group(Ctx& c);
void permanent_load_case(Ctx& c);
void variable_load_case(Ctx& c);
void result_class(Ctx& c);
void solver_setup(Ctx& c);
void free_surface_load(Ctx& c);
void free_surface_load_q(Ctx& c);
void line_moment_on_beam(Ctx& c);
void line_moment_on_plane(Ctx& c);
void line_force_surface(Ctx& c);
void thermal_surface_load(Ctx& c);

}  // namespace lumora::brenko::checks
