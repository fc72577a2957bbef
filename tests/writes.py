"""Fails when code outside services and core writes to the company file by SQL of its own, except the writes listed
here, when a listed write is on a table the audit capture of core/audit.cpp does not watch, and when a listed write
is no longer in its file. The SQL is that of the code's literals as sourcetext.py reads them: INSERT [OR ...] INTO,
REPLACE INTO, DELETE FROM, UPDATE [OR ...] ... SET, and a change of the schema. A write whose table is not in the
text (INSERT INTO " + table) is a fault too.
Usage: python3 writes.py --src <the src folder> [--audit <audit.cpp>] [--allowed file:table,...]
--allowed replaces the list below, and --audit names another file of the audited tables (default SRC/core/audit.cpp):
the fence's own tests run it over folders of fixtures.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sourcetext  # noqa: E402

# The writes outside services and core: "file:table". None now: a form that saves through several services joins
# them in one transaction and leaves the SQL to them.
ALLOWED = []


def audited(path):
    """The tables under the audit capture."""
    tables = re.findall(r'(?:all|updatesOnly|noInserts)\(QStringLiteral\("([a-z_]+)"\)', sourcetext.read(path))
    if len(tables) < 10:
        sys.exit(f"The audited tables of {path} could not be read ({len(tables)} found): the list changed its "
                 "shape, and this test must read the new one.")
    return set(tables)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", required=True)
    parser.add_argument("--audit")
    parser.add_argument("--allowed")
    args = parser.parse_args()
    allowed = sourcetext.listed(args.allowed)
    if allowed is None:
        allowed = ALLOWED
    tables = audited(args.audit or os.path.join(args.src, "core", "audit.cpp"))

    faults = sourcetext.table_fence(
        args.src, allowed, sourcetext.Statement.writes,
        "a write outside services and core: call the service that owns it", "written",
        listed_fault=lambda table: None if table in tables else "the table is not under the audit capture",
        more=lambda statement: [(pos, f"{shown} (a change of the schema belongs to a migration)")
                                for pos, shown in statement.schema_changes()])
    sourcetext.finish("Writes outside services and core:", faults,
                      "Outside services and core, only the listed writes on audited tables.")


if __name__ == "__main__":
    main()
