"""Runs a generic analysis on the local platform's generic worker and prints its output.

``main(platform)`` configures the worker's executable key "wordcount" (a small Python program
that counts the lines, words and characters of "input.txt" and writes them to "output.txt"),
points the job context at the platform, sends the analysis with one input file and prints the
output file the worker sent back.
"""

import os
import sys

WORDCOUNT = """
text = open("input.txt", encoding="utf-8").read()
with open("output.txt", "w", encoding="utf-8") as out:
    out.write(f"{len(text.splitlines())} lines, {len(text.split())} words, {len(text)} characters\\n")
"""

INPUT = """The bridge spans the river in three fields.
Each field carries a deck of prestressed concrete.
"""


def main(platform, out=sys.stdout):
    platform.programs["generic"].executables["wordcount"] = [sys.executable, "-c", WORDCOUNT]
    os.environ["LUMORA_API_URL"] = platform.url
    os.environ["LUMORA_JOB_TOKEN"] = platform.token
    from lumora import core

    core._reset_context()
    from lumora.core import File
    from lumora.external.generic import GenericAnalysis

    analysis = GenericAnalysis(files=[("input.txt", File.from_data(INPUT))], executable_key="wordcount",
                               output_filenames=["output.txt"])
    analysis.execute(timeout=60)
    output = analysis.get_output_file("output.txt")
    print("Generic analysis on the local worker (executable key 'wordcount'):", file=out)
    print("  input.txt -> output.txt: " + output.getvalue().decode("utf-8").strip(), file=out)
