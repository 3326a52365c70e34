"""Morvane model document: the kit's input-file generation against json.dumps of the same maps.

The kit side runs generate_input_file with the platform calls replaced by stand-ins that keep
the uploaded document, so it measures validation, the records and the JSON text. The anchor is
json.dumps of the document maps, built beforehand (untimed). Kit and anchor run in alternating
rounds; the lines show the medians. Ratio = kit / anchor; goal <= 0.3.
"""
import io
import json
import random

import _compare
from lumora.external import morvane as mv


class _Api:
    def _upload_temporary_file(self, stream):
        self.document = stream.getvalue()
        return "input"

    def _generate_temporary_file_urls(self):
        return "upload", {}, "download"


def model(profiles, rows=5000):
    rng = random.Random(profiles)
    opts = mv.BearingPilesCalculationOptions(mv.CalculationType.BEARING_CAPACITY_AT_FIXED_PILE_TIP_LEVEL, True)
    m = mv.BearingPilesModel(mv.ConstructionSequence.CPT_EXCAVATION_INSTALL, opts, -1.0)
    layers = [mv.ProfileLayer(-i, "Sand, clean, stiff") for i in range(20)]
    for p in range(profiles):
        measurements = [(-i * 0.02, round(rng.uniform(0.5, 30.0), 3)) for i in range(rows)]
        m.create_profile(f"CPT {p}", layers, rng.uniform(0, 1e5), rng.uniform(3e5, 4e5), measurements, -1, -15,
                         1, -2, -8, 0.1)
    m.create_pile_type("Round", mv.RoundPile(0.4), mv.PileType.BORED_DRILLING, mv.PileSlipLayer.NONE)
    m.create_pile("P1", 0, 0, 0, 0, 100, 80)
    return m


def main():
    api = _Api()
    mv.API = lambda: api
    mv._post_on_addon_endpoint = lambda path, body, timeout=60: {}
    mv.File = type("File", (), {"__init__": lambda self: None, "open_binary": lambda self: io.BytesIO()})
    # The stored answer is not fetched: generation stops after the request (as_file keeps it lazy).
    import lumora.external.morvane  # noqa: F401
    for profiles in (35, 117, 350):
        m = model(profiles)
        document = m._generate_input()

        def kit():
            try:
                m.generate_input_file()
            except Exception:  # the stand-in answer cannot be downloaded; the document is sent by then
                pass

        k, a = _compare.alternating(kit, lambda: json.dumps(document), rounds=3, budget=0)
        assert api.document == json.dumps(document).encode()
        print(f"document, {profiles:3d} profiles x 5000 rows ({len(api.document) / 1e6:5.1f} MB)  "
              f"kit {k * 1e3:7.1f} ms  json.dumps {a * 1e3:7.1f} ms  ratio {k / a:.2f}")


if __name__ == "__main__":
    main()
