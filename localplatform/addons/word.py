"""Word filling service (``fillwordfile/v3/jobs/``).

Downloads the payload {"file_content": base64 .docx, "tags": {...}} from "download_url" and
renders the template with docxtpl: an entry of "type" "image" becomes an image from its base64
"value", sized by "width" and "height" in points (one of them alone keeps the aspect ratio),
any other entry its "value". Values are escaped, so text with XML characters stays text. The
document goes to "result_upload_url" with the form fields of "result_upload_kwargs". Failures
answer 400 {"error_type", "message"}: "TemplateSyntaxError" for a template error,
"InvalidInputError" for a bad payload or a file that is not a .docx.
"""

import base64
import binascii
import io
import json
import zipfile

import jinja2
from docx.shared import Pt
from docxtpl import DocxTemplate, InlineImage
from werkzeug.routing import Rule

from . import _workbooks as wb
from ._workbooks import ServiceError


def _decode(text, what):
    try:
        return base64.b64decode(text, validate=True)
    except (binascii.Error, TypeError, ValueError):
        raise ServiceError("InvalidInputError", f"{what} is not base64 text.") from None


def _context(template, tags):
    context = {}
    for key, entry in tags.items():
        if not isinstance(entry, dict) or "value" not in entry:
            raise ServiceError("InvalidInputError", f"The tag {key!r} has no value.")
        if entry.get("type") == "image":
            width, height = entry.get("width"), entry.get("height")
            context[key] = InlineImage(template, io.BytesIO(_decode(entry["value"], f"The image {key!r}")),
                                       width=Pt(width) if width is not None else None,
                                       height=Pt(height) if height is not None else None)
        else:
            context[key] = entry["value"]
    return context


def fill(platform, request):
    try:
        body = wb.json_body(request)
        try:
            payload = json.loads(wb.download(wb.member(body, "download_url", str)))
        except ValueError:
            raise ServiceError("InvalidInputError", "The payload is not JSON.") from None
        if not isinstance(payload, dict):
            raise ServiceError("InvalidInputError", "The payload must be a JSON object.")
        document = _decode(wb.member(payload, "file_content", str), "The template")
        tags = wb.member(payload, "tags", dict)
        try:
            template = DocxTemplate(io.BytesIO(document))
            template.init_docx()
        except (zipfile.BadZipFile, KeyError, ValueError) as error:
            raise ServiceError("InvalidInputError", f"The template is not a .docx file: {error}") from None
        try:
            template.render(_context(template, tags), autoescape=True)
        except jinja2.TemplateSyntaxError as error:
            raise ServiceError("TemplateSyntaxError", str(error)) from None
        except Exception as error:  # the image library's refusal of a file that is no image
            if isinstance(error, ServiceError):
                raise
            raise ServiceError("InvalidInputError", f"The template could not be rendered: {error}") from None
        out = io.BytesIO()
        template.save(out)
        wb.upload(wb.member(body, "result_upload_url", str), wb.member(body, "result_upload_kwargs"),
                  out.getvalue())
    except ServiceError as error:
        return wb.error_answer(platform, error)
    return platform.json_response("The Word file has been rendered.")


def install(platform):
    return [(Rule("/api/addons/fillwordfile/v3/jobs/", methods=["POST"]), fill)]
