"""Ruvex objects: the open-model classes, enumerations and material tables of a Ruvex model.

On the platform this module comes with the job's runtime. This version holds what the kit's Ruvex
model builders use: every model object takes its number first, gives it back as ``id`` and writes
itself with ``_serialize()`` (plain values, enumeration members and further objects, which the
model's JSON writer turns into values); references between objects are ``_ReferenceElement``
values. Strengths are in Pa and lengths in m, as the model builders pass them.
"""

from enum import Enum

__all__ = [
    "BarSurface", "CalculationSetup", "CheckMember", "CheckMember1D", "CheckSection", "CheckSectionExtreme",
    "CodeSettings", "ConcAggregateType", "ConcCementClass", "ConcDependentParams", "ConcDiagramType",
    "ConcreteMaterial", "ConcreteMemberDataEc2", "CrossSection", "CrossSectionComponent", "CrossSectionParameter",
    "CrossSectionType", "ExposureClassesDataEc2", "FatigueLoading", "LoadingSLS", "LoadingULS", "MatConcrete",
    "MatConcreteEc2", "MatReinforcement", "MatReinforcementEc2", "MemberType", "ProjectData",
    "ReinfClass", "ReinfDiagramType", "ReinfFabrication", "ReinfType", "ReinforcedBar", "ReinforcedCrossSection",
    "ReinforcementMaterial", "ResultOfInternalForces", "StandardCheckSection", "Stirrup", "ThermalState",
    "TwoWaySlabType",
]


class _Object:
    """A model object: its attributes, in the order they were set, are its serialised form."""

    def _serialize(self):
        return dict(vars(self))

    def __repr__(self):
        number = getattr(self, "id", None)
        return f"{type(self).__name__}({number})" if number is not None else f"{type(self).__name__}()"


def _points(points):
    return [tuple(point) for point in points]


class _ReferenceElement(_Object):
    """A reference to the object numbered ``id`` of the kind ``type_name``."""

    def __init__(self, id, type_name):
        self.id = id
        self.type_name = type_name

    def __eq__(self, other):
        if not isinstance(other, _ReferenceElement):
            return NotImplemented
        return (self.id, self.type_name) == (other.id, other.type_name)

    def __repr__(self):
        return f"_ReferenceElement({self.id!r}, {self.type_name!r})"


# --------------------------------------------------------------------------------------------
# Enumerations
# --------------------------------------------------------------------------------------------


class CrossSectionType(Enum):
    O = 1
    RECT = 2
    TRAPEZOID = 3
    IGN = 4
    IGH = 5
    BEAM_SHAPE_I_HAUNCH_CHAMFER = 6
    TG = 7
    TTFH = 8
    TGREV = 9
    TCHAMFER_1 = 10
    TCHAMFER_2 = 11
    TWH = 12
    TTFHREV = 13
    TWHREV = 14
    GENERAL = 99


class MemberType(Enum):
    BEAM = 0
    COLUMN = 1
    BEAM_SLAB = 2


class TwoWaySlabType(Enum):
    SLAB = 0
    SHELL_AS_PLATE = 3


class BarSurface(Enum):
    RIBBED = 1


class ReinfClass(Enum):
    B = 1


class ReinfType(Enum):
    BARS = 0


class ReinfDiagramType(Enum):
    BILINEAR_INCLINED = 0


class ReinfFabrication(Enum):
    HOT_ROLLED = 0


class ConcDiagramType(Enum):
    PARABOLIC = 1


class ConcAggregateType(Enum):
    QUARTZITE = 0


class ConcCementClass(Enum):
    R = 2


class ConcreteMaterial(Enum):
    C12_15 = 1
    C16_20 = 2
    C20_25 = 3
    C25_30 = 4
    C30_37 = 5
    C35_45 = 6
    C40_50 = 7
    C45_55 = 8
    C50_60 = 9


class ReinforcementMaterial(Enum):
    B_400A = 101
    B_400B = 102
    B_400C = 103
    B_500A = 104
    B_500B = 105
    B_500C = 106


# --------------------------------------------------------------------------------------------
# Material tables: names, and strengths in MPa (the strain at maximum load in units of 1e-4)
# --------------------------------------------------------------------------------------------

_CONCRETE_GRADES = {
    ConcreteMaterial.C12_15: 12.0, ConcreteMaterial.C16_20: 16.0, ConcreteMaterial.C20_25: 20.0,
    ConcreteMaterial.C25_30: 25.0, ConcreteMaterial.C30_37: 30.0, ConcreteMaterial.C35_45: 35.0,
    ConcreteMaterial.C40_50: 40.0, ConcreteMaterial.C45_55: 45.0, ConcreteMaterial.C50_60: 50.0,
}
# Ductility classes: ratio k = ftk / fyk and strain at maximum load.
_DUCTILITY = {"A": (1.05, 250.0), "B": (1.08, 500.0), "C": (1.15, 750.0)}

_MATERIAL_NAMES = {}
_MATERIAL_PROPERTIES = {}
for _member, _fck in _CONCRETE_GRADES.items():
    _MATERIAL_NAMES[_member] = {"name": _member.name.replace("_", "/")}
    _MATERIAL_PROPERTIES[_member] = {"fck": _fck}
for _member in ReinforcementMaterial:
    _grade = _member.name[2:]
    _k, _epsuk = _DUCTILITY[_grade[-1]]
    _MATERIAL_NAMES[_member] = {"name": "B " + _grade}
    _MATERIAL_PROPERTIES[_member] = {"fyk": float(_grade[:-1]), "ftk_by_fyk": _k, "epsuk": _epsuk}
del _member, _fck, _grade, _k, _epsuk


# --------------------------------------------------------------------------------------------
# Settings and small values
# --------------------------------------------------------------------------------------------


class ProjectData(_Object):
    def __init__(self, project_name="", project_number="", author="", description=""):
        self.project_name = project_name
        self.project_number = project_number
        self.author = author
        self.description = description


class CodeSettings(_Object):
    def __init__(self, national_annex="EN", evaluation_interaction_diagram="NuMuMu",
                 theta=45.0, theta_min=21.8, theta_max=45.0):
        self.national_annex = national_annex
        self.evaluation_interaction_diagram = evaluation_interaction_diagram
        self.theta = theta
        self.theta_min = theta_min
        self.theta_max = theta_max


class ThermalState(_Object):
    def __init__(self, expansion=None, conductivity=None, specific_heat=None, stress_strain=None, strain=None):
        self.expansion = expansion
        self.conductivity = conductivity
        self.specific_heat = specific_heat
        self.stress_strain = stress_strain
        self.strain = strain


class ConcDependentParams(_Object):
    """Values otherwise derived from fck, in Pa (moduli, strengths) and as strains."""

    def __init__(self, e_cm=None, f_cm=None, f_ctm=None, f_ctk_0_05=None, f_ctk_0_95=None,
                 eps_c2=None, eps_cu2=None, eps_c3=None, eps_cu3=None, n_factor=None):
        self.e_cm = e_cm
        self.f_cm = f_cm
        self.f_ctm = f_ctm
        self.f_ctk_0_05 = f_ctk_0_05
        self.f_ctk_0_95 = f_ctk_0_95
        self.eps_c2 = eps_c2
        self.eps_cu2 = eps_cu2
        self.eps_c3 = eps_c3
        self.eps_cu3 = eps_cu3
        self.n_factor = n_factor


class CalculationSetup(_Object):
    """The checks to run (by default capacity N-M(-M), shear, interaction, stress limitation, crack
    width and detailing)."""

    def __init__(self, capacity=True, shear=True, torsion=False, interaction=True, stress_limitation=True,
                 crack_width=True, detailing=True, fatigue=False):
        self.capacity = capacity
        self.shear = shear
        self.torsion = torsion
        self.interaction = interaction
        self.stress_limitation = stress_limitation
        self.crack_width = crack_width
        self.detailing = detailing
        self.fatigue = fatigue


class ExposureClassesDataEc2(_Object):
    """Exposure classes by kind of attack, e.g. carbonation="XC3"; none given: no corrosion."""

    def __init__(self, carbonation=None, chlorides=None, chlorides_from_sea=None, freeze_attack=None,
                 chemical_attack=None):
        self.no_corrosion = not any((carbonation, chlorides, chlorides_from_sea, freeze_attack, chemical_attack))
        self.carbonation = carbonation
        self.chlorides = chlorides
        self.chlorides_from_sea = chlorides_from_sea
        self.freeze_attack = freeze_attack
        self.chemical_attack = chemical_attack


class ResultOfInternalForces(_Object):
    """Internal forces: N, Qy, Qz in N and Mx, My, Mz in Nm."""

    def __init__(self, N=0.0, Qy=0.0, Qz=0.0, Mx=0.0, My=0.0, Mz=0.0):
        self.N = N
        self.Qy = Qy
        self.Qz = Qz
        self.Mx = Mx
        self.My = My
        self.Mz = Mz


class LoadingULS(_Object):
    def __init__(self, internal_forces=None):
        self.internal_forces = internal_forces if internal_forces is not None else ResultOfInternalForces()


class LoadingSLS(_Object):
    def __init__(self, internal_forces=None):
        self.internal_forces = internal_forces if internal_forces is not None else ResultOfInternalForces()


class FatigueLoading(_Object):
    def __init__(self, internal_forces_max=None, internal_forces_min=None):
        self.internal_forces_max = internal_forces_max if internal_forces_max is not None else ResultOfInternalForces()
        self.internal_forces_min = internal_forces_min if internal_forces_min is not None else ResultOfInternalForces()


# --------------------------------------------------------------------------------------------
# Materials
# --------------------------------------------------------------------------------------------


class _Material(_Object):
    def __init__(self, id, name, e_modulus, g_modulus, poisson, unit_mass, specific_heat, thermal_expansion,
                 thermal_conductivity, is_default, order_in_code, thermal_state):
        self.id = id
        self.name = name
        self.e_modulus = e_modulus
        self.g_modulus = g_modulus
        self.poisson = poisson
        self.unit_mass = unit_mass
        self.specific_heat = specific_heat
        self.thermal_expansion = thermal_expansion
        self.thermal_conductivity = thermal_conductivity
        self.is_default = is_default
        self.order_in_code = order_in_code
        self.thermal_state = thermal_state


class MatConcrete(_Material):
    pass


class MatReinforcement(_Material):
    pass


class MatConcreteEc2(MatConcrete):
    def __init__(self, id, name, e_modulus, g_modulus, poisson, unit_mass, specific_heat, thermal_expansion,
                 thermal_conductivity, is_default, order_in_code, thermal_state, fck, stone_diameter, cement_class,
                 aggregate_type, diagram_type, silica_fume, plain_concrete_diagram, dep_params):
        super().__init__(id, name, e_modulus, g_modulus, poisson, unit_mass, specific_heat, thermal_expansion,
                         thermal_conductivity, is_default, order_in_code, thermal_state)
        self.fck = fck
        self.stone_diameter = stone_diameter
        self.cement_class = cement_class
        self.aggregate_type = aggregate_type
        self.diagram_type = diagram_type
        self.silica_fume = silica_fume
        self.plain_concrete_diagram = plain_concrete_diagram
        self.dep_params = dep_params


class MatReinforcementEc2(MatReinforcement):
    def __init__(self, id, name, e_modulus, g_modulus, poisson, unit_mass, specific_heat, thermal_expansion,
                 thermal_conductivity, is_default, order_in_code, thermal_state, bar_surface, fyk, ftk_by_fyk, epsuk,
                 ftk, class_, type_, fabrication, diagram_type):
        super().__init__(id, name, e_modulus, g_modulus, poisson, unit_mass, specific_heat, thermal_expansion,
                         thermal_conductivity, is_default, order_in_code, thermal_state)
        self.bar_surface = bar_surface
        self.fyk = fyk
        self.ftk_by_fyk = ftk_by_fyk
        self.epsuk = epsuk
        self.ftk = ftk
        self.class_ = class_
        self.type_ = type_
        self.fabrication = fabrication
        self.diagram_type = diagram_type


# --------------------------------------------------------------------------------------------
# Cross sections and reinforcement
# --------------------------------------------------------------------------------------------


class CrossSection(_Object):
    def __init__(self, id, name):
        self.id = id
        self.name = name


class CrossSectionParameter(CrossSection):
    """A cross section of a shape type and its dimensions (keywords named as the type needs)."""

    def __init__(self, id, name, cross_section_type, material, **parameters):
        super().__init__(id, name)
        self.cross_section_type = cross_section_type
        self.material = material
        self.parameters = dict(parameters)


class _Component(_Object):
    def __init__(self, outline, material, openings):
        self.outline = _points(outline)
        self.material = material
        self.openings = [_points(opening) for opening in openings] if openings is not None else []


class CrossSectionComponent(CrossSection):
    """A cross section made of components: polygons (y, z) of a concrete material with openings."""

    def __init__(self, id, name):
        super().__init__(id, name)
        self.components = []

    def create_component(self, outline, material, openings=None):
        outline = _points(outline)
        if len(outline) < 3:
            raise ValueError("A component outline needs at least 3 points")
        if openings is not None and any(len(opening) < 3 for opening in openings):
            raise ValueError("An opening needs at least 3 points")
        self.components.append(_Component(outline, _ReferenceElement(material.id, "MatConcrete"), openings))


class ReinforcedBar(_Object):
    def __init__(self, coordinates, diameter, material):
        self.coordinates = tuple(coordinates)
        self.diameter = diameter
        self.material = material


class Stirrup(_Object):
    def __init__(self, points, diameter, material, distance, shear_check, torsion_check, mandrel_diameter_factor,
                 anchorage_length):
        self.points = list(points)
        self.diameter = diameter
        self.material = material
        self.distance = distance
        self.shear_check = shear_check
        self.torsion_check = torsion_check
        self.mandrel_diameter_factor = mandrel_diameter_factor
        self.anchorage_length = anchorage_length


class ReinforcedCrossSection(_Object):
    """A cross section with its reinforcement: bars and stirrups, positions in m."""

    def __init__(self, id, name, cross_section):
        self.id = id
        self.name = name
        self.cross_section = cross_section
        self._bars = []
        self._stirrups = []

    @property
    def bars(self):
        return self._bars

    @property
    def stirrups(self):
        return self._stirrups

    def create_bar(self, coordinates, diameter, material):
        self._bars.append(ReinforcedBar(coordinates, diameter, _ReferenceElement(material.id, "MatReinforcement")))

    def create_bar_layer(self, *, origin, diameter, material, number_of_bars, delta_y=None, delta_z=None):
        """Bars spaced evenly from the origin bar to the one at origin + (delta_y, delta_z)."""
        if number_of_bars < 2:
            raise ValueError("A bar layer needs at least 2 bars")
        y0, z0 = origin
        dy = delta_y or 0.0
        dz = delta_z or 0.0
        for i in range(number_of_bars):
            t = i / (number_of_bars - 1)
            self.create_bar((y0 + t * dy, z0 + t * dz), diameter, material)

    def create_stirrup(self, points, diameter, material, distance, shear_check=None, torsion_check=None,
                       mandrel_diameter_factor=None, anchorage_length=None):
        self._stirrups.append(Stirrup(
            points, diameter, _ReferenceElement(material.id, "MatReinforcement"), distance,
            bool(shear_check), bool(torsion_check),
            1.0 if mandrel_diameter_factor is None else mandrel_diameter_factor,
            0.0 if anchorage_length is None else anchorage_length))

    def _serialize(self):
        return {"id": self.id, "name": self.name, "cross_section": self.cross_section, "bars": self._bars,
                "stirrups": self._stirrups}


# --------------------------------------------------------------------------------------------
# Check members, check sections and member data
# --------------------------------------------------------------------------------------------


class CheckMember(_Object):
    def __init__(self, id):
        self.id = id


class CheckMember1D(CheckMember):
    pass


class CheckSectionExtreme(_Object):
    def __init__(self, accidental=None, fatigue=None, frequent=None, fundamental=None, characteristic=None,
                 quasi_permanent=None):
        self.accidental = accidental
        self.fatigue = fatigue
        self.frequent = frequent
        self.fundamental = fundamental
        self.characteristic = characteristic
        self.quasi_permanent = quasi_permanent


class CheckSection(_Object):
    def __init__(self, id, name, member):
        self.id = id
        self.name = name
        self.member = member
        self._extremes = []

    @property
    def extremes(self):
        return self._extremes

    def create_extreme(self, *, accidental=None, fatigue=None, frequent=None, fundamental=None,
                       characteristic=None, quasi_permanent=None):
        self._extremes.append(CheckSectionExtreme(accidental, fatigue, frequent, fundamental, characteristic,
                                                  quasi_permanent))

    def _serialize(self):
        data = {key: value for key, value in vars(self).items() if key != "_extremes"}
        data["extremes"] = self._extremes
        return data


class StandardCheckSection(CheckSection):
    def __init__(self, id, name, member, reinf_section):
        super().__init__(id, name, member)
        self.reinf_section = reinf_section


class ConcreteMemberDataEc2(_Object):
    """Eurocode 2 data of a check member; options not given take their defaults (creep: computed)."""

    def __init__(self, member, member_type, two_way_slab_type, calculation_setup=None, coeff_kx_for_wmax=None,
                 exposure_class_data=None, creep_coefficient=None, relative_humidity=None):
        self.member = member
        self.member_type = member_type
        self.two_way_slab_type = two_way_slab_type
        self.calculation_setup = calculation_setup if calculation_setup is not None else CalculationSetup()
        self.coeff_kx_for_wmax = 1.0 if coeff_kx_for_wmax is None else coeff_kx_for_wmax
        self.exposure_class_data = exposure_class_data if exposure_class_data is not None else ExposureClassesDataEc2()
        self.creep_coefficient = creep_coefficient
        self.relative_humidity = 65.0 if relative_humidity is None else relative_humidity
