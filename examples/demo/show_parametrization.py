"""Declares a small bridge app's input with ``lumora.parametrization``, writes its editor
descriptions, checks two submitted parameter sets and stores one on an entity of the platform.

``main(platform, folder=OUTPUT_FOLDER)`` writes "parametrization_static.json" (the description
the editor gets once) and "parametrization_evaluated.json" (the description for one parameter
set, with its visibility, limits and violations) in ``folder`` (by default the demo's output
folder, build/demo), checks a valid and a violating submission, then stores the valid params on
the first bridge of the workspace through ``lumora.dorrin`` and reads them back.
"""

import datetime
import json
import os
import sys

OUTPUT_FOLDER = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..", "build", "demo"))


def bridge_parametrization():
    from lumora.parametrization import (BooleanField, DateField, DynamicArray, IsEqual, Lookup,
                                        NumberField, OptionField, Page, Parametrization, Section,
                                        Tab, TextField)

    class BridgeParametrization(Parametrization):
        geometry = Page("Geometry")
        geometry.deck = Tab("Deck")
        geometry.deck.span = NumberField("Span", min=5, max=80, default=40, suffix="m")
        geometry.deck.width = NumberField("Width", min=3, max=30, default=12, suffix="m")
        geometry.deck.material = OptionField("Material", ["steel", "concrete"], default="steel")
        geometry.deck.grade = OptionField("Steel grade", ["S235", "S355"], default="S355",
                                          visible=IsEqual(Lookup("geometry.deck.material"), "steel"))
        geometry.supports = Tab("Supports")
        geometry.supports.piers = DynamicArray("Piers", min=1, max=6)
        geometry.supports.piers.position = NumberField("Position", min=0, max=Lookup("geometry.deck.span"),
                                                       suffix="m")
        geometry.supports.piers.height = NumberField("Height", min=1, suffix="m")
        loads = Page("Loads")
        loads.traffic = Section("Traffic")
        loads.traffic.load = NumberField("Line load", min=0, default=5, suffix="kN/m")
        loads.traffic.heavy = BooleanField("Heavy vehicles")
        loads.notes = Section("Notes")
        loads.notes.inspected = DateField("Last inspection")
        loads.notes.remark = TextField("Remark")

    return BridgeParametrization()


VALID = {
    "geometry": {"deck": {"span": 42.5, "width": 11, "material": "steel", "grade": "S355"},
                 "supports": {"piers": [{"position": 14, "height": 8}, {"position": 28, "height": 9.5}]}},
    "loads": {"traffic": {"load": 7.5, "heavy": True},
              "notes": {"inspected": datetime.date(2024, 5, 17), "remark": "Joints renewed"}},
}


def violating():
    params = json.loads(json.dumps(VALID, default=str))
    params["geometry"]["deck"]["span"] = 95
    return params


def _munch(params):
    from munch import Munch

    return Munch.fromDict(params)


def _point_context_at(platform):
    from lumora import core

    os.environ["LUMORA_API_URL"] = platform.url
    os.environ["LUMORA_JOB_TOKEN"] = platform.token
    core._reset_context()


def main(platform, folder=OUTPUT_FOLDER, out=sys.stdout):
    from lumora.parametrization import _serialize_params

    app = bridge_parametrization()
    static = app._generate_entity_type()
    evaluated = app._generate(_munch(VALID), 1, "North bridge")
    os.makedirs(folder, exist_ok=True)
    for name, description in (("parametrization_static.json", static),
                              ("parametrization_evaluated.json", evaluated)):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as stream:
            json.dump(description, stream, indent=1, default=str)
    print(f"Parametrization: {len(static)} pages, static and evaluated editor descriptions in {folder}",
          file=out)

    # A submission arrives as the plain maps of the editor's JSON.
    checked = app._create_valid_params(json.loads(json.dumps(VALID, default=str)))
    print(f"  valid submission accepted: span {checked['geometry']['deck']['span']} m, "
          f"{len(checked['geometry']['supports']['piers'])} piers", file=out)
    bad = violating()
    for violation in app._generate(_munch(bad), 1, "North bridge")["constraint_violations"]:
        print(f"  violation in the editor: {violation['label']} ({violation['parametrization_path']})", file=out)
    try:
        app._create_valid_params(bad)
        print("  violating submission accepted (unexpected)", file=out)
    except ValueError as error:
        print(f"  violating submission refused: {error}", file=out)

    _point_context_at(platform)
    from lumora.dorrin import API

    api = API()
    bridge = next(e for e in api.get_root_entities(include_params=False)[0].children(include_params=False)
                  if e.entity_type.name == "Bridge")
    bridge.set_params(checked)
    stored = api.get_entity(bridge.id).last_saved_params
    same = _serialize_params(stored) == _serialize_params(checked)
    print(f"  stored on entity {bridge.name} (id {bridge.id}) and read back: "
          f"{'the same params' if same else 'different params'} (span {stored.geometry.deck.span} m)",
          file=out)
    return same
