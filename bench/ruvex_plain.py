"""The check results of Ruvex result files read with an element tree library alone, as an app would
without the kit.

``sections(stream)`` walks the file with ``xml.etree.ElementTree.iterparse`` and ``clear()``,
``lxml_sections(stream)`` with ``lxml.etree.iterparse`` (the section tag asked for, each section
cleared and dropped from its parent once read), and ``extremes(element)`` reads the eight checks
of a section with element paths (the same for both libraries), giving the maps the kit's
``RcsOutputFileParser.SectionResult.extremes()`` gives.
"""

import math
import xml.etree.ElementTree as ET

SHEAR_KEYS = ("Ved", "Vrd", "Vrdc", "Vrdmax", "Vrdr", "Vrds", "CheckValue")
TORSION_KEYS = ("Ted", "Trdc", "Trdmax", "Trds", "Trd", "CheckValue")
INTERACTION_KEYS = ("Ned", "Medy", "Medz", "Ved", "Ted", "CheckValue", "CheckValueShearAndTorsion",
                    "CheckValueShearTorsionAndBending")
CRACK_KEYS = ("N", "My", "Mz", "W", "Wlim", "CheckValue")
STRESS_CHECKS = ("Check_7_2_2_Concrete_fck", "Check_7_2_3_Concrete_fck", "Check_7_2_5_Tendons_fpk",
                 "Check_7_2_5_ReinforcementBars_fyk", "Check_5_10_3_2_Tendons", "Check_5_10_2_1_1_Tendons")
FORCES = ("N", "Qy", "Qz", "Mx", "My", "Mz")


def present(e):
    return e is not None and len(e) > 0


def text(e):
    return e.text if e is not None else None


def number(e):
    return float(e.text)


def result(e):
    found = e.find("Result")
    return found.text if found is not None else None


def keyed(e, keys):
    out = {key: number(e.find(key)) for key in keys}
    out["Result"] = result(e)
    return out


def check_element(extreme, name):
    return extreme.find(f'.//*[ResultType="{name}"]/CheckResults/ConcreteCheckResultBase')


def check_results(extreme, name):
    return extreme.find(f'.//*[ResultType="{name}"]/CheckResults')


def capacity(extreme):
    e = check_element(extreme, "Capacity")
    if not present(e):
        return None
    out = {}
    for name in ("Fu", "Fu1", "Fu2"):
        forces = e.find(name)
        out[name] = {c.tag: float(c.text) for c in forces} if present(forces) else None
    out["CheckValue"] = number(e.find("CheckValue"))
    out["Result"] = result(e)
    return out


def simple(extreme, name, keys):
    e = check_element(extreme, name)
    return keyed(e, keys) if present(e) else None


def crack_width(extreme):
    e = check_results(extreme, "CrackWidth")
    if not present(e):
        return None
    short = e.find('ConcreteCheckResultBase[Check="CrackWidthShort"]')
    long = e.find('ConcreteCheckResultBase[Check="CrackWidthLong"]')
    return {"short": keyed(short, CRACK_KEYS) if present(short) else None,
            "long": keyed(long, CRACK_KEYS) if present(long) else None}


def detailing(extreme):
    e = check_element(extreme, "Detailing")
    if not present(e):
        return None
    long_reinf, shear_reinf = e.find("CheckValueLongReinf"), e.find("CheckValueShearReinf")
    lv = number(long_reinf) if long_reinf is not None else None
    sv = number(shear_reinf) if shear_reinf is not None else None
    return {"longitudinal": lv, "shear": sv, "CheckValue": number(e.find("CheckValue")),
            "CheckValueLongReinf": lv, "CheckValueShearReinf": sv, "Result": result(e)}


def stress_value(e):
    if e is None or not e.text or e.text.lower() == "nan":
        return None
    return float(e.text)


def stress_limitation(extreme):
    e = check_results(extreme, "StressLimitation")
    if not present(e):
        return None
    out = {}
    for term, name in (("short", "StressLimitationShort"), ("long", "StressLimitationLong")):
        summary = {}
        for c in e.findall(f'ConcreteCheckResultBase[Check="{name}"]'):
            type_check, stress = c.find("TypeCheck"), c.find("Stress")
            if type_check is None or stress is None:
                continue
            value = float(stress.text or "nan")
            summary[type_check.text] = None if math.isnan(value) else value
        out[term] = summary or None
    for name in STRESS_CHECKS:
        out[name] = None
        for c in e.findall(f'ConcreteCheckResultBase[TypeCheck="{name}"]'):
            kind = c.find("Check").text
            term = {"StressLimitationShort": "short", "StressLimitationLong": "long"}.get(kind)
            if term is None:
                raise NotImplementedError
            if out[name] is None:
                out[name] = {}
            out[name][term] = {"Stress": stress_value(c.find("Stress")), "CheckValue": number(c.find("CheckValue")),
                               "Result": result(c)}
    return out


def same_value(a, b):
    if a is None or b is None:
        return a is b
    try:
        x, y = float(a.text or ""), float(b.text or "")
    except ValueError:
        return (a.text or "") == (b.text or "")
    return x == y or (math.isnan(x) and math.isnan(y))


def same_forces(shear, forces):
    return all(same_value(shear.find(f".//{name}"), forces.find(name)) for name in FORCES)


def fatigue(extreme):
    e = check_results(extreme, "Fatigue")
    if not present(e):
        return None
    base = 'ConcreteCheckResultBase[Check="Fatigue"]'
    maximum, minimum = e.find(f"{base}/InternalForceMax"), e.find(f"{base}/InternalForceMin")
    out = {"fatigue": {"CheckValue": number(e.find(f"{base}/CheckValue")),
                       "DecisionMethod": e.find(f"{base}/DecissionMethod").text,
                       "Result": text(e.find(f"{base}/Result"))},
           "shear": {}}
    for shear in e.findall('ConcreteCheckResultBase[Check="Shear"]'):
        if same_forces(shear, maximum):
            out["shear"]["max"] = keyed(shear, SHEAR_KEYS)
        if same_forces(shear, minimum):
            out["shear"]["min"] = keyed(shear, SHEAR_KEYS)
    return out


def extremes(section):
    results = section.find("ExtremeResults")
    out = []
    for extreme in (results if results is not None else ()):
        out.append({"capacity": capacity(extreme), "shear": simple(extreme, "Shear", SHEAR_KEYS),
                    "torsion": simple(extreme, "Torsion", TORSION_KEYS),
                    "interaction": simple(extreme, "Interaction", INTERACTION_KEYS),
                    "crack_width": crack_width(extreme), "detailing": detailing(extreme),
                    "stress_limitation": stress_limitation(extreme), "fatigue": fatigue(extreme)})
    return out


def sections(stream):
    """(section id, extremes) of every section, reading the file with iterparse and clear()."""
    for _, e in ET.iterparse(stream, events=("end",)):
        if e.tag == "SectionConcreteCheckResult":
            yield int(e.find("SectionId").text), extremes(e)
            e.clear()


def lxml_sections(stream):
    """(section id, extremes) of every section, reading the file with lxml's iterparse."""
    from lxml import etree

    for _, e in etree.iterparse(stream, events=("end",), tag="SectionConcreteCheckResult"):
        yield int(e.find("SectionId").text), extremes(e)
        e.clear(keep_tail=True)
        while e.getprevious() is not None:
            del e.getparent()[0]
