"""Lists the workspace's entities and their children through ``lumora.dorrin``.

``main(api_url)`` points the job context at the platform whose REST interface is at
``api_url`` (token from ``LUMORA_JOB_TOKEN``, else the local platform's token) and prints the
entity tree, a few children per entity.
"""

import os
import sys

SHOWN_CHILDREN = 5


def _point_context_at(api_url, token):
    from lumora import core

    os.environ["LUMORA_API_URL"] = api_url
    os.environ["LUMORA_JOB_TOKEN"] = token
    core._reset_context()


def _show(entity, depth, out):
    children = entity.children(include_params=False)
    count = len(children)
    print(f"{'  ' * depth}- {entity.name} ({entity.entity_type.name}, id {entity.id})"
          + (f", {count} {'child' if count == 1 else 'children'}" if count else ""), file=out)
    for index, child in enumerate(children):
        if index == SHOWN_CHILDREN:
            print(f"{'  ' * (depth + 1)}  ... and {count - SHOWN_CHILDREN} more", file=out)
            break
        _show(child, depth + 1, out)


def main(api_url, token=None, out=sys.stdout):
    if token is None:
        from localplatform import DEFAULT_TOKEN

        token = os.environ.get("LUMORA_JOB_TOKEN") or DEFAULT_TOKEN
    _point_context_at(api_url, token)
    from lumora.dorrin import API

    api = API()
    user = api.get_current_user()
    print(f"Workspace at {api_url} as {user.full_name} ({user.job_title})", file=out)
    try:
        for root in api.get_root_entities(include_params=False):
            _show(root, 0, out)
    except ImportError as error:
        # Entity summaries are read through lumora.parametrization.
        print(f"  cannot list entities yet: {error}", file=out)
    types = ", ".join(entity_type.name for entity_type in api._request_entity_types())
    print(f"Entity types: {types}", file=out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "http://127.0.0.1:8000/api/")
