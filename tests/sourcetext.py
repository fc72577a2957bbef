"""The source as the fences read it, shared by reads.py, writes.py and rights.py.

C++ and QML/JS are read token by token: comments, string literals (raw strings, prefixes and suffixes, escapes
decoded), char literals, numbers with digit separators, and in JS templates and regular expressions. The literals
of one expression make one text (`chains`): adjacent C++ literals are one, and literals joined by + or % (through
QStringLiteral, QLatin1String, QString, ...) are one text, with HOLE where a non-literal operand stands between,
before or after them; a literal's .arg(...) leaves its %1 in the text. The literals handed to a log message are
not code and are left out.

The SQL of a text is read by an SQL tokenizer (`sql_tokens`): -- and /* */ comments, strings, identifiers quoted
with "...", [...] or `...` with no blank needed around them, parameters, and holes. `reads`, `writes` and
`schema_changes` find in it the tables read after FROM, JOIN or a comma of a FROM's list (subqueries, table
functions, aliases, ON and USING passed over, common table expressions not counted as tables), the tables written
by INSERT, REPLACE, DELETE and UPDATE (aliases allowed before SET), and the changes of the schema.
"""

import os
import re
import sys

HOLE = "\x00"
# A place of .arg(...) in a literal.
PLACEHOLDER = re.compile(r"%[1-9][0-9]?")

# --- The code --------------------------------------------------------------------------------------------------


class Token:
    __slots__ = ("kind", "text", "value", "line")

    def __init__(self, kind, text, value, line):
        self.kind = kind  # word, num, str, chr, op, regex
        self.text = text
        self.value = value  # a string literal's decoded text
        self.line = line

    def __repr__(self):
        return f"{self.kind}:{self.text!r}@{self.line}"


_SUFFIX = r"(?:[A-Za-z_]\w*)?"
# White space and comments are matched, and dropped; the commonest tokens come first.
_CPP = re.compile(
    r"(?P<ws>\s+)"
    r"|(?P<word>(?!(?:u8|[uUL])?R?[\"'])[^\W\d]\w*)"
    r"|(?P<lc>//[^\n\\]*(?:\\.[^\n\\]*)*)"
    r"|(?P<bc>/\*[^*]*(?:\*+[^*/][^*]*)*(?:\*+/|\Z))"
    r'|(?P<raw>(?:u8|[uUL])?R"(?P<delim>[^()\\\s"]{0,16})\((?P<rawbody>.*?)\)(?P=delim)"' + _SUFFIX + ")"
    r'|(?P<str>(?:u8|[uUL])?"(?P<body>[^"\\\n]*(?:\\.[^"\\\n]*)*)"' + _SUFFIX + ")"
    r"|(?P<chr>(?:u8|[uUL])?'[^'\\\n]*(?:\\.[^'\\\n]*)*'" + _SUFFIX + ")"
    r"|(?P<num>\.?\d(?:[eEpP][+-]|'(?=\w)|[\w.])*)"
    r"|(?P<op>::|->\*?|\.\.\.|<=>|<<=|>>=|[-+*/%^&|<>=!]=|&&|\|\||\+\+|--|<<|>>|\#\#|\\\r?\n|.)",
    re.S,
)
_JS = re.compile(
    r"(?P<ws>[ \t\r\f\v]+|\\\r?\n)"
    r"|(?P<nl>\n)"
    r"|(?P<lc>//[^\n]*)"
    r"|(?P<bc>/\*.*?(?:\*/|\Z))"
    r'|(?P<str>"(?P<dq>(?:[^"\\\n]|\\(?:\r?\n|.))*)"|' r"'(?P<sq>(?:[^'\\\n]|\\(?:\r?\n|.))*)')"
    r"|(?P<tpl>`(?P<tbody>(?:[^`\\$]|\\.|\$(?!\{)|\$\{[^}]*\})*)`)"
    r"|(?P<num>\.?\d[\w.]*)"
    r"|(?P<word>[^\W\d][\w$]*|\$[\w$]*)"
    r"|(?P<op>===|!==|\.\.\.|\?\?|\?\.|=>|>>>|[-+*/%^&|<>=!]=|&&|\|\||\+\+|--|<<|>>|.)",
    re.S,
)
_JS_REGEX = re.compile(r"/(?:[^/\\\[\n]|\\.|\[(?:[^\]\\\n]|\\.)*\])+/[A-Za-z]*")
# After these a / starts a regular expression, not a division.
_JS_BEFORE_REGEX = set("( , = : [ ! & | ? { } ; + - * % < > ~ ^ == === != !== && || => += -=".split()) | {
    "return", "typeof", "case", "do", "else", "in", "of", "new", "delete", "void", "throw"}

_SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f", "v": "\v", "0": "\0"}
_ESCAPE = re.compile(
    r"\\(?:(\r?\n)|x\{?([0-9A-Fa-f]+)\}?|([0-7]{1,3})|u\{?([0-9A-Fa-f]{4,6})\}?|U([0-9A-Fa-f]{8})|(.))", re.S)


def _unescape(body, js=False):
    if "\\" not in body:
        return body

    def one(m):
        if m.group(1) is not None:
            return ""
        for group, base in ((2, 16), (4, 16), (5, 16), (3, 8)):
            if m.group(group) is not None:
                if js and group == 3 and m.group(3) != "0":
                    return m.group(3)
                try:
                    return chr(int(m.group(group), base))
                except (ValueError, OverflowError):
                    return "?"
        c = m.group(6)
        return _SIMPLE_ESCAPES.get(c, c)

    return _ESCAPE.sub(one, body)


def cpp_tokens(text):
    """The tokens of C++ code, comments left out; a string literal's value is its decoded text."""
    tokens = []
    append = tokens.append
    drop_header = False
    line = 1
    counted = 0
    for m in _CPP.finditer(text):
        kind = m.lastgroup
        if kind == "ws" or kind == "lc" or kind == "bc":
            continue
        start = m.start()
        line += text.count("\n", counted, start)
        counted = start
        whole = m.group()
        if kind == "raw":
            append(Token("str", whole, m.group("rawbody"), line))
        elif kind == "str":
            if drop_header:
                drop_header = False
                continue
            append(Token("str", whole, _unescape(m.group("body")), line))
        elif whole[0] != "\\" or len(whole) == 1:
            append(Token(kind, whole, None, line))
            # The file of an #include is no literal of the code.
            drop_header = whole == "include" and len(tokens) > 1 and tokens[-2].text == "#"
    return tokens


def js_tokens(text):
    """The tokens of QML or JavaScript, comments left out; a template's ${...} is a HOLE of its value."""
    tokens = []
    line = 1
    pos = 0
    end = len(text)
    while pos < end:
        if text[pos] == "/" and (not tokens or tokens[-1].text in _JS_BEFORE_REGEX) and text[pos:pos + 2] not in (
                "//", "/*"):
            m = _JS_REGEX.match(text, pos)
            if m:
                tokens.append(Token("regex", m.group(), None, line))
                pos = m.end()
                continue
        m = _JS.match(text, pos)
        pos = m.end()
        kind = m.lastgroup
        whole = m.group()
        if kind == "nl":
            line += 1
            continue
        if kind in ("ws", "lc", "bc"):
            line += whole.count("\n")
            continue
        if kind in ("str", "dq", "sq"):
            body = m.group("dq") if m.group("dq") is not None else m.group("sq")
            tokens.append(Token("str", whole, _unescape(body, js=True), line))
        elif kind in ("tpl", "tbody"):
            body = re.sub(r"\$\{[^}]*\}", HOLE, m.group("tbody"))
            tokens.append(Token("str", whole, _unescape(body, js=True), line))
        else:
            tokens.append(Token(kind, whole, None, line))
        line += whole.count("\n")
    return tokens


_OPENERS = {"(": ")", "[": "]", "{": "}"}


def brackets(tokens):
    """(closing, enclosing): the index of each opener's closer (len(tokens) when it has none), and the index of the
    innermost opener around each token (-1 at the top)."""
    closing = {}
    enclosing = [-1] * len(tokens)
    stack = []
    for i, t in enumerate(tokens):
        enclosing[i] = stack[-1] if stack else -1
        if t.kind != "op":
            continue
        if t.text in _OPENERS:
            stack.append(i)
        elif t.text in (")", "]", "}"):
            # An unmatched closer (a branch of an #if) closes what it can.
            while stack and _OPENERS[tokens[stack[-1]].text] != t.text:
                closing[stack.pop()] = i
            if stack:
                closing[stack.pop()] = i
    for i in stack:
        closing[i] = len(tokens)
    return closing, enclosing


# Calls whose only argument is a literal, which they make a string of.
_WRAPPERS = {"QStringLiteral", "QLatin1String", "QLatin1StringView", "QStringView", "QString", "QByteArrayLiteral",
             "QByteArray", "QUtf8StringView", "QAnyStringView", "fromLatin1", "fromUtf8"}
_LOGS = {"qWarning", "qDebug", "qInfo", "qCritical", "qFatal", "qCWarning", "qCDebug", "qCInfo", "qCCritical"}
_JOINS = ("+", "%")


class Chain:
    """The literals of one expression as one text, HOLE where a non-literal operand stands."""

    __slots__ = ("text", "first", "last", "lines", "arg", "log")

    def __init__(self, first):
        self.text = ""
        self.first = first  # the index of the expression's first token
        self.last = first  # the index after its last token
        self.lines = []  # (offset in text, line) of each literal
        self.arg = False  # a literal of it has .arg(...)
        self.log = False  # handed to a log message

    @property
    def line(self):
        return self.lines[0][1] if self.lines else 0

    def line_at(self, offset):
        line = self.line
        for start, at in self.lines:
            if start > offset:
                break
            line = at
        return line

    @property
    def built(self):
        return HOLE in self.text or self.arg or PLACEHOLDER.search(self.text) is not None

    def shown(self):
        return self.text.replace(HOLE, "…")


class Code:
    """A source file's tokens, their brackets and the chains of their literals."""

    def __init__(self, text, js=False):
        self.js = js
        self.tokens = js_tokens(text) if js else cpp_tokens(text)
        self.texts = [t.text for t in self.tokens]
        self.n = len(self.tokens)
        self.closing, self.enclosing = brackets(self.tokens)
        self.opening = {close: open_ for open_, close in self.closing.items()}
        self.chains = self._chains()

    def text(self, i):
        return self.texts[i] if 0 <= i < self.n else ""

    def calls(self):
        """The index of the name of each call or function: a word before a parenthesis."""
        toks = self.tokens
        return [i - 1 for i, t in enumerate(self.texts) if t == "(" and i > 0 and toks[i - 1].kind == "word"]

    def after(self, i):
        """The index after the bracketed group opened at i."""
        return min(self.closing.get(i, len(self.tokens)), len(self.tokens) - 1) + 1

    def _literal(self, i):
        """(end, [(value, line)], arg) of the literal expression starting at i, or None."""
        toks = self.tokens
        n = len(toks)
        j = i
        wrapped = False
        if toks[j].kind == "word":
            if toks[j].text == "QString" and self.text(j + 1) == "::" and self.text(j + 2) in _WRAPPERS:
                j += 2
            if toks[j].text not in _WRAPPERS or self.text(j + 1) != "(":
                return None
            j += 2
            wrapped = True
        if j >= n or toks[j].kind != "str":
            return None
        parts = []
        while j < n and toks[j].kind == "str":
            parts.append((toks[j].value, toks[j].line))
            j += 1
            if self.js:
                break
        if wrapped:
            if self.text(j) != ")":
                return None
            j += 1
        arg = False
        while self.text(j) == "." and self.text(j + 1) == "arg" and self.text(j + 2) == "(":
            j = self.after(j + 2)
            arg = True
        return j, parts, arg

    def _operand(self, j):
        """The index after the operand of a + or % at j."""
        toks = self.tokens
        n = len(toks)
        while j < n and toks[j].text in ("!", "-", "*", "&", "~", "::", "++", "--", "new"):
            j += 1
        if j >= n:
            return j
        if toks[j].text in _OPENERS:
            j = self.after(j)
        elif toks[j].kind in ("word", "num", "chr", "str", "regex"):
            j += 1
        else:
            return j
        while j < n:
            t = toks[j].text
            if t in ("::", ".", "->", "?.") and j + 1 < n and toks[j + 1].kind == "word":
                j += 2
            elif t in _OPENERS:
                j = self.after(j)
            else:
                break
        return j

    def _chains(self):
        toks = self.tokens
        used = set()
        chains = []
        for i, t in enumerate(toks):
            if t.kind != "str" or i in used:
                continue
            start = i
            if self.text(i - 1) == "(" and i >= 2 and toks[i - 2].text in _WRAPPERS:
                start = i - 2
                if self.text(start - 1) == "::" and self.text(start - 2) == "QString":
                    start -= 2
            literal = self._literal(start)
            if literal is None:
                start = i
                literal = self._literal(i)
            chain = Chain(start)
            chain.log = self._in_log(start)
            if self.text(start - 1) in _JOINS + ("+=",):
                chain.text = HOLE
            j = self._add(chain, literal, start, used)
            while self.text(j) in _JOINS:
                j += 1
                literal = self._literal(j) if j < len(toks) else None
                if literal is not None:
                    j = self._add(chain, literal, j, used)
                else:
                    after = self._operand(j)
                    if after == j:
                        break
                    chain.text += HOLE
                    j = after
            chain.last = j
            chains.append(chain)
        return chains

    def _add(self, chain, literal, start, used):
        end, parts, arg = literal
        for k in range(start, end):
            if self.tokens[k].kind == "str":
                used.add(k)
        for value, line in parts:
            chain.lines.append((len(chain.text), line))
            chain.text += value
        chain.arg = chain.arg or arg
        return end

    def _in_log(self, start):
        """Whether the literal at start is an argument of a log call, or streamed into one."""
        opener = self.enclosing[start]
        if opener > 0 and self.text(opener) == "(" and self.text(opener - 1) in _LOGS:
            return True
        if self.text(start - 1) != "<<":
            return False
        # Back through the statement, over the calls of the stream (qWarning().noquote() << ...).
        k = start - 1
        while k >= 0:
            if self.text(k) in (";", "{", "}"):
                return False
            if k in self.opening:
                k = self.opening[k] - 1
                continue
            if self.enclosing[k] != opener:
                return False
            if self.text(k) in _LOGS:
                return True
            k -= 1
        return False

    def sql(self):
        """The chains that may hold SQL: all but the log's messages."""
        return [c for c in self.chains if not c.log]


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def code_of(path):
    return Code(read(path), js=path.endswith((".qml", ".js", ".mjs")))


# --- The SQL ---------------------------------------------------------------------------------------------------


class Sql:
    __slots__ = ("kind", "text", "word", "pos")

    def __init__(self, kind, text, pos):
        self.kind = kind  # word, id (quoted), str, num, param, hole, op
        self.text = text
        self.word = text.upper() if kind == "word" else None
        self.pos = pos

    def name(self):
        """The identifier it names, unquoted and in lower case; None when it is no identifier."""
        if self.kind == "word":
            return self.text.lower()
        if self.kind == "id":
            body = self.text[1:-1] if len(self.text) > 1 else ""
            quote = self.text[0]
            if quote in "\"`":
                body = body.replace(quote * 2, quote)
            return body.lower()
        return None


_SQL = re.compile(
    r"(?P<ws>\s+)"
    r"|(?P<lc>--[^\n]*)"
    r"|(?P<bc>/\*.*?(?:\*/|\Z))"
    r"|(?P<str>[xX]?'(?:[^']|'')*'?)"
    r'|(?P<id>"(?:[^"]|"")*"?|\[[^\]]*\]?|`(?:[^`]|``)*`?)'
    r"|(?P<hole>\x00|%[1-9][0-9]?)"
    r"|(?P<param>\?\d*|[:@$][A-Za-z_]\w*)"
    r"|(?P<num>\d[\w.]*|\.\d\w*)"
    r"|(?P<word>[^\W\d][\w$]*)"
    r"|(?P<op>\|\||<<|>>|<=|>=|==|!=|<>|->>|->|.)",
    re.S,
)


def sql_tokens(text):
    """The tokens of SQL, comments left out."""
    return [Sql(m.lastgroup, m.group(), m.start()) for m in _SQL.finditer(text)
            if m.lastgroup not in ("ws", "lc", "bc")]


# The words that end the list of tables of a FROM.
_FROM_ENDS = {"WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "WINDOW", "UNION", "INTERSECT", "EXCEPT", "RETURNING",
              "SET", "DO", "VALUES", "SELECT"}
# The words after a table that are no alias of it.
_NOT_ALIASES = _FROM_ENDS | {"ON", "USING", "NATURAL", "LEFT", "RIGHT", "FULL", "INNER", "CROSS", "OUTER", "JOIN",
                             "INDEXED", "NOT", "AND", "OR", "OFFSET", "WHEN", "THEN", "ELSE", "END", "FROM"}


def _is_name(t):
    return t is not None and t.kind in ("word", "id")


def shown(tokens):
    return re.sub(r" ?\. ?", ".", " ".join(t.text.replace(HOLE, "…") for t in tokens))


class Statement:
    """The SQL of a text, read for what it reads and writes."""

    def __init__(self, text):
        self.toks = sql_tokens(text)
        n = len(self.toks)
        self.closing = {}
        stack = []
        for i, t in enumerate(self.toks):
            if t.text == "(":
                stack.append(i)
            elif t.text == ")" and stack:
                self.closing[stack.pop()] = i
        for i in stack:
            self.closing[i] = n

    def at(self, i):
        return self.toks[i] if 0 <= i < len(self.toks) else None

    def word(self, i):
        t = self.at(i)
        return t.word if t is not None else None

    def _qualified(self, i):
        """The index after a name, or schema.name, at i."""
        if self.at(i + 1) is not None and self.at(i + 1).text == "." and _is_name(self.at(i + 2)):
            return i + 3
        return i + 1

    def _alias(self, i):
        """The index after the alias at i, if any."""
        if self.word(i) == "AS":
            return i + 2 if _is_name(self.at(i + 1)) else i + 1
        t = self.at(i)
        if t is not None and (t.kind == "id" or (t.kind == "word" and t.word not in _NOT_ALIASES)):
            return i + 1
        return i

    def _qualifies(self, i):
        """Whether the word at i follows a dot (mail.from, t.update): a name, no keyword."""
        return i > 0 and self.toks[i - 1].text == "."

    def _unnamed(self, i):
        """Whether the table at i is missing from the text: a hole or a parameter stands there or in its quotes, or
        the text ends after more than the one word (a lone "from" is no SQL)."""
        t = self.at(i)
        if t is None:
            return i > 1
        return t.kind in ("hole", "param") or (t.kind == "id" and (HOLE in t.text or PLACEHOLDER.search(t.text)))

    def common_tables(self):
        """The names of the common table expressions (WITH name AS (...)), which are no tables of the file."""
        names = set()
        for i, t in enumerate(self.toks):
            if t.word != "WITH":
                continue
            j = i + 1
            if self.word(j) == "RECURSIVE":
                j += 1
            while _is_name(self.at(j)):
                name = self.at(j).name()
                j += 1
                if self.at(j) is not None and self.at(j).text == "(":
                    j = self.closing[j] + 1
                if self.word(j) != "AS":
                    break
                j += 1
                if self.word(j) == "NOT":
                    j += 1
                if self.word(j) == "MATERIALIZED":
                    j += 1
                if self.at(j) is None or self.at(j).text != "(":
                    break
                names.add(name)
                j = self.closing[j] + 1
                if self.at(j) is None or self.at(j).text != ",":
                    break
                j += 1
        return names

    def reads(self):
        """(position, shown, table) of each table read; table None when the text does not name it."""
        found = {}
        for i, t in enumerate(self.toks):
            if t.word not in ("FROM", "JOIN") or self._qualifies(i):
                continue
            if t.word == "FROM" and (self.word(i - 1) == "DELETE" or (
                    self.word(i - 1) == "DISTINCT" and self.word(i - 2) in ("IS", "NOT"))):
                continue
            self._list(i + 1, t, found)
        cte = self.common_tables()
        return [r for _, r in sorted(found.items()) if r[2] is None or r[2] not in cte]

    def _list(self, i, keyword, found):
        """Reads the list of tables from i; returns the index where it ends."""
        n = len(self.toks)
        first = keyword
        while True:
            i = self._item(i, keyword, found)
            depth = 0
            while i < n:
                t = self.toks[i]
                if t.text == "(":
                    depth += 1
                elif t.text == ")":
                    if depth == 0:
                        return i
                    depth -= 1
                elif depth == 0 and (t.text == "," or t.word == "JOIN"):
                    keyword = t if t.word == "JOIN" else first
                    i += 1
                    break
                elif depth == 0 and (t.text == ";" or t.word in _FROM_ENDS):
                    return i
                i += 1
            else:
                return i

    def _item(self, i, keyword, found):
        t = self.at(i)
        if self._unnamed(i):
            found.setdefault(i, ((t or keyword).pos, shown([keyword] + ([t] if t else [])), None))
            return i + 1
        if t is None:
            return i
        if t.text == "(":
            if self.word(i + 1) in ("SELECT", "WITH", "VALUES"):
                i = self.closing[i] + 1
            else:
                self._list(i + 1, keyword, found)
                i = self.closing[i] + 1
            return self._alias(i)
        if not _is_name(t):
            return i
        end = self._qualified(i)
        if self.at(end) is not None and self.at(end).text == "(":
            # A table function (json_each, pragma_table_info, ...): no table of the file.
            return self._alias(self.closing[end] + 1)
        table = self.at(end - 1)
        found.setdefault(i, (t.pos, shown([keyword, table]), table.name()))
        return self._alias(end)

    def writes(self):
        """(position, shown, table) of each table written; table None when the text does not name it."""
        out = []
        for i, t in enumerate(self.toks):
            w = None if self._qualifies(i) else t.word
            j = None
            if w == "INSERT":
                j = i + 1
                if self.word(j) == "OR":
                    j += 2
                if self.word(j) != "INTO":
                    continue
                j += 1
            elif w == "REPLACE" and self.word(i + 1) == "INTO" and self.word(i - 1) != "OR":
                j = i + 2
            elif w == "DELETE" and self.word(i + 1) == "FROM":
                j = i + 2
            elif w == "UPDATE":
                j = i + 1
                if self.word(j) == "OR":
                    j += 2
                if self._unnamed(j):
                    # UPDATE alone at the end says nothing; before a hole or SET its table is missing.
                    after = self.at(j + 1)
                    if self.at(j) is None or (after is not None and after.word != "SET" and after.kind != "hole"):
                        continue
                elif not _is_name(self.at(j)) or self.word(j) in ("SET", "ON", "OF"):
                    continue
                else:
                    k = self._alias(self._qualified(j))
                    if self.word(k) == "INDEXED":
                        k += 3
                    elif self.word(k) == "NOT" and self.word(k + 1) == "INDEXED":
                        k += 2
                    if self.word(k) != "SET":
                        continue
            else:
                continue
            if self._unnamed(j):
                target = self.at(j)
                out.append((target.pos if target else t.pos, shown(self.toks[i:j + 1]), None))
            elif _is_name(self.at(j)):
                end = self._qualified(j)
                out.append((t.pos, shown(self.toks[i:end]), self.at(end - 1).name()))
        return out

    def schema_changes(self):
        """(position, shown) of each change of the schema: CREATE, DROP or ALTER of a table, index, trigger or view."""
        out = []
        for i, t in enumerate(self.toks):
            if t.word not in ("CREATE", "DROP", "ALTER"):
                continue
            j = i + 1
            while self.word(j) in ("TEMP", "TEMPORARY", "UNIQUE", "VIRTUAL"):
                j += 1
            if self.word(j) in ("TABLE", "INDEX", "TRIGGER", "VIEW") and (t.word != "ALTER" or self.word(j) == "TABLE"):
                out.append((t.pos, shown(self.toks[i:j + 1])))
        return out


# --- The fences ------------------------------------------------------------------------------------------------


def sources(src, outside_services=False):
    """(relative path, path) of every header and source file under src, sorted; outside_services: but those of
    core/ and services/, the code the reads and writes fences watch."""
    found = []
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            if outside_services and rel.startswith(("core/", "services/")):
                continue
            found.append((rel, path))
    return found


def table_fence(src, allowed, finds, outside, gone, listed_fault=None, more=None):
    """The faults of a fence of SQL over the code outside services and core. finds(statement) gives (position, shown,
    table) of what the fence looks for, table None when the text does not name it; a table of a file not on the
    allowed "file:table" list is a fault (`outside` says why), so is a listed one that listed_fault(table) finds
    wrong, and a listed one no longer found (`gone`: "read", "written"). more(statement) gives (position, fault) of
    faults of its own."""
    found = set()
    faults = []
    for rel, path in sources(src, outside_services=True):
        for chain in code_of(path).sql():
            statement = Statement(chain.text)
            for pos, fault in more(statement) if more else ():
                faults.append(f"{rel}:{chain.line_at(pos)}: {fault}")
            for pos, shown, table in finds(statement):
                where = f"{rel}:{chain.line_at(pos)}: {shown}"
                if table is None:
                    faults.append(f"{where} (the table is not in the SQL text: name it there)")
                    continue
                found.add(f"{rel}:{table}")
                wrong = listed_fault(table) if listed_fault else None
                if f"{rel}:{table}" not in allowed:
                    faults.append(f"{where} ({outside})")
                elif wrong:
                    faults.append(f"{where} ({wrong})")
    for a in allowed:
        if a not in found:
            faults.append(f"{a} is listed but {gone} no more: take it off the list")
    return faults


def listed(value):
    """The entries of a comma-separated list."""
    return [v for v in value.split(",") if v] if value is not None else None


def finish(title, faults, success):
    """Prints the faults under the title and fails, or prints the success."""
    sys.stdout.reconfigure(encoding="utf-8", errors="backslashreplace")
    if faults:
        print(title)
        for f in faults:
            print("  " + f)
        sys.exit(1)
    print(success)
