"""Fails when code outside services and core reads a table of the company file by SQL of its own, except the reads
listed here, and when a listed read is no longer in its file: the list only shrinks as reads move to services.
A read is a table after FROM or JOIN, or after a comma of a FROM's list, in the SQL of the code's literals as
sourcetext.py reads them. A read whose table is not in the text (FROM " + table) is a fault too.
Usage: python3 reads.py --src <the src folder> [--allowed file:table,...]
--allowed replaces the list below: the fence's own tests run it over folders of fixtures.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sourcetext  # noqa: E402

# The reads outside services and core: "file:table".
ALLOWED = [
    "app/appbackup.cpp:audit_log",
    "ui/forms/analysisforms.cpp:doc_types",
    "ui/forms/declarationforms.cpp:absences",
    "ui/forms/declarationsplitforms.cpp:employee_agreements",
    "ui/forms/salesforms.cpp:accounts",
    "ui/forms/stockforms.cpp:stock_items",
    "ui/forms/vatregimeforms.cpp:partners",
    "views/ageingviews.cpp:partners",
    "views/assistantviews.cpp:report_schedules",
    "views/cardviews.cpp:accounts",
    "views/closingviews.cpp:periods",
    "views/currencyviews.cpp:exchange_rates",
    "views/documentprinting.cpp:stock_items",
    "views/help.cpp:legal_params",
    "views/salesviews.cpp:payment_orders",
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", required=True)
    parser.add_argument("--allowed")
    args = parser.parse_args()
    allowed = sourcetext.listed(args.allowed)
    if allowed is None:
        allowed = ALLOWED

    faults = sourcetext.table_fence(args.src, allowed, sourcetext.Statement.reads,
                                    "a read outside services and core: ask the service that owns it", "read")
    sourcetext.finish("Reads outside services and core:", faults, "Outside services and core, only the listed reads.")


if __name__ == "__main__":
    main()
