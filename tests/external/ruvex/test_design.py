"""The design model: section prototypes, the member builders and the member handles."""

import pytest

from localplatform.addons.ruvex import input_xml

OUTLINE = [(0.0, 0.0), (0.4, 0.0), (0.4, 0.6), (0.0, 0.6)]


@pytest.fixture
def model(rv):
    return rv.Model()


@pytest.fixture
def concrete(rv, model):
    return model.create_concrete_material(rv.ConcreteMaterial.C30_37)


@pytest.fixture
def steel(rv, model):
    return model.create_reinforcement_material(rv.ReinforcementMaterial.B_500B)


def counts(model):
    return [len(model._cross_section_list), len(model._reinforced_cross_section_list), len(model._check_member_list),
            len(model._check_section_list), len(model._attribute_list)]


def test_prototypes(rv):
    rect = rv.RectSection(1, 2)
    assert rect._type is rv.CrossSectionType.RECT
    assert rect._parameters == {"Width": 1.0, "Height": 2.0} and list(rect._parameters) == ["Width", "Height"]
    assert all(type(v) is float for v in rect._parameters.values())
    rect._parameters.clear()
    assert rect._parameters == {"Width": 1.0, "Height": 2.0}
    assert rv.RectSection(width=0.5, height=1.0)._parameters == rv.RectSection(0.5, 1.0)._parameters
    assert rv.RectSection(0, -1)._parameters == {"Width": 0.0, "Height": -1.0}
    for bad in (("0.5", 1.0), (None, 1.0)):
        with pytest.raises(TypeError):
            rv.RectSection(*bad)
    shape = rv.GeneralShape(OUTLINE)
    assert shape._outline is OUTLINE and shape._openings is None
    assert shape._type is rv.CrossSectionType.GENERAL and shape._parameters == {}
    hole = [(0.1, 0.1), (0.2, 0.1), (0.2, 0.2)]
    with pytest.raises(TypeError):
        rv.GeneralShape(OUTLINE, [hole])
    assert rv.GeneralShape(OUTLINE, openings=[hole])._openings[0] is hole


@pytest.mark.parametrize("name", ["_SectionPrototype", "SectionPrototype1D", "_SectionPrototype2D"])
def test_abstract_prototypes(rv, name):
    cls = getattr(rv, name)
    with pytest.raises(TypeError):
        cls() if name != "_SectionPrototype2D" else cls(0.2)

    class Plate(cls):
        def __init__(self, *args):
            super().__init__(*args)

        @property
        def _type(self):
            return super()._type

        @property
        def _parameters(self):
            return super()._parameters

    plate = Plate(1) if name == "_SectionPrototype2D" else Plate()
    for attribute in ("_type", "_parameters"):
        with pytest.raises(NotImplementedError) as info:
            getattr(plate, attribute)
        assert info.value.args == ()
    if name == "_SectionPrototype2D":
        assert plate._thickness == 1.0 and type(plate._thickness) is float


def test_beam_on_a_new_model(rv, model, concrete):
    beam = model.create_beam(rv.RectSection(0.5, 1.0), concrete)
    assert type(beam) is rv.Beam and beam.bars == [] and beam.stirrups == [] and beam.extremes == []
    cs, = model._cross_section_list
    assert (type(cs).__name__, cs.id, cs.name, cs.cross_section_type) == ("CrossSectionParameter", 1, "",
                                                                          rv.CrossSectionType.RECT)
    assert cs.parameters == {"Width": 0.5, "Height": 1.0} and cs.material.id == concrete.id
    rcs, = model._reinforced_cross_section_list
    section, = model._check_section_list
    data, = model._attribute_list
    assert (rcs.id, rcs.name, section.id, section.name) == (1, "R1", 1, "S1")
    assert (section.member.id, section.reinf_section.id) == (1, 1) and beam._rcs is rcs and beam._check_section is section
    assert (data.member_type, data.two_way_slab_type) == (rv.MemberType.BEAM, rv.TwoWaySlabType.SLAB)


def test_member_kinds_names_and_options(rv, model, concrete, monkeypatch):
    made = []
    original = rv.ConcreteMemberDataEc2
    monkeypatch.setattr(rv, "ConcreteMemberDataEc2", lambda *args: made.append(args) or original(*args))
    setup = rv.CalculationSetup(torsion=True)
    beam = model.create_beam(rv.RectSection(0.5, 1.0), concrete, calculation_control=setup, coeff_kx=1.2,
                             creep_coefficient=2.0, relative_humidity=80, exposure_classes="XC1")
    column = model.create_compression_member(rv.RectSection(0.4, 0.4), concrete, name="", rcs_name="")
    slab = model.create_one_way_slab(rv.RectSection(1.0, 0.2), concrete, name="A", rcs_name="B")
    again = model.create_beam(rv.RectSection(1.0, 0.2), concrete, name="A", rcs_name="B")
    assert [type(m) for m in (beam, column, slab, again)] == [rv.Beam, rv.CompressionMember, rv.OneWaySlab, rv.Beam]
    assert [s.name for s in model._check_section_list] == ["S1", "S2", "A", "A"]
    assert [r.name for r in model._reinforced_cross_section_list] == ["R1", "R2", "B", "B"]
    assert [c.name for c in model._cross_section_list] == [""] * 4
    assert [m[1] for m in made] == [rv.MemberType.BEAM, rv.MemberType.COLUMN, rv.MemberType.BEAM_SLAB,
                                    rv.MemberType.BEAM]
    assert made[0][2:] == (rv.TwoWaySlabType.SLAB, setup, 1.2, "XC1", 2.0, 80)
    assert made[1][2:] == (rv.TwoWaySlabType.SLAB, None, None, None, None, None)


def test_general_shape_member(rv, model, concrete):
    hole = [(0.1, 0.1), (0.2, 0.1), (0.2, 0.2)]
    model.create_beam(rv.GeneralShape(OUTLINE), concrete)
    model.create_beam(rv.GeneralShape(OUTLINE, openings=[hole]), concrete)
    first, second = model._cross_section_list
    assert type(first).__name__ == "CrossSectionComponent" and first.name == ""
    assert len(first.components) == 1 and first.components[0].outline == OUTLINE
    assert first.components[0].openings == [] and first.components[0].material.id == concrete.id
    assert second.components[0].openings == [hole]


def test_general_shape_outline_is_read_before_openings(rv, model, concrete):
    reads = []

    class Recording(rv.GeneralShape):
        @property
        def _outline(self):
            reads.append("_outline")
            return OUTLINE

        @property
        def _openings(self):
            reads.append("_openings")
            return []

    model.create_beam(Recording.__new__(Recording), concrete)
    assert reads == ["_outline", "_openings"]
    # A prototype that holds neither: the outline is the one reported missing.
    with pytest.raises(AttributeError) as raised:
        model.create_beam(rv.GeneralShape.__new__(rv.GeneralShape), concrete)
    assert raised.value.name == "_outline"


@pytest.mark.parametrize("call", [
    lambda rv, m, c: m.create_beam(rv.RectSection(1, 1), c, None),                    # keyword-only options
    lambda rv, m, c: m.create_beam(rv.RectSection(1, 1), c, name=3),
    lambda rv, m, c: m.create_compression_member(rv.RectSection(1, 1), c, rcs_name=b"R"),
    lambda rv, m, c: m.create_one_way_slab(object(), c),                              # no _type
    lambda rv, m, c: m.create_beam(type("P", (), {"_type": rv.CrossSectionType.O, "_parameters": None})(), c),
    lambda rv, m, c: m._create_1d_section(rv.MemberType.BEAM, rv.RectSection(1, 1), c, name=1),
])
def test_refused_members_create_nothing(rv, model, concrete, call):
    with pytest.raises((TypeError, AttributeError)):
        call(rv, model, concrete)
    assert counts(model) == [0] * 5


def test_a_member_that_fails_half_way_leaves_nothing_behind(rv, model, concrete, monkeypatch):
    with pytest.raises(ValueError):
        model.create_beam(rv.GeneralShape(OUTLINE[:2]), concrete)  # the component refuses two points
    assert counts(model) == [0] * 5

    def refuse(*args):
        raise RuntimeError("no member data")

    monkeypatch.setattr(rv, "ConcreteMemberDataEc2", refuse)
    with pytest.raises(RuntimeError):
        model.create_beam(rv.RectSection(1, 1), concrete)
    assert counts(model) == [0] * 5
    monkeypatch.undo()
    beam = model.create_beam(rv.RectSection(1, 1), concrete)
    assert counts(model) == [1] * 5 and beam._rcs.name == "R1" and beam._check_section.name == "S1"


class Target:
    def __init__(self):
        self.calls = []
        self.bars, self.stirrups, self.extremes = [1], [2], [3]

    def __getattr__(self, name):
        return lambda *args, **kwargs: self.calls.append((name, args, kwargs))


def test_member_forwards_to_its_objects(rv):
    rcs, section = Target(), Target()
    member = rv.Member(rcs, section)
    member.create_bar((0.1, 0.2), 1, "steel")
    member.create_bar_layer(origin=(0, 0), diameter=2, material="steel", number_of_bars=3)
    member.create_stirrup([(0, 0), (1, 0), ((1, 1), (1.2, 0.5))], 0.01, "steel", 1)
    member.create_extreme(frequent="F")
    assert rcs.calls == [
        ("create_bar", ((0.1, 0.2), 1.0, "steel"), {}),
        ("create_bar_layer", (), {"origin": (0, 0), "diameter": 2.0, "material": "steel", "number_of_bars": 3,
                                  "delta_y": None, "delta_z": None}),
        ("create_stirrup", ([(0, 0), (1, 0), ((1, 1), (1.2, 0.5))], 0.01, "steel", 1.0, None, None, None, None), {}),
    ]
    assert type(rcs.calls[0][1][1]) is float and type(rcs.calls[2][1][3]) is float
    assert section.calls == [("create_extreme", (), {"accidental": None, "fatigue": None, "frequent": "F",
                                                     "fundamental": None, "characteristic": None,
                                                     "quasi_permanent": None})]
    bars = member.bars
    bars.append(9)
    assert member.bars == [1] and member.stirrups == [2] and member.extremes == [3]
    with pytest.raises(TypeError):
        member.create_bar((0, 0), "thick", "steel")
    with pytest.raises(TypeError):
        member.create_bar_layer((0, 0), 0.01, "steel", 2)
    assert len(rcs.calls) == 3


def test_documented_design_example(rv, objects, model, concrete, steel, platform):
    beam = model.create_beam(rv.RectSection(0.5, 1.0), concrete)
    for y, z in [(-0.101, -0.175), (0.101, -0.175), (0.101, 0.175), (-0.101, 0.175)]:
        beam.create_bar((y, z), 0.016, steel)
    beam.create_bar_layer(origin=(-0.2, 0.45), diameter=0.012, material=steel, number_of_bars=3, delta_y=0.4)
    beam.create_stirrup([(-0.22, -0.47), (0.22, -0.47), (0.22, 0.47), (-0.22, 0.47)], 0.008, steel, 0.15,
                        shear_check=True)
    beam.create_extreme(frequent=rv.LoadingSLS(objects.ResultOfInternalForces(N=-100000, My=210000)),
                        fundamental=rv.LoadingULS(objects.ResultOfInternalForces(N=-99999, My=200000)))
    assert [bar.coordinates for bar in beam.bars][4:] == [(-0.2, 0.45), (0.0, 0.45), (0.2, 0.45)]
    assert len(beam.stirrups) == 1 and len(beam.extremes) == 1
    serialised = model._serialize()
    rcs = serialised["reinforced_cross_section_list"][0][1]
    assert len(rcs["bars"]) == 7 and rcs["stirrups"][0]["shear_check"] is True
    assert serialised["check_section_list"][0][1]["extremes"][0]["frequent"]["internal_forces"]["My"] == 210000
    assert model.generate_xml_input().getvalue() == input_xml(serialised)
