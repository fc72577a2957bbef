"""Fails when the code asks for a right that is not in the rights catalogue of core/access.cpp, when the constants
of core/access.h (namespace rights) and the catalogue differ, when code outside them names a right by a literal
instead of its constant or builds one from pieces, and when QML asks can(...) for a key outside the catalogue.
The code is read as sourcetext.py reads it: comments left out, the literals of an expression joined ("vat." "view",
QStringLiteral("vat.") + QStringLiteral("view") are "vat.view"), and a literal with .arg(...) or joined to another
operand built from pieces.
An ask is the right handed to access::denied, access::can, can, firstNotHeld, notHeld or rights().contains (its last
argument), the right of a verb ({"key", Verb::Whole, run, right}), each field of a row of rights (below) and, in QML,
each right of the list refusalOf([...]) is given: a literal there must be a right of the catalogue whole, and a
variable there is followed to the literals it is given (QString right = "...", const char *w = "...", const char
w[] = "..."; a member given it in a constructor's list, right(...) or right{...}, also asked as this->right; an array,
asked by an element; a loop's variable, followed to its range; a list's element, [i], at(i), first(), ..., followed
to what the list is given or appended; in QML a property, var, let or const). A variable is followed by its name to
every value a variable of that name is given in the function that reads it when the function declares it (a local,
a parameter), else in the file; asked through a call that hands it on as text (QLatin1String(w), QString(...),
QString::fromLatin1(w), std::as_const(w)) it is asked as if bare. Followed too, in the file and across files: what
a function that the ask calls returns (one of the file by its name; one of another file that returns a text, a list
of texts or a row of rights: a free function by its name and namespace, views::exportRight(key), a method of an
object whose class the file says, Type(...).name(...), a variable declared with its type, this->name(...)); a
parameter, to what each call of its function hands it (a method's call on an object of another class is none of
its calls), and a lambda's parameter to the range its algorithm walks (any_of(r.begin(), r.end(), ...)). A field
read off a row (row.right, rows[i].right) is followed to that field of the rows the variable holds, when a struct of
the file declares it ({"cert", "hr.view"} by its place, {.right = ...}, Row{...}, a table of them). A row of rights
is one of a struct of the catalogue's header whose fields are rights (rights::EntryRights{enter, remove, post}), in
any file: Carrier{...}, Carrier name{...} or = {...}, and the {...} that a function returning one returns, so the
right handed to EntryRights::only(right) is asked where it is written. The condition of a choice (cond ? a : b) is
no right. The right constants named so ("const QString Right = ...", Enter, Post, ...) and the functions that return
rights (one named ...Right or ...Rights, or named as the right of a view group) may hold only rights of the
catalogue.
Not seen: a right put together by a macro or a printf-like call, one read from a file, one kept in a struct another
file declares (but a row of rights), one handed on through a function pointer or returned by a method of an object
whose class the file does not say, and the code of a header that is no .h or .cpp file.
Usage: python3 rights.py --src <the src folder> [--qml <the qml folder>] [--catalogue <folder of access.cpp/.h>]
       [--expected file:right,...]
--qml defaults to SRC/../qml and --catalogue to SRC/core; --expected names the faults that must be found, no more
and no fewer (the right as the fault names it): the fence's own tests run it over a folder of fixtures.
"""

import argparse
import bisect
import contextlib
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
# The calls that give the ends of a range, whose elements an algorithm hands to its lambda.
ENDS = {"begin", "end", "cbegin", "cend", "rbegin", "rend"}
# Calls that hand their argument on as text: a variable inside them is asked as if bare.
WRAPPERS = {"QLatin1String", "QLatin1StringView", "QString", "QStringView", "QAnyStringView", "QStringLiteral",
            "fromLatin1", "fromUtf8", "QByteArray", "as_const", "qAsConst"}
# The types a function returns that may hold a right.
TEXTS = {"QString", "QStringList", "char", "QLatin1String", "QLatin1StringView", "QStringView"}
# Words before a parenthesis that open no function.
NOT_FUNCTIONS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof", "alignas",
                 "static_assert", "noexcept", "defined", "Q_ASSERT", "Q_UNUSED"}
# Words between a function's parameters and its body.
AFTER_PARAMETERS = {"const", "noexcept", "override", "final", "mutable", "volatile"}
# How far one right is followed: variable to value, function to return, parameter to argument, table to field.
DEPTH = 8
# What the fence keeps of each file it reads, swapped in while it reads that file.
FILE_STATE = ("rel", "code", "toks", "starts", "definitions", "kinds", "calls", "bodies", "functions", "records")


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


def carriers(folder):
    """The structs of the catalogue's header whose fields are all rights (const char *): rights::EntryRights."""
    header = sourcetext.read(os.path.join(folder, "access.h"))
    return set(re.findall(r"struct (\w+) \{\s*(?:const char \*\w+;\s*)+", header))


class Fence:
    def __init__(self, known, modules, operations):
        self.known = known
        ops = "|".join(operations)
        mods = "|".join(modules)
        self.literal = re.compile(rf"(?:{mods})\.(?:{ops})")
        self.pieces = re.compile(rf"(?:%[1-9][0-9]?)?\.(?:{ops})|(?:{mods})\.%[1-9][0-9]?")
        self.faults = {}
        self.files = {}
        self.rel = None
        # The structs whose fields are rights (rights::EntryRights), read from the catalogue's header.
        self.carriers = set()
        # {name: [(file, brace)]} of the functions every file defines, {name: [(file, token)]} of every call.
        self.defined = None
        self.called = None
        # What another file hands on, followed once: (file, start, end, field).
        self.followed = set()

    def fault(self, rel, line, name, what):
        self.faults.setdefault((rel, line, name), f'{rel}:{line}: "{name}" {what}')

    # --- One file -----------------------------------------------------------------------------------------------

    def load(self, rel, code):
        self.files[rel] = {"rel": rel, "code": code, "toks": code.tokens, "starts": [c.first for c in code.chains],
                           "definitions": None, "kinds": {}, "calls": code.calls(), "bodies": None, "functions": {},
                           "records": None}

    def enter(self, rel):
        """Makes the file the one read; gives the one read before."""
        before = self.rel
        if before == rel:
            return before
        if before is not None:
            self.files[before].update({k: getattr(self, k) for k in FILE_STATE})
        for k, v in self.files[rel].items():
            setattr(self, k, v)
        return before

    @contextlib.contextmanager
    def within(self, rel):
        before = self.enter(rel)
        try:
            yield
        finally:
            if before is not None:
                self.enter(before)

    def check(self, rel):
        self.enter(rel)
        if self.code.js:
            self.asks()
            return
        self.pieces_and_literals()
        self.asks()
        self.verbs()
        self.named()
        self.right_functions()
        self.carried()

    def text(self, i):
        return self.code.text(i)

    def chains_in(self, a, b):
        lo = bisect.bisect_left(self.starts, a)
        hi = bisect.bisect_left(self.starts, b)
        return self.code.chains[lo:hi]

    def top_level(self, i, a):
        """Whether token i stands in the expression that starts at a, not in the arguments of a call within it (but
        one that hands its argument on as text, QLatin1String(...), QString(...)), nor in the condition of a choice
        (cond ? a : b)."""
        k = self.code.enclosing[i]
        while k >= a:
            if self.text(k) == "(" and k > 0 and self.toks[k - 1].kind == "word" and self.text(k - 1) not in WRAPPERS:
                return False
            k = self.code.enclosing[k]
        return not self.in_condition(i, a)

    def in_condition(self, i, a):
        """Whether token i stands before the ? of a choice at its own level within the expression from a."""
        level = self.code.enclosing[i]
        j = i + 1
        while j < self.code.n:
            t = self.text(j)
            if t in ("(", "[", "{"):
                j = self.code.after(j)
                continue
            if t in (",", ";", ")", "]", "}", ":"):
                return False
            if t == "?" and self.code.enclosing[j] == level:
                return True
            j += 1
        return False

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
        """Every right the expression from a to b hands over: its literals, the values of its variables, what the
        functions of the file it calls return, the arguments a parameter is given by the file's calls, and the field
        of a table's rows that it reads."""
        for chain in self.chains_in(a, b):
            if self.top_level(chain.first, a):
                self.judge(chain, True)
        if depth >= DEPTH:
            return
        for i in range(a, b):
            t = self.toks[i]
            if t.kind != "word" or t.text in NOT_VARIABLES or t.text in seen:
                continue
            if not self.top_level(i, a) or self.text(i - 1) in ("+", "%") or self.text(i + 1) in ("+", "%"):
                # A variable joined to others is a piece, found as the expression's literals are.
                continue
            if self.text(i + 1) == "(" and self.text(i - 1) not in (".", "->", "?."):
                self.returned(i, depth, seen)
                continue
            if self.text(i - 1) in (".", "->", "?.") and not (self.text(i - 1) == "->" and self.text(i - 2) == "this"):
                self.field_read(i, depth, seen)
                if self.text(i + 1) == "(" and self.text(i) not in ELEMENTS:
                    self.elsewhere(i, depth, seen)
                continue
            element = self.text(i + 1) == "." and self.text(i + 2) in ELEMENTS and self.text(i + 3) == "("
            if self.text(i - 1) == "::" or (self.text(i + 1) in ("(", "::", ".", "->", "{", "<", "?.")
                                            and not element):
                continue
            self.variable(i, depth, seen)

    def variable(self, i, depth, seen, field=None):
        """The values of the variable at i: what a variable of its name is given in the file, and when it is a
        parameter, what the file's calls hand it; field: of each a table's or a row's field of that name."""
        name = self.text(i)
        key = (self.rel, name, field)
        if key in seen:
            return
        seen = seen + (key,)
        lo, hi = self.scope(i, name)
        for start, end in self.definitions_of(name):
            if lo <= start < hi:
                self.value(start, end, depth + 1, seen, field, self.kinds.get(start))
        for rel, start, end in self.handed(i, name):
            if rel != self.rel:
                self.visit(rel, start, end, depth + 1, seen, field)
            elif end is None:
                self.variable(start, depth + 1, seen, field)
            else:
                self.value(start, end, depth + 1, seen, field, None)

    def scope(self, i, name):
        """The tokens whose values a variable of the name read at i may be: those of the function around it when the
        function declares it (a local or a parameter), else the whole file."""
        if self.bodies is None:
            self.read_bodies()
        k = self.code.enclosing[i]
        outer = None
        while k >= 0:
            if k in self.bodies and self.bodies[k][0] is not None:
                outer = k
            k = self.code.enclosing[k]
        if outer is None:
            return 0, self.code.n
        close = self.code.closing.get(outer, self.code.n)
        if name in self.bodies[outer][2]:
            return outer, close
        for j in range(outer + 1, close):
            if self.toks[j].text == name and self.text(j + 1) in ("=", "{", "(", ";", ",", ":", "[", ")") and \
                    self.text(j - 1) not in (".", "->", "::"):
                kind = self.declared_kind(j)
                if kind is not None and kind not in NOT_TYPES and kind not in NOT_FUNCTIONS:
                    return outer, close
        return 0, self.code.n

    def visit(self, rel, start, end, depth, seen, field):
        """What another file hands on from start to end, followed once."""
        key = (rel, start, end, field)
        if key in self.followed:
            return
        self.followed.add(key)
        with self.within(rel):
            self.value(start, end, depth, seen, field, None)

    def value(self, a, b, depth, seen, field, kind):
        if field is None:
            self.expression(a, b, depth, seen)
        else:
            self.fields(a, b, field, kind, depth, seen)

    # --- Functions, parameters, tables ---------------------------------------------------------------------------

    def read_bodies(self):
        """The functions and lambdas the file defines: {opening brace: (name, name token, [parameter names],
        required count, parameter parenthesis)}, name None for a lambda; and {name: [brace]} of the functions."""
        self.bodies = {}
        self.functions = {}
        if self.code.js:
            return
        for k, t in enumerate(self.code.texts):
            if t != "{":
                continue
            j = k - 1
            while self.text(j) in AFTER_PARAMETERS:
                j -= 1
            if self.text(j - 1) == "->" and self.toks[j].kind == "word":
                j -= 2
                while self.text(j) in AFTER_PARAMETERS:
                    j -= 1
            while True:
                if self.text(j) not in (")", "}") or j not in self.code.opening:
                    break
                opener = self.code.opening[j]
                word = opener - 1
                # A member initialiser: back over the list to the parameters before its colon.
                if self.text(opener) in ("(", "{") and self.toks[word:word + 1] and self.toks[word].kind == "word" \
                        and self.text(word - 1) in (",", ":") and self.text(word - 2) in (")", "}", "noexcept"):
                    j = word - 2
                    while self.text(j) in AFTER_PARAMETERS:
                        j -= 1
                    continue
                if self.text(opener) != "(":
                    break
                params, required = self.parameters(opener)
                if self.text(word) == "]":
                    self.bodies[k] = (None, word, params, required, opener)
                elif word >= 0 and self.toks[word].kind == "word" and self.text(word) not in NOT_FUNCTIONS \
                        and self.text(word) not in WRAPPERS:
                    self.bodies[k] = (self.text(word), word, params, required, opener)
                    self.functions.setdefault(self.text(word), []).append(k)
                break

    def parameters(self, opener):
        """The names of the parameters declared in the parenthesis at opener (None for one without a name), and how
        many have no default."""
        names = []
        required = 0
        for start, end in self.arguments(opener):
            if start >= end or (end == start + 1 and self.text(start) == "void"):
                continue
            stop = end
            for j in range(start, end):
                if self.text(j) == "=":
                    stop = j
                    break
            last = stop - 1
            while last > start and self.text(last) == "]" and last in self.code.opening:
                last = self.code.opening[last] - 1
            words = [j for j in range(start, last + 1) if self.toks[j].kind == "word"]
            named = len(words) >= 2 and last == words[-1] and self.text(last - 1) not in ("::",)
            names.append(self.text(last) if named else None)
            if stop == end:
                required += 1
        return names, required

    def body_of(self, i, name):
        """The brace of the innermost function or lambda around token i that has a parameter of the name, and its
        index; None when no function around it has one."""
        if self.bodies is None:
            self.read_bodies()
        k = self.code.enclosing[i]
        while k >= 0:
            if k in self.bodies and name in self.bodies[k][2]:
                return k, self.bodies[k][2].index(name)
            k = self.code.enclosing[k]
        return None

    def handed(self, i, name):
        """(file, start, end) of what is handed to the parameter `name` seen at token i: the argument of each call of
        its function, in the file and in the others; for a lambda's parameter (file, variable, None) of each range the
        call it is handed to walks."""
        found = self.body_of(i, name)
        if found is None:
            return []
        brace, index = found
        function, word, params, required, opener = self.bodies[brace]
        out = []
        if function is None:
            # A lambda handed to an algorithm gets the elements of the ranges beside it: any_of(r.begin(), r.end(), ...)
            call = self.code.enclosing[self.code.opening.get(word, word)]
            if call < 0 or self.text(call) != "(":
                return []
            for start, end in self.arguments(call):
                if start <= word < end or self.toks[start].kind != "word":
                    continue
                if (self.text(start + 1) == "." and self.text(start + 2) in ENDS and self.text(start + 3) == "(") or \
                        end == start + 1:
                    out.append((self.rel, start, None))
            return out
        qualifier = self.text(word - 2) if self.text(word - 1) == "::" else None
        place = self.place(word)
        for j in self.calls:
            if self.text(j) != function or j == word or self.declaration(j):
                continue
            if self.text(j - 1) == "::" and self.text(j - 2) != qualifier:
                continue
            if self.text(j - 1) in (".", "->", "?.") and not self.reaches(j, place):
                continue
            args = self.arguments(j + 1)
            if args == [(j + 2, j + 2)]:
                args = []
            if not required <= len(args) <= len(params) or index >= len(args):
                continue
            out.append((self.rel, *args[index]))
        # The calls of other files that reach the function.
        here = self.rel
        for rel, j in self.everywhere_called().get(function, []):
            if rel == here:
                continue
            with self.within(rel):
                if self.declaration(j) or not self.reaches(j, place):
                    continue
                args = self.arguments(j + 1)
                if args == [(j + 2, j + 2)]:
                    args = []
                if required <= len(args) <= len(params) and index < len(args):
                    out.append((rel, *args[index]))
        return out

    def returned(self, i, depth, seen, field=None):
        """What the function called at i returns: the expression of each of its returns; a function of the file, else
        one of another file."""
        if self.bodies is None:
            self.read_bodies()
        name = self.text(i)
        if name in WRAPPERS:
            return
        own = False
        for brace in self.functions.get(name, []):
            word = self.bodies[brace][1]
            if self.text(i - 1) == "::" and self.text(word - 1) == "::" and self.text(i - 2) != self.text(word - 2):
                continue
            own = True
            key = ("()", self.rel, brace, field)
            if key in seen:
                continue
            for start, end in self.returns(brace):
                self.value(start, end, depth + 1, seen + (key,), field, None)
        if not own:
            self.elsewhere(i, depth, seen, field)

    def elsewhere(self, i, depth, seen, field=None):
        """What the function that the call at i reaches in another file returns; for a method, in any file."""
        if depth >= DEPTH:
            return
        method = self.text(i - 1) in (".", "->", "?.")
        for rel, brace in self.everywhere_defined().get(self.text(i), []):
            if rel == self.rel and not method:
                continue
            key = ("()", rel, brace, field)
            if key in seen:
                continue
            with self.within(rel):
                word = self.bodies[brace][1]
                place = self.place(word)
                required, count = self.bodies[brace][3], len(self.bodies[brace][2])
                ends = self.returns(brace) if self.gives_text(word) else []
            if not ends or not self.reaches(i, place, True) or not required <= self.argument_count(i) <= count:
                continue
            for start, end in ends:
                self.visit(rel, start, end, depth + 1, seen + (key,), field)

    # --- Across files -------------------------------------------------------------------------------------------

    def everywhere_defined(self):
        """{name: [(file, brace)]} of the functions that every C++ file defines."""
        if self.defined is None:
            self.defined = {}
            for rel in [r for r, state in self.files.items() if not state["code"].js]:
                with self.within(rel):
                    if self.bodies is None:
                        self.read_bodies()
                    for name, braces in self.functions.items():
                        self.defined.setdefault(name, []).extend((rel, b) for b in braces)
        return self.defined

    def everywhere_called(self):
        """{name: [(file, token)]} of the calls of every C++ file."""
        if self.called is None:
            self.called = {}
            for rel, state in self.files.items():
                if not state["code"].js:
                    for j in state["calls"]:
                        self.called.setdefault(state["toks"][j].text, []).append((rel, j))
        return self.called

    def argument_count(self, i):
        args = self.arguments(i + 1)
        return 0 if args == [(i + 2, i + 2)] else len(args)

    def owner(self, word):
        """The class of the function whose name is at word: its qualifier (Class::name), else the class or struct
        its body stands in; None for a free function."""
        return self.place(word)[0]

    def place(self, word):
        """(class, namespaces) of the function whose name is at word: its class as `owner` gives it, and the names
        of the namespaces around it (namespace tuvel::views { gives tuvel and views)."""
        owner = None
        spaces = set()
        if self.text(word - 1) == "::" and self.toks[word - 2].kind == "word":
            owner = self.text(word - 2)
        k = self.code.enclosing[word]
        while k >= 0:
            if self.text(k) == "{":
                j = k - 1
                while j >= 0 and self.text(j) not in (";", "{", "}", ")", "class", "struct", "namespace"):
                    j -= 1
                if self.text(j) in ("class", "struct") and self.toks[j + 1].kind == "word" and owner is None:
                    owner = self.text(j + 1)
                elif self.text(j) == "namespace":
                    spaces.update(self.text(x) for x in range(j + 1, k) if self.toks[x].kind == "word")
            k = self.code.enclosing[k]
        return owner, spaces

    def caller(self, i):
        """The class of the function whose body holds token i; None for none."""
        if self.bodies is None:
            self.read_bodies()
        k = self.code.enclosing[i]
        while k >= 0:
            if k in self.bodies and self.bodies[k][0] is not None:
                return self.owner(self.bodies[k][1])
            k = self.code.enclosing[k]
        return None

    def object_class(self, i):
        """The class of the object whose method is called at i, where the file says it: Type(...).name(...),
        this->name(...), or a variable declared with its type; None where it does not."""
        r = i - 2
        if self.text(r) in (")", "}") and r in self.code.opening:
            w = self.code.opening[r] - 1
            word = self.text(w)
            return word if self.toks[w].kind == "word" and word[:1].isupper() else None
        if self.text(r) == "this":
            return self.caller(i)
        if self.toks[r].kind != "word":
            return None
        name = self.text(r)
        for j in range(r - 1, 0, -1):
            if self.text(j) == name and self.text(j + 1) in ("(", "{", "=", ";", ",", ")", ":") and \
                    self.text(j - 1) not in (".", "->", "::"):
                kind = self.declared_kind(j)
                if kind is not None and kind not in NOT_TYPES and kind not in ("auto",):
                    return kind
        return None

    def gives_text(self, word):
        """Whether the function whose name is at word returns what may hold a right: a text, a list of texts, a
        char pointer or a row of rights."""
        j = word - 1
        while j >= 0 and self.text(j) not in (";", "{", "}", ")", ":"):
            if self.text(j) in TEXTS or self.text(j) in self.carriers:
                return True
            j -= 1
        return False

    def reaches(self, i, place, known=False):
        """Whether the call at i may be one of a function of that place ((class, namespaces), class None for a free
        function); known: a method only of an object whose class the file says."""
        owner, spaces = place
        if self.text(i - 1) in (".", "->", "?."):
            found = self.object_class(i)
            if known and found is None:
                return False
            return owner is not None and (found is None or found == owner)
        if self.text(i - 1) == "::":
            qualifier = self.text(i - 2)
            return qualifier == owner or (owner is None and qualifier in spaces)
        return owner is None or self.caller(i) == owner

    def returns(self, brace):
        """(start, end) of the expression of each return of the body at brace, but those of lambdas within it."""
        out = []
        close = self.code.closing.get(brace, self.code.n)
        for j in range(brace + 1, close):
            if self.text(j) != "return":
                continue
            k = self.code.enclosing[j]
            while k > brace and not (k in self.bodies and self.bodies[k][0] is None):
                k = self.code.enclosing[k]
            if k == brace:
                out.append((j + 1, self.value_end(j + 1, self.toks[j].line)))
        return out

    def field_read(self, i, depth, seen):
        """A field read off an object (row.right, rows[k].right, row->right): the field of each value the object
        holds, when a struct of the file has a field of that name."""
        if self.records is None:
            self.read_records()
        field = self.text(i)
        if not any(field in names for names in self.records.values()):
            return
        r = i - 2
        if self.text(r) == "]" and r in self.code.opening:
            r = self.code.opening[r] - 1
        if r < 0 or self.toks[r].kind != "word" or self.text(r - 1) in (".", "->", "::"):
            return
        if self.text(r + 1) == "(":
            self.returned(r, depth, seen, field)
        else:
            self.variable(r, depth, seen, field)

    def read_records(self):
        """{struct: [field names in order]} of the structs and classes the file defines: its members that hold data
        (a function pointer among them), not its functions or static members."""
        self.records = {}
        if self.code.js:
            return
        texts = self.code.texts
        for k, t in enumerate(texts):
            if t not in ("struct", "class") or self.text(k - 1) == "enum" or k + 1 >= len(texts) \
                    or self.toks[k + 1].kind != "word":
                continue
            j = k + 2
            while j < len(texts) and texts[j] not in ("{", ";", "(", ")", "=", ">"):
                j += 1
            if self.text(j) != "{":
                continue
            self.records[texts[k + 1]] = self.members(j + 1, self.code.closing.get(j, len(texts)))

    def members(self, a, b):
        names = []
        j = a
        start = a
        while j < b:
            t = self.text(j)
            if t in ("public", "private", "protected") and self.text(j + 1) == ":":
                j += 2
                start = j
                continue
            if t == "{" and (self.text(j - 1) == ")" or self.text(j - 1) in AFTER_PARAMETERS):
                # A member function's body.
                j = self.code.after(j)
                if self.text(j) == ";":
                    j += 1
                start = j
                continue
            if t in ("(", "[", "{"):
                j = self.code.after(j)
                continue
            if t == ";":
                names += self.declared(start, j)
                start = j + 1
            j += 1
        return names

    def declared(self, a, b):
        """The data members one member declaration from a to b declares."""
        if a >= b or self.text(a) in ("static", "using", "friend", "typedef", "enum", "template", "struct", "class",
                                      "Q_OBJECT", "Q_GADGET"):
            return []
        names = []
        angle = 0
        start = a
        j = a
        pieces = []
        while j <= b:
            t = self.text(j) if j < b else ","
            if t == "<":
                angle += 1
            elif t in (">", ">>"):
                angle -= len(t)
            elif t in ("(", "[", "{") and j < b:
                if t == "(" and angle <= 0 and self.text(j + 1) == "*" and self.toks[j + 2].kind == "word":
                    pieces.append(("pointer", self.text(j + 2)))
                elif t == "(" and angle <= 0 and not any(self.text(x) in ("=",) for x in range(start, j)):
                    pieces.append(("function", None))
                j = self.code.after(j)
                continue
            if t == "," and angle <= 0:
                names.append((start, j, pieces))
                start = j + 1
                pieces = []
            j += 1
        out = []
        for start, end, kinds in names:
            if any(k == "function" for k, _ in kinds) and not any(k == "pointer" for k, _ in kinds):
                return []
            pointer = [n for k, n in kinds if k == "pointer"]
            if pointer:
                out.append(pointer[0])
                continue
            stop = end
            for x in range(start, end):
                if self.text(x) in ("=", "{", "[", ":"):
                    stop = x
                    break
            words = [x for x in range(start, stop) if self.toks[x].kind == "word"]
            if words:
                out.append(self.text(words[-1]))
        return out

    def fields(self, a, b, field, kind, depth, seen):
        """The field of the rows that the value from a to b holds: a row ({..., right}, {.right = ...}, Row{...}),
        a table of rows, or a variable holding one."""
        items = [(x, y) for x, y in self.items(a, b) if x < y]
        if not items:
            return
        if len(items) == 1:
            x, y = items[0]
            if self.text(x) == "{" and self.code.closing.get(x) == y - 1:
                self.fields(x + 1, y - 1, field, kind, depth, seen)
                return
            if self.toks[x].kind == "word" and self.text(x + 1) in ("{", "(") and self.code.closing.get(x + 1) == y - 1 \
                    and self.text(x) in self.records:
                self.fields(x + 2, y - 1, field, self.text(x), depth, seen)
                return
            end = x + 1
            while self.text(end) == "[" and end < y:
                end = self.code.after(end)
            if self.toks[x].kind == "word" and end == y and self.text(x) not in self.records:
                self.variable(x, depth, seen, field)
                return
        rows = [self.row(x, y) for x, y in items]
        if all(rows):
            for start, end, row in rows:
                self.fields(start, end, field, row or kind, depth, seen)
            return
        # One row: a designated field, or the field at its place.
        for x, y in items:
            if self.text(x) == "." and self.text(x + 1) == field and self.text(x + 2) == "=":
                self.expression(x + 3, y, depth + 1, seen)
                return
        places = {names.index(field) for name, names in self.records.items() if field in names
                  and (kind is None or name == kind)}
        for place in sorted(places):
            if place < len(items):
                self.expression(items[place][0], items[place][1], depth + 1, seen)

    def row(self, x, y):
        """(start, end, struct) of the inside of a row from x to y ({...} or Struct{...}, struct None for the first),
        or None when it is no row."""
        if self.text(x) == "{" and self.code.closing.get(x) == y - 1:
            return x + 1, y - 1, None
        if self.toks[x].kind == "word" and self.text(x) in self.records and self.text(x + 1) in ("{", "(") \
                and self.code.closing.get(x + 1) == y - 1:
            return x + 2, y - 1, self.text(x)
        return None

    def items(self, a, b):
        """(start, end) of each item of a comma-separated list from a to b."""
        out = []
        start = a
        j = a
        while j < b:
            if self.text(j) in ("(", "[", "{"):
                j = self.code.after(j)
                continue
            if self.text(j) == ",":
                out.append((start, j))
                start = j + 1
            j += 1
        out.append((start, b))
        return out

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
                self.kinds[start] = self.declared_kind(k)
            if not self.code.js:
                for member, start, end in self.initialisers():
                    self.definitions.setdefault(member, []).append((start, end))
        return self.definitions.get(name, [])

    def declared_kind(self, k):
        """The type the variable at k is declared with, as one word (the element of a QList<Row>); None for none."""
        j = k - 1
        while self.text(j) in ("*", "&", "&&", "const", "]", "["):
            j -= 1
        if self.text(j) == ">":
            j -= 1
        return self.text(j) if j >= 0 and self.toks[j].kind == "word" else None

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
                ask = name in ("can", "refusalOf")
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

    def carried(self):
        """A row of a struct that carries rights (rights::EntryRights{enter, remove, post}) asks each of its fields:
        Carrier{...}, Carrier name{...}, Carrier name = {...}, and a {...} that a function returning one returns."""
        if not self.carriers:
            return
        for k, t in enumerate(self.code.texts):
            if t not in self.carriers or self.text(k - 1) in ("struct", "class"):
                continue
            if self.text(k + 1) == "{":
                self.row_asked(k + 1)
            elif self.toks[k + 1:k + 2] and self.toks[k + 1].kind == "word":
                if self.text(k + 2) == "{":
                    self.row_asked(k + 2)
                elif self.text(k + 2) == "=" and self.text(k + 3) == "{":
                    self.row_asked(k + 3)
        if self.bodies is None:
            self.read_bodies()
        for brace, (name, word, _, _, _) in self.bodies.items():
            j = word - 1
            while self.text(j) == "::" and self.toks[j - 1].kind == "word":
                j -= 2
            if name is None or self.text(j) not in self.carriers:
                continue
            for start, end in self.returns(brace):
                if self.text(start) == "{":
                    self.row_asked(start)

    def row_asked(self, brace):
        for start, end in self.items(brace + 1, self.code.closing.get(brace, len(self.toks))):
            if start < end:
                self.expression(start, end)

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
    fence.carriers = carriers(folder)
    for rel, path in sourcetext.sources(args.src):
        fence.load(rel, sourcetext.code_of(path))
    # The catalogue's header is read with the code it is asked from, whose rows of rights it builds.
    if "core/access.h" not in fence.files:
        fence.load("core/access.h", sourcetext.code_of(os.path.join(folder, "access.h")))
    qml_root = os.path.dirname(os.path.normpath(qml))
    for path in files(qml, (".qml", ".js")):
        fence.load(os.path.relpath(path, qml_root).replace(os.sep, "/"), sourcetext.code_of(path))
    for rel in list(fence.files):
        fence.check(rel)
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
