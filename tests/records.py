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
literals are no calls); a function is a definition at namespace scope or in a class there. A call of a recorder is told
by its qualified name: Class::name(...), a call on an object whose type is the class (an object declared in the
calling function or among its parameters, Class{...}.name(...), this->name(...)), or a plain name(...) in a member of
the class; a recorder with no class is a plain call or one qualified by a namespace. A call of the same name on an
object of another type, or of a type this test cannot read (a member of a class), is no record.
Not seen: a function defined in a header, SQL that a macro or a printf-like call puts together, SQL read from a
file, and the writes of a QSqlTableModel.
Usage: python3 records.py --src <the src folder> [--recorders name,...] [--exempt file:function,...]
--recorders and --exempt replace the lists below: the fence's own test runs it over a folder of fixtures.
"""

import argparse
import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sourcetext  # noqa: E402

# The functions that write the record of the operation that calls them, by their qualified names: a call counts by
# its class, so a recorder's name may be a common one.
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
    # another country; the demo company's writer its one record; OpeningBalanceService::set those of a balance
    # removed or moved.
    "chart.cpp:ChartService::save", "chart.cpp:ChartService::importCsv", "oss.cpp:OssService::sell",
    "demo.cpp:CompanyService::createDemo", "openings.cpp:OpeningBalanceService::remove",
    "openings.cpp:OpeningBalanceService::move", "openings.cpp:OpeningBalanceService::add",
    # Each row is saved by a service operation of its own (the `take` of the caller), which writes its record.
    "exchangecsv.cpp:eachRow",
    # The program's own housekeeping: it clears the side store of the content whose destruction was recorded; the
    # company file is not written.
    "attachmentkeeping.cpp:AttachmentService::removeLeftovers",
    # The program's own note of a file it placed in the user's folder, read by the erasure of the persons it names;
    # the books are not written, and handing the document to the mail program writes its own record.
    "preparedfiles.cpp:recordFile",
    # The new key waits aside until confirmAppCode switches the code on and writes the record; the key itself
    # never reaches the trail.
    "signin.cpp:UserService::startAppCode",
    # A trial of the whole credit note, to read the VAT entries it would get: its write always answers a refusal, so
    # nothing it writes stays, and the issue it tries writes its own record.
    "documentnotes.cpp:DocumentService::creditNoteLedger",
    # The schema and the capture themselves, no operation of a user: making and upgrading the schema (under the write
    # lock its class holds), and installing the capture's triggers at opening; the changes found pending then are
    # filed by recordUnclaimed, under the system actor.
    "core/database.cpp:SchemaLock", "core/audit.cpp:ensureCapture",
]

# Words after a function's parameter list, before its body.
_AFTER_PARAMETERS = {"const", "noexcept", "override", "final", "mutable", "volatile"}


class Function:
    __slots__ = ("file", "name", "line", "calls", "start", "end", "sig", "qualified")

    def __init__(self, file, name, line, calls, start, end, sig):
        self.file = file
        self.name = name  # as defined: Class::name, or name
        self.line = line
        self.calls = calls  # the names called in its body, unqualified
        self.start = start  # the tokens of its body
        self.end = end
        self.sig = sig  # the token of its name, before its parameters
        self.qualified = set()  # the calls of its body by their qualified names, as far as they can be told

    @property
    def owner(self):
        return self.name.rsplit("::", 1)[0] if "::" in self.name else ""

    def calls_any(self, recorders):
        return any(r != self.name and r in self.qualified for r in recorders)


# Words before a name that are no type of a declaration.
_NOT_TYPES = {"return", "else", "case", "throw", "new", "delete", "co_return", "and", "or", "not", "const", "auto"}


def _declared_type(code, name, lo, hi):
    """The type of the object `name` as declared last between the tokens lo and hi (a local, a parameter, a lambda's
    parameter): Type name(...), Type &name, const Type *name = ..., auto name = Type(...); None when not found."""
    for k in range(hi - 1, lo - 1, -1):
        if code.texts[k] != name or code.text(k + 1) not in ("(", "{", "=", ";", ",", ")", "[", ":"):
            continue
        p = k - 1
        while code.text(p) in ("&", "*", "&&", "const"):
            p -= 1
        if code.text(p) == ">":
            depth = 0
            while p > lo:
                depth += {">": 1, ">>": 2, "<": -1}.get(code.text(p), 0)
                if depth <= 0:
                    break
                p -= 1
            p -= 1
        if p < lo or code.tokens[p].kind != "word" or code.text(p - 1) in (".", "->"):
            continue
        if code.text(p) == "auto" and code.text(k + 1) == "=" and code.tokens[k + 2].kind == "word":
            return code.text(k + 2)
        if code.text(p) not in _NOT_TYPES:
            return code.text(p)
    return None


def _qualified_calls(code, f, classes):
    """The calls of f's body by their qualified names: Class::name for a call told to be of the class, name for a
    plain call or one qualified by a namespace."""
    found = set()
    owner = f.owner.rsplit("::", 1)[-1]
    for j in range(f.start, f.end):
        if code.tokens[j].kind != "word" or code.text(j + 1) != "(":
            continue
        name = code.texts[j]
        before = code.text(j - 1)
        if before == "::":
            qualifier = code.text(j - 2)
            found.add(f"{qualifier}::{name}")
            if qualifier not in classes:
                found.add(name)
        elif before in (".", "->"):
            r = j - 2
            if code.text(r) == "this":
                if owner:
                    found.add(f"{owner}::{name}")
            elif code.text(r) in (")", "}") and r in code.opening:
                made = code.opening[r] - 1
                if made >= 0 and code.tokens[made].kind == "word" and code.texts[made] in classes:
                    found.add(f"{code.texts[made]}::{name}")
            elif code.tokens[r].kind == "word" and code.text(r - 1) not in (".", "->"):
                kind = _declared_type(code, code.texts[r], f.sig, r)
                if kind:
                    found.add(f"{kind}::{name}")
        else:
            found.add(name)
            if owner:
                found.add(f"{owner}::{name}")
    return found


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
                found.append(Function(rel, name, code.tokens[word].line, calls, i + 1, close, word))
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

    def __init__(self, function, code, constants, writing, recorders):
        f = function
        self.function = f
        self.transacts = "transact" in f.calls or "transactPlacing" in f.calls
        self.opens = _opens_transaction(code, f.start, f.end)
        words = {code.text(j) for j in range(f.start, f.end) if code.tokens[j].kind == "word"}
        own = f.name.rsplit("::", 1)[-1]
        self.self_mentions = sum(1 for j in range(f.start, f.end) if code.text(j) == own)
        self.sql = bool(words & constants) or any(f.start <= first < f.end for first in writing)
        self.records = "writeAudit" in f.calls or f.calls_any(recorders)


_CLASS = re.compile(r"\b(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(?:final\s*)?[:{]")


def classes_of(folders):
    """The names of the classes and structs the headers and sources of the folders define."""
    names = set()
    for folder in folders:
        for path in glob.glob(os.path.join(folder, "*.h")) + glob.glob(os.path.join(folder, "*.cpp")):
            names.update(_CLASS.findall(sourcetext.read(path)))
    return names


def read(folder, prefix, keyed, classes):
    """(name, code, functions, writing) of each .cpp file of folder, `writing` the first token of each of its texts
    that holds SQL that writes; and the faults of a transact( outside its functions."""
    faults = []
    files = []
    for path in sorted(glob.glob(os.path.join(folder, "*.cpp"))):
        rel = os.path.basename(path)
        code = sourcetext.code_of(path)
        found, outside = functions(keyed(rel), code)
        for f in found:
            f.qualified = _qualified_calls(code, f, classes)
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
    folders = [os.path.join(args.src, "services"), os.path.join(args.src, "core")]
    classes = classes_of(folders)
    read_services, faults = read(folders[0], "services", lambda rel: rel, classes)
    read_core, core_faults = read(folders[1], "core", lambda rel: "core/" + rel, classes)
    faults += core_faults
    services = []
    # How often each name is written in the services: a function named elsewhere than at its definitions and in
    # its own body (called by another, or in a table of hooks) is a helper that may write inside its caller's
    # transaction, under its caller's record.
    mentioned = {}
    for _, code, found, writing in read_services:
        constants = _write_constants(code, found, writing)
        services += [Writer(f, code, constants, writing, recorders) for f in found]
        for t in code.tokens:
            if t.kind == "word":
                mentioned[t.text] = mentioned.get(t.text, 0) + 1
    core = [Writer(f, code, set(), [], recorders) for _, code, found, _ in read_core for f in found]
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
            if "writeAudit" not in f.calls and not f.calls_any(recorders):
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
