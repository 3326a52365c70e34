"""The zomek queue: the Zomek program, which carries out a list of actions on a model.

The worker reads the job's model, its list of action identifiers ("actions.json") and one
configuration per action ("config<n>.json"), and answers with one zip archive under
"model" -> "body": the model after the actions ("results.zmx") and, for every load case or
combination that a write-results action (identifier 4) names, "<FilenamePrefix>_<n>.json".

Fixtures on ``platform.programs["zomek"]``:
    ``model``: bytes of "results.zmx" (None: the input model as it came).
    ``summaries``: load case or combination number -> summary (bytes, text, or a JSON-ready
        value written as JSON). A write-results action without "Loads" writes all of them; one
        that names a number without a summary fails the analysis.
    ``members``: further archive members, name -> bytes.
``job.input`` holds {"model": bytes, "actions": [identifiers], "configs": [maps]}.
"""

import io
import json
import zipfile

from ._programs import Outcome, Program, b64, decode_base64, json_bytes, restore, serve

INPUT_ERROR = "Error creating ZOMEK input"
ANALYSIS_ERROR = "Error running ZOMEK analysis"
ACTIONS = {0, 4, 5}  # energy optimisation, write results, copy nodal load


def _file(entry, filename, kind):
    if not isinstance(entry, dict) or entry.get("filename") != filename or entry.get("type") != kind:
        raise ValueError(f"expected the file {filename}")
    return decode_base64(entry.get("body"))


class ZomekProgram(Program):
    queue = "zomek"

    def reset(self):
        super().reset()
        self.model = None
        self.summaries = {}
        self.members = {}

    def _read(self, content):
        model = _file(content.get("model"), "input.zmx", "zmx")
        actions = json.loads(_file(content.get("actions"), "actions.json", "json"))
        configs = content.get("zomek_configs")
        if not isinstance(actions, list) or not isinstance(configs, list) or len(actions) != len(configs):
            raise ValueError("one configuration per action")
        configs = [json.loads(_file(entry, f"config{n}.json", "json")) for n, entry in enumerate(configs, 1)]
        if any(action not in ACTIONS for action in actions) or not all(isinstance(c, dict) for c in configs):
            raise ValueError("unknown action")
        return {"model": model, "actions": actions, "configs": configs}

    def run(self, job, content):
        try:
            job.input = self._read(content)
        except ValueError:
            return Outcome.failed(INPUT_ERROR)
        members = {"results.zmx": job.input["model"] if self.model is None else self.model}
        for action, config in zip(job.input["actions"], job.input["configs"]):
            if action != 4:
                continue
            loads = config.get("Loads") or sorted(self.summaries)
            for number in loads:
                if number not in self.summaries:
                    return Outcome.failed(ANALYSIS_ERROR)
                members[f"{config.get('FilenamePrefix', 'summary')}_{number}.json"] = json_bytes(self.summaries[number])
        members.update(self.members)
        archive = io.BytesIO()
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as out:
            for name, data in members.items():
                out.writestr(name, data)
        return Outcome("SUCCESS", result={"model": {"body": b64(archive.getvalue())}})


def install(platform):
    return serve(platform, ZomekProgram)


def reset(platform):
    restore(platform, ZomekProgram.queue)
