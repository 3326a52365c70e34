"""The part of the Tavrel model builder that bench_tavrel_model.py uses, written as plain Python.

Same recorded calls, objects and checks as the kit. The look-ups are the builder's own steps,
computed at every call from the lists and attributes: membership compares each object of the
interface's list by identity, a name check gathers the name of every object and then looks for
the name among them, and the member of a node is found in the ends of every member's line.

`sets` is the same builder with kept look-ups instead (names in a set beside each interface's
list, object identities in a set, the members that end at each node in a map), for comparison.
"""
from enum import Enum, auto
from types import SimpleNamespace


def _check_str(argument, value):
    if value is not None and type(value) is not str:
        raise TypeError(f"Argument '{argument}' has incorrect type (expected str, got {type(value).__name__})")


class ModelError(Exception):
    pass


class _InstructionList:
    def __init__(self):
        self._functions = []
        self._properties = []

    def add_function(self, name, parameters):
        _check_str("name", name)
        if parameters is not None and type(parameters) is not dict:
            raise TypeError("Argument 'parameters' has incorrect type")
        self._functions.append((name, parameters))

    def serialize(self):
        return {"Functions": self._functions, "Properties": self._properties}


class Object:
    def __init__(self, id_):
        self._id = id_

    @property
    def id(self):
        return self._id


class Node(Object):
    def __init__(self, id_, x, y, z):
        x, y, z = float(x), float(y), float(z)
        super().__init__(id_)
        self._x, self._y, self._z = x, y, z


class _Named(Object):
    def __init__(self, id_, name):
        _check_str("name", name)
        super().__init__(id_)
        self._name = name

    @property
    def name(self):
        return self._name


class Material(_Named):
    class DesignCode(Enum):
        EURO_CODE = 2


class CrossSection(_Named):
    class Process(Enum):
        OTHER = 0


class LoadCase(_Named):
    pass


class Line(Object):
    def __init__(self, id_, interface, node1, node2):
        super().__init__(id_)
        self._interface, self._node1, self._node2 = interface, node1, node2

    def define_as_beam(self, material, css_start, css_end=None, *, local_z_reference=None):
        return self._interface.define_as_beam(self, material, css_start, css_end, local_z_reference=local_z_reference)


class Member(Object):
    class _Type(Enum):
        BEAM = auto()
        RIB = auto()

    def __init__(self, line, type_):
        super().__init__(line.id)
        self._line, self._type = line, type_


class NodeSupport(Object):
    pass


def _zero():
    return {"x": 0.0, "y": 0.0, "z": 0.0}


class _Interface:
    def __init__(self):
        self._instructions = _InstructionList()
        self._objects = []

    def __contains__(self, o):
        for obj in self._objects:
            if obj is o:
                return True
        return False

    def __len__(self):
        return len(self._objects)

    def _keep(self, obj):
        self._objects.append(obj)

    def _name(self, name, id_, kind):
        name = name or str(id_)
        names = [obj.name for obj in self._objects]
        if name in names:
            raise ModelError(f"{kind} with name '{name}' already exists")
        return name

    def _serialize(self):
        return self._instructions.serialize()


class MaterialInterface(_Interface):
    def add_from_catalog(self, name, national_design_code):
        _check_str("name", name)
        self._instructions.add_function("AddFromCatalog", {"NationalDesignCode": national_design_code.value,
                                                           "MaterialName": name})
        material = Material(len(self._objects) + 1, name)
        self._keep(material)
        return material


class NodeInterface(_Interface):
    def create(self, x, y, z):
        x, y, z = float(x), float(y), float(z)
        self._instructions.add_function("Add", {"x": x, "y": y, "z": z})
        node = Node(len(self._objects) + 1, x, y, z)
        self._keep(node)
        return node


class CrossSectionInterface(_Interface):
    def create_rectangular(self, width, height, *, process=CrossSection.Process.OTHER, name=None):
        width, height = float(width), float(height)
        _check_str("name", name)
        id_ = len(self._objects) + 1
        name = self._name(name, id_, "Cross-section")
        self._instructions.add_function("AddRectangular", {"Name": name, "b": width, "h": height,
                                                           "Process": process.value})
        css = CrossSection(id_, name)
        self._keep(css)
        return css


class LoadCaseInterface(_Interface):
    def create(self, name=None):
        _check_str("name", name)
        id_ = len(self._objects) + 1
        name = self._name(name, id_, "Load case")
        self._instructions.add_function("Add", {"Name": name, "LoadCaseType": 0})
        case = LoadCase(id_, name)
        self._keep(case)
        return case


class LineInterface(_Interface):
    def __init__(self):
        super().__init__()
        self._members = {}

    def create(self, start_node, end_node, circle_arc=None):
        arc = {"Center": _zero(), "NormalVector": _zero(), "Alfa": 0.0}
        ellipse = {"Center": _zero(), "NormalVector": _zero(), "Alfa": 0.0, "Ratio": 0.0, "StartAlfa": 0.0,
                   "EndAlfa": 0.0}
        self._instructions.add_function("Add", {"StartNode": start_node.id, "EndNode": end_node.id, "GeomType": 0,
                                                "GeomData": {"CircleArc": arc, "EllipseArc": ellipse}})
        line = Line(len(self._objects) + 1, self, start_node, end_node)
        self._keep(line)
        return line

    def define_as_beam(self, line, material, css_start, css_end=None, *, local_z_reference=None):
        params = {"MaterialIndex": material.id, "StartCrossSectionIndex": css_start.id,
                  "EndCrossSectionIndex": (css_end or css_start).id, "StartEccentricity": _zero(),
                  "EndEccentricity": _zero(), "LineIndex": line.id}
        member = Member(line, Member._Type.BEAM)
        self._instructions.add_function("DefineAsBeam", params)
        self._members[line.id] = member
        return member


class NodeSupportInterface(_Interface):
    def __init__(self, lines):
        super().__init__()
        self._lines = lines

    def _find_node_member(self, node):
        values = list(self._lines._members.values())
        ends = []
        for member in values:
            line = member._line
            ends.append(line._node1)
            ends.append(line._node2)
        count = 0
        for end in ends:
            if end is node:
                count += 1
        if count == 0:
            raise ModelError("node is not part of a member (line)")
        if count > 1:
            raise ModelError("cannot create a nodal support on a node that is part of 2 or more members")
        for position, end in enumerate(ends):
            if end is node:
                return values[position // 2]

    def create_relative_to_member(self, node, *, stiffness_x=0.0, stiffness_y=0.0, stiffness_z=0.0,
                                  stiffness_xx=0.0, stiffness_yy=0.0, stiffness_zz=0.0):
        stiffnesses = [float(s) for s in (stiffness_x, stiffness_y, stiffness_z, stiffness_xx, stiffness_yy,
                                          stiffness_zz)]
        member = self._find_node_member(node)
        if member._type not in (Member._Type.BEAM, Member._Type.RIB):
            raise ModelError("node is not part of a member of one of following types: (beam, rib)")
        keys = ("x", "y", "z", "xx", "yy", "zz")
        self._instructions.add_function("AddNodalBeamRelative", {
            "Stiffnesses": dict(zip(keys, stiffnesses)), "NonLinearity": dict.fromkeys(keys, 0),
            "Resistances": dict.fromkeys(keys, 0.0), "NodeId": node.id, "BeamId": member.id})
        support = NodeSupport(len(self._objects) + 1)
        self._keep(support)
        return support


class Model:
    def __init__(self):
        self.materials = MaterialInterface()
        self.nodes = NodeInterface()
        self.cross_sections = CrossSectionInterface()
        self.lines = LineInterface()
        self.node_supports = NodeSupportInterface(self.lines)
        self.load_cases = LoadCaseInterface()

    def _serialize(self):
        return {"Materials": self.materials._serialize(), "Nodes": self.nodes._serialize(),
                "CrossSections": self.cross_sections._serialize(), "Lines": self.lines._serialize(),
                "NodesSupports": self.node_supports._serialize(), "LoadCases": self.load_cases._serialize()}


class _SetInterface:
    """Kept look-ups: object identities and names in sets beside the interface's list."""

    def __init__(self, *args):
        super().__init__(*args)
        self._object_ids = set()
        self._names = set()

    def __contains__(self, o):
        return id(o) in self._object_ids

    def _keep(self, obj):
        self._objects.append(obj)
        self._object_ids.add(id(obj))
        if isinstance(obj, _Named):
            self._names.add(obj.name)

    def _name(self, name, id_, kind):
        name = name or str(id_)
        if name in self._names:
            raise ModelError(f"{kind} with name '{name}' already exists")
        return name


class _SetLines:
    """The members that end at each node, kept in a map beside the member map."""

    def __init__(self):
        super().__init__()
        self._node_members = {}

    def define_as_beam(self, line, *args, **kwargs):
        old = self._members.get(line.id)
        member = super().define_as_beam(line, *args, **kwargs)
        if old is None or old._line is not line:
            if old is not None:
                for node in (old._line._node1, old._line._node2):
                    entries = self._node_members[id(node)]
                    entries.remove(line.id)
                    if not entries:
                        del self._node_members[id(node)]
            for node in (line._node1, line._node2):
                self._node_members.setdefault(id(node), []).append(line.id)
        return member


class _SetSupports:
    def _find_node_member(self, node):
        entries = self._lines._node_members.get(id(node), ())
        if not entries:
            raise ModelError("node is not part of a member (line)")
        if len(entries) > 1:
            raise ModelError("cannot create a nodal support on a node that is part of 2 or more members")
        return self._lines._members[entries[0]]


def _kept(*bases):
    return type(bases[-1].__name__, bases, {})


class _SetModel(Model):
    def __init__(self):
        self.materials = _kept(_SetInterface, MaterialInterface)()
        self.nodes = _kept(_SetInterface, NodeInterface)()
        self.cross_sections = _kept(_SetInterface, CrossSectionInterface)()
        self.lines = _kept(_SetLines, _SetInterface, LineInterface)()
        self.node_supports = _kept(_SetSupports, _SetInterface, NodeSupportInterface)(self.lines)
        self.load_cases = _kept(_SetInterface, LoadCaseInterface)()


sets = SimpleNamespace(Model=_SetModel, Material=Material)
