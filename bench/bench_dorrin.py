"""Listing 10,000 children (100 pages) through the API client against a plain requests loop
over the same pages of the same local platform (ratio, one run; goal: at most 1.2). Kit and
requests loop run in alternating rounds; the line shows the medians."""
import os

import _compare
import requests

from localplatform import Platform

CHILDREN = 10_000
PAGE = 100


def plain_loop(url, headers, parent):
    names = []
    offset, count = 0, None
    with requests.Session() as session:
        while count is None or offset < count:
            answer = session.get(f"{url}entities/{parent}/entities/", headers=headers, timeout=10, params={
                "properties": "false", "param_types": "false", "limit": PAGE, "offset": offset,
                "privileged": "false"})
            answer.raise_for_status()
            page = answer.json()
            count = page["count"]
            names.extend(record["name"] for record in page["results"])
            offset += PAGE
    return names


def kit_loop(parent):
    from lumora import core, dorrin

    core._reset_context()
    return [child.name for child in dorrin.API().get_entity_children(parent, include_params=False)]


def main():
    platform = Platform().start()
    try:
        parent = platform.store.add_entity("Bench folder", "Folder", parent=1)
        platform.store.add_children(parent, CHILDREN, "Section", name="Item {n}")
        os.environ["LUMORA_API_URL"] = platform.url
        os.environ["LUMORA_JOB_TOKEN"] = platform.token
        headers = {"Authorization": f"Bearer {platform.token}"}
        plain_names, kit_names = plain_loop(platform.url, headers, parent), kit_loop(parent)
        assert kit_names == plain_names and len(kit_names) == CHILDREN
        kit, plain = _compare.alternating(lambda: kit_loop(parent), lambda: plain_loop(platform.url, headers, parent),
                                          rounds=5, budget=0)
        print(f"{'list 10,000 children (100 pages)':34s} kit {kit * 1e3:7.1f} ms  requests {plain * 1e3:7.1f} ms"
              f"  ratio {kit / plain:.2f}")
    finally:
        platform.stop()


if __name__ == "__main__":
    main()
