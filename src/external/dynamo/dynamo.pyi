"""Work with Dynamo: update input scripts, read results and convert geometry to GLB.

A typical flow: update the input nodes of a Dynamo script, run it on a worker with the
generic analysis and read the node results and the geometry of the run::

    file = DynamoFile(input_file)
    file.update("Length", 12.5)
    area_id = file.get_node_id("Area")

    analysis = GenericAnalysis(files=[("input.dyn", file.generate())], executable_key="dynamo",
                               output_filenames=["output.xml", "geometry.json"])
    analysis.execute(timeout=60)

    output_file = analysis.get_output_file("output.xml", as_file=True)
    with output_file.open_binary() as output:
        area = get_dynamo_result(output, area_id)

    geometry_file = analysis.get_output_file("geometry.json", as_file=True)
    glb_file = convert_geometry_to_glb(geometry_file)
"""
import json
import base64
import logging
import numpy as np
import struct
import trimesh
import xml.etree.ElementTree as ET
from typing import Any, BinaryIO, List

from lumora.core import File

trimesh_logger = logging.getLogger("trimesh")


class DynamoFile:
    """Dynamo file instantiated from an existing input .dyn file, which allows for easy transformation of input nodes
    by means of :meth:`update`.
    """

    def __init__(self, file: File):
        """
        :param file: Dynamo input file (.dyn).
        """
        ...

    def get_node_id(self, name: str) -> str:
        """Retrieve the unique node id by name.

        :param name: Name of the node.
        """
        ...

    def update(self, name: str, value: Any) -> None:
        """Update the value of an input node with specified name.

        :param name: Name of the input node.
        :param value: New input value.
        """
        ...

    def generate(self) -> File:
        """Generate the (updated) Dynamo input file."""
        ...


def get_dynamo_result(file: BinaryIO, id_: str) -> str:
    """Extract results from a Dynamo output file (.xml) by means of a node 'id'. The id can be obtained by calling
    :meth:`DynamoFile.get_node_id`.

    :param file: Dynamo output file (.xml).
    :param id_: Unique identifier of the output result node.
    """
    ...


def convert_geometry_to_glb(file: File, filter: List[str] = None) -> File:
    """Convert a Dynamo geometry file (.json) to a GLB file, which can directly be used in a :class:`GeometryResult`.

    :param file: Dynamo geometry file (.json).
    :param filter: Filter geometric objects by id (default: include all).
    """
    ...
