"""The kestrum queue: the Kestrum settlement program (input .sli; outputs .sld, .slo, .error.log, .err).

Tests and the demo set the result files on ``platform.programs["kestrum"]``: ``outputs`` maps an
extension to the bytes of that output file (returned as "files", in that order), or ``body`` is
the single output file (see ``_programs.DudozizProgram``). ``job.input`` holds the decoded .sli.
"""

from ._programs import DudozizProgram, restore, serve


class KestrumProgram(DudozizProgram):
    queue = "kestrum"


def install(platform):
    return serve(platform, KestrumProgram)


def reset(platform):
    restore(platform, KestrumProgram.queue)
