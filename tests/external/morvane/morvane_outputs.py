"""Synthetic Morvane output files built from the reader patterns."""


def header(version="19.1.2", model="1", model_name="Tension piles", main="0", sub="1", nl="\n"):
    return nl.join(["[VERSION EXTERNALS]", f"REZIvuzevudivAror.dll={version}", "[END OF VERSION EXTERNALS]",
                    "[MODEL]", f"{model} : Model = {model_name}", "[END OF MODEL]",
                    "[CALCULATIONTYPE]", f"    {main} : Main calculationtype = ", f"    {sub} : Sub calculationtype",
                    "[END OF CALCULATIONTYPE]"]) + nl


def dump(body, nl="\n", opening="[DUMPFILE]", closing="[END OF DUMPFILE]"):
    return "[END OF INPUT DATA]" + nl + opening + nl + body + nl + closing + nl


def table(name, columns, rows, nl="\n"):
    return nl.join([f"[{name}]", "[TABLE]", "[COLUMN INDICATION]", *columns, "[END OF COLUMN INDICATION]",
                    "[DATA]", *rows, "[END OF DATA]", "[END OF TABLE]", f"[END OF {name}]"]) + nl


def file(body, nl="\n", **head):
    return header(nl=nl, **head) + "[INPUT DATA]" + nl + "x" + nl + dump(body, nl)


TENSION_PARAMETERS = ["[CALCULATION PARAMETERS TENSION PILES]", "      1.20 : First factor",
                      "     25.00 : Second value", "      1.50 : First factor",
                      "[END OF CALCULATION PARAMETERS TENSION PILES]"]

V17_RESULTS = ["[EXAMPLE RESULTS]", "CPT-01", "PT-A", "   PILE GROUP 1", "     2 : Number of piles in group",
               "     1", "     2", "     2 : Number of data rows", "Level   Force   Check", "-12.00  150.5   yes",
               "-13.00  162.0   no", "", "PT-B", "   PILE GROUP 2", "     1 : Number of piles in group", "     3",
               "     1 : Number of data rows", "Level   Force   Check", "-12.50  98.0    yes", "",
               "[END OF EXAMPLE RESULTS]"]
