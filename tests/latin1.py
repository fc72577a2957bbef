"""Fails when a Latin-1 view holds a literal with characters past ASCII: QLatin1String("ФА") reads each byte of the
UTF-8 text as a character of its own, so it equals no Cyrillic text and compares false without a word.
A view is QLatin1String, QLatin1StringView or QLatin1Char, called with parentheses or braces, QString::fromLatin1
and a literal with the suffix _L1 (or _L1s). The code is read as sourcetext.py reads it: comments are left out, and
every literal of the view's whole argument counts, adjacent ones and those on the lines after it among them. A
character past ASCII is one written so in the source: an escape such as "\\xe9" names a Latin-1 character on purpose.
Usage: python3 latin1.py [--skip <folder>] <folder> ...
--skip leaves a folder out (the fence's own fixtures); --expected names the faults that must be found, as
"file:line", no more and no fewer: the fence's own test runs it over its fixtures.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sourcetext  # noqa: E402

VIEWS = {"QLatin1String", "QLatin1StringView", "QLatin1Char", "fromLatin1"}
SUFFIXES = ("_L1", "_L1s")


def past_ascii(token):
    return any(ord(c) > 127 for c in token.text)


def faults_of(text):
    """(line, shown) of each Latin-1 view of the file's text that holds text past ASCII."""
    found = []
    toks = sourcetext.cpp_tokens(text)
    n = len(toks)
    closing, _ = sourcetext.brackets(toks)

    def at(k):
        return toks[k].text if 0 <= k < n else ""

    for i, t in enumerate(toks):
        if t.kind in ("str", "chr") and t.text.endswith(SUFFIXES) and past_ascii(t):
            found.append((t.line, t.text))
            continue
        if t.kind != "word" or t.text not in VIEWS or at(i + 1) not in ("(", "{"):
            continue
        close = closing.get(i + 1, n)
        inside = [toks[k] for k in range(i + 2, min(close, n)) if toks[k].kind in ("str", "chr")]
        bad = [k for k in inside if past_ascii(k)]
        if bad:
            shut = ")" if at(i + 1) == "(" else "}"
            found.append((bad[0].line, f"{t.text}{at(i + 1)}{' '.join(k.text for k in inside)}{shut}"))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--skip", action="append", default=[])
    parser.add_argument("--expected")
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    skipped = {os.path.abspath(s) for s in args.skip}
    found = {}
    for root in args.folders:
        for folder, dirs, files in os.walk(root):
            dirs[:] = sorted(d for d in dirs if os.path.abspath(os.path.join(folder, d)) not in skipped)
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, os.path.dirname(os.path.abspath(root))).replace(os.sep, "/")
                text = sourcetext.read(path)
                if "Latin1" not in text and "_L1" not in text:
                    continue
                for line, shown in faults_of(text):
                    found.setdefault((rel, line), f"{rel}:{line}: {shown}")
    faults = found
    if args.expected is not None:
        expected = set(sourcetext.listed(args.expected))
        named = {f"{rel}:{line}" for rel, line in found}
        faults = {key: text for key, text in found.items() if f"{key[0]}:{key[1]}" not in expected}
        for e in sorted(expected - named):
            faults[(e, 0)] = f"{e} was not found"
    sourcetext.finish("Latin-1 views of text past ASCII (use QStringLiteral or the code's constant):",
                      [faults[k] for k in sorted(faults)], "No Latin-1 view holds text past ASCII.")


if __name__ == "__main__":
    main()
