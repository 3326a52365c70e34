"""The wandro queue: the Wandro sheet-piling program (input .shi; outputs such as .shd, .shs, .shl, .sho, .err).

Tests set its output files on ``platform.programs["wandro"]`` (see ``_programs.DudozizProgram``).
"""

from ._programs import DudozizProgram, restore, serve


class WandroProgram(DudozizProgram):
    queue = "wandro"


def install(platform):
    return serve(platform, WandroProgram)


def reset(platform):
    restore(platform, WandroProgram.queue)
