"""Excel: job content, the run with its old-worker fallback, result processing and getters."""
import base64
import io
import warnings

import pytest

from lumora.core import File
from lumora.errors import ExecutionError, SpreadsheetError
from lumora.external.excel import Excel, Macro
from lumora.external.spreadsheet import DirectInputCell, DirectOutputCell, NamedInputCell, NamedOutputCell
from localplatform.workers import excel as excel_worker

from spreadsheet_books import read_back

OLD_WORKER = ("You are using an old worker, which should be replaced by a newer version.Contact LUMORA to get a "
              "new worker")
TYPED_WITH_OLD = ("It is not possible to use  typed_results=True together with an old worker. Contact LUMORA to get "
                  "a new worker")


def canned(platform, answer, **kwargs):
    return platform.workers.script("excel", result=answer, **kwargs)


def answer(success=True, key="result_v2", named=None, direct=None, workbook=b"xl", **messages):
    cells = {"filled_template": base64.b64encode(workbook).decode()}
    if success is not None:
        cells["success"] = success
    if named is not None:
        cells["named_cells"] = named
    if direct is not None:
        cells["direct_cells"] = direct
    return {key: cells, **messages}


def test_job_content_as_the_worker_received_it(platform, book):
    stream = io.BytesIO(book)
    stream.seek(0, io.SEEK_END)
    analysis = Excel(stream, named_input_cells=[NamedInputCell("length", 2)],
                     direct_input_cells=[DirectInputCell("Input", "B", 3, 1.5)], macros=[Macro("Run"), Macro(None)],
                     named_output_cells=[NamedOutputCell("area")],
                     direct_output_cells=[DirectOutputCell("Output", "A", 1)])
    analysis.execute(timeout=12)
    content = platform.workers.last.content
    assert list(content) == ["template", "input", "macros", "output", "command_execution_timeout_seconds",
                             "extension", "version", "execution_timeout"]
    assert base64.b64decode(content["template"]) == book
    assert content["input"] == {"named_cells": [{"name": "length", "value": 2}],
                                "direct_cells": [{"sheet_name": "Input", "row": 3, "column": "B", "value": 1.5}]}
    assert content["macros"] == [{"name": "Run"}, {"name": None}]
    assert content["output"] == {"named_cells": [{"name": "area"}],
                                 "direct_cells": [{"sheet_name": "Output", "row": 1, "column": "A"}]}
    assert (content["command_execution_timeout_seconds"], content["extension"], content["version"],
            content["execution_timeout"]) == (10, ".xlsm", 1, 12)


def test_defaults_and_empty_lists(platform, book):
    analysis = Excel(File.from_data(book))
    assert analysis._version == 1 and analysis._queue_name == "excel" and analysis._extension == ".xlsm"
    content = analysis._job_content
    assert content["input"] == {"named_cells": [], "direct_cells": []} and content["macros"] == []
    assert content["output"] == {"named_cells": [], "direct_cells": []}
    assert base64.b64decode(content["template"]) == book
    assert (analysis.success, analysis.error_message, analysis.result_available()) == (None, None, False)


@pytest.mark.parametrize("extension, typed, version", [
    (".xlsm", False, 1), (".xlsx", False, 2), (None, False, 2), (".xlsm", True, 2), ("xlsm", False, 2)])
def test_version(extension, typed, version):
    analysis = Excel(b"any", extension=extension, typed_results=typed)
    assert analysis._version == version
    assert Excel.__mro__[1].__name__ == "Fenwix"


def test_argument_checks():
    with pytest.raises(TypeError, match="^Argument 'extension' has incorrect type \\(expected str, got int\\)$"):
        Excel(None, extension=3)
    with pytest.raises(TypeError, match="^Argument 'command' has incorrect type"):
        Macro(3)
    assert Macro(None).serialize() == {"name": None}


def test_template_without_bytes_fails_when_the_content_is_built(platform):
    with pytest.raises(AttributeError):
        Excel(object()).execute()


def test_lists_are_shared_with_the_caller(platform, book):
    inputs = []
    analysis = Excel(io.BytesIO(book), named_input_cells=inputs)
    inputs.append(NamedInputCell("width", 1))
    assert analysis._job_content["input"]["named_cells"] == [{"name": "width", "value": 1}]


def test_old_worker_content_changes_only_input_values(book):
    cell = NamedInputCell("length", 1)
    analysis = Excel(io.BytesIO(book), named_input_cells=[cell], direct_input_cells=[DirectInputCell("S", "A", 1, 2.5)],
                     macros=[Macro("m")], named_output_cells=[NamedOutputCell("area")])
    cell.value = 7
    new = analysis._generate_job_content()._serialize()
    old = analysis._generate_job_content(use_old_worker_interface=True)._serialize()
    assert old["input"] == {"named_cells": [{"name": "length", "value": "7"}],
                            "direct_cells": [{"sheet_name": "S", "row": 1, "column": "A", "value": "2.5"}]}
    assert {k: v for k, v in old.items() if k != "input"} == {k: v for k, v in new.items() if k != "input"}


@pytest.mark.parametrize("typed, extension, area, direct", [
    (False, ".xlsm", "20", "40"), (True, ".xlsm", 20, 40), (False, ".xlsx", 20, 40)])
def test_round_trip_with_the_local_worker(platform, book, typed, extension, area, direct):
    area_cell, double_cell = NamedOutputCell("area"), DirectOutputCell("Output", "A", 1)
    analysis = Excel(io.BytesIO(book), named_input_cells=[NamedInputCell("length", 5)],
                     direct_input_cells=[DirectInputCell("Input", "B", 3, 4)],
                     named_output_cells=[area_cell], direct_output_cells=[double_cell],
                     extension=extension, typed_results=typed)
    analysis.execute()
    # The error text is made of the whole answer, also after a clean run.
    assert analysis.success is True and analysis.error_message == "unknown errors"
    assert area_cell.result == area and analysis.get_named_cell_result("area") == area
    assert analysis.get_direct_cell_result("Output", "A", 1) == direct == double_cell.result
    stream = analysis.filled_template
    assert analysis.filled_template is stream
    stream.seek(5)
    filled = analysis.get_filled_template()
    assert isinstance(filled, File) and filled.getvalue_binary() == stream.getvalue()
    workbook = read_back(filled.getvalue_binary())
    assert (workbook["Input"]["B2"].value, workbook["Input"]["B3"].value) == (5, 4)


def test_execute_again_fails_on_cells_that_hold_a_result(platform, book):
    cell = NamedInputCell("length", 5)
    area = NamedOutputCell("area")
    analysis = Excel(io.BytesIO(book), named_input_cells=[cell], named_output_cells=[area], typed_results=True)
    analysis.execute()
    first = analysis.filled_template
    cell.value = 6
    # The new answer is processed up to the output cells; a cell takes a result only once.
    with pytest.raises(AttributeError, match="^Result value should only be set once$"):
        analysis.execute()
    assert analysis.filled_template is not first and area.result == 20
    assert len(platform.workers.jobs) == 2


def test_output_cell_missing_from_the_answer_reads_as_not_available(platform):
    canned(platform, answer(named=[{"name": "a", "value": "1"}]))
    cell, missing = NamedOutputCell("a"), NamedOutputCell("b")
    analysis = Excel(io.BytesIO(), named_output_cells=[cell, missing])
    analysis.execute()
    assert analysis.get_named_cell_result("a") == "1"
    with pytest.raises(RuntimeError, match="not yet available"):
        analysis.get_named_cell_result("b")
    canned(platform, answer(named=[{"name": "b", "value": "2"}]))
    analysis.execute()
    assert cell.result == "1"  # the new answer has no value for it
    assert missing.result == "2"


def test_cells_of_one_name_all_receive_and_entries_fill_once(platform):
    first, second = NamedOutputCell("x"), NamedOutputCell("x")
    canned(platform, answer(named=[{"name": "x", "value": "v"}, {"name": "other", "value": 1}]))
    analysis = Excel(io.BytesIO(), named_output_cells=[first, second])
    analysis.execute()
    assert first.result == second.result == "v"
    canned(platform, answer(named=[{"name": "x", "value": "1"}, {"name": "x", "value": "2"}]))
    # An answer that sets one cell twice raises the cell's own error.
    first, second = NamedOutputCell("x"), NamedOutputCell("x")
    analysis = Excel(io.BytesIO(), named_output_cells=[first, second])
    with pytest.raises(AttributeError, match="^Result value should only be set once$"):
        analysis.execute()
    assert first.result == second.result == "1"
    canned(platform, answer(direct=[{"sheet_name": "S", "row": 1, "column": "A", "value": None},
                                    {"sheet_name": "S", "row": 1, "column": "A", "value": 3}]))
    direct = DirectOutputCell("S", "A", 1)
    analysis = Excel(io.BytesIO(), direct_output_cells=[direct])
    analysis.execute()
    assert direct.result == 3


def test_false_verdict(platform):
    canned(platform, answer(success=False, warning_message="low memory", error_message="macro failed"))
    cell = NamedOutputCell("x")
    analysis = Excel(io.BytesIO(), named_output_cells=[cell])
    text = "Warning: low memory \nError: macro failed"
    with pytest.raises(RuntimeError) as caught:
        analysis.execute()
    assert str(caught.value) == "External Excel run failed: " + text
    assert analysis.success is False and analysis.error_message == text and analysis.result_available()
    with pytest.raises(SpreadsheetError, match="^Execute calculation first before trying to get the filled template$"):
        analysis.filled_template
    with pytest.raises(SpreadsheetError):
        analysis.get_filled_template()
    with pytest.raises(RuntimeError, match="not yet available"):
        cell.result


def test_false_verdict_without_messages(platform):
    canned(platform, answer(success=False, warning_message="", error_message=""))
    with pytest.raises(RuntimeError, match="^External Excel run failed: unknown errors$"):
        Excel(io.BytesIO()).execute()


def test_answer_without_a_verdict_is_processed(platform):
    canned(platform, answer(success=None, named=[{"name": "x", "value": "1"}], error_message="worker stopped"))
    cell = NamedOutputCell("x")
    analysis = Excel(io.BytesIO(), named_output_cells=[cell])
    analysis.execute()
    assert analysis.success is None and analysis.error_message == "Error: worker stopped"
    assert cell.result == "1" and analysis.filled_template.getvalue() == b"xl"


def test_warning_of_a_successful_run_is_kept(platform):
    canned(platform, answer(warning_message="slow"))
    analysis = Excel(io.BytesIO())
    analysis.execute()
    assert analysis.success is True and analysis.error_message == "Warning: slow \n"


def test_answer_with_both_keys_needs_one_run(platform, recwarn):
    canned(platform, {**answer(named=[{"name": "x", "value": "new"}]),
                      **answer(key="result", named=[{"name": "x", "value": "old"}])})
    cell = NamedOutputCell("x")
    Excel(io.BytesIO(), named_output_cells=[cell]).execute()
    assert cell.result == "new" and len(platform.workers.jobs) == 1 and len(recwarn) == 0


def test_old_worker_fallback(platform, book):
    excel_worker.script(platform, old=True)
    area = NamedOutputCell("area")
    analysis = Excel(io.BytesIO(book), named_input_cells=[NamedInputCell("length", 5), NamedInputCell("width", 2.5)],
                     named_output_cells=[area])
    with pytest.warns(UserWarning) as caught:
        analysis.execute()
    assert [str(w.message) for w in caught if w.category is UserWarning] == [OLD_WORKER]
    first, second = platform.workers.jobs
    assert [c["value"] for c in first.content["input"]["named_cells"]] == [5, 2.5]
    assert [c["value"] for c in second.content["input"]["named_cells"]] == ["5", "2.5"]
    assert second.content["version"] == first.content["version"] == 1
    assert area.result == "12.5" and analysis.success is True
    assert "_generate_job_content" not in vars(analysis)
    # Every run starts with the content for a current worker (the output cell, which holds a
    # result already, then refuses the new one).
    with pytest.warns(UserWarning), pytest.raises(AttributeError, match="^Result value should only be set once$"):
        analysis.execute()
    assert [c["value"] for c in platform.workers.jobs[2].content["input"]["named_cells"]] == [5, 2.5]


def test_typed_results_with_an_old_worker_refused_after_the_second_run(platform, book):
    excel_worker.script(platform, old=True)
    analysis = Excel(io.BytesIO(book), typed_results=True)
    with pytest.warns(UserWarning, match="old worker"):
        with pytest.raises(ValueError, match=f"^{TYPED_WITH_OLD}$"):
            analysis.execute()
    first, second = platform.workers.jobs
    assert second.content["version"] == first.content["version"] == 2
    assert "_generate_job_content" not in vars(analysis)
    with pytest.raises(ValueError, match=f"^{TYPED_WITH_OLD}$"):
        analysis._process_result(use_old_worker_interface=True)


def test_failing_second_run_leaves_the_analysis_as_it_was(platform):
    served = []

    def old_answer(job):
        if not served:  # the second job of the fallback is refused
            platform.inject("POST", "jobs/excel/", status=503, times=1)
        served.append(job)
        return answer(key="result")

    canned(platform, old_answer)
    analysis = Excel(io.BytesIO(), named_input_cells=[NamedInputCell("n", 1)])
    with pytest.warns(UserWarning):
        with pytest.raises(ConnectionError, match="External program is not accessible"):
            analysis.execute()
    assert "_generate_job_content" not in vars(analysis)
    with pytest.warns(UserWarning):
        analysis.execute()
    values = [job.content["input"]["named_cells"][0]["value"] for job in platform.workers.jobs]
    assert values == [1, 1, "1"]


@pytest.mark.parametrize("message, raised", [
    ("Error running macro Calculate: division by zero", ExecutionError),
    ("Filling named cell length failed", ExecutionError),
    ("Filling direct cell ('S', 'A', 1) failed", ExecutionError),
    ("Error running macroCalculate", None),
    ("error running macro Calculate", None),
    ("", None),
])
def test_worker_failure_messages(platform, message, raised):
    canned(platform, {}, status="FAILURE", message=message)
    with pytest.raises(ExecutionError) as caught:
        Excel(io.BytesIO()).execute()
    expected = message if raised else "Something went wrong during the execution."
    assert str(caught.value) == expected


def test_handle_execution_error_directly():
    analysis = Excel(io.BytesIO())
    assert analysis._handle_execution_error(None) is None
    with pytest.raises(TypeError, match="Argument 'message' has incorrect type"):
        analysis._handle_execution_error(3)


@pytest.mark.parametrize("content, text", [
    ({}, "unknown errors"),
    ({"warning_message": "", "error_message": ""}, "unknown errors"),
    ({"warning_message": "w"}, "Warning: w \n"),
    ({"error_message": "e"}, "Error: e"),
    ({"warning_message": "w", "error_message": "e"}, "Warning: w \nError: e"),
    ({"warning_message": None}, "Warning: None \n"),
])
def test_create_error_string(content, text):
    assert Excel._create_error_string(content) == text


def test_create_error_string_needs_a_map():
    with pytest.raises(TypeError, match="Argument 'result_content' has incorrect type"):
        Excel._create_error_string([])


def test_getters_before_execute():
    analysis = Excel(io.BytesIO(), named_output_cells=[NamedOutputCell("x")])
    with pytest.raises(RuntimeError, match=r"^\[Excel\] Execute first before trying to get results$"):
        analysis.get_named_cell_result("x")
    with pytest.raises(RuntimeError, match=r"^\[Excel\] Execute first before trying to get results$"):
        analysis.get_direct_cell_result("S", "A", 1)
    with pytest.raises(RuntimeError, match=r"^\[Excel\] Run execute first$"):
        analysis._process_result()
    with pytest.raises(SpreadsheetError):
        analysis.filled_template


def test_getters_look_among_the_given_cells(platform):
    canned(platform, answer(direct=[{"sheet_name": "Sheet1", "row": 3, "column": "B", "value": "v"}]))
    analysis = Excel(io.BytesIO(), direct_output_cells=[DirectOutputCell("Sheet1", "B", 3)])
    analysis.execute()
    assert analysis.get_direct_cell_result("Sheet1", "B", 3) == "v"
    with pytest.raises(RuntimeError, match=r"^\[Excel\] Cell with signature \(Sheet1, B, 3\) could not be found in output$"):
        analysis.get_direct_cell_result("Sheet1", "B", "3")
    with pytest.raises(RuntimeError, match=r"^\[Excel\] Cell with name None could not be found in output$"):
        analysis.get_named_cell_result(None)
    with pytest.raises(TypeError, match="Argument 'sheet_name' has incorrect type"):
        analysis.get_direct_cell_result(1, "B", 3)


def test_failed_job_keeps_the_earlier_answer(platform):
    canned(platform, answer(named=[{"name": "x", "value": "1"}]))
    cell = NamedOutputCell("x")
    analysis = Excel(io.BytesIO(), named_output_cells=[cell])
    analysis.execute()
    held = analysis._result_content
    canned(platform, {}, status="FAILURE", message="Error running macro M")
    with pytest.raises(ExecutionError):
        analysis.execute()
    assert analysis._result_content is held and cell.result == "1"


@pytest.mark.parametrize("section", ["result_v2", "result"])
def test_missing_filled_template_is_a_key_error_naming_it(platform, section):
    canned(platform, {section: {"success": True}})
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", UserWarning)  # the old worker's, for "result"
        with pytest.raises(KeyError) as raised:
            Excel(io.BytesIO()).execute()
    assert raised.value.args == (f'The worker\'s answer holds no "filled_template" in "{section}"',)


@pytest.mark.parametrize("entries, message", [
    ({"named_cells": [{"name": "y", "value": "2"}, {"name": "x"}]},
     'Entry 1 of "named_cells" in the worker\'s answer holds no "value"'),
    ({"direct_cells": [{"sheet_name": "S", "row": 1, "column": "A"}]},
     'Entry 0 of "direct_cells" in the worker\'s answer holds no "value"'),
])
def test_a_matching_entry_without_a_value_is_a_key_error_naming_it(platform, entries, message):
    content = answer()
    content["result_v2"].update(entries)
    canned(platform, content)
    analysis = Excel(io.BytesIO(), named_output_cells=[NamedOutputCell("x")],
                     direct_output_cells=[DirectOutputCell("S", "A", 1)])
    with pytest.raises(KeyError) as raised:
        analysis.execute()
    assert raised.value.args == (message,)


@pytest.mark.parametrize("body", ["abc", "abcde", "é", None, 5, ["eGw="]])
def test_filled_template_that_is_not_base64_is_the_decoders_error(platform, body):
    try:
        base64.b64decode(body)
    except Exception as error:
        expected = error
    content = answer(named=[{"name": "x", "value": "1"}])
    content["result_v2"]["filled_template"] = body
    canned(platform, content)
    cell = NamedOutputCell("x")
    analysis = Excel(io.BytesIO(), named_output_cells=[cell])
    with pytest.raises(Exception) as error:
        analysis.execute()
    assert type(error.value) is type(expected) and error.value.args == expected.args
    assert error.value.__cause__ is None and type(error.value.__context__) is type(expected.__context__)
    # Processing stopped there: the verdict is kept, no workbook and no cell value.
    assert analysis.success is True and analysis.result_available()
    with pytest.raises(SpreadsheetError, match="^Execute calculation first"):
        analysis.filled_template
    with pytest.raises(RuntimeError, match="not yet available"):
        cell.result
