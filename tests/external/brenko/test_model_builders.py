"""Brenko Model: collections, numbering, default names, membership checks and builders."""
import copy

import pytest

import lumora.external.brenko.brenko as b
import lumora.external.brenko.object as o
from lumora.external.brenko.brenko import (
    LibraryCrossSection, LoadCase, LoadCombination, LoadGroup, Material, Model, NonLinearFunction,
    NonLinearLoadCombination, Plane, PointMomentNode, PointSupport, Subsoil)

M = Material(1, "C30/37")
F = o.LineSupport.Freedom


@pytest.fixture
def frame():
    """A model with two nodes, a beam, a square plane, a load group and a load case."""
    m = Model()
    n = [m.create_node(f"K{i}", x, y, 0) for i, (x, y) in enumerate([(0, 0), (4, 0), (4, 4), (0, 4)], 1)]
    cs = m.create_rectangular_cross_section("R", M, 0.2, 0.4)
    beam = m.create_beam(n[0], n[1], cs)
    plane = m.create_plane(n, 0.2, material=M)
    group = m.create_load_group("G", LoadGroup.LoadOption.PERMANENT)
    case = m.create_permanent_load_case("LC", "dead", group, LoadCase.PermanentLoadType.SELF_WEIGHT)
    return m, n, cs, beam, plane, case


def test_new_model():
    m = Model()
    props = [name for name, v in vars(Model).items() if isinstance(v, property)]
    assert len(props) == 45
    for name in props[:-3]:
        assert getattr(m, name) == ()
    assert (m.mesh_setup.average_1d, m.mesh_setup.average_2d, m.mesh_setup.division_2d_1d) == (1.0, 1.0, 50)
    assert isinstance(m.solver_setup, o.SolverSetup) and isinstance(m.project_data, o.ProjectData)
    mesh = o.MeshSetup(average_1d=2)
    assert Model(mesh_setup=mesh).mesh_setup is mesh and Model(mesh_setup=None).mesh_setup is not mesh
    with pytest.raises(TypeError):
        Model(mesh)
    with pytest.raises(AttributeError):
        m.nodes = ()


COLLECTIONS = (
    "_cross_sections _concrete_materials _subsoils _nonlinear_functions _orthotropy_objects _nodes _beams "
    "_cross_links _arbitrary_profile_spans _arbitrary_profiles _hinges_on_beam _hinges_on_plane _sections_on_beam "
    "_planes _open_slabs _internal_edges _rigid_arms _point_supports _point_supports_line _line_supports_line "
    "_line_supports_surface _surface_supports _load_cases _load_groups _load_combinations "
    "_nonlinear_load_combinations _result_classes _point_loads _point_loads_node _point_moments_node _line_loads "
    "_line_moments_on_beam _line_moments_on_plane _line_force_surface_list _surface_loads _thermal_loads "
    "_thermal_surface_loads _free_surface_loads _free_line_loads _free_point_loads _integration_strips "
    "_sections_on_plane").split()


def test_model_state_is_its_collections(frame):
    m, n, cs, beam, plane, case = frame
    assert list(vars(m)) == ["_layers", *COLLECTIONS, "_mesh_setup", "_solver_setup", "_project_data"]
    # Membership is read from the collections themselves, whatever put an object there.
    outsider = o.Node(9, "X", 0, 0, 0)
    m._nodes.insert(0, outsider)
    assert m.create_beam(outsider, n[0], cs).begin_node is outsider
    m._nodes.remove(n[1])
    with pytest.raises(ValueError, match="^End node not defined in current model$"):
        m.create_beam(n[0], n[1], cs)


def test_snapshots_and_numbering(frame):
    m, n, cs, beam, plane, case = frame
    before = m.beams
    second = m.create_beam(n[1], n[2], cs)
    assert before == (beam,) and m.beams == (beam, second) and m.beams[1] is second
    assert [x.object_id for x in m.nodes] == [1, 2, 3, 4] and second.object_id == 2 and second.name == "B2"
    variable = m.create_variable_load_case("V", None, m.load_groups[0], LoadCase.VariableLoadType.STATIC,
                                           LoadCase.Specification.SNOW)
    assert variable.object_id == 2  # permanent and variable load cases share one numbering
    circle = m.create_circular_plane(n[0], 2, 0.2, material=M)
    assert circle.object_id == 2 and circle.name == "S2"
    assert m.create_library_cross_section(LibraryCrossSection.Section.I, "HEA200", M).name == "CS2"
    assert b.LoadGroup is o.LoadGroup


@pytest.mark.parametrize("build, collection, prefix", [
    (lambda m, f: m.create_beam(f[1][0], f[1][1], f[2], name=""), "beams", "B"),
    (lambda m, f: m.create_cross_link(f[3], f[3]), "cross_links", "CL"),
    (lambda m, f: m.create_hinge_on_beam(f[3], o.HingeOnBeam.Position.BOTH), "hinges_on_beam", "H"),
    (lambda m, f: m.create_plane(f[1], 0.1, material=M, name=None), "planes", "S"),
    (lambda m, f: m.create_internal_edge(f[4], f[1][0], f[1][1]), "internal_edges", "ES"),
    (lambda m, f: m.create_integration_strip(f[4], (0, 0, 0), (1, 0, 0), 1), "integration_strips", "CM"),
    (lambda m, f: m.create_section_on_plane((0, 0, 0), (1, 0, 0), name=""), "sections_on_plane", "SE"),
    (lambda m, f: m.create_point_support_on_beam(f[3]), "point_supports_line", "Sb"),
    (lambda m, f: m.create_line_support_on_beam(f[3]), "line_supports_line", "Slb"),
    (lambda m, f: m.create_line_support_on_plane((f[4], 1)), "line_supports_surface", "Sle"),
    (lambda m, f: m.create_surface_support(f[4], m.create_subsoil("S", stiffness=1)), "surface_supports", "SS"),
    (lambda m, f: m.create_hinge_on_plane((f[4], 1)), "hinges_on_plane", "L"),
    (lambda m, f: m.create_nonlinear_load_combination(NonLinearLoadCombination.Type.ULTIMATE, {}),
     "nonlinear_load_combinations", "NC"),
    (lambda m, f: m.create_point_load_node(f[1][0], f[5], 5), "point_loads_node", "F"),
    (lambda m, f: m.create_point_moment_node(f[1][0], f[5], 5, PointMomentNode.Direction.X), "point_moments_node", "M"),
    (lambda m, f: m.create_line_moment_on_beam(f[3], f[5], 1), "line_moments_on_beam", "LM"),
    (lambda m, f: m.create_line_moment_on_plane((f[4], 1), 1, load_case=f[5]), "line_moments_on_plane", "LMS"),
    (lambda m, f: m.create_line_load_on_plane((f[4], 1), 1, load_case=f[5]), "line_force_surface_list", "LFS"),
])
def test_default_names(frame, build, collection, prefix):
    m = frame[0]
    first, second = build(m, frame), build(m, frame)
    count = len(getattr(m, collection))
    assert (first.name, second.name) == (f"{prefix}{count - 1}", f"{prefix}{count}")
    assert getattr(m, collection)[-1] is second and second.object_id == count


@pytest.mark.parametrize("build", [
    lambda m, f: m.create_node(None, 1, 2, 3),
    lambda m, f: m.create_open_slab(None, f[4], f[1]),
    lambda m, f: m.create_load_combination(None, LoadCombination.Type.EN_ULS_SET_B, {f[5]: 1.5}),
    lambda m, f: m.create_point_load(None, f[5], f[3], o.PointLoad.Direction.Z, o.PointLoad.Type.FORCE, 1),
    lambda m, f: m.create_point_support(None, f[1][0], PointSupport.Type.STANDARD, (), (), PointSupport.CSys.GLOBAL),
    lambda m, f: m.create_surface_load(None, f[5], f[4], o.SurfaceLoad.Direction.Z, o.SurfaceLoad.Type.FORCE, 1,
                                       o.SurfaceLoad.CSys.GLOBAL, o.SurfaceLoad.Location.LENGTH),
])
def test_no_default_name(frame, build):
    assert build(frame[0], frame).name is None


def foreign():
    """Objects of another model."""
    other = Model()
    n = [other.create_node(None, x, 0, 0) for x in range(3)]
    cs = other.create_circular_cross_section("C", M, 1)
    beam = other.create_beam(n[0], n[1], cs)
    plane = other.create_plane(n, 0.1, material=M)
    group = other.create_load_group("G", LoadGroup.LoadOption.PERMANENT)
    case = other.create_permanent_load_case("LC", "", group, LoadCase.PermanentLoadType.STANDARD)
    return dict(node=n[0], cs=cs, beam=beam, plane=plane, group=group, case=case,
                layer=other.create_layer("L"), function=other.create_nonlinear_function(
                    "F", NonLinearFunction.Type.TRANSLATION, NonLinearFunction.Support.FREE,
                    NonLinearFunction.Support.FREE, []),
                edge=other.create_internal_edge(plane, n[0], n[1]), subsoil=other.create_subsoil("S", stiffness=1),
                orthotropy=other.create_orthotropy("O", M, 0.2))


X = foreign()

MEMBERSHIP = [
    ("beam begin", lambda m, f: m.create_beam(X["node"], X["node"], X["cs"]), "Begin node not defined in current model"),
    ("beam end", lambda m, f: m.create_beam(f[1][0], X["node"], f[2]), "End node not defined in current model"),
    ("beam section", lambda m, f: m.create_beam(f[1][0], f[1][1], X["cs"]), "Cross-section not defined in current model"),
    ("beam layer", lambda m, f: m.create_beam(f[1][0], f[1][1], f[2], layer=X["layer"]),
     "Layer not defined in current model"),
    ("cross link", lambda m, f: m.create_cross_link(f[3], X["beam"]), "Beam 2 not defined in current model"),
    ("span end", lambda m, f: m.create_arbitrary_profile_span(1, o.ArbitraryProfileSpan.TypeOfCss.PRISMATIC, f[2],
                                                              X["cs"], o.ArbitraryProfileSpan.Alignment.DEFAULT),
     "Cross-section end not defined in current model"),
    ("profile spans", lambda m, f: m.create_arbitrary_profile(
        "P", f[3], o.ArbitraryProfile.CDef.ABSOLUTE, f[2],
        [o.ArbitraryProfileSpan(1, None, f[2], f[2], None)]), "One or more spans not defined in current model"),
    ("rigid arm", lambda m, f: m.create_rigid_arm("R", X["node"], X["node"], True, False),
     "Master node not defined in current model"),
    ("plane corner", lambda m, f: m.create_plane([f[1][0], X["node"]], 0.1, material=M),
     "One or more corner nodes not defined in current model"),
    ("plane internal", lambda m, f: m.create_plane(f[1], 0.1, material=M, internal_nodes=[X["node"]]),
     "One or more internal nodes not defined in current model"),
    ("plane orthotropy", lambda m, f: m.create_plane(f[1], 0.1, material=M, orthotropy=X["orthotropy"],
                                                     fem_model=Plane.FEMModel.ISOTROPIC),
     "Orthotropy not defined in current model"),
    ("circular centre", lambda m, f: m.create_circular_plane(X["node"], 1, 0.1, material=M),
     "Center node not defined in current model"),
    ("open slab", lambda m, f: m.create_open_slab("O", X["plane"], [X["node"]]), "Plane not defined in current model"),
    ("internal edge node", lambda m, f: m.create_internal_edge(f[4], X["node"], f[1][0]),
     "Node 1 not defined in current model"),
    ("subsoil function", lambda m, f: m.create_subsoil("S", stiffness=1, nonlinear_function=X["function"]),
     "Non-linear function not defined in current model"),
    ("point support", lambda m, f: m.create_point_support(None, X["node"], None, (), (), None),
     "Node not defined in current model"),
    ("line support function", lambda m, f: m.create_line_support_on_beam(f[3], y=F.RIGID, function_y=X["function"],
                                                                         function_z=X["function"]),
     "function_y is not defined in current model"),
    ("edge list", lambda m, f: m.create_line_support_on_plane([f[4], 1]), "InternalEdge not defined in current model"),
    ("edge plane", lambda m, f: m.create_hinge_on_plane((X["plane"], 1)), "Plane not defined in current model"),
    ("edge internal", lambda m, f: m.create_hinge_on_plane(X["edge"]), "InternalEdge not defined in current model"),
    ("surface support", lambda m, f: m.create_surface_support(X["plane"], X["subsoil"]),
     "Plane not defined in current model"),
    ("subsoil", lambda m, f: m.create_surface_support(f[4], X["subsoil"]), "Subsoil not defined in current model"),
    ("load group", lambda m, f: m.create_permanent_load_case("P", "", X["group"], LoadCase.PermanentLoadType.STANDARD),
     "Load group not defined in current model"),
    ("primary effect", lambda m, f: m.create_variable_load_case("V", "", f[0].load_groups[0],
                                                                LoadCase.VariableLoadType.PRIMARY_EFFECT,
                                                                primary_effect=X["case"]),
     "Primary effect load case not defined in current model"),
    ("combination keys", lambda m, f: m.create_load_combination("C", None, {f[5]: 1, X["case"]: 2}),
     "One or more load cases not defined in current model"),
    ("result class", lambda m, f: m.create_result_class("R", [m.create_nonlinear_load_combination(None, {})]),
     "One or more load combinations not defined in current model"),
    ("load before node", lambda m, f: m.create_point_load_node(X["node"], X["case"], 1),
     "Load case not defined in current model"),
    ("node before load", lambda m, f: m.create_point_moment_node(X["node"], X["case"], 1, None),
     "Node not defined in current model"),
    ("load on beam", lambda m, f: m.create_thermal_load("T", f[5], X["beam"], None, 1, 1, 1, 1, 1, 0, 1, None, None),
     "Beam not defined in current model"),
    ("edge load", lambda m, f: m.create_line_moment_on_plane((X["plane"], 1), 1, load_case=X["case"]),
     "Load case not defined in current model"),
    ("selection", lambda m, f: m.create_free_surface_load("S", f[5], None, 1, points=[(0, 0)] * 3,
                                                          selection=[f[4], X["plane"]]),
     "One or more planes are not defined in current model"),
]


@pytest.mark.parametrize("build, message", [c[1:] for c in MEMBERSHIP], ids=[c[0] for c in MEMBERSHIP])
def test_membership_checks(frame, build, message):
    m = frame[0]
    sizes = {name: len(getattr(m, name)) for name, v in vars(Model).items() if isinstance(v, property)
             and name not in ("mesh_setup", "solver_setup", "project_data")}
    with pytest.raises(ValueError) as info:
        build(m, frame)
    assert str(info.value) == message
    after = {name: len(getattr(m, name)) for name in sizes}
    # nothing registered (a nonlinear combination made inside the builder expression excepted)
    assert {k: v for k, v in after.items() if after[k] != sizes[k]} in ({}, {"nonlinear_load_combinations": 1})


@pytest.mark.parametrize("build, message", [
    (lambda m: m.create_node(5, "x", 0, 0), "must be real number, not str"),
    (lambda m: m.create_node(5, 0, 0, 0), "Argument 'name' has incorrect type (expected str, got int)"),
    (lambda m: m.create_library_cross_section(None, 3, M, name=4),
     "Argument 'profile' has incorrect type (expected str, got int)"),
    (lambda m: m.create_layer(comment=5), "Argument 'comment' has incorrect type (expected str, got int)"),
    (lambda m: m.create_subsoil("S"), "create_subsoil() needs keyword-only argument stiffness"),
    (lambda m: m.create_plane([], 0.1), "create_plane() needs keyword-only argument material"),
    (lambda m: m.create_section_on_plane((0, 0, 0), (1, 0, 0)), "create_section_on_plane() needs keyword-only argument name"),
    (lambda m: m.create_point_support(None, None, None, (), (), None, None), "must be real number, not NoneType"),
    (lambda m: m.create_hinge_on_beam(None, None, None), "takes exactly 3 positional arguments (4 given)"),
    (lambda m: m.create_line_moment_on_plane(None, 1, None, None), "takes at most 4 positional arguments (5 given)"),
    (lambda m: m.create_permanent_load_case("P", 3, None, None), "Argument 'description' has incorrect type"),
])
def test_entry_checks(build, message):
    m = Model()
    with pytest.raises(TypeError) as info:
        build(m)
    assert message in str(info.value)
    assert m.nodes == () and m.layers == ()


def test_layers():
    m = Model()
    assert (m.create_layer().name, m.create_layer("").name) == ("Layer1", "Layer2")
    with pytest.raises(ValueError, match=r"^Layer 'Layer2' already exists in current model\.$"):
        m.create_layer("Layer2")
    second = Model()
    second.create_layer("Layer2")
    with pytest.raises(ValueError, match="Layer 'Layer2' already exists"):
        second.create_layer()
    assert len(second.layers) == 1
    first = m.layers[0]
    assert m.create_beam(m.create_node(None, 0, 0, 0), m.create_node(None, 1, 0, 0),
                         m.create_circular_cross_section(None, M, 1), layer=first)._layer is first
    assert m._serialize()["layers"][1]["Layer"]["name"] == "Layer2"


def test_builders_hand_on_values(frame):
    m, n, cs, beam, plane, case = frame
    hinge = m.create_hinge_on_beam(beam, o.HingeOnBeam.Position.BOTH, stiffness_ux=5)
    R, FREE = o.HingeOnBeam.Freedom.RIGID, o.HingeOnBeam.Freedom.FREE
    assert hinge.freedom == (R, R, R, R, FREE, R) and hinge.stiffness == (5.0, 0.0, 0.0, 0.0, 0.0, 0.0)
    section = m.create_section_on_beam(None, beam, o.SectionOnBeam.CDef.RELATIVE, 0.5, o.SectionOnBeam.Origin.FROM_START,
                                       1, 0)
    assert section.repeat == 1 and section.delta_x == 0.0
    assert m.create_rigid_arm(None, n[0], n[1], 1, 0).name == "N1"
    moment = m.create_point_moment_node(n[0], case, 5, PointMomentNode.Direction.Y)
    assert moment.c_sys is PointMomentNode.CSys.GLOBAL and moment.load == 5.0
    line = m.create_line_load(None, case, beam, o.LineLoad.Type.FORCE, o.LineLoad.Distribution.UNIFORM, 1, 1,
                              o.LineLoad.Direction.Z, 0, 1, o.LineLoad.CDef.RELATIVE, o.LineLoad.CSys.LOCAL,
                              o.LineLoad.Origin.FROM_START, 0, 0)
    assert line.c_def is o.LineLoad.CDef.RELATIVE and line.c_sys is o.LineLoad.CSys.LOCAL
    cases = {case: 1.35}
    combo = m.create_load_combination("C", LoadCombination.Type.EN_ULS_SET_B, cases, description="d")
    cases[case] = 2
    assert combo._serialize()["LoadCombination"]["load_cases"] == [[1, 2]]
    result = m.create_result_class("R", None, [m.create_nonlinear_load_combination(None, {})])
    assert result.combinations == [] and result.object_id == 1
    with pytest.raises(ValueError, match="should at least consist"):
        m.create_result_class("R")
    assert m.create_result_class("R2", [combo]).object_id == 2
    corners = n[:3]
    slab = m.create_open_slab(None, plane, corners)
    assert slab._corner_nodes is corners and slab.name is None
    free = m.create_free_surface_load(None, case, o.FreeSurfaceLoad.Direction.Z, 1, 2, 3, [(0, 0), (1, 0), (1, 1)],
                                      selection=[plane])
    assert free._select is o.FreeLoad.Select.SELECT and free.selection == [plane]


class Watched(list):
    """A list that records each test of its truth."""

    def __init__(self, items, log, label):
        super().__init__(items)
        self.log, self.label = log, label

    def __len__(self):
        self.log.append(self.label)
        return super().__len__()


def test_result_class_lists_are_tested_where_their_checks_run():
    m = b.Model()
    combo = m.create_load_combination("C", LoadCombination.Type.EN_ULS_SET_B, {})
    nonlinear = m.create_nonlinear_load_combination(None, {})
    foreign = b.Model().create_load_combination("F", LoadCombination.Type.EN_ULS_SET_B, {})
    log = []
    with pytest.raises(ValueError, match="^One or more load combinations not defined in current model$"):
        m.create_result_class("R", Watched([foreign], log, "linear"), Watched([nonlinear], log, "nonlinear"))
    assert log == ["linear"]
    log.clear()
    result = m.create_result_class("R", Watched([combo], log, "linear"), Watched([nonlinear], log, "nonlinear"))
    assert log[:2] == ["linear", "nonlinear"] and result.combinations == [combo]


def test_constructor_refusals_register_nothing(frame):
    m, n, cs, beam, plane, case = frame
    with pytest.raises(ValueError, match=r"edge must be between 1 and number of edges on plane \(4\)\."):
        m.create_line_support_on_plane((plane, 5))
    assert m.create_line_support_on_plane((plane, 4)).object_id == 1
    with pytest.raises(ValueError, match="Node 1 is not found as a corner or internal node of the plane"):
        m.create_internal_edge(plane, m.create_node(None, 9, 9, 0), n[0])
    with pytest.raises(ValueError, match="orthotropy must be defined"):
        m.create_plane(n, 0.1, material=M, fem_model=Plane.FEMModel.ORTHOTROPIC)
    assert m.create_plane(n, 0.1, material=M).object_id == 2
    with pytest.raises(ValueError, match="Relation type 'None' is not a valid option'"):
        m.create_load_group("V", LoadGroup.LoadOption.VARIABLE)
    assert len(m.load_groups) == 1
    with pytest.raises(ValueError, match="nonlinear_function must be set with c1z = NONLINEAR_FUNCTION"):
        m.create_subsoil("S", stiffness=1, c1z=Subsoil.C1z.NONLINEAR_FUNCTION)
    assert m.subsoils == ()


@pytest.mark.parametrize("build, accepted", [
    (lambda m, circle, case: m.create_line_load_on_plane((circle, 3), 1, load_case=case), True),
    (lambda m, circle, case: m.create_line_moment_on_plane((circle, 1), 1, load_case=case), False),
    (lambda m, circle, case: m.create_line_support_on_plane((circle, 1)), False),
    (lambda m, circle, case: m.create_hinge_on_plane((circle, 1)), False),
])
def test_edges_of_a_circular_plane(frame, build, accepted):
    m, n, cs, beam, plane, case = frame
    circle = m.create_circular_plane(n[0], 2, 0.2, material=M)
    if accepted:
        assert build(m, circle, case)._serialize()["LineForceSurface"]["edge"] == [circle.object_id, 3]
    else:
        with pytest.raises(ValueError, match=r"^edge must be between 1 and number of edges on plane \(0\)\.$"):
            build(m, circle, case)


@pytest.mark.parametrize("axis, vertex, axis_point", [
    (None, (1.0, 4.0, 3.0), (1.0, 2.0, 4.0)),
    ((0, 0, 2), (1.0, 4.0, 3.0), (1.0, 2.0, 5.0)),
    ((0, 1, 0), (1.0, 2.0, 1.0), (1.0, 3.0, 3.0)),
    ((0, 0, -1), (1.0, 0.0, 3.0), (1.0, 2.0, 2.0)),
    ((3, 0, 0), (1.0, 4.0, 3.0), (4.0, 2.0, 3.0)),
    (b.Vector(0, 0, 1), (1.0, 4.0, 3.0), (1.0, 2.0, 4.0)),
])
def test_circular_plane_geometry(axis, vertex, axis_point):
    m = Model()
    centre = m.create_node("C", 1, 2, 3)
    plane = m.create_circular_plane(centre, 4, 0.2, material=M, axis=axis)
    node = m.nodes[-1]
    assert (node.name, node.object_id, (node.x, node.y, node.z)) == ("C_vertex", 2, vertex)
    assert plane._axis == axis_point and plane.corner_nodes == [] and plane._vertex_node is node


def test_refused_circular_plane_keeps_its_vertex_node():
    m = Model()
    centre = m.create_node("C", 0, 0, 0)
    with pytest.raises(ValueError, match="orthotropy must be defined when fem_model = FEMModel.ORTHOTROPIC"):
        m.create_circular_plane(centre, 2, 0.2, material=M, fem_model=Plane.FEMModel.ORTHOTROPIC)
    # The vertex node was registered before the plane was refused.
    assert [(x.name, x.object_id) for x in m.nodes] == [("C", 1), ("C_vertex", 2)] and m.planes == ()
    assert m.create_node(None, 1, 1, 1).object_id == 3
    assert m.create_circular_plane(centre, 2, 0.2, material=M).object_id == 1
    # Failures before the vertex node is made leave the nodes as they were.
    with pytest.raises(TypeError):
        m.create_circular_plane(m.create_node(None, 0, 0, 0), 2, 0.2, material=M)  # None + "_vertex"
    with pytest.raises(AttributeError):
        m.create_circular_plane(centre, 2, 0.2, material=M, axis=[0, 0, 1])
    assert len(m.nodes) == 5


def test_membership_is_identity_and_survives_a_copy(frame):
    m, n, cs, beam, plane, case = frame
    twin = copy.deepcopy(m)
    assert twin.create_beam(twin.nodes[0], twin.nodes[1], twin.cross_sections[0]).object_id == 2
    with pytest.raises(ValueError, match="Begin node not defined"):
        twin.create_beam(n[0], n[1], cs)


def test_large_model_builds_in_linear_time():
    m = Model()
    cs = m.create_circular_cross_section("C", M, 1)
    nodes = [m.create_node(None, i, 0, 0) for i in range(20_001)]
    for a, c in zip(nodes, nodes[1:]):
        m.create_beam(a, c, cs)
    assert len(m.beams) == 20_000 and m.beams[-1].name == "B20000"
