"""The Ruvex template service: turns a serialised Ruvex model into the program's input XML.

    POST /api/addons/fillruvextemplate/v2/jobs/   JSON {"input": base64 of the gzip-compressed model JSON}

The service answers 200 {"input_file": base64 of the gzip-compressed input XML}. The input XML is
written deterministically from the model (``input_xml(model)``): the root "RuvexOpenModel" holds
one element per member of the model, each object of a list as an element named after its class,
map members as child elements, list items as "Item" elements and values as text. A request that
is not exactly {"input": text}, or whose text does not decode to a model, answers 400
{"error_type": "TemplateError", "message": ...}.

``platform.ruvex_templates.requests`` lists the request bodies in arrival order and
``platform.ruvex_templates.models`` the decoded models; ``failure`` set to a message makes the
next requests answer 400 with it.
"""

import base64
import binascii
import gzip
import json
import zlib
from xml.sax.saxutils import escape

from werkzeug.routing import Rule

from ._templates import Refusal, handles

__all__ = ["MODEL_KEYS", "TemplateService", "input_xml", "install", "reset"]

MODEL_KEYS = ("mat_concrete_list", "mat_reinforcement_list", "cross_section_list", "reinforced_cross_section_list",
              "check_member_list", "check_section_list", "attribute_list", "project_data", "code_settings")


class TemplateService:
    def __init__(self):
        self.requests = []
        self.models = []
        self.failure = None


def _text(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    return escape(str(value))


def _element(out, tag, value, indent):
    pad = "  " * indent
    if isinstance(value, dict):
        out.append(f"{pad}<{tag}>")
        for key, item in value.items():
            _element(out, key, item, indent + 1)
        out.append(f"{pad}</{tag}>")
    elif isinstance(value, list):
        out.append(f"{pad}<{tag}>")
        for item in value:
            _element(out, "Item", item, indent + 1)
        out.append(f"{pad}</{tag}>")
    else:
        out.append(f"{pad}<{tag}>{_text(value)}</{tag}>")


def input_xml(model):
    """The input XML (bytes, UTF-8) that the service writes for a serialised model."""
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<RuvexOpenModel>"]
    for key in MODEL_KEYS:
        value = model[key]
        if key.endswith("_list"):
            out.append(f"  <{key}>")
            for class_name, obj in value:
                _element(out, class_name, obj, 2)
            out.append(f"  </{key}>")
        else:
            _element(out, key, value, 1)
    out.append("</RuvexOpenModel>")
    return ("\n".join(out) + "\n").encode("utf-8")


def _decode_model(text):
    packed = base64.b64decode(text, validate=True)
    model = json.loads(gzip.decompress(packed).decode("utf-8"))
    if not isinstance(model, dict) or list(model) != list(MODEL_KEYS):
        raise ValueError(f"the model must hold exactly {', '.join(MODEL_KEYS)}, in this order")
    for key in MODEL_KEYS[:7]:
        if not all(isinstance(pair, list) and len(pair) == 2 and isinstance(pair[0], str) for pair in model[key]):
            raise ValueError(f"'{key}' must be a list of [class name, object] pairs")
    return model


@handles("ruvex_templates")
def _fill(platform, service, body):
    if not isinstance(body, dict) or list(body) != ["input"] or not isinstance(body["input"], str):
        raise Refusal("The request needs exactly 'input', a text.")
    if service.failure is not None:
        raise Refusal(service.failure)
    try:
        model = _decode_model(body["input"])
    except (ValueError, binascii.Error, OSError, EOFError, zlib.error) as error:
        raise Refusal(f"The input is not a serialised Ruvex model: {error}") from None
    service.models.append(model)
    answer = base64.b64encode(gzip.compress(input_xml(model), mtime=0)).decode("ascii")
    return platform.json_response({"input_file": answer})


def install(platform):
    platform.ruvex_templates = TemplateService()
    return [(Rule("/api/addons/fillruvextemplate/v2/jobs/", methods=["POST"]), _fill)]


def reset(platform):
    platform.ruvex_templates = TemplateService()
