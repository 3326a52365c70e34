"""The Brenko template service: turns a Brenko model description into the program's input files.

    POST /api/addons/fillbrenkotemplate/v6/jobs/   JSON {"input": <model description>}
        200 {"input_file": <base64 of the gzip-compressed input XML>,
             "def_file": <base64 of the gzip-compressed .def file>}

The input XML is written deterministically from the description: a document in the Brenko XML
namespace whose `def` element names the definition file ("brenko_input.def"), followed by one
`container` element per description key holding one `obj` element per object, its fields as
attributes (nested values as JSON text). The .def file lists the containers with their object
counts. A body without a model description answers 400
{"error_type": "TemplateError", "message": ...}.

``platform.brenko_templates.requests`` lists the request bodies in arrival order;
``input_xml(description)`` and ``def_file(description)`` give the bytes the service writes.
``platform.brenko_templates.answer`` may be set to a map that is answered instead.
"""

import base64
import gzip
import json
from xml.sax.saxutils import quoteattr

from werkzeug.routing import Rule

from ._templates import Refusal, handles

__all__ = ["NAMESPACE", "DEF_NAME", "TemplateService", "def_file", "input_xml", "install", "reset"]

NAMESPACE = "http://www.brenko.example/brenko-xml"
DEF_NAME = "brenko_input.def"
_SETTINGS = ("mesh_setup", "solver_setup", "project_data")


class TemplateService:
    def __init__(self):
        self.requests = []
        self.answer = None


def _attribute_text(value):
    return value if isinstance(value, str) else json.dumps(value)


def _objects(value):
    for item in value if isinstance(value, list) else [value]:
        if isinstance(item, dict) and len(item) == 1:
            (kind, fields), = item.items()
            if isinstance(fields, dict):
                yield kind, fields
                continue
        yield "value", {"value": item}


def input_xml(description):
    """The input XML (bytes) that the service writes for a model description."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           f'<project xmlns="{NAMESPACE}">', f'  <def uri="{DEF_NAME}"/>']
    for key, value in description.items():
        out.append(f"  <container name={quoteattr(key)}>")
        for kind, fields in _objects(value):
            attributes = "".join(f" {name}={quoteattr(_attribute_text(field))}" for name, field in fields.items())
            out.append(f"    <obj kind={quoteattr(kind)}{attributes}/>")
        out.append("  </container>")
    out.append("</project>")
    return ("\n".join(out) + "\n").encode("utf-8")


def def_file(description):
    """The .def file (bytes) that the service writes for a model description."""
    lines = ["[containers]"]
    for key, value in description.items():
        count = 1 if key in _SETTINGS else len(value)
        lines.append(f"{key}={count}")
    return ("\n".join(lines) + "\n").encode("utf-8")


def _packed(data):
    return base64.b64encode(gzip.compress(data, mtime=0)).decode("ascii")


@handles("brenko_templates")
def _fill(platform, service, body):
    if not isinstance(body, dict) or not isinstance(body.get("input"), dict):
        raise Refusal("The request needs a model description under 'input'.")
    if service.answer is not None:
        return platform.json_response(service.answer)
    description = body["input"]
    return platform.json_response({"input_file": _packed(input_xml(description)),
                                   "def_file": _packed(def_file(description))})


def install(platform):
    platform.brenko_templates = TemplateService()
    return [(Rule("/api/addons/fillbrenkotemplate/v6/jobs/", methods=["POST"]), _fill)]


def reset(platform):
    platform.brenko_templates = TemplateService()
