"""Fails when a Latin-1 view holds a literal with characters past ASCII: QLatin1String("ФА") reads each byte of the
UTF-8 text as a character of its own, so it equals no Cyrillic text and compares false without a word.
Usage: python3 latin1.py <folder> ...
"""

import os
import re
import sys

LATIN1 = re.compile(r'QLatin1(?:String|StringView|Char)\s*\(\s*("(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\')')


def main():
    found = []
    for root in sys.argv[1:]:
        for folder, _, files in os.walk(root):
            for name in sorted(files):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as f:
                    for number, line in enumerate(f, 1):
                        for m in LATIN1.finditer(line):
                            if any(ord(c) > 127 for c in m.group(1)):
                                found.append(f"{os.path.relpath(path, os.path.dirname(root))}:{number}: {m.group(0)}")
    if found:
        print("Latin-1 views of text past ASCII (use QStringLiteral or the code's constant):")
        print("\n".join(found))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
