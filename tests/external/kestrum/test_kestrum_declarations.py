"""The settlement model's declarations: signatures, defaults, argument checks and read-only properties."""

import inspect

import pytest

from lumora.core import Color
from lumora.external import kestrum as k

P = inspect.Parameter


def params(fn):
    return list(inspect.signature(fn).parameters.values())[1:]


def test_create_material_has_110_parameters_in_groups():
    ps = params(k._Model.create_material)
    assert len(ps) == 110
    assert [(p.name, p.kind, p.default) for p in ps[:4]] == [
        ("name", P.POSITIONAL_OR_KEYWORD, P.empty), ("gam_dry", P.POSITIONAL_OR_KEYWORD, P.empty),
        ("gam_wet", P.POSITIONAL_OR_KEYWORD, P.empty), ("color", P.POSITIONAL_OR_KEYWORD, None)]
    assert all(p.kind is P.KEYWORD_ONLY for p in ps[4:])
    names = [p.name for p in ps]
    quantities = ["gam_dry", "gam_wet", "cv", "pc", "pri_comp_index", "sec_comp_index", "sec_comp_rate", "ocr",
                  "permeability_ver", "pop", "permeability_hor_factor", "initial_void_ratio",
                  "permeability_strain_modulus", "limit_stress", "cp", "cp1", "cs", "cs1", "ap", "asec", "car", "ca",
                  "r_ratio", "c_ratio", "s_ratio", "cr_index", "cc_index", "csw_index"]
    assert names[23:51] == ["std_" + q for q in quantities] and names[51:79] == ["dist_" + q for q in quantities]
    defaults = {p.name: (p.annotation, p.default) for p in ps}
    assert defaults["permeability_strain_modulus"] == (float, 1e15) and defaults["use_prob_defaults"] == (int, 1)
    assert defaults["dist_csw_index"] == (int, 2) and defaults["std_pop"] == (float, 0.0)
    assert defaults["horizontal_behaviour_type"] == (int, 2) and defaults["default_elasticity"] == (int, 1)
    assert names[-3:] == ["horizontal_behaviour_type", "elasticity", "default_elasticity"]
    assert defaults["color"] == (Color, None)
    doc = k._Model.create_material.__doc__
    assert "Create a material with the given name and properties." in doc
    assert "name of the material to create (max. 25 characters)" in doc
    assert "if material with given name already exists in the model" in doc


@pytest.mark.parametrize("cls, settings", [
    (k.Model1D, ["natural_strain", "water_unit_weight", "verticals_discretization", "verticals_z_coordinate",
                 "maintain_profile", "profile_unit_weight_above_phreatic_level",
                 "profile_unit_weight_below_phreatic_level", "end_of_settlement_calculation", "vertical_drain"]),
    (k.Model2D, ["natural_strain", "limits", "water_unit_weight", "verticals_discretization", "verticals_z_coordinate",
                 "maintain_profile", "profile_time", "profile_unit_weight_above_phreatic_level",
                 "profile_unit_weight_below_phreatic_level", "end_of_settlement_calculation",
                 "stress_distribution_loads", "vertical_drain"]),
])
def test_model_constructors(cls, settings):
    ps = params(cls.__init__)
    assert [p.name for p in ps if p.kind is P.KEYWORD_ONLY] == settings
    base = {p.name: (p.annotation, p.default) for p in params(k._Model.__init__)}
    assert all((p.annotation, p.default) == base[p.name] for p in ps if p.name in base)
    assert base["limits"][1] == (0.0, 100.0) and base["vertical_drain"] == (k.VerticalDrain, None)
    assert cls.__doc__.strip().startswith(f"Model for a {'1' if cls is k.Model1D else '2'}D Kestrum analysis.")


@pytest.mark.parametrize("fn, doc", [
    (k._Model.set_calculation_times, "(Re)set calculation time(s)"),
    (k._Model.generate_input_file, "Generate a Kestrum input file."),
    (k._Model.create_uniform_load, "Create a uniform load with the given name and properties."),
    (k.Model1D.update_geometry, "Overwrite the current (default if not updated before) geometry with the given data."),
    (k.Model2D.create_point, "Create a point with given x and y coordinates."),
    (k.Model2D.create_vertical, "Create vertical based on x-coordinate."),
    (k._CurveList.area_above_horizontal, "Area above horizontal line defined by y-coordinate."),
    (k.DrainageSimpleMode.__init__, "Simple drainage schema; to be used in VerticalDrain."),
    (k.VerticalDrain.__init__, "Data-class for setting vertical drain options."),
])
def test_documentation(fn, doc):
    assert fn.__doc__.strip().startswith(doc)


def test_documented_texts_and_abstract_members():
    assert k._CurveList.__doc__ == " Boundaries and Pl-lines are curve lists. "
    assert k._PlLine.__doc__ == " Piezometric level line. " and k._Boundary.__doc__ == " Boundary. "
    assert k._Model._min_vertical_drains.__doc__ == "Min. limit in vertical direction for vertical drains."
    assert str(inspect.signature(k._Model.set_calculation_times)) == "(self, *time: int) -> None"
    assert str(inspect.signature(k._Model.generate_input_file)).startswith(
        "(self, metadata: lumora.external.kestrum.Metadata = None, *, dissipation_calculation: "
        "lumora.external.kestrum._Vertical = None, as_file: bool = False)")


@pytest.mark.parametrize("call, message", [
    (lambda: k._Point("1", 2), "must be real number, not str"),
    (lambda: k.DrainageSimpleMode(1, 2, 3), "takes exactly 5 positional arguments (4 given)"),
    (lambda: k._Material(18.0, 20.0, None, 1), "takes at most 4 positional arguments (5 given)"),
    (lambda: k.Metadata(file_name=5), "Argument 'file_name' has incorrect type (expected str, got int)"),
    (lambda: k.Metadata(*["-"] * 6, False, False, 1), "takes at most 9 positional arguments (10 given)"),
    (lambda: k._Layer(None, None, 5, 0, 0), "Argument 'material' has incorrect type"),
    (lambda: k._Layer(None, None, "Sand", 0), "takes exactly 6 positional arguments (5 given)"),
    (lambda: k._NonUniformLoad("n", [(0, 0)], 0, 0, "heavy"), "must be real number, not str"),
    (lambda: k._UniformLoad(0, 1, 2), "takes exactly 5 positional arguments (4 given)"),
    (lambda: k._UniformLoad(0, 1, 2, 3)._serialize(5), "Argument 'name' has incorrect type"),
    (lambda: k.VerticalDrain(k.DrainType.STRIP, "5", 90, 0, 2, 4), "must be real number, not str"),
    (lambda: k.VerticalDrain(*[k.DrainType.STRIP] + [1] * 12), "takes at most 13 positional arguments (14 given)"),
    (lambda: k._Load(), "Can't instantiate abstract class _Load"),
    (lambda: k._OtherLoad(), "Can't instantiate abstract class _OtherLoad"),
])
def test_argument_checks(call, message):
    with pytest.raises(TypeError) as raised:
        call()
    assert message in str(raised.value)


def test_values_arrive_converted():
    assert (k._Point(1, 2).x, k._Point(1, 2).y) == (1.0, 2.0) and isinstance(k._Point(1, 2).x, float)
    assert k._Vertical(45).x == 45.0 and isinstance(k._Vertical(45).x, float)
    load = k._NonUniformLoad("n", [(0, 0)], 0, 1.5, 18)
    assert load._gamma_dry == 18.0 and isinstance(load._gamma_dry, float) and load._time == 0
    assert (load._end_time, load._gamma_wet, load._temporary) == (1.5, 10.0, False)
    uniform = k._UniformLoad(0, 18, 2, -1)
    assert (uniform.time, uniform.unit_weight, uniform.height, uniform.y_application) == (0, 18.0, 2.0, -1.0)
    assert isinstance(uniform, k._OtherLoad) and not isinstance(load, k._OtherLoad)
    assert k._Geometry1D(-1.0, [(1.0, "Loam"), (0.0, "Sand")]).phreatic_level is None
    assert k._Layer(None, None, None, 0, 99).material is None
    assert k.Metadata(write_date=1)._write_date == 1


@pytest.mark.parametrize("obj, attribute", [
    (k._Point(0, 0), "x"), (k._Vertical(1), "x"), (k._NonUniformLoad("n", [(0, 0)]), "points"),
    (k._Material(1, 2), "color"), (k._CurveList([]), "curves"), (k._Layer(None, None, "a", 0, 0), "pl_line_top"),
    (k._Model._DEFAULT_VERTICAL_DRAIN, "position_drain"), (k._Geometry1D(0, [(1, "a")]), "top_level"),
])
def test_properties_are_read_only(obj, attribute):
    with pytest.raises(AttributeError):
        setattr(obj, attribute, 1)
