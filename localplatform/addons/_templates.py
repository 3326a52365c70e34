"""What the template services share: the request preamble and the "TemplateError" answer.

A service handler is written as ``handler(platform, service, body)`` under ``@handles(name)``:
the request body is read as JSON and recorded in ``platform.<name>.requests`` before the handler
runs; a body that is not JSON, or a ``Refusal`` the handler raises, answers 400
{"error_type": "TemplateError", "message": ...}.
"""

import functools
import json


class Refusal(Exception):
    """A request that the template service answers with a "TemplateError" and this message."""


def handles(name):
    """Route handler of the template service kept on the platform as ``name``."""

    def decorate(handler):
        @functools.wraps(handler)
        def handle(platform, request):
            try:
                try:
                    body = json.loads(request.get_data(as_text=True))
                except ValueError:
                    raise Refusal("The request body is not JSON.") from None
                service = getattr(platform, name)
                service.requests.append(body)
                return handler(platform, service, body)
            except Refusal as refusal:
                return platform.json_response({"error_type": "TemplateError", "message": str(refusal)}, 400)

        return handle

    return decorate
