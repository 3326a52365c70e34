"""The pindle queue: the Pindle pile-driving program, one input file in, one output file out.

Fixture on ``platform.programs["pindle"]``: ``output``, the bytes of the output file that the
worker returns as the result's "body" (empty by default). An input that is not base64 text
fails with the program's own message. ``job.input`` holds the decoded input file.
"""

from ._programs import Outcome, Program, b64, decode_base64, restore, serve

ANALYSIS_ERROR = "PINDLE analysis error"


class PindleProgram(Program):
    queue = "pindle"

    def reset(self):
        super().reset()
        self.output = b""

    def run(self, job, content):
        try:
            job.input = decode_base64(content.get("body"))
        except ValueError:
            return Outcome.failed(ANALYSIS_ERROR)
        return Outcome("SUCCESS", result={"body": b64(self.output)})


def install(platform):
    return serve(platform, PindleProgram)


def reset(platform):
    restore(platform, PindleProgram.queue)
