"""The settlement model base and the 1D model: settings, materials, loads, times, validation, document."""

import io
import json
from collections import OrderedDict

import pytest

from lumora import core
from lumora.core import Color, File
from lumora.errors import InternalError, ModelError
from lumora.external import kestrum as k
from lumora.external.kestrum import (CalculationModel, ConsolidationModel, DrainGrid, DrainType, Metadata, Model1D,
                                     VerticalDrain)

NEN, TERZAGHI = CalculationModel.NEN_KOPPEJAN, ConsolidationModel.TERZAGHI
DEFAULT_NAMES = list(k._Model._DEFAULT_MATERIALS)


def model(**settings):
    return Model1D(NEN, TERZAGHI, **settings)


class TestSettings:
    def test_defaults(self):
        m = model()
        assert (m._natural_strain, m._reliability_analysis, m._fit_for_settlement_plate,
                m._horizontal_displacements) == (False, False, False, False)
        assert (m._limits, m._water_unit_weight, m._verticals_discretization, m._verticals_z_coordinate) == \
            ((0.0, 100.0), 9.81, 100, 0.0)
        assert (m._profile_time, m._end_of_settlement_calculation, m._stress_distribution_loads) == (0, 10000, False)
        assert m._has_vertical_drains is False and m._vertical_drain is k._Model._DEFAULT_VERTICAL_DRAIN
        assert list(m.materials) == DEFAULT_NAMES and isinstance(m._materials, OrderedDict)
        assert Model1D(NEN, TERZAGHI, False)._materials == {}
        assert model()._vertical_drain is m._vertical_drain

    @pytest.mark.parametrize("settings, message", [
        (dict(verticals_discretization=4), "verticals_discretization must be between 5 and 500"),
        (dict(verticals_discretization=501), "verticals_discretization must be between 5 and 500"),
        (dict(end_of_settlement_calculation=-1), "profile_time must be between 0 and 100000 and <= end_of_settlement_calculation"),
    ])
    def test_refused_settings(self, settings, message):
        with pytest.raises(ModelError, match="^" + message + "$"):
            model(**settings)

    @pytest.mark.parametrize("profile_time, end, ok", [(0, 10000, True), (10000, 10000, True), (20000, 10000, False),
                                                       (100001, 200000, False), (-1, 10000, False)])
    def test_profile_time(self, profile_time, end, ok):
        make = lambda: k.Model2D(NEN, TERZAGHI, [(0, 0), (100, 0)], profile_time=profile_time,
                                 end_of_settlement_calculation=end)
        if ok:
            assert make()._profile_time == profile_time
        else:
            with pytest.raises(ModelError, match="profile_time must be between 0 and 100000"):
                make()

    @pytest.mark.parametrize("calculation, natural, expected", [
        (CalculationModel.ISOTACHE, False, True), (CalculationModel.NEN_BJERRUM, True, False), (NEN, True, True)])
    def test_strain(self, calculation, natural, expected):
        assert Model1D(calculation, TERZAGHI, natural_strain=natural)._natural_strain is expected

    def test_argument_binding(self):
        assert model(water_unit_weight=10)._water_unit_weight == 10.0
        assert isinstance(model(profile_unit_weight_above_phreatic_level=12)._profile_unit_weight_above_phreatic_level, float)
        for call in (lambda: model(water_unit_weight="10"), lambda: Model1D(NEN, TERZAGHI, True, False),
                     lambda: model(limits=(0, 1)), lambda: model(profile_time=1), lambda: Model1D(NEN)):
            with pytest.raises(TypeError):
                call()
        with pytest.raises(KeyError):
            Model1D(1, TERZAGHI)
        with pytest.raises(TypeError, match="Can't instantiate abstract class _Model"):
            k._Model(NEN, TERZAGHI)


class TestMaterials:
    def test_create_material(self):
        m = Model1D(NEN, TERZAGHI, False)
        m.create_material("Clay A", 17, 19, pop=5.0, cv=1)
        material = m.materials["Clay A"]
        assert (material.gam_dry, material.gam_wet) == (17.0, 19.0) and isinstance(material.gam_dry, float)
        assert isinstance(material.color, Color)
        entry = m._serialize_materials()[0]
        assert list(entry)[:4] == ["name", "color", "gam_dry", "gam_wet"] and len(entry) == 110
        assert entry["pop_"] == 5.0 and "pop" not in entry and entry["cv"] == 1.0 and isinstance(entry["cv"], float)
        assert entry["color"] == material.color.rovovizo
        assert (entry["ocr"], entry["permeability_ver"], entry["dist_gam_dry"], entry["std_pop"], entry["dist_pop"],
                entry["horizontal_behaviour_type"], entry["default_elasticity"]) == (1.0, 0.05, 2, 0.0, 2, 2, 1)
        assert list(entry)[-3:] == ["horizontal_behaviour_type", "elasticity", "default_elasticity"]

    def test_default_materials_come_first(self):
        m = model()
        m.create_material("Own", 1, 2, Color.black())
        soils = m._serialize_materials()
        assert [s["name"] for s in soils] == DEFAULT_NAMES + ["Own"]
        assert soils[-2]["gam_dry"] == 0.01 and soils[-2]["gam_wet"] == 0.02
        assert soils[0]["color"] == 15728396 and soils[-1]["color"] == 0

    @pytest.mark.parametrize("name, message", [
        ("Sand", "Material with name 'Sand' already exists"),
        ("x" * 26, "Name can be max. 25 characters long"),
    ])
    def test_refused(self, name, message):
        m = model()
        before = list(m.materials)
        with pytest.raises(ModelError, match="^" + message + "$"):
            m.create_material(name, 18, 20)
        assert list(m.materials) == before

    def test_names(self):
        m = Model1D(NEN, TERZAGHI, False)
        m.create_material("x" * 25, 1, 1)
        m.create_material("é" * 25, 1, 1)
        m.create_material("", 1, 1)
        m.create_material("Sand", 18, 20)
        long_duplicate = "y" * 30
        m._materials[long_duplicate] = m._materials["Sand"]
        with pytest.raises(ModelError, match="already exists"):
            m.create_material(long_duplicate, 1, 1)
        with pytest.raises(TypeError):
            m.create_material("a", "heavy", 1)
        with pytest.raises(TypeError):
            m.create_material("a", 1, 1, None, 0.5)
        with pytest.raises(TypeError, match="Argument 'name' has incorrect type"):
            m.create_material(None, 1, 1)
        copy = m.materials
        copy["new"] = None
        assert "new" not in m.materials


class TestLoadsAndTimes:
    def test_uniform_loads(self):
        m = model()
        m.create_uniform_load("A", 0, 18, 2, -1)
        m.create_uniform_load("B" * 40, -1, 1.5, -2, 0)
        with pytest.raises(ModelError, match="^Load with name 'A' already exists$"):
            m.create_uniform_load("A", 5, 1, 1, 1)
        assert m._serialize_other_loads() == [
            {"name": "A", "type": 3, "time": 0, "unit_weight": 18.0, "height": 2.0, "y_application": -1.0},
            {"name": "B" * 40, "type": 3, "time": -1, "unit_weight": 1.5, "height": -2.0, "y_application": 0.0}]
        with pytest.raises(TypeError, match="must be real number"):
            m.create_uniform_load(5, 0, "heavy", 1, 1)  # the numbers are converted before the name is tested
        with pytest.raises(TypeError, match="Argument 'name' has incorrect type"):
            m.create_uniform_load(5, 0, 1, 1, 1)
        with pytest.raises(TypeError):
            m.create_uniform_load("C", 0, 1, 1)

    @pytest.mark.parametrize("times, message", [
        ((3, 3), "All times must be unique"), ((2, 2.0), "All times must be unique"),
        ((-1,), "All times must be >= 0 and <= end of settlement calculation (10000)"),
        ((1, 10001), "All times must be >= 0 and <= end of settlement calculation (10000)"),
    ])
    def test_refused_times(self, times, message):
        m = model()
        m.set_calculation_times(1, 4)
        with pytest.raises(ModelError, match="^" + message.replace("(", r"\(").replace(")", r"\)") + "$"):
            m.set_calculation_times(*times)
        assert m._calculation_times == [1, 4]

    def test_times(self):
        m = model()
        m.set_calculation_times(1, 4, 2, 5)
        assert m._serialize()["residual_times"] == [1, 4, 2, 5]
        m.set_calculation_times(0, 10000)
        assert m._calculation_times == [0, 10000]
        m.set_calculation_times()
        assert m._calculation_times == []
        with pytest.raises(TypeError):
            m.set_calculation_times(time=1)


class TestValidation:
    @pytest.mark.parametrize("sizes, message", [
        ((-1, 101, -5, 1, 1), "Vertical drains 'range_to' (101.0) must be between model limits (0.0 - 100.0)"),
        ((-1, 50, -5, 1, 1), "Vertical drains 'range_from' (-1.0) must be between model limits (0.0 - 100.0)"),
        ((0, 100, -10.5, 1, 1), "Vertical drains 'bottom_position' (-10.5) must be between top and bottom limits (-10.0 - 0.0)"),
    ])
    def test_drain_against_limits(self, sizes, message):
        m = model(vertical_drain=VerticalDrain(DrainType.COLUMN, *sizes, grid=DrainGrid.TRIANGULAR,
                                                start_of_drainage=0, phreatic_level_in_drain=0))
        with pytest.raises(ModelError) as raised:
            m._validate()
        assert str(raised.value) == message

    def test_drain_limits_follow_the_geometry(self):
        drain = VerticalDrain(DrainType.SAND_WALL, 0, 100, -1.0, 1, 1, position_drain=2, start_of_drainage=0,
                              phreatic_level_in_drain=0)
        m = model(vertical_drain=drain)
        m.update_geometry(-1.0, [(1.0, "Loam"), (0.0, "Sand")])
        with pytest.raises(ModelError, match=r"^Vertical drains 'position_drain' \(2\) must be between top and bottom "
                                             r"limits \(-1.0 - 1.0\)$"):
            m._validate()
        m.update_geometry(-1.0, [(2.0, "Loam")])
        m._validate()
        m.update_geometry(-0.999, [(2.0, "Loam")])
        with pytest.raises(ModelError, match="'bottom_position'"):
            m._validate()
        model()._validate()  # no drain: the default drain is not checked


class Test1D:
    def test_new_model(self):
        m = model()
        assert (m.bottom_level, m.top_level, m.layers, m.phreatic_level) == (-10.0, 0.0, [(0.0, "Undetermined")], None)
        assert (m._min_vertical_drains, m._max_vertical_drains) == (-10.0, 0.0)
        document = m._serialize()
        assert list(document)[-2:] == ["model_type", "geometry"] and document["model_type"] == 0
        assert document["geometry"] == {"layers": [[0.0, "Undetermined"]], "bottom_level": -10.0, "phreatic_level": None}
        assert document["verticals"] == [{"x": 0.0}] and document["non_uniform_loads"] == []

    def test_update_geometry(self):
        m = model()
        m.create_material("my_mat", 21.0, 19.0, color=Color.black())
        m.update_geometry(-1.0, [(1.0, "Loam"), (0.0, "my_mat")], phreatic_level=-3.0)
        assert m._serialize()["geometry"] == {"layers": [[1.0, "Loam"], [0.0, "my_mat"]], "bottom_level": -1.0,
                                              "phreatic_level": -3.0}
        layers = m.layers
        layers.append((-5, "x"))
        assert len(m.layers) == 2
        m.update_geometry(-1, [(1.0, "Loam")])
        assert m.phreatic_level is None and m.bottom_level == -1.0 and isinstance(m.bottom_level, float)

    @pytest.mark.parametrize("bottom, layers, message", [
        (-1.0, [], "Provide at least 1 layer"),
        (-1.0, [(1.0, "Loam"), (1.0, "Sand")], "Each layer should have a top level lower than the layer above it (layer 2)"),
        (-1.0, [(1.0, "Loam"), (0.0, "Sand"), (0.5, "Peat")],
         "Each layer should have a top level lower than the layer above it (layer 3)"),
        (0.0, [(0.0, "Loam")], "Each layer should have a top level above the bottom level"),
        (-1.0, [(1.0, "Loam"), (2.0, "Nothing")], "Material with name 'Nothing' does not exist (layer 2)"),
        (-1.0, [(1.0, "loam")], "Material with name 'loam' does not exist (layer 1)"),
    ])
    def test_refused_geometries(self, bottom, layers, message):
        m = model()
        m.update_geometry(-5, [(2, "Sand")], phreatic_level=-1)
        with pytest.raises(ModelError) as raised:
            m.update_geometry(bottom, layers)
        assert str(raised.value) == message
        assert (m.bottom_level, m.layers, m.phreatic_level) == (-5.0, [(2, "Sand")], -1)

    def test_without_default_materials(self):
        m = Model1D(NEN, TERZAGHI, False)
        assert m.layers == [(0.0, "Undetermined")]
        with pytest.raises(ModelError, match=r"^Material with name 'Undetermined' does not exist \(layer 1\)$"):
            m.update_geometry(-1.0, [(0.0, "Undetermined")])


class TestDocumentAndInputFile:
    def test_document(self, monkeypatch):
        m = Model1D(CalculationModel.NEN_BJERRUM, TERZAGHI, profile_unit_weight_above_phreatic_level=12)
        document = m._generate_input()
        assert list(document)[:3] == ["calculation_model", "consolidation_model", "strain_type"]
        assert (document["calculation_model"], document["consolidation_model"], document["strain_type"]) == (1, 1, "Linear")
        assert document["profile_unit_weight_above_phreatic_level"] == 12.0 and document["profile_time"] == 0
        assert document["has_vertical_drains"] is False and document["vertical_drain"]["thickness"] == 0.003
        keys = list(document)
        assert keys[keys.index("geometry") + 1:] == ["date", "time", "file_name", "company", "created_by", "title_1",
                                                     "title_2", "title_3", "dissipation_calculation"]
        assert document["dissipation_calculation"] is None and document["date"] == "01/01/1900"
        assert "water_unit_weight" not in document and "limits" not in document
        assert m._generate_input(None, k._Vertical(45))["dissipation_calculation"] == 45.0
        json.dumps(document)

    def test_input_file_from_the_template_service(self, platform):
        m = model()
        m.create_uniform_load("load", 0, 0.001, 0.0, 0.0)
        stream = m.generate_input_file(Metadata(title_1="Dike"))
        body = platform.kestrum_templates.requests[-1]
        assert list(body) == ["input"] and body["input"] == json.loads(json.dumps(m._generate_input(Metadata(title_1="Dike"))))
        request = platform.requests(method="POST", path="/api/addons/fillkestrumtemplate/v1/jobs/")[-1]
        assert request.headers["Authorization"] == f"Bearer {platform.token}"
        text = stream.getvalue().decode("utf-8")
        assert isinstance(stream, io.BytesIO) and stream.tell() == 0 and "TITLE_1 : Dike" in text
        from localplatform.addons.kestrum import input_file
        assert text == input_file(body["input"])
        as_file = m.generate_input_file(as_file=True)
        assert isinstance(as_file, File) and as_file.getvalue_binary().decode() == input_file(platform.kestrum_templates.documents[-1])
        with pytest.raises(TypeError):
            m.generate_input_file(None, k._Vertical(1))

    def test_invalid_model_sends_nothing(self, platform):
        m = model(vertical_drain=VerticalDrain(DrainType.STRIP, 0, 101, 0, 1, 1, 0.1, grid=DrainGrid.TRIANGULAR,
                                               start_of_drainage=0, phreatic_level_in_drain=0))
        with pytest.raises(ModelError, match="'range_to'"):
            m.generate_input_file()
        assert platform.kestrum_templates.requests == []

    def test_service_failure(self, platform, monkeypatch):
        platform.inject("POST", "addons/fillkestrumtemplate/v1/jobs/", status=500)
        try:
            raise LookupError("handled by the caller")
        except LookupError:
            with pytest.raises(Exception) as raised:
                model().generate_input_file()
        assert type(raised.value) is Exception
        assert str(raised.value) == "Input file could not be generated, please check your model"
        # As `raise ... from error` in the except clause, also inside the caller's except clause.
        assert isinstance(raised.value.__cause__, InternalError)
        assert raised.value.__context__ is raised.value.__cause__ and raised.value.__suppress_context__
        monkeypatch.setattr(k, "_post_on_addon_endpoint", lambda path, body, timeout=60: {"other": 1})
        with pytest.raises(KeyError):
            model().generate_input_file()


class TestMetadata:
    def test_defaults(self):
        assert Metadata()._serialize() == {"date": "01/01/1900", "time": "00:00:00", "file_name": "-", "company": "-",
                                           "created_by": "-", "title_1": "-", "title_2": "-", "title_3": "-"}

    @pytest.mark.parametrize("titles, message", [
        (dict(title_1="x" * 51), "Max amount of character of identification title is 50: 51 present."),
        (dict(title_2="x" * 60, title_3="x" * 70), "Max amount of character of identification title is 50: 60 present."),
    ])
    def test_titles(self, titles, message):
        with pytest.raises(ModelError) as raised:
            Metadata(**titles)
        assert str(raised.value) == message
        Metadata(title_1="x" * 50, title_2="é" * 50, file_name="f" * 200, company="c" * 200, created_by="a" * 200)

    @pytest.mark.parametrize("texts, name, got", [
        (dict(file_name=None), "file_name", "NoneType"),
        (dict(company=5, file_name=None), "file_name", "NoneType"),  # the first one in order is reported
        (dict(created_by=b"x"), "created_by", "bytes"),
        (dict(title_1=None, title_2="x" * 60), "title_1", "NoneType"),  # before the length check
        (dict(title_2=None), "title_2", "NoneType"),
        (dict(title_3=["-"]), "title_3", "list"),
    ])
    def test_texts_must_be_str(self, texts, name, got):
        with pytest.raises(TypeError) as raised:
            Metadata(**texts)
        assert str(raised.value) == f"Argument '{name}' has incorrect type (expected str, got {got})"

    def test_clock(self, monkeypatch):
        import datetime as real

        class Clock:
            calls = 0

            @classmethod
            def now(cls):
                cls.calls += 1
                return real.datetime(2024, 3, 5, 21, 5, 7)

        monkeypatch.setattr(k, "datetime", Clock)
        assert Metadata(write_date=True)._serialize()["date"] == "05/03/2024"
        both = Metadata(write_date=True, write_time=True)._serialize()
        assert (both["date"], both["time"]) == ("05/03/2024", "21:05:07")
        assert Metadata(write_date=True)._serialize()["time"] == "00:00:00"
        Metadata()._serialize()
        assert Clock.calls == 4
