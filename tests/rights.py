"""Fails when the code asks for a right that is not in the rights catalogue of core/access.cpp, when the constants
of core/access.h (namespace rights) and the catalogue differ, when code outside them names a right by a literal
instead of its constant or builds one from pieces, and when QML asks can(...) for a key outside the catalogue.
The code is read as sourcetext.py reads it: comments left out, the literals of an expression joined ("vat." "view",
QStringLiteral("vat.") + QStringLiteral("view") are "vat.view"), and a literal with .arg(...) or joined to another
operand built from pieces.
An ask is the right handed to access::denied, access::can, can, firstNotHeld, notHeld or rights().contains (its last
argument), and the right of a verb ({"key", Verb::Whole, run, right}): a literal there must be a right of the
catalogue whole, and a variable there is followed to the literals it is given (QString right = "..."; a member given
it in a constructor's list, right(...) or right{...}, also asked as this->right; an array, asked by an element; a
loop's variable, followed to its range; a list's element, [i], at(i), first(), ..., followed to what the list is given
or appended; in QML a property, var, let or const). A variable is followed by its name within the file, to every
value a variable of that name is given there. The right constants named so ("const QString Right = ...", Enter,
Post, ...) and the functions that return rights (one named ...Right or ...Rights, or named as the right of a view
group) may hold only rights of the catalogue.
Not seen: a right put together by a macro or a printf-like call, one read from a file, one handed through a function's
parameter from another file, and the code of a header that is no .h or .cpp file.
Usage: python3 rights.py --src <the src folder> [--qml <the qml folder>] [--catalogue <folder of access.cpp/.h>]
       [--expected file:right,...]
--qml defaults to SRC/../qml and --catalogue to SRC/core; --expected names the faults that must be found, no more
and no fewer (the right as the fault names it): the fence's own tests run it over a folder of fixtures.
"""

import argparse
import bisect
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sourcetext  # noqa: E402
from sourcetext import HOLE  # noqa: E402

RIGHT_SHAPE = re.compile(r"[a-z]+\.[a-z_]+")
NAMED = re.compile(r"[A-Za-z]*Right|Enter|Post|View|Delete|Approve|Close")
RIGHT_FUNCTION = re.compile(r"[A-Za-z]*Rights?")
# Words that are no variable holding a right.
NOT_VARIABLES = {"true", "false", "nullptr", "this", "const", "auto", "static", "inline", "return", "new", "null",
                 "undefined", "QString", "QStringList", "QLatin1String"}
NOT_TYPES = {"return", "else", "co_return", "case", "throw", "and", "or", "not", "new", "delete"}
# The calls that give an element of a list, and those that append to one.
ELEMENTS = {"at", "first", "last", "value", "front", "back", "constFirst", "constLast", "takeFirst", "takeLast",
            "takeAt"}
APPENDS = {"append", "prepend", "push_back", "push_front", "emplace_back", "insert"}


def catalogue(folder):
    """(rights, modules, operations) of the catalogue of access.cpp."""
    path = os.path.join(folder, "access.cpp")
    access = sourcetext.read(path)
    modules = re.findall(r'\{"([a-z]+)", QStringLiteral\("[^"]*"\), (true|false)\}', access)
    body = re.search(r"QList<Right> catalogue\(\)[^}]*\}[^}]*\}", access)
    body = body.group() if body else ""
    split = body.find("hasEntryOps")
    always = re.findall(r'make\(m, "([a-z_]+)"', body[:split]) if split >= 0 else []
    entry = re.findall(r'make\(m, "([a-z_]+)"', body[split:]) if split >= 0 else []
    own_text = re.search(r"ownOperations\(const QString &module\)\n\{.*?\n\}\n", access, re.S)
    own = {}
    for module, rest in re.findall(r'QLatin1String\("([a-z]+)"\)\)([^;]*);', own_text.group() if own_text else ""):
        own[module] = re.findall(r'\{"([a-z_]+)",', rest)
    known = []
    for module, has_entry in modules:
        ops = always + (entry if has_entry == "true" else []) + own.get(module, [])
        known += [f"{module}.{op}" for op in ops]
    if len(known) < 20 or not always or not entry or not own:
        sys.exit(f"The rights catalogue of {path} could not be read ({len(known)} rights found): the catalogue "
                 "changed its shape, and this test must read the new one.")
    operations = sorted({k.split(".", 1)[1] for k in known})
    return set(known), [m for m, _ in modules], operations


class Fence:
    def __init__(self, known, modules, operations):
        self.known = known
        ops = "|".join(operations)
        mods = "|".join(modules)
        self.literal = re.compile(rf"(?:{mods})\.(?:{ops})")
        self.pieces = re.compile(rf"(?:%[1-9][0-9]?)?\.(?:{ops})|(?:{mods})\.%[1-9][0-9]?")
        self.faults = {}

    def fault(self, rel, line, name, what):
        self.faults.setdefault((rel, line, name), f'{rel}:{line}: "{name}" {what}')

    # --- One file -----------------------------------------------------------------------------------------------

    def check(self, rel, code):
        self.rel = rel
        self.code = code
        self.toks = code.tokens
        self.starts = [c.first for c in code.chains]
        self.definitions = None
        self.calls = code.calls()
        if code.js:
            self.asks()
            return
        self.pieces_and_literals()
        self.asks()
        self.verbs()
        self.named()
        self.right_functions()

    def text(self, i):
        return self.code.text(i)

    def chains_in(self, a, b):
        lo = bisect.bisect_left(self.starts, a)
        hi = bisect.bisect_left(self.starts, b)
        return self.code.chains[lo:hi]

    def top_level(self, i, a):
        """Whether token i stands in the expression that starts at a, not in the arguments of a call within it."""
        k = self.code.enclosing[i]
        while k >= a:
            if self.text(k) == "(" and k > 0 and self.toks[k - 1].kind == "word":
                return False
            k = self.code.enclosing[k]
        return True

    def judge(self, chain, strict):
        """A fault for a chain that is not a right of the catalogue whole."""
        if chain.built:
            if self.code.js or not any(self.pieces.fullmatch(s) for s in chain.text.split(HOLE)):
                self.built(chain.line, chain.shown())
        elif chain.text not in self.known and (strict or RIGHT_SHAPE.fullmatch(chain.text)):
            self.fault(self.rel, chain.line, chain.text, "is not a right of the catalogue")

    def built(self, line, name):
        if self.code.js:
            self.fault(self.rel, line, name, "builds a right from pieces; ask for the right by its whole key")
        else:
            self.fault(self.rel, line, name, "builds a right from pieces; name it by its rights:: constant")

    def expression(self, a, b, depth=0, seen=()):
        """Every right the expression from a to b hands over: its literals, and the values of its variables."""
        for chain in self.chains_in(a, b):
            if self.top_level(chain.first, a):
                self.judge(chain, True)
        for i in range(a, b):
            t = self.toks[i]
            if t.kind != "word" or t.text in NOT_VARIABLES or t.text in seen or depth >= 3:
                continue
            member = self.text(i - 1) == "->" and self.text(i - 2) == "this"
            element = self.text(i + 1) == "." and self.text(i + 2) in ELEMENTS and self.text(i + 3) == "("
            if (self.text(i - 1) in (".", "->", "::", "?.") and not member) or (self.text(i + 1) in (
                    "(", "::", ".", "->", "{", "<", "?.") and not element):
                continue
            # A variable joined to others is a piece, found as the expression's literals are.
            if self.text(i - 1) in ("+", "%") or self.text(i + 1) in ("+", "%") or not self.top_level(i, a):
                continue
            for start, end in self.definitions_of(t.text):
                self.expression(start, end, depth + 1, seen + (t.text,))

    def definitions_of(self, name):
        """(start, end) of the value given to each variable of the name in the file: name = value, Type name{value},
        an array's name[] = {...}, a member's name(value) or name{value} in a constructor's list, a loop's name over
        its range (for (... name : range)), and what is appended to it (name << value, name.append(value), ...);
        in QML name: value."""
        if self.definitions is None:
            self.definitions = {}
            for k, t in enumerate(self.toks):
                if t.kind != "word" or self.text(k - 1) in (".", "->"):
                    continue
                after = self.text(k + 1)
                value = k + 2
                while after == "[" and not self.code.js:
                    value = self.code.after(value - 1)
                    after = self.text(value)
                    value += 1
                if after == "=":
                    start = value
                    end = self.value_end(start, t.line)
                elif after == "{" and k > 0 and (self.toks[k - 1].kind == "word" or self.text(k - 1) in (
                        ">", "]") or value > k + 2) and not self.code.js:
                    start = value
                    end = self.code.closing.get(value - 1, len(self.toks))
                elif after == ":" and self.code.js and (k == 0 or self.toks[k - 1].kind == "word" or self.text(
                        k - 1) in ("{", ";", "}") or self.toks[k - 1].line < t.line):
                    start = k + 2
                    end = self.value_end(start, t.line)
                elif after == ":" and not self.code.js and self.ranged(k):
                    start = k + 2
                    end = self.code.closing.get(self.code.enclosing[k], len(self.toks))
                elif after in ("<<", "+=") and not self.code.js:
                    start = k + 2
                    end = self.value_end(start, t.line)
                elif after == "." and self.text(k + 2) in APPENDS and self.text(k + 3) == "(":
                    start = k + 4
                    end = self.code.closing.get(k + 3, len(self.toks))
                else:
                    continue
                self.definitions.setdefault(t.text, []).append((start, end))
            if not self.code.js:
                for member, start, end in self.initialisers():
                    self.definitions.setdefault(member, []).append((start, end))
        return self.definitions.get(name, [])

    def ranged(self, k):
        """Whether the word at k is the variable of a range-based for: for (const QString &k : range)."""
        opener = self.code.enclosing[k]
        return opener > 0 and self.text(opener) == "(" and self.text(opener - 1) == "for" and ";" not in \
            self.code.texts[opener:k]

    def initialisers(self):
        """(member, start, end) of each member given a value in a constructor's list: ) : a(x), b{y} {."""
        found = []
        for k, t in enumerate(self.code.texts):
            if t != ":" or self.text(k - 1) not in (")", "noexcept"):
                continue
            members = []
            j = k + 1
            while self.toks[j:j + 1] and self.toks[j].kind == "word" and self.text(j + 1) in ("(", "{"):
                close = self.code.closing.get(j + 1, len(self.toks))
                members.append((self.text(j), j + 2, close))
                j = close + 1
                if self.text(j) != ",":
                    break
                j += 1
            if members and self.text(j) == "{":
                found += members
        return found

    def value_end(self, j, line):
        """The index after a value that starts at j: at a comma, semicolon or closer of its level; in QML also at
        the end of its line."""
        n = len(self.toks)
        while j < n:
            t = self.toks[j]
            if t.text in ("(", "[", "{"):
                j = self.code.after(j)
                continue
            if t.text in (",", ";", ")", "]", "}"):
                break
            if self.code.js and t.line > line and self.text(j - 1) not in ("+", "||", "&&", "?", ":", "="):
                break
            j += 1
        return j

    def arguments(self, opener):
        """(start, end) of each argument of the call whose parenthesis opens at opener."""
        close = self.code.closing.get(opener, len(self.toks))
        args = []
        start = opener + 1
        j = start
        while j < close:
            if self.text(j) in ("(", "[", "{"):
                j = self.code.after(j)
                continue
            if self.text(j) == ",":
                args.append((start, j))
                start = j + 1
            j += 1
        args.append((start, close))
        return args

    def declaration(self, i):
        """Whether the name at i is declared or defined here, not called."""
        k = i - 1
        while self.text(k) == "::" and k > 0 and self.toks[k - 1].kind == "word":
            k -= 2
        if k >= 0 and self.toks[k].kind == "word" and self.toks[k].text not in NOT_TYPES:
            return True
        opener = i + 1
        for start, end in self.arguments(opener):
            for j in range(start, end - 1):
                if self.toks[j].kind == "word" and self.toks[j + 1].kind == "word":
                    return True
        return False

    def asks(self):
        for i in self.calls:
            name = self.toks[i].text
            if self.code.js:
                ask = name == "can"
            else:
                ask = (name in ("can", "firstNotHeld", "notHeld")
                       or (name == "denied" and self.text(i - 1) == "::" and self.text(i - 2) == "access")
                       or (name == "contains" and [self.text(i - k) for k in (1, 2, 3, 4)]
                           == [".", ")", "(", "rights"]))
            if not ask or self.declaration(i):
                continue
            start, end = self.arguments(i + 1)[-1]
            if start < end:
                self.expression(start, end)

    def verbs(self):
        """The right of a verb: {"key", Verb::Whole, run, right}."""
        for i in [i for i, t in enumerate(self.code.texts) if t == "Verb"]:
            if not (self.text(i + 1) == "::" and self.text(i + 2) in ("Prefix", "Whole") and self.text(i + 3) == ","):
                continue
            opener = self.code.enclosing[i]
            if opener < 0 or self.text(opener) != "{":
                continue
            args = self.arguments(opener)
            if len(args) >= 4:
                self.expression(*args[3])

    def loose(self, a, b):
        """The literals of the shape of a right from a to b must be rights of the catalogue."""
        for chain in self.chains_in(a, b):
            if not chain.built:
                self.judge(chain, False)

    def named(self):
        """A right constant: const QString Right = ... (or Enter, Post, ...)."""
        for i in [i + 1 for i, t in enumerate(self.code.texts) if t == "QString"]:
            t = self.toks[i] if i < len(self.toks) else None
            if t is not None and NAMED.fullmatch(t.text) and self.text(i + 1) in ("=", "{"):
                if self.text(i + 1) == "=":
                    self.loose(i + 2, self.value_end(i + 2, t.line))
                else:
                    self.loose(i + 2, self.code.closing.get(i + 1, len(self.toks)))

    def right_functions(self):
        """The bodies of the functions that return rights."""
        names = set()
        for k in [k for k, t in enumerate(self.code.texts) if t == "{"]:
            # A view group: {"module", builder, right function, names}.
            if self.toks[k + 1:k + 2] and self.toks[k + 1].kind == "str" and [
                    self.text(k + j) for j in (2, 4, 6, 8)] == [",", ",", ",", "}"]:
                names.add(self.text(k + 5))
        for i in self.calls:
            t = self.toks[i]
            if not (RIGHT_FUNCTION.fullmatch(t.text) or t.text in names) or t.text == "nullptr":
                continue
            k = i - 1
            while self.text(k) == "::" and k > 0 and self.toks[k - 1].kind == "word":
                k -= 2
            if self.text(k) not in ("QString", "QStringList"):
                continue
            after = self.code.closing.get(i + 1, len(self.toks)) + 1
            while self.text(after) in ("const", "noexcept"):
                after += 1
            if self.text(after) == "{":
                self.loose(after + 1, self.code.closing.get(after, len(self.toks)))

    def pieces_and_literals(self):
        """Outside the catalogue and its constants, a right is named only by its constant: a literal of a right is
        a fault, and so is a literal of a piece of one (".enter", "%1.enter", "vat.%1")."""
        for chain in self.code.chains:
            offset = 0
            for piece in chain.text.split(HOLE):
                line = chain.line_at(offset)
                offset += len(piece) + 1
                if self.rel != "core/access.h" and self.literal.fullmatch(piece):
                    if piece in self.known:
                        self.fault(self.rel, line, piece, "is a literal; name it by its rights:: constant")
                    else:
                        self.fault(self.rel, line, piece, "is not a right of the catalogue")
                if self.rel != "core/access.cpp" and self.pieces.fullmatch(piece):
                    self.built(line, piece)

    # --- The constants ------------------------------------------------------------------------------------------

    def constants(self, folder):
        """The constants of access.h are the catalogue, one each."""
        header = sourcetext.read(os.path.join(folder, "access.h"))
        named = set()
        for constant, right in re.findall(r'inline constexpr char ([A-Za-z]+)\[\] = "([a-z]+\.[a-z_]+)"', header):
            named.add(right)
            if right not in self.known:
                self.faults[("core/access.h", 0, right)] = (
                    f'core/access.h: rights::{constant} is "{right}", not a right of the catalogue')
        for k in sorted(self.known - named):
            self.faults[("core/access.h", 0, k)] = f"core/access.h: no constant for the right {k}"


def files(folder, endings):
    found = []
    for root, dirs, names in os.walk(folder):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(endings):
                found.append(os.path.join(root, name))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--src", required=True)
    parser.add_argument("--qml")
    parser.add_argument("--catalogue")
    parser.add_argument("--expected")
    args = parser.parse_args()
    folder = args.catalogue or os.path.join(args.src, "core")
    qml = args.qml or os.path.join(args.src, "..", "qml")

    fence = Fence(*catalogue(folder))
    for rel, path in sourcetext.sources(args.src):
        fence.check(rel, sourcetext.code_of(path))
    qml_root = os.path.dirname(os.path.normpath(qml))
    for path in files(qml, (".qml", ".js")):
        fence.check(os.path.relpath(path, qml_root).replace(os.sep, "/"), sourcetext.code_of(path))
    fence.constants(folder)

    faults = fence.faults
    if args.expected is not None:
        expected = set(sourcetext.listed(args.expected))
        met = {f"{rel}:{name}" for rel, _, name in faults} & expected
        faults = {key: text for key, text in faults.items() if f"{key[0]}:{key[2]}" not in expected}
        for e in sorted(expected - met):
            faults[(e, 0, "")] = f"{e} was not found"
    sourcetext.finish("Rights outside the catalogue, or not named by their constant:",
                      [faults[k] for k in sorted(faults)],
                      f"Every right the code asks for is one of the {len(fence.known)} of the catalogue.")


if __name__ == "__main__":
    main()
