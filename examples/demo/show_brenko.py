"""Builds a small Brenko frame, gets its input files from the local template service, runs the
analysis on the local "brenko" worker and prints the "Reactions" table of the output XML.

``main(platform)`` points the job context at the platform; the worker answers with a
"Reactions" table made from the input XML (the vertical point loads shared out over the
supports), as its fixture does by default.
"""

import io
import os
import sys


def build_frame():
    from lumora.external.brenko.brenko import (
        LoadCase, LoadCombination, LoadGroup, Material, Model, PointLoadNode, PointSupport)

    model = Model()
    concrete = Material(1, "C30/37")
    column = model.create_rectangular_cross_section("column", concrete, 0.3, 0.3)
    girder = model.create_rectangular_cross_section("girder", concrete, 0.3, 0.6)
    feet = [model.create_node(f"K{i}", x, 0, 0) for i, x in enumerate((0, 6), 1)]
    heads = [model.create_node(f"K{i}", x, 0, 4) for i, x in enumerate((0, 6), 3)]
    middle = model.create_node("K5", 3, 0, 4)
    for foot, head in zip(feet, heads):
        model.create_beam(foot, head, column)
    model.create_beam(heads[0], middle, girder)
    model.create_beam(middle, heads[1], girder)
    rigid = (PointSupport.Freedom.RIGID,) * 6
    for foot in feet:
        model.create_point_support(f"S{foot.object_id}", foot, PointSupport.Type.STANDARD, rigid, (0,) * 6,
                                   PointSupport.CSys.GLOBAL)
    group = model.create_load_group("LG1", LoadGroup.LoadOption.VARIABLE, LoadGroup.RelationOption.STANDARD,
                                    LoadGroup.LoadTypeOption.CAT_B)
    case = model.create_variable_load_case("LC1", "office floor", group, LoadCase.VariableLoadType.STATIC,
                                           LoadCase.Specification.STANDARD, LoadCase.Duration.MEDIUM)
    model.create_point_load_node(middle, case, -24000, direction=PointLoadNode.Direction.Z)
    model.create_load_combination("C1", LoadCombination.Type.EN_ULS_SET_B, {case: 1.5})
    return model


def main(platform, out=sys.stdout):
    os.environ["LUMORA_API_URL"] = platform.url
    os.environ["LUMORA_JOB_TOKEN"] = platform.token
    from lumora import core

    core._reset_context()
    from lumora.external.brenko.brenko import BrenkoAnalysis, OutputFileParser

    model = build_frame()
    input_xml, input_def = model.generate_xml_input()
    print(f"Brenko frame: {len(model.nodes)} nodes, {len(model.beams)} beams, "
          f"{len(model.point_supports)} supports; input XML of {len(input_xml.getvalue())} bytes", file=out)
    analysis = BrenkoAnalysis(input_xml, input_def, io.BytesIO(b"brenko model"))
    analysis.execute(timeout=60)
    reactions = OutputFileParser.get_result(analysis.get_xml_output_file(), "Reactions")
    for name, columns in reactions.items():
        print(f"  table 'Reactions', result '{name}':", file=out)
        print("    " + "  ".join(f"{c:>10}" for c in columns), file=out)
        for row in zip(*columns.values()):
            print("    " + "  ".join(f"{v:>10}" for v in row), file=out)


if __name__ == "__main__":
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    from localplatform.server import Platform

    local = Platform().start()
    try:
        main(local)
    finally:
        local.stop()
