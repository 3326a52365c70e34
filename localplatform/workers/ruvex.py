"""The ruvex queue: the Ruvex cross-section checker (input XML; results as result XML in UTF-16).

The worker takes the job document {"body": base64 input XML, "return_result_xml", "return_rcs_file",
"version" (1 or 2), "execution_timeout"} and answers {"body": base64 result XML} when
"return_result_xml" is set and {"ruvex_body": base64 project file} when "return_rcs_file" is set.
Its failures are the program's messages: "Missing input" for a job without input, "Failed
creating model" for an input that is not XML.

Fixtures on ``platform.programs["ruvex"]``: ``result_xml``, the bytes of the result file to answer
with (by default one is written from the input: one section per check section of the input, one
extreme per extreme, with capacity and shear checks); ``ruvex_file``, the bytes of the project
file (by default a short text naming the input's size); ``failure``, a worker message that
every job then fails with. ``job.input`` holds the decoded input file.

The helpers ``element``, ``check``, ``extreme``, ``section`` and ``result_document`` write result
files for tests: a check block is ``check(result_type, *bases)``, each base a map of value
elements (a number or text as the element's text, None as an empty element, a map as nested
elements, a list of (tag, value) pairs for repeated tags).
"""

import math
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

from ._programs import Outcome, Program, b64, decode_base64

__all__ = ["RuvexProgram", "check", "element", "extreme", "install", "reset", "result_document", "section"]


def _text(value):
    if isinstance(value, float):
        return repr(value)
    return escape(str(value))


def element(tag, value=None):
    """The XML text of one element: its text, nothing (None), or its children."""
    if value is None:
        return f"<{tag} />"
    if isinstance(value, dict):
        value = list(value.items())
    if isinstance(value, list):
        return f"<{tag}>" + "".join(element(t, v) for t, v in value) + f"</{tag}>"
    return f"<{tag}>{_text(value)}</{tag}>"


def check(result_type, *bases):
    """A check block: the result type and its ConcreteCheckResultBase elements."""
    return ("ConcreteCheckResult", [("ResultType", result_type),
                                    ("CheckResults", [("ConcreteCheckResultBase", base) for base in bases])])


def extreme(*checks, name="E1"):
    return ("SectionExtremeConcreteCheckResult", [("Extreme", {"Name": name}), ("Checks", list(checks))])


def section(section_id, *extremes):
    return element("SectionConcreteCheckResult", [("SectionId", section_id), ("ExtremeResults", list(extremes))])


def result_document(*sections, encoding="utf-16"):
    """A result file (bytes) of section elements (texts of ``section``), in the given encoding."""
    text = (f'<?xml version="1.0" encoding="{encoding}"?>\n'
            '<ConcreteCheckResults xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">\n'
            + "\n".join(sections) + "\n</ConcreteCheckResults>\n")
    return text.encode(encoding)


def _number(node, path, default=0.0):
    found = node.find(path)
    try:
        return float(found.text) if found is not None and found.text else default
    except ValueError:
        return default


def _forces(loading):
    if loading is None:
        return {name: 0.0 for name in ("N", "Qy", "Qz", "Mx", "My", "Mz")}
    return {name: _number(loading, f"internal_forces/{name}") for name in ("N", "Qy", "Qz", "Mx", "My", "Mz")}


def results_for(input_xml):
    """The result file the worker writes for an input file: capacity and shear per extreme."""
    root = ET.fromstring(input_xml)
    sections = []
    for check_section in root.iterfind("check_section_list/StandardCheckSection"):
        extremes = []
        for index, item in enumerate(check_section.iterfind("extremes/Item"), 1):
            fundamental = item.find("fundamental")
            forces = _forces(fundamental if fundamental is not None and len(fundamental) else None)
            resistance = {name: 2.0 * value for name, value in forces.items()}
            moment = math.hypot(forces["My"], forces["Mz"])
            capacity = {"Fu": resistance, "CheckValue": 0.5 if moment or forces["N"] else 0.0, "Result": "OK"}
            ved = abs(forces["Qz"]) + abs(forces["Qy"])
            shear = {"Ved": ved, "Vrd": 2.0 * ved + 1.0, "Vrdc": ved + 1.0, "Vrdmax": 4.0 * ved + 1.0,
                     "Vrdr": 0.0, "Vrds": 0.0, "CheckValue": ved / (2.0 * ved + 1.0), "Result": "OK"}
            extremes.append(extreme(check("Capacity", capacity), check("Shear", shear), name=f"E{index}"))
        sections.append(section(check_section.findtext("id"), *extremes))
    return result_document(*sections)


class RuvexProgram(Program):
    queue = "ruvex"
    versions = (1, 2)

    def reset(self):
        super().reset()
        self.result_xml = None
        self.ruvex_file = None

    def _outcome(self, job):
        # Both job formats are served: 2 adds the project file.
        outcome = getattr(job, "outcome", None)
        if outcome is None and isinstance(job.content, dict) and job.content.get("version") in self.versions:
            self.version = job.content["version"]
        return super()._outcome(job)

    def run(self, job, content):
        body = content.get("body")
        if not body:
            return Outcome.failed("Missing input")
        try:
            job.input = decode_base64(body)
        except ValueError:
            return Outcome.failed("Missing input")
        try:
            result_xml = self.result_xml if self.result_xml is not None else results_for(job.input)
        except ET.ParseError:
            return Outcome.failed("Failed creating model")
        result = {}
        if content.get("return_result_xml"):
            result["body"] = b64(result_xml)
        if content.get("return_rcs_file"):
            ruvex_file = self.ruvex_file
            if ruvex_file is None:
                ruvex_file = f"Ruvex project converted from an input file of {len(job.input)} bytes\n".encode()
            result["ruvex_body"] = b64(ruvex_file)
        return Outcome("SUCCESS", result=result)


def install(platform):
    from ._programs import serve

    return serve(platform, RuvexProgram)


def reset(platform):
    from ._programs import restore

    restore(platform, RuvexProgram.queue)
