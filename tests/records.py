"""Fails when a service operation writes and leaves no business record. A function of services/*.cpp writes when
it calls transact(...) or transactPlacing(...), when it opens a Transaction of core/database.h itself, or when it
runs SQL that writes (INSERT, REPLACE, UPDATE or DELETE, in its body or in a value of its file that it names) in no
transaction of its own and no function of the services names it (a helper, called by another or named in a table of
hooks, writes inside its caller's transaction, whose record its caller writes). Such a function must call
writeAudit(...) itself, or call one of the recorders below (a helper or another operation that writes the record
inside the caller's transaction), or be one of the few listed exemptions, each with its reason. A function of
core/*.cpp that opens a Transaction of its own is held to the same rule, and so is a Transaction held by a class of
either folder (its constructor opens it, "file:Class" on the list). A recorder that is not defined or records nothing
fails too, and so does an exemption that no longer holds. The code is read as sourcetext.py reads it (comments and
literals are no calls); a function is a definition at namespace scope or in a class there, and a call is told by the
name of the function.
Not seen: a function defined in a header, SQL that a macro or a printf-like call puts together, SQL read from a
file, and the writes of a QSqlTableModel.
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
    # A file for the revenue agency: its log row and its record, in the transaction that names the file.
    "DeclarationService::logFile",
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
    # The schema and the capture themselves, no operation of a user: making and upgrading the schema (under the write
    # lock its class holds), and installing the capture's triggers at opening; the changes found pending then are
    # filed by recordUnclaimed, under the system actor.
    "core/database.cpp:SchemaLock", "core/audit.cpp:ensureCapture",
]

# Words after a function's parameter list, before its body.
_AFTER_PARAMETERS = {"const", "noexcept", "override", "final", "mutable", "volatile"}


class Function:
    __slots__ = ("file", "name", "line", "calls", "start", "end")

    def __init__(self, file, name, line, calls, start, end):
        self.file = file
        self.name = name  # as defined: Class::name, or name
        self.line = line
        self.calls = calls  # the names called in its body, unqualified
        self.start = start  # the tokens of its body
        self.end = end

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
                found.append(Function(rel, name, code.tokens[word].line, calls, i + 1, close))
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


def _writes_sql(text):
    return bool(sourcetext.Statement(text).writes())


def _opens_transaction(code, start, end):
    """Whether the tokens from start to end declare a Transaction of core/database.h: Transaction tx(...)."""
    return any(code.text(k) == "Transaction" and code.tokens[k + 1].kind == "word" and code.text(k + 2) in (
        "(", "{", ";") and code.text(k - 1) not in ("::", ".", "->") for k in range(start, min(end, code.n - 2)))


def _write_constants(code, found, writing):
    """The names of the file's values outside its functions that hold SQL that writes (a statement kept as a
    constant of the file): const QString Insert = QStringLiteral("INSERT ..."), or with braces. `writing` is the
    first token of each text of the file that writes."""
    inside = [(f.start, f.end) for f in found]
    names = set()
    for first in writing:
        if any(a <= first < b for a, b in inside):
            continue
        k = first - 1
        while k >= 0 and code.text(k) in ("=", "(", "{"):
            k -= 1
        if k >= 0 and code.tokens[k].kind == "word":
            names.add(code.text(k))
    return names


class Writer:
    """What a function does that writes: its transaction, its own Transaction, its SQL that writes."""

    __slots__ = ("function", "transacts", "opens", "sql", "records", "self_mentions")

    def __init__(self, function, code, constants, writing, shorts):
        f = function
        self.function = f
        self.transacts = "transact" in f.calls or "transactPlacing" in f.calls
        self.opens = _opens_transaction(code, f.start, f.end)
        words = {code.text(j) for j in range(f.start, f.end) if code.tokens[j].kind == "word"}
        own = f.name.rsplit("::", 1)[-1]
        self.self_mentions = sum(1 for j in range(f.start, f.end) if code.text(j) == own)
        self.sql = bool(words & constants) or any(f.start <= first < f.end for first in writing)
        self.records = "writeAudit" in f.calls or f.calls_any(shorts)


def read(folder, prefix, keyed):
    """(name, code, functions, writing) of each .cpp file of folder, `writing` the first token of each of its texts
    that holds SQL that writes; and the faults of a transact( outside its functions."""
    faults = []
    files = []
    for path in sorted(glob.glob(os.path.join(folder, "*.cpp"))):
        rel = os.path.basename(path)
        code = sourcetext.code_of(path)
        found, outside = functions(keyed(rel), code)
        if outside:
            faults.append(f"{prefix}/{rel}: a transact( outside any function this test can read")
        files.append((rel, code, found, [c.first for c in code.sql() if _writes_sql(c.text)]))
    return files, faults


def held_outside(rel, code, found):
    """(line, class) of each Transaction declared outside the functions of the file: a member of a class, whose
    constructor opens it."""
    bodies = [(f.start, f.end) for f in found]
    held = []
    for k in range(code.n - 2):
        if code.texts[k] != "Transaction" or not _opens_transaction(code, k, k + 1) or any(
                a <= k < b for a, b in bodies):
            continue
        owner = ""
        j = code.enclosing[k]
        if j >= 0:
            kind, name = _opener(code, j)
            owner = name if kind == "class" else ""
        held.append((code.tokens[k].line, owner or "?"))
    return held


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

    read_services, faults = read(os.path.join(args.src, "services"), "services", lambda rel: rel)
    read_core, core_faults = read(os.path.join(args.src, "core"), "core", lambda rel: "core/" + rel)
    faults += core_faults
    services = []
    # How often each name is written in the services: a function named elsewhere than at its definitions and in
    # its own body (called by another, or in a table of hooks) is a helper that may write inside its caller's
    # transaction, under its caller's record.
    mentioned = {}
    for _, code, found, writing in read_services:
        constants = _write_constants(code, found, writing)
        services += [Writer(f, code, constants, writing, shorts) for f in found]
        for t in code.tokens:
            if t.kind == "word":
                mentioned[t.text] = mentioned.get(t.text, 0) + 1
    core = [Writer(f, code, set(), [], shorts) for _, code, found, _ in read_core for f in found]
    every = [w.function for w in services]
    if not every:
        sys.exit(f"No function of {args.src}/services could be read.")
    definitions = {}
    for w in services:
        own = w.function.name.rsplit("::", 1)[-1]
        definitions[own] = definitions.get(own, 0) + 1 + w.self_mentions

    for r in recorders:
        defined = [f for f in every if f.name == r]
        if not defined:
            faults.append(f"{r} is listed as a recorder and is not defined in the services")
        for f in defined:
            if "writeAudit" not in f.calls and not f.calls_any(shorts):
                faults.append(f"services/{f.file}:{f.line}: {r} is listed as a recorder and records nothing")

    used = set()
    writes = 0

    def judge(w, folder, what):
        nonlocal writes
        f = w.function
        writes += 1
        if w.records:
            return
        key = f"{f.file}:{f.name}"
        if key in exempt:
            used.add(key)
        else:
            faults.append(f"{folder}/{f.file.split('/')[-1]}:{f.line}: {f.name} {what} and leaves no record "
                          "(writeAudit)")

    for w in services:
        own = w.function.name.rsplit("::", 1)[-1]
        if w.transacts:
            judge(w, "services", "writes")
        elif w.opens:
            judge(w, "services", "opens a Transaction of its own")
        elif w.sql and mentioned.get(own, 0) <= definitions[own]:
            judge(w, "services", "writes in no transaction")
    for w in core:
        if w.opens:
            judge(w, "core", "opens a Transaction of its own")
    for folder, files in (("services", read_services), ("core", read_core)):
        for rel, code, found, _ in files:
            for line, owner in held_outside(rel, code, found):
                key = f"{'' if folder == 'services' else 'core/'}{rel}:{owner}"
                writes += 1
                if key in exempt:
                    used.add(key)
                else:
                    faults.append(f"{folder}/{rel}:{line}: {owner} holds a Transaction of its own, which this test "
                                  "cannot follow to its record")
    for e in exempt:
        if e not in used:
            faults.append(f"{e} is exempt and needs it no more: take it off the list")

    sourcetext.finish("Service writes without their record:", faults,
                      f"Each of the {writes} service and core functions that write leaves its record.")


if __name__ == "__main__":
    main()
