"""The Morvane template service: turns a Morvane model document into the program's input file.

    POST /api/addons/fillmorvanetemplate/v2/jobs/   JSON {"input_url", "upload_url", "upload_data"}

The service reads the model document (JSON) from "input_url", writes a deterministic input file
made from it and uploads that file to "upload_url" with the form fields "upload_data", as the
platform's storage expects; it answers 200 {} once the file is stored. A document that cannot be
read or is no Morvane model answers 400 {"error_type": "TemplateError", "message": ...}.

``platform.morvane_templates.requests`` lists the request bodies in arrival order and
``platform.morvane_templates.documents`` the model documents read (parsed); ``input_file(document)``
gives the bytes the service writes for a document.
"""

import json

import requests
from werkzeug.routing import Rule

from ._templates import Refusal, handles

__all__ = ["TemplateService", "input_file", "install", "reset"]

_SECTIONS = ("calculation_options", "soils", "profiles", "pile_types", "piles", "metadata")


class TemplateService:
    def __init__(self):
        self.requests = []
        self.documents = []


def _lines(prefix, value):
    """Flattened "key=value" lines of a JSON value, keys joined by dots."""
    if isinstance(value, dict):
        for key, item in value.items():
            yield from _lines(f"{prefix}.{key}" if prefix else str(key), item)
    elif isinstance(value, list) and value and all(isinstance(i, (dict, list)) for i in value):
        for index, item in enumerate(value):
            yield from _lines(f"{prefix}[{index}]", item)
    else:
        yield f"{prefix}={json.dumps(value)}"


def input_file(document):
    """The input file (bytes) that the service writes for a model document."""
    out = ["Morvane input file", "[MODEL]", f"model_type={document['model_type']}", "[END OF MODEL]"]
    for key in ("construction_sequence", "excavation_level", "cone_resistance_reduction_type",
                "reduction_cone_resistance", "soil_names"):
        out.append(f"{key}={json.dumps(document[key])}")
    for section in _SECTIONS:
        name = section.upper().replace("_", " ")
        out.append(f"[{name}]")
        out.extend(_lines("", document[section]))
        out.append(f"[END OF {name}]")
    return ("\r\n".join(out) + "\r\n").encode("utf-8")


@handles("morvane_templates")
def _fill(platform, service, body):
    if not isinstance(body, dict) or set(body) != {"input_url", "upload_url", "upload_data"}:
        raise Refusal("The request needs exactly 'input_url', 'upload_url' and 'upload_data'.")
    answer = requests.get(body["input_url"], timeout=10)
    if answer.status_code != 200:
        raise Refusal(f"The model document could not be read ({answer.status_code}).")
    try:
        document = json.loads(answer.content.decode("utf-8"))
        content = input_file(document)
    except (ValueError, KeyError, TypeError) as error:
        raise Refusal(f"The model document is not a Morvane model: {error!r}") from None
    service.documents.append(document)
    stored = requests.post(body["upload_url"], data=body["upload_data"],
                           files={"file": ("input.foi", content)}, timeout=10)
    if stored.status_code != 204:
        raise Refusal(f"The input file could not be stored ({stored.status_code}).")
    return platform.json_response({})


def install(platform):
    platform.morvane_templates = TemplateService()
    return [(Rule("/api/addons/fillmorvanetemplate/v2/jobs/", methods=["POST"]), _fill)]


def reset(platform):
    platform.morvane_templates = TemplateService()
