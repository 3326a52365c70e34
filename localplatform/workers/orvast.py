"""The orvast queue: the Orvast slope-stability program (input .stix; outputs such as .stix).

Tests set its output files on ``platform.programs["orvast"]`` (see ``_programs.DudozizProgram``).
"""

from ._programs import DudozizProgram, restore, serve


class OrvastProgram(DudozizProgram):
    queue = "orvast"


def install(platform):
    return serve(platform, OrvastProgram)


def reset(platform):
    restore(platform, OrvastProgram.queue)
