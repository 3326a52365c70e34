"""The tevlin queue: the Tevlin slope-stability program (input .sti; outputs such as .sto, .err).

Tests set its output files on ``platform.programs["tevlin"]`` (see ``_programs.DudozizProgram``).
"""

from ._programs import DudozizProgram, restore, serve


class TevlinProgram(DudozizProgram):
    queue = "tevlin"


def install(platform):
    return serve(platform, TevlinProgram)


def reset(platform):
    restore(platform, TevlinProgram.queue)
