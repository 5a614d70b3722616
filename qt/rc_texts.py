#!/usr/bin/env python3
"""The texts of a program's Windows resource scripts as a C++ table, for its Qt front end.

    rc_texts.py --header resource.h [--header ...] --table NAME --out FILE script.rc ...

Reads the string tables, the dialogs' captions and control texts, and the menus' item texts of
the scripts given (UTF-8, as the scripts declare with #pragma code_page(65001)), each in the
language of the LANGUAGE statement before it, and writes one vrx::texts::Entry per text with
its English and its Japanese form (qt/texts.h). Symbolic ids are resolved from the headers.
A text that exists in one language only is empty in the other, as Windows' loader gives it; a
text of LANG_NEUTRAL stands in both. The scripts are only read: the Windows build uses them as
they are.
"""

import argparse
import re
import sys

# Ids of windows.h that the scripts use.
WINDOWS_IDS = {"IDOK": 1, "IDCANCEL": 2, "IDABORT": 3, "IDRETRY": 4, "IDIGNORE": 5, "IDYES": 6, "IDNO": 7}
LANGUAGES = {"LANG_ENGLISH": "en", "LANG_JAPANESE": "ja", "LANG_NEUTRAL": "neutral"}
# Dialog statements that carry a text and an id: CONTROL "text", id, ... and the short forms.
CONTROL_STATEMENTS = {"CONTROL", "LTEXT", "RTEXT", "CTEXT", "PUSHBUTTON", "DEFPUSHBUTTON", "GROUPBOX",
                      "CHECKBOX", "AUTOCHECKBOX", "RADIOBUTTON", "AUTORADIOBUTTON", "STATE3", "AUTO3STATE",
                      "PUSHBOX"}
KINDS = {"string": "String", "control": "Control", "caption": "Caption", "menu": "MenuItem"}


class ScriptError(Exception):
    pass


def read_ids(paths):
    ids = dict(WINDOWS_IDS)
    define = re.compile(r"^\s*#define\s+(\w+)\s+(0[xX][0-9a-fA-F]+|-?\d+)\b")
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for line in f:
                m = define.match(line)
                if m:
                    ids[m.group(1)] = int(m.group(2), 0)
    return ids


def tokens(text, where):
    """The script's tokens: ("str", text) for a quoted text, ("word", text) for anything else.
    Comments and preprocessor lines are dropped; commas and the ends of lines count as spaces."""
    out = []
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c in " \t\r,|":
            if c == "|":
                out.append(("word", "|", line))
            i += 1
        elif text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            end = text.find("*/", i)
            if end < 0:
                raise ScriptError(f"{where}:{line}: unterminated comment")
            line += text.count("\n", i, end)
            i = end + 2
        elif c == "#" and (i == 0 or text[i - 1] == "\n" or text[:i].rstrip(" \t").endswith("\n")):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif c == '"':
            value, i = quoted(text, i + 1, where, line)
            out.append(("str", value, line))
        else:
            m = re.compile(r"[^\s,|\"]+").match(text, i)
            out.append(("word", m.group(0), line))
            i = m.end()
    return out


ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "a": "\a", "\\": "\\", '"': '"', "0": "\0"}


def quoted(text, i, where, line):
    """The text of a quoted string starting after its quote: "" is one quote, backslash escapes
    as the resource compiler reads them. Returns the text and the index after the closing quote."""
    value = []
    while True:
        if i >= len(text) or text[i] == "\n":
            raise ScriptError(f"{where}:{line}: unterminated string")
        c = text[i]
        if c == '"':
            if text.startswith('""', i):
                value.append('"')
                i += 2
                continue
            return "".join(value), i + 1
        if c == "\\":
            nxt = text[i + 1]
            if nxt == "x":
                m = re.compile(r"[0-9a-fA-F]{1,4}").match(text, i + 2)
                if not m:
                    raise ScriptError(f"{where}:{line}: \\x without digits")
                value.append(chr(int(m.group(0), 16)))
                i = m.end()
                continue
            if nxt not in ESCAPES:
                raise ScriptError(f"{where}:{line}: unknown escape \\{nxt}")
            value.append(ESCAPES[nxt])
            i += 2
            continue
        value.append(c)
        i += 1


class Reader:
    def __init__(self, toks, ids, where):
        self.toks, self.ids, self.where, self.i = toks, ids, where, 0

    def more(self):
        return self.i < len(self.toks)

    def peek(self, ahead=0):
        j = self.i + ahead
        return self.toks[j] if j < len(self.toks) else ("eof", "", 0)

    def take(self):
        tok = self.peek()
        if tok[0] == "eof":
            raise ScriptError(f"{self.where}: unexpected end of the script")
        self.i += 1
        return tok

    def fail(self, message):
        raise ScriptError(f"{self.where}:{self.peek()[2]}: {message}")

    def number(self):
        kind, value, _ = self.take()
        if kind != "word":
            self.fail(f"an id, not the text \"{value}\"")
        if value in self.ids:
            return self.ids[value]
        try:
            return int(value, 0)
        except ValueError:
            self.fail(f"unknown id {value}")

    def skip_to_line_end(self):
        line = self.peek()[2]
        while self.more() and self.peek()[2] == line:
            self.i += 1

    def expect_begin(self):
        while self.peek()[1] not in ("BEGIN", "{"):
            self.take()
        self.take()


def parse(path, ids, texts):
    with open(path, encoding="utf-8") as f:
        source = f.read()
    r = Reader(tokens(source, path), ids, path)
    language = "neutral"

    def add(kind, owner, ident, ordinal, text):
        texts.setdefault((kind, owner, ident, ordinal), {})[language] = text

    while r.more():
        kind, word, _ = r.peek()
        if word == "LANGUAGE":
            r.take()
            name = r.take()[1]
            if name not in LANGUAGES:
                r.fail(f"language {name} is neither English nor Japanese")
            language = LANGUAGES[name]
            r.skip_to_line_end()
        elif word == "STRINGTABLE":
            r.take()
            r.expect_begin()
            while r.peek()[1] not in ("END", "}"):
                ident = r.number()
                k, text, _ = r.take()
                if k != "str":
                    r.fail("a string table entry without its text")
                add("string", 0, ident, 0, text)
            r.take()
        elif r.peek(1)[1] in ("DIALOGEX", "DIALOG"):
            dialog = r.number()
            r.take()
            while r.peek()[1] not in ("BEGIN", "{"):
                if r.take()[1] == "CAPTION":
                    k, text, _ = r.take()
                    add("caption", dialog, 0, 0, text)
            r.take()
            seen = {}
            while r.peek()[1] not in ("END", "}"):
                statement = r.take()[1]
                if statement not in CONTROL_STATEMENTS or r.peek()[0] != "str":
                    r.skip_to_line_end()
                    continue
                text = r.take()[1]
                control = r.number()
                ordinal = seen.get(control, 0)
                seen[control] = ordinal + 1
                add("control", dialog, control, ordinal, text)
                r.skip_to_line_end()
            r.take()
        elif r.peek(1)[1] in ("MENU", "MENUEX"):
            r.take()
            r.take()
            r.expect_begin()
            depth = 1
            while depth:
                word = r.take()[1]
                if word in ("BEGIN", "{"):
                    depth += 1
                elif word in ("END", "}"):
                    depth -= 1
                elif word == "MENUITEM" and r.peek()[0] == "str":
                    text = r.take()[1]
                    add("menu", 0, r.number(), 0, text)
        elif r.peek(1)[1] == "VERSIONINFO":
            # Nothing the interface shows; its blocks nest.
            r.expect_begin()
            depth = 1
            while depth:
                word = r.take()[1]
                depth += word in ("BEGIN", "{")
                depth -= word in ("END", "}")
        else:
            # ICON, RT_MANIFEST and other one-line resources.
            r.skip_to_line_end()


def literal(text):
    """A C++ narrow literal of the UTF-8 bytes, ASCII only: every other byte as a three-digit octal."""
    out = []
    for b in text.encode("utf-8"):
        c = chr(b)
        if c == "\\" or c == '"':
            out.append("\\" + c)
        elif 0x20 <= b < 0x7F and c != "?":
            out.append(c)
        else:
            out.append(f"\\{b:03o}")
    return '"' + "".join(out) + '"'


def write(out, table, texts, scripts):
    lines = [
        "// Generated by qt/rc_texts.py from " + ", ".join(scripts) + "; do not edit.",
        '#include "qt/texts.h"',
        "",
        "namespace vrx::texts {",
        "namespace {",
        "constexpr Entry kEntries[] = {",
    ]
    order = {"string": 0, "caption": 1, "control": 2, "menu": 3}
    for key in sorted(texts, key=lambda k: (order[k[0]], k[1], k[2], k[3])):
        kind, owner, ident, ordinal = key
        by = texts[key]
        english = by.get("en", by.get("neutral", ""))
        japanese = by.get("ja", by.get("neutral", ""))
        lines.append(f"    {{Kind::{KINDS[kind]}, {owner}, {ident}, {ordinal}, {literal(english)}, {literal(japanese)}}},")
    lines += [
        "};",
        "}  // namespace",
        "",
        f"extern const Table {table}{{kEntries, sizeof kEntries / sizeof kEntries[0]}};",
        "",
        "}  // namespace vrx::texts",
        "",
    ]
    text = "\n".join(lines)
    try:
        with open(out, encoding="utf-8") as f:
            if f.read() == text:
                return  # unchanged: nothing to rebuild
    except FileNotFoundError:
        pass
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--header", action="append", default=[], help="a header that #defines the ids")
    parser.add_argument("--table", required=True, help="the name of the vrx::texts::Table to define")
    parser.add_argument("--out", required=True)
    parser.add_argument("scripts", nargs="+")
    args = parser.parse_args()
    ids = read_ids(args.header)
    texts = {}
    try:
        for script in args.scripts:
            parse(script, ids, texts)
    except ScriptError as e:
        print(f"rc_texts.py: {e}", file=sys.stderr)
        return 1
    if not texts:
        print("rc_texts.py: no texts found in " + ", ".join(args.scripts), file=sys.stderr)
        return 1
    write(args.out, args.table, texts, [s.split("/")[-1] for s in args.scripts])
    return 0


if __name__ == "__main__":
    sys.exit(main())
