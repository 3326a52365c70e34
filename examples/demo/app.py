"""Demo app: loads every kit module built so far and shows what it offers, builds a small
model with the geometry module and exports it as GLB, then starts the local platform and
reads the workspace through the API client.

``app.py [FOLDER]`` writes the files it makes in FOLDER (by default build/demo).
"""
import importlib
import json
import inspect
import pkgutil
import sys

import lumora


def kit_modules():
    names = []
    for info in pkgutil.walk_packages(lumora.__path__, "lumora."):
        leaf = info.name.rsplit(".", 1)[-1]
        if leaf.startswith("_") or leaf == "core":
            continue
        names.append(info.name)
    return sorted(set(names))


def describe(module):
    public = [n for n, v in vars(module).items()
              if not n.startswith("_") and getattr(v, "__module__", None) == module.__name__]
    classes = [n for n in public if inspect.isclass(getattr(module, n))]
    functions = [n for n in public if n not in classes]
    return classes, functions


def main(folder=None):
    from show_views import OUTPUT_FOLDER

    folder = folder or OUTPUT_FOLDER
    print("lumora kit", lumora.__version__)
    for name in kit_modules():
        try:
            module = importlib.import_module(name)
        except ImportError as error:
            print(f"  {name}: not importable ({error})")
            continue
        if not getattr(module, "__file__", "").endswith(".so"):
            continue
        classes, functions = describe(module)
        print(f"  {name}: {len(classes)} classes, {len(functions)} functions")
        if classes:
            print("    " + ", ".join(classes))
    from show_geometry import main as show_geometry

    show_geometry()
    try:
        from show_entities import main as show_entities
    except ImportError:
        return 0
    from localplatform.server import FIXTURE_PATH, Platform

    with open(FIXTURE_PATH, encoding="utf-8") as stream:
        workspace = json.load(stream)
    platform = Platform(workspace)
    platform.start()
    try:
        show_entities(platform.url, platform.token)
        from show_parametrization import main as show_parametrization

        show_parametrization(platform, folder)
        from show_generic import main as show_generic

        show_generic(platform)
        from show_views import main as show_views

        show_views(platform, folder)
        from show_office import main as show_office

        show_office(platform, folder)
        from show_brenko import main as show_brenko

        show_brenko(platform)
    finally:
        platform.stop()
    return 0


if __name__ == "__main__":
    sys.path.insert(0, __file__.rsplit("/", 1)[0])
    sys.exit(main(*sys.argv[1:2]))
