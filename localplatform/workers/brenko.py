"""The brenko queue: the Brenko structural analysis program (job format version 2).

The job document carries "files" (the input XML "brenko_input.xml", the definition file under
the name that the input XML's `def` element gives, and the model "brenko_model.esa", each with
"filename", "type" and base64 "body"), "calculation_setting", "xml_doc_name", "result_type",
"result_extension" and "output_document". The worker answers {"output_xml": ...} plus
"esa_model" for the result type "MODEL" and "engineering_report" for "ENGINEERING_REPORT",
each base64 text.

Fixtures on ``platform.programs["brenko"]``: ``output_xml``, the bytes of the output XML (by
default one made from the input XML: a "Reactions" table with a row per point support, the
point loads in the Z direction shared out equally); ``report``, the bytes of the engineering
report; ``failure``, a worker message that fails every job (e.g. "Brenko execution error: exit
status 6"). ``job.files`` holds the decoded files by name, ``job.settings`` the other members.

``output_document(tables)`` writes an output XML: ``tables`` is a list of (table name,
{result name: (column names, rows)}) in document order, each row a list of cell values (None:
no cell).
"""

import json
import xml.etree.ElementTree as ET
from xml.sax.saxutils import quoteattr

from ._programs import Outcome, Program, b64, decode_base64, restore, serve

NAMESPACE = "http://www.brenko.example/brenko-xml"
_NS = "{" + NAMESPACE + "}"
_KINDS = ("xml", "def", "esa")


def output_document(tables):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', f'<project xmlns="{NAMESPACE}">']
    for name, results in tables:
        out.append(f"  <table name={quoteattr(name)}>")
        out.append("    <obj>")
        for result, (columns, rows) in results.items():
            out.append(f"      <result h={quoteattr(result)}>")
            out.append("        <h>" + "".join(f"<h{i} t={quoteattr(c)}/>" for i, c in enumerate(columns)) + "</h>")
            for row in rows:
                cells = "".join(f"<p{i} v={quoteattr(str(v))}/>" for i, v in enumerate(row) if v is not None)
                out.append(f"        <row>{cells}</row>")
            out.append("      </result>")
        out.append("    </obj>")
        out.append("  </table>")
    out.append("</project>")
    return ("\n".join(out) + "\n").encode("utf-8")


def _reactions(input_xml):
    """A "Reactions" table for the model of an input XML written by the template service."""
    root = ET.fromstring(input_xml)
    supports, load = [], 0.0
    for container in root.iter(_NS + "container"):
        for obj in container.iter(_NS + "obj"):
            if obj.get("kind") == "PointSupport":
                supports.append(obj.get("node"))
            elif obj.get("kind") == "PointLoadNode" and obj.get("direction") in (None, "2"):
                load += float(obj.get("load", 0))
    share = -load / len(supports) if supports else 0.0
    rows = [[node, 0.0, 0.0, round(share, 6)] for node in supports]
    return output_document([("Reactions", {"Reactions": (["Node", "Rx", "Ry", "Rz"], rows)})])


class BrenkoProgram(Program):
    queue = "brenko"
    version = 2

    def reset(self):
        super().reset()
        self.output_xml = None
        self.report = b"%PDF-1.4\n% engineering report\n"

    def run(self, job, content):
        files = content.get("files")
        if not isinstance(files, list) or len(files) != 3:
            return Outcome.failed("Brenko execution error: exit status 4")
        job.files = {}
        for entry, kind in zip(files, _KINDS):
            if not isinstance(entry, dict) or entry.get("type") != kind:
                return Outcome.failed("Brenko execution error: exit status 4")
            try:
                job.files[entry.get("filename")] = decode_base64(entry.get("body"))
            except ValueError:
                return Outcome.failed("Brenko execution error: exit status 4")
        job.settings = {k: v for k, v in content.items() if k not in ("files", "version", "execution_timeout")}
        input_xml = job.files.get("brenko_input.xml")
        try:
            root = ET.fromstring(input_xml)
        except (ET.ParseError, TypeError):
            return Outcome.failed("Brenko execution error: exit status 7")
        definitions = [e.get("uri") for e in root.iter(_NS + "def")]
        if not definitions or files[1].get("filename") != definitions[-1]:
            return Outcome.failed("Brenko execution error: exit status 7")
        output = self.output_xml if self.output_xml is not None else _reactions(input_xml)
        result = {"output_xml": b64(output)}
        if content.get("result_type") == "MODEL":
            result["esa_model"] = b64(job.files["brenko_model.esa"])
        elif content.get("result_type") == "ENGINEERING_REPORT":
            result["engineering_report"] = b64(self.report)
        return Outcome("SUCCESS", result=result)


def install(platform):
    return serve(platform, BrenkoProgram)


def reset(platform):
    restore(platform, BrenkoProgram.queue)
