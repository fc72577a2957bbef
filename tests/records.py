"""Fails when a service operation writes in a transaction and leaves no business record: every function of
services/*.cpp whose body calls transact(...) must call writeAudit(...) itself, or call one of the recorders below (a
helper or another operation that writes the record inside the caller's transaction), or be one of the few listed
exemptions, each with its reason. A recorder that is not defined or records nothing fails too, and so does an
exemption that no longer holds. The code is read as sourcetext.py reads it (comments and literals are no calls); a
function is a definition at namespace scope or in a class there, and a call is told by the name of the function.
Usage: python3 records.py --src <the src folder> [--recorders name,...] [--exempt file:function,...]
--recorders and --exempt replace the lists below: the fence's own test runs it over a folder of fixtures.
"""

import argparse
import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sourcetext  # noqa: E402

# The functions that write the record of the operation that calls them. Only names that nothing else bears: a call
# of a save( or a write( could be any other's.
RECORDERS = [
    # A document saved or posted: its record names it.
    "DocumentService::saveLines", "DocumentService::postInTransaction", "writeAndPost", "saveDocument",
    "postDocument", "saveStockDocument", "postMoveValue", "issueOne", "TradeService::saveInTransaction",
    # Operations of their own, joined in the caller's transaction.
    "ChartService::openNeeded", "CashAccountService::orderBudgetPayment", "CurrencyService::revalue",
    "TemplateService::use", "Warehousing::issue", "Warehousing::takeIn", "AssetLife::mark",
]
# "file:function" and why it writes no record of its own.
EXEMPT = [
    # Recorded by what they call, whose name is too common to list above: ChartService::write writes the record of
    # an account saved, and importCsv saves each row through save(); DocumentService::save that of a sale in
    # another country; the demo company's writer its one record; OpeningBalanceService::set that of a balance
    # removed.
    "chart.cpp:ChartService::save", "chart.cpp:ChartService::importCsv", "oss.cpp:OssService::sell",
    "demo.cpp:CompanyService::createDemo", "openings.cpp:OpeningBalanceService::remove",
    # Each row is saved by a service operation of its own (the `take` of the caller), which writes its record.
    "exchangecsv.cpp:eachRow",
    # The program's own housekeeping: it clears the side store of the content whose destruction was recorded; the
    # company file is not written.
    "attachmentkeeping.cpp:AttachmentService::removeLeftovers",
    # The new key waits aside until confirmAppCode switches the code on and writes the record; the key itself
    # never reaches the trail.
    "signin.cpp:UserService::startAppCode",
]

# Words after a function's parameter list, before its body.
_AFTER_PARAMETERS = {"const", "noexcept", "override", "final", "mutable", "volatile"}


class Function:
    __slots__ = ("file", "name", "line", "calls")

    def __init__(self, file, name, line, calls):
        self.file = file
        self.name = name  # as defined: Class::name, or name
        self.line = line
        self.calls = calls  # the names called in its body, unqualified

    def calls_any(self, names):
        own = self.name.rsplit("::", 1)[-1]
        return any(n != own and n in self.calls for n in names)


def _qualified(code, k):
    """The name whose last word is at k, with the qualifiers before it."""
    name = code.text(k)
    while code.text(k - 1) == "::" and code.tokens[k - 2].kind == "word":
        k -= 2
        name = code.text(k) + "::" + name
    return name


def _signature(code, brace):
    """The index of the word that names the function whose body opens at `brace`, or None for no function."""
    k = brace - 1
    while code.text(k) in _AFTER_PARAMETERS:
        k -= 1
    while True:
        if code.text(k) not in (")", "}") or k not in code.opening:
            return None
        word = code.opening[k] - 1
        if word < 0 or code.tokens[word].kind != "word":
            return None
        # A member initialiser: back over the list to the parameters before its colon.
        if code.text(word - 1) in (",", ":") and code.text(word - 2) in (")", "}"):
            k = word - 2
            continue
        return word


def _opener(code, brace):
    """What the brace at `brace` opens: ("namespace", None), ("class", name) or ("other", None)."""
    k = brace - 1
    while k >= 0 and code.text(k) not in (";", "{", "}"):
        if code.text(k) == "namespace":
            return "namespace", None
        if code.text(k) in ("class", "struct", "union") and code.tokens[k + 1].kind == "word":
            return "class", code.text(k + 1)
        if code.text(k) in ("(", "=", "enum"):
            break
        k -= 1
    return "other", None


def functions(rel, code):
    """The functions the file defines, and the count of transact( calls outside them."""
    found = []
    inside = 0

    def scope(start, end, owner):
        nonlocal inside
        i = start
        while i < end:
            if code.text(i) != "{":
                i += 1
                continue
            close = min(code.closing.get(i, code.n), code.n)
            word = _signature(code, i)
            if word is not None:
                name = _qualified(code, word)
                if owner and "::" not in name:
                    name = owner + "::" + name
                calls = {code.text(j) for j in range(i + 1, close)
                         if code.tokens[j].kind == "word" and code.text(j + 1) == "("}
                inside += sum(1 for j in range(i + 1, close) if code.text(j) == "transact" and code.text(j + 1) == "(")
                found.append(Function(rel, name, code.tokens[word].line, calls))
            else:
                kind, name = _opener(code, i)
                if kind == "namespace":
                    scope(i + 1, close, owner)
                elif kind == "class":
                    scope(i + 1, close, name)
            i = close + 1

    scope(0, code.n, "")
    total = sum(1 for j in range(code.n) if code.text(j) == "transact" and code.text(j + 1) == "(")
    return found, total - inside


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", required=True)
    parser.add_argument("--recorders")
    parser.add_argument("--exempt")
    args = parser.parse_args()
    recorders = sourcetext.listed(args.recorders)
    if recorders is None:
        recorders = RECORDERS
    exempt = sourcetext.listed(args.exempt)
    if exempt is None:
        exempt = EXEMPT
    shorts = [r.rsplit("::", 1)[-1] for r in recorders]

    faults = []
    every = []
    for path in sorted(glob.glob(os.path.join(args.src, "services", "*.cpp"))):
        rel = os.path.basename(path)
        found, outside = functions(rel, sourcetext.code_of(path))
        if outside:
            faults.append(f"services/{rel}: a transact( outside any function this test can read")
        every += found
    if not every:
        sys.exit(f"No function of {args.src}/services could be read.")

    for r in recorders:
        defined = [f for f in every if f.name == r]
        if not defined:
            faults.append(f"{r} is listed as a recorder and is not defined in the services")
        for f in defined:
            if "writeAudit" not in f.calls and not f.calls_any(shorts):
                faults.append(f"services/{f.file}:{f.line}: {r} is listed as a recorder and records nothing")

    used = set()
    writes = 0
    for f in every:
        if "transact" not in f.calls:
            continue
        writes += 1
        if "writeAudit" in f.calls or f.calls_any(shorts):
            continue
        key = f"{f.file}:{f.name}"
        if key in exempt:
            used.add(key)
        else:
            faults.append(f"services/{f.file}:{f.line}: {f.name} writes and leaves no record (writeAudit)")
    for e in exempt:
        if e not in used:
            faults.append(f"{e} is exempt and needs it no more: take it off the list")

    sourcetext.finish("Service writes without their record:", faults,
                      f"Each of the {writes} service functions that write in a transaction leaves its record.")


if __name__ == "__main__":
    main()
