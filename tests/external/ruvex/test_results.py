"""The check extractors of a section result, on synthetic result files."""

import io
import math
import xml.etree.ElementTree as ET

import pytest

from localplatform.workers.ruvex import check, element, extreme, result_document, section

SHEAR = {"Ved": 1.0, "Vrd": 2.0, "Vrdc": 3.0, "Vrdmax": 4.0, "Vrdr": 5.0, "Vrds": 6.0, "CheckValue": 0.5,
         "Result": "OK"}
FORCES = {"N": -100.0, "Qy": 1.0, "Qz": 2.0, "Mx": 3.0, "My": 210.5, "Mz": 0.0}


def first_section(rv, *extremes, section_id=1):
    doc = result_document(section(section_id, *extremes))
    return rv.RcsOutputFileParser(io.BytesIO(doc)).section_result(section_id)


def stress(type_check, term, value, check_value=0.4, result="OK", **extra):
    base = {"Check": term, "TypeCheck": type_check, "Stress": value, "CheckValue": check_value, "Result": result}
    base.update(extra)
    return {k: v for k, v in base.items() if v is not ...}


def test_capacity_force_maps_and_program_versions(rv):
    fu = dict(FORCES)
    newer = {"Fu": fu, "Fu1": fu, "Fu2": {"N": 1.0, "Extra": 2.0}, "CheckValue": 0.75, "Result": "OK"}
    older = [("Fu", list(fu.items()) + [("Torque", 9.0), ("N", -5.0)]), ("CheckValue", " 1.5e0 "), ("Result", "Not OK")]
    s = first_section(rv, extreme(check("Capacity", newer)), extreme(check("Capacity", older)))
    new, old = s.capacity()
    assert new == {"Fu": fu, "Fu1": fu, "Fu2": {"N": 1.0, "Extra": 2.0}, "CheckValue": 0.75, "Result": "OK"}
    assert list(new) == ["Fu", "Fu1", "Fu2", "CheckValue", "Result"]
    # A file of a program before 10.1 has no Fu1 and Fu2; a repeated tag keeps its first place and its last value.
    assert old["Fu1"] is None and old["Fu2"] is None and old["CheckValue"] == 1.5
    assert list(old["Fu"]) == ["N", "Qy", "Qz", "Mx", "My", "Mz", "Torque"] and old["Fu"]["N"] == -5.0


def test_one_entry_per_extreme_and_absent_checks(rv):
    s = first_section(rv, extreme(check("Capacity", {"Fu": FORCES, "CheckValue": 1, "Result": "OK"})),
                      extreme(check("Shear", SHEAR)),
                      extreme(check("Shear", {})),                    # a check element without children
                      extreme(check("shear", SHEAR), check(" Shear", SHEAR)))  # case and blanks differ
    assert s.shear() == [None, SHEAR, None, None]
    assert s.capacity()[1:] == [None, None, None]
    assert [s.torsion(), s.interaction(), s.crack_width(), s.detailing(), s.stress_limitation(),
            s.fatigue()] == [[None] * 4] * 6


def test_first_check_block_with_results_is_used(rv):
    nested = ("Wrapper", [("ResultType", "Shear"), ("CheckResults", [("Other", 1)])])  # no ConcreteCheckResultBase
    later = dict(SHEAR, Ved=99.0)
    s = first_section(rv, extreme(nested, check("Shear", SHEAR), check("Shear", later)))
    assert s.shear() == [SHEAR]


def test_torsion_and_interaction_keys(rv):
    torsion = {"Ted": 1.0, "Trdc": 2.0, "Trdmax": 3.0, "Trds": 4.0, "Trd": 5.0, "CheckValue": 0.2, "Result": "OK"}
    interaction = {"Ned": 1.0, "Medy": 2.0, "Medz": 3.0, "Ved": 4.0, "Ted": 5.0, "CheckValue": 0.1,
                   "CheckValueShearAndTorsion": 0.2, "CheckValueShearTorsionAndBending": 0.3, "Result": "OK"}
    s = first_section(rv, extreme(check("Interaction", dict(reversed(list(interaction.items())))),
                                  check("Torsion", torsion)))
    assert s.torsion() == [torsion] and list(s.torsion()[0]) == list(torsion)
    assert list(s.interaction()[0]) == list(interaction) and s.interaction() == [interaction]


@pytest.mark.parametrize("text, expected", [
    (" 12.5\n", 12.5), ("-1E3", -1000.0), ("+inf", math.inf), ("-Infinity", -math.inf), ("1e999", math.inf),
])
def test_number_forms(rv, text, expected):
    s = first_section(rv, extreme(check("Shear", dict(SHEAR, Ved=text))))
    assert s.shear()[0]["Ved"] == expected


def test_nan_reads_as_a_number(rv):
    s = first_section(rv, extreme(check("Shear", dict(SHEAR, Vrd="NaN"))))
    assert math.isnan(s.shear()[0]["Vrd"])


@pytest.mark.parametrize("base, error", [
    ({k: v for k, v in SHEAR.items() if k != "Vrdc"}, AttributeError),  # a required value is missing
    (dict(SHEAR, Vrdc=None), TypeError),                                # an element without text
    (dict(SHEAR, Vrdc="1,5"), ValueError),                              # no number
])
def test_failures_end_the_whole_call(rv, base, error):
    s = first_section(rv, extreme(check("Shear", SHEAR)), extreme(check("Shear", base)))
    with pytest.raises(error):
        s.shear()
    with pytest.raises(error):
        s.extremes()


def without_result(values):
    return {k: v for k, v in values.items() if k != "Result"}


FATIGUE = {"Check": "Fatigue", "CheckValue": 0.9, "DecissionMethod": "Damage", "Result": "OK",
           "InternalForceMax": FORCES, "InternalForceMin": FORCES}
CRACK = {"Check": "CrackWidthShort", "N": 1, "My": 2, "Mz": 3, "W": 0.1, "Wlim": 0.3, "CheckValue": 0.3,
         "Result": "OK"}


@pytest.mark.parametrize("method, block", [
    ("capacity", check("Capacity", {"Fu": FORCES, "CheckValue": 1.0})),
    ("shear", check("Shear", without_result(SHEAR))),
    ("torsion", check("Torsion", {"Ted": 1, "Trdc": 1, "Trdmax": 1, "Trds": 1, "Trd": 1, "CheckValue": 1})),
    ("interaction", check("Interaction", {"Ned": 1, "Medy": 1, "Medz": 1, "Ved": 1, "Ted": 1, "CheckValue": 1,
                                          "CheckValueShearAndTorsion": 1, "CheckValueShearTorsionAndBending": 1})),
    ("crack_width", check("CrackWidth", without_result(CRACK))),
    ("detailing", check("Detailing", {"CheckValueLongReinf": 0.5, "CheckValue": 0.5})),
    ("fatigue", check("Fatigue", without_result(FATIGUE))),
    ("fatigue", check("Fatigue", FATIGUE, dict(without_result(SHEAR), Check="Shear", Forces=FORCES))),
    ("stress_limitation", check("StressLimitation", stress("Check_7_2_2_Concrete_fck", "StressLimitationLong",
                                                           1.0, result=...))),
])
def test_a_present_check_without_result_fails(rv, method, block):
    s = first_section(rv, extreme(block))
    with pytest.raises(AttributeError):
        getattr(s, method)()
    with pytest.raises(AttributeError):
        s.extremes()


def test_an_empty_result_reads_as_none(rv):
    s = first_section(rv, extreme(check("Shear", dict(SHEAR, Result=None))))
    assert s.shear() == [dict(SHEAR, Result=None)]


def test_crack_width(rv):
    short = {"Check": "CrackWidthShort", "N": 1, "My": 2, "Mz": 3, "W": 0.1, "Wlim": 0.3, "CheckValue": 0.33,
             "Result": "OK"}
    s = first_section(rv, extreme(check("CrackWidth", short)),
                      extreme(check("CrackWidth", dict(short, Check="CrackWidthLong", W=0.2),
                                    dict(short, Check="CrackWidthLong", W=0.9))),
                      extreme(check("CrackWidth", {"Check": "Other"})))
    first, second, third = s.crack_width()
    assert first == {"short": {"N": 1.0, "My": 2.0, "Mz": 3.0, "W": 0.1, "Wlim": 0.3, "CheckValue": 0.33,
                               "Result": "OK"}, "long": None}
    assert list(first["short"]) == ["N", "My", "Mz", "W", "Wlim", "CheckValue", "Result"]
    assert second["short"] is None and second["long"]["W"] == 0.2
    assert third == {"short": None, "long": None}


def test_detailing(rv):
    s = first_section(rv, extreme(check("Detailing", {"CheckValueShearReinf": 0.7, "CheckValue": 0.8, "Result": "OK"})),
                      extreme(check("Detailing", {"CheckValueLongReinf": 0.1, "CheckValueShearReinf": 0.2,
                                                  "CheckValue": 0.2, "Result": "OK"})))
    assert s.detailing() == [
        {"longitudinal": None, "shear": 0.7, "CheckValue": 0.8, "CheckValueLongReinf": None,
         "CheckValueShearReinf": 0.7, "Result": "OK"},
        {"longitudinal": 0.1, "shear": 0.2, "CheckValue": 0.2, "CheckValueLongReinf": 0.1,
         "CheckValueShearReinf": 0.2, "Result": "OK"},
    ]


def test_stress_limitation(rv):
    bases = [
        stress("Check_7_2_2_Concrete_fck", "StressLimitationShort", 12.5),
        stress("Check_7_2_5_ReinforcementBars_fyk", "StressLimitationShort", "nan"),
        stress("Other", "StressLimitationShort", None),                               # empty stress: None
        stress("Concrete", "StressLimitationShort", ...),                             # no Stress: skipped
        stress("Check_7_2_2_Concrete_fck", "StressLimitationLong", "nan", 0.1),
        stress("Check_7_2_2_Concrete_fck", "StressLimitationLong", "20", 0.2, "Not OK"),  # replaces the first
        stress("Check_5_10_3_2_Tendons", "StressLimitationLong", "NaN"),
    ]
    s = first_section(rv, extreme(check("StressLimitation", *bases)),
                      extreme(check("StressLimitation", stress("Other", "StressLimitationLong", 1.0))))
    full, other = s.stress_limitation()
    assert list(full) == ["short", "long", "Check_7_2_2_Concrete_fck", "Check_7_2_3_Concrete_fck",
                          "Check_7_2_5_Tendons_fpk", "Check_7_2_5_ReinforcementBars_fyk", "Check_5_10_3_2_Tendons",
                          "Check_5_10_2_1_1_Tendons"]
    assert full["short"] == {"Check_7_2_2_Concrete_fck": 12.5, "Check_7_2_5_ReinforcementBars_fyk": None,
                             "Other": None}
    assert full["long"] == {"Check_7_2_2_Concrete_fck": 20.0, "Check_5_10_3_2_Tendons": None}
    assert full["Check_7_2_2_Concrete_fck"] == {
        "short": {"Stress": 12.5, "CheckValue": 0.4, "Result": "OK"},
        "long": {"Stress": 20.0, "CheckValue": 0.2, "Result": "Not OK"}}
    assert full["Check_7_2_5_ReinforcementBars_fyk"] == {"short": {"Stress": None, "CheckValue": 0.4,
                                                                   "Result": "OK"}}
    assert full["Check_5_10_3_2_Tendons"] == {"long": {"Stress": None, "CheckValue": 0.4, "Result": "OK"}}
    assert full["Check_7_2_3_Concrete_fck"] is None and full["Check_5_10_2_1_1_Tendons"] is None
    assert other["short"] is None and other["long"] == {"Other": 1.0}


@pytest.mark.parametrize("value, error", [(None, ValueError), (..., AttributeError), ("n/a", ValueError)])
def test_stress_of_a_named_check_is_a_number_or_nan(rv, value, error):
    """In a per-check map only "nan" is no stress: an empty stress is no number, a missing one no element."""
    s = first_section(rv, extreme(check("StressLimitation", stress("Check_5_10_3_2_Tendons", "StressLimitationShort",
                                                                   value))))
    with pytest.raises(error):
        s.stress_limitation()
    spaced = first_section(rv, extreme(check("StressLimitation", stress("Check_5_10_3_2_Tendons",
                                                                        "StressLimitationShort", " nan "))))
    assert math.isnan(spaced.stress_limitation()[0]["Check_5_10_3_2_Tendons"]["short"]["Stress"])


def test_stress_limitation_of_an_unknown_term_fails(rv):
    s = first_section(rv, extreme(check("StressLimitation", stress("Check_7_2_2_Concrete_fck", "Short", 1.0))))
    with pytest.raises(NotImplementedError) as info:
        s.stress_limitation()
    assert info.value.args == ()


def shear_result(forces, **values):
    return dict(SHEAR, Check="Shear", **values, InternalForces=forces)


def test_fatigue_shear_matched_as_written(rv):
    maximum = {"N": "1000", "Qy": "0", "Qz": "25.5", "Mx": "0", "My": "1.5e2", "Mz": "0"}
    minimum = {"N": "-1000", "Qy": "0", "Qz": "-25.5", "Mx": "0", "My": "-150", "Mz": "0"}
    fatigue = {"Check": "Fatigue", "CheckValue": 0.4, "DecissionMethod": "Simplified", "Result": "OK",
               "InternalForceMax": maximum, "InternalForceMin": minimum}
    s = first_section(rv, extreme(check("Fatigue", fatigue, shear_result(minimum, Ved=7.0),
                                        shear_result(maximum, Ved=8.0),
                                        shear_result(dict(maximum, N="999"), Ved=9.0))),
                      extreme(check("Fatigue", fatigue)))
    matched, alone = s.fatigue()
    assert matched["fatigue"] == {"CheckValue": 0.4, "DecisionMethod": "Simplified", "Result": "OK"}
    assert list(matched["shear"]) == ["min", "max"]
    assert matched["shear"]["min"]["Ved"] == 7.0 and matched["shear"]["max"]["Ved"] == 8.0
    assert list(matched["shear"]["max"]) == ["Ved", "Vrd", "Vrdc", "Vrdmax", "Vrdr", "Vrds", "CheckValue", "Result"]
    assert alone["shear"] == {}


@pytest.mark.parametrize("written", [{"N": "1000.0"}, {"Qz": "25.50"}, {"My": "150"}, {"Mz": "-0"}, {"Qy": " 0"}])
def test_fatigue_forces_of_one_value_written_otherwise_do_not_match(rv, written):
    maximum = {"N": "1000", "Qy": "0", "Qz": "25.5", "Mx": "0", "My": "1.5e2", "Mz": "0"}
    fatigue = {"Check": "Fatigue", "CheckValue": 0.4, "DecissionMethod": "Simplified", "Result": "OK",
               "InternalForceMax": maximum, "InternalForceMin": dict(maximum, N="1")}
    s = first_section(rv, extreme(check("Fatigue", fatigue, shear_result(dict(maximum, **written)),
                                        shear_result(dict(maximum, N="1.0")))))
    assert s.fatigue()[0]["shear"] == {}


def test_fatigue_match_rules(rv):
    forces = {"N": "5", "Qy": "0", "Qz": "0", "Mx": "0", "My": "1", "Mz": "n/a"}
    no_mz = {k: v for k, v in forces.items() if k != "Mz"}
    fatigue = {"Check": "Fatigue", "CheckValue": 1, "DecissionMethod": "D", "Result": "OK",
               "InternalForceMax": no_mz, "InternalForceMin": forces}
    s = first_section(rv, extreme(check("Fatigue", fatigue,
                                        shear_result(no_mz, Ved=1.0),       # both lack Mz: max
                                        shear_result(forces, Ved=2.0),      # same texts: min
                                        shear_result(dict(forces, Mz="N/A"), Ved=3.0),   # another text: no match
                                        shear_result(no_mz, Ved=4.0))))     # a later match replaces
    shear = s.fatigue()[0]["shear"]
    assert shear["max"]["Ved"] == 4.0 and shear["min"]["Ved"] == 2.0


def test_fatigue_without_forces_elements_fails_at_the_first_shear_result(rv):
    fatigue = {"Check": "Fatigue", "CheckValue": 1, "DecissionMethod": "D", "Result": "OK"}
    without = first_section(rv, extreme(check("Fatigue", fatigue)))
    assert without.fatigue()[0]["shear"] == {}
    failing = first_section(rv, extreme(check("Fatigue", fatigue, shear_result(FORCES))))
    with pytest.raises(AttributeError):
        failing.fatigue()


def test_extremes_combine_the_eight_checks(rv):
    s = first_section(rv, extreme(check("Shear", SHEAR)),
                      extreme(check("Detailing", {"CheckValue": 1.0, "Result": "OK"}), check("Shear", SHEAR)))
    first, second = s.extremes()
    assert list(first) == ["capacity", "shear", "torsion", "interaction", "crack_width", "detailing",
                           "stress_limitation", "fatigue"]
    assert first["shear"] == SHEAR and first["detailing"] is None
    assert second["detailing"]["CheckValue"] == 1.0 and second["shear"] == SHEAR


@pytest.mark.parametrize("body", [
    element("SectionConcreteCheckResult", [("SectionId", 1)]),
    element("SectionConcreteCheckResult", [("SectionId", 1), ("ExtremeResults", None)]),
])
def test_section_without_extremes(rv, body):
    s = rv.RcsOutputFileParser(io.BytesIO(result_document(body))).section_result(1)
    assert s.extremes() == [] and s.capacity() == [] and s.fatigue() == [] and s.stress_limitation() == []


def test_section_result_reads_elementtree_elements(rv):
    """A section result made on an element of xml.etree gives what the kit's own reader gives."""
    doc = result_document(section(5, extreme(check("Shear", SHEAR), check(
        "Capacity", {"Fu": FORCES, "CheckValue": 1.0, "Result": "OK"}))))
    native = rv.RcsOutputFileParser(io.BytesIO(doc)).section_result(5)
    element_ = ET.fromstring(doc).find("SectionConcreteCheckResult")
    other = rv.RcsOutputFileParser.SectionResult(5, element_)
    assert other.id_ == 5 and other.extremes() == native.extremes()
    element_.clear()
    assert other.extremes() == [] and other.shear() == []
