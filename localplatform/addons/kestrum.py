"""The Kestrum template service: turns a settlement model document into the program's input file.

    POST /api/addons/fillkestrumtemplate/v1/jobs/   JSON {"input": <model document>}
        200 {"input_file": <the text of the .sli input file>}

The input file is written deterministically from the document: a header from the metadata keys
("date", "time", "file_name", "company", "created_by", "title_1" to "title_3"), then one section
per part of the model ("[MODEL]" with the settings, "[SOILS]", "[GEOMETRY]" for the 1D or 2D
geometry, "[VERTICALS]", "[LOADS]", "[VERTICAL DRAIN]", "[RESIDUAL TIMES]"), each holding
"key=value" lines (values as JSON text), with CR LF line ends. A body that is no model document
answers 400 {"error_type": "TemplateError", "message": ...}.

``platform.kestrum_templates.requests`` lists the request bodies in arrival order and
``.documents`` the model documents read; ``input_file(document)`` gives the text the service
writes; ``.answer`` may be set to a map that is answered instead.
"""

import json

from werkzeug.routing import Rule

from ._templates import Refusal, handles

__all__ = ["TemplateService", "input_file", "install", "reset"]

_HEADER = ("date", "time", "file_name", "company", "created_by", "title_1", "title_2", "title_3")
_MODEL = ("calculation_model", "consolidation_model", "strain_type", "maintain_profile", "profile_time",
          "profile_unit_weight_above_phreatic_level", "profile_unit_weight_below_phreatic_level",
          "end_of_settlement_calculation", "verticals_discretization", "verticals_z_coordinate",
          "stress_distribution_loads", "has_vertical_drains", "model_type", "dissipation_calculation")
_GEOMETRY = {0: ("geometry",), 1: ("points", "curves", "boundaries", "pl_lines", "layers", "phreatic_line")}


class TemplateService:
    def __init__(self):
        self.requests = []
        self.documents = []
        self.answer = None


def _lines(prefix, value):
    """Flattened "key=value" lines of a JSON value, keys joined by dots."""
    if isinstance(value, dict):
        for key, item in value.items():
            yield from _lines(f"{prefix}.{key}" if prefix else str(key), item)
    else:
        yield f"{prefix}={json.dumps(value)}"


def _section(name, entries):
    return [f"[{name}]", *entries, f"[END OF {name}]"]


def input_file(document):
    """The input file (text) that the service writes for a model document."""
    out = ["Kestrum input file (local platform)"]
    out += [f"{key.upper()} : {document[key]}" for key in _HEADER]
    out += _section("MODEL", [f"{key}={json.dumps(document[key])}" for key in _MODEL])
    soils = []
    for soil in document["soils"]:
        soils += _section(f"SOIL {soil['name']}", list(_lines("", {k: v for k, v in soil.items() if k != "name"})))
    out += _section("SOILS", [f"count={len(document['soils'])}", *soils])
    geometry = {key: document[key] for key in _GEOMETRY[document["model_type"]]}
    out += _section("GEOMETRY", list(_lines("", geometry)))
    out += _section("VERTICALS", [f"count={len(document['verticals'])}"] +
                    [json.dumps(v["x"]) for v in document["verticals"]])
    loads = [f"other.{load['name']}={json.dumps(load)}" for load in document["other_loads"]]
    loads += [f"non_uniform.{load['name']}={json.dumps(load)}" for load in document["non_uniform_loads"]]
    out += _section("LOADS", loads)
    out += _section("VERTICAL DRAIN", list(_lines("", document["vertical_drain"])))
    out += _section("RESIDUAL TIMES", [f"count={len(document['residual_times'])}"] +
                    [json.dumps(t) for t in document["residual_times"]])
    out.append("[END OF INPUT FILE]")
    return "\r\n".join(out) + "\r\n"


@handles("kestrum_templates")
def _fill(platform, service, body):
    if not isinstance(body, dict) or set(body) != {"input"} or not isinstance(body["input"], dict):
        raise Refusal("The request needs exactly a model document under 'input'.")
    if service.answer is not None:
        return platform.json_response(service.answer)
    document = body["input"]
    try:
        text = input_file(document)
    except (KeyError, TypeError, ValueError) as error:
        raise Refusal(f"The model document is not a Kestrum model: {error!r}") from None
    service.documents.append(document)
    return platform.json_response({"input_file": text})


def install(platform):
    platform.kestrum_templates = TemplateService()
    return [(Rule("/api/addons/fillkestrumtemplate/v1/jobs/", methods=["POST"]), _fill)]


def reset(platform):
    platform.kestrum_templates = TemplateService()
