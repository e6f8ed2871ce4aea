#!/usr/bin/env python3
"""Checks the coroutine rules that GCC 12 and QCoro 0.8 need (docs/ARCHITECTURE.md, section 8).

1. An awaited call takes names and literals only: an argument built in the co_await expression
   (a string, a constructed object, a lambda, a nested call) is a temporary that GCC 12 can
   destroy twice. Build the task into a named local first and await that.
2. An awaited object is a name or a call, never a temporary built in place (Awaiter{...}).
3. No `co_await a || co_await b` (or &&, or ?:) in one expression: compute into a bool first.
4. No `co_return member_;`: QCoro 0.8 moves out of it. Return a copy.
5. No signal wait with QCoro's own time limit (`qCoro(object, &Class::signal, limit)`): QCoro 0.8
   resumes on the limit at once, and a signal already queued in the same turn of the event loop
   then runs on the finished wait's freed frame. Let one once-only wake take both (see
   LocalCameraOneShot::wait).

Usage: coroutine_rules.py FILE...   (prints path:line: message, exits 1 on any finding)
"""
import re
import sys

NAME = r"[A-Za-z_]\w*"
# A name, a member, or an accessor without arguments (s.get(), state().path); a capitalised
# name with () is a constructed temporary (EncodableValue()), not an accessor.
PATH = rf"(?:this|[a-z_]\w*(?:\(\))?|[A-Z]\w*)(?:(?:::|\.|->){NAME}(?:\(\))?)*"
ARITHMETIC = r"(?:int|unsigned|long|double|float|bool|std::u?int(?:8|16|32|64)_t|std::size_t|qint64)"
SIMPLE_ARG = re.compile(
    rf"^(?:"
    rf"[&*]?{PATH}"                                 # a name, a member, &Class::member, *pointer
    rf"|std::move\(\s*\*?{PATH}\s*\)"               # a named value handed over
    rf"|static_cast<{ARITHMETIC}>\(\s*{PATH}\s*\)"  # a plain number from a name
    rf"|-?(?:0x[0-9A-Fa-f]+|\d+(?:\.\d*)?)[uUlLfF]*"  # a number
    rf"|true|false|nullptr"
    rf")$")


def strip_comments_and_strings(text):
    """Blanks comments and the insides of string and character literals, keeping line numbers."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            if not m or end < 0:
                out.append(c)
                i += 1
                continue
            j = end + len(m.group(1)) + 2
            out.append('"' + "".join(ch if ch == "\n" else "s" for ch in text[i + 1:j - 1]) + '"')
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            # Keep a marker so that a literal argument is still seen as one.
            out.append(c + "s" * max(0, j - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


OPEN = {"(": ")", "[": "]", "{": "}"}


def expression_after(code, start):
    """The operand of co_await starting at `start`: up to the end of its full expression part."""
    depth = []
    i, n = start, len(code)
    while i < n:
        c = code[i]
        if c in OPEN:
            depth.append(OPEN[c])
        elif c in ")]}":
            if not depth:
                break
            depth.pop()
        elif not depth:
            if c in ";,?:" and not code.startswith("::", i) and not code.startswith("::", i - 1):
                break
            if code.startswith("||", i) or code.startswith("&&", i):
                break
        i += 1
    return code[start:i]


def split_args(args):
    parts, depth, cur = [], 0, []
    for c in args:
        if c in "([{<" and not (c == "<" and False):
            depth += c in "([{"
        if c in ")]}":
            depth -= 1
        if c == "," and depth == 0:
            parts.append("".join(cur).strip())
            cur = []
        else:
            cur.append(c)
    if "".join(cur).strip():
        parts.append("".join(cur).strip())
    return parts


def calls(expr):
    """Yields (bracket, callee, argument text, offset of the arguments) of every call."""
    i, n = 0, len(expr)
    while i < n:
        c = expr[i]
        if c in "({":
            # Matching close.
            depth, j = 0, i
            while j < n:
                if expr[j] in "([{":
                    depth += 1
                elif expr[j] in ")]}":
                    depth -= 1
                    if depth == 0:
                        break
                j += 1
            yield c, expr[:i].rstrip(), expr[i + 1:j], i + 1
            i = j + 1
        else:
            i += 1


def check(path, text):
    code = strip_comments_and_strings(text)
    findings = []

    def report(pos, message):
        findings.append(f"{path}:{code.count(chr(10), 0, pos) + 1}: {message}")

    for m in re.finditer(r"\bco_await\b", code):
        start = m.end()
        while start < len(code) and code[start].isspace():
            start += 1
        expr = expression_after(code, start).rstrip()
        if not expr:
            continue
        for bracket, callee, args, offset in calls(expr):
            if bracket == "{":
                report(m.start(), f"co_await of an object built in place ({callee.strip() or '{...}'}{{...}}): "
                                  "name it first")
                continue
            if callee.endswith("std::move") or not callee.strip() or callee.endswith(("(", ",")):
                continue  # a name handed over, or a parenthesised sub-expression
            original = text[start + offset:start + offset + len(args)]
            for arg, shown_arg in zip(split_args(args), split_args(original)):
                if not SIMPLE_ARG.match(" ".join(arg.split())):
                    shown = " ".join(shown_arg.split())
                    shown = shown if len(shown) <= 40 else shown[:37] + "..."
                    report(m.start(), f"co_await of a call built from a temporary ({shown}): "
                                      "build the task into a named local and await that")
                    break
        rest = code[m.end():]
        stop = re.search(r";|\{", rest)
        statement = rest[: stop.start() if stop else len(rest)]
        if re.search(r"\|\||&&|\?", statement) and re.search(r"\bco_await\b", statement):
            report(m.start(), "two co_awaits in one condition: compute the first into a bool")

    for m in re.finditer(r"\bqCoro\s*\(", code):
        depth, end = 1, m.end()
        while end < len(code) and depth:
            depth += {"(": 1, ")": -1}.get(code[end], 0)
            end += 1
        if len(split_args(code[m.end():end - 1])) == 3:
            report(m.start(), "qCoro(object, signal, limit): a signal queued as the limit runs out runs "
                              "on the freed wait; let one once-only wake take both")

    for m in re.finditer(rf"\bco_return\s+((?:this->)?{NAME}_)\s*;", code):
        report(m.start(), f"co_return {m.group(1)}; moves out of the member in QCoro 0.8: return a copy")
    # One finding per line and rule is enough.
    return sorted(set(findings), key=lambda f: (f.split(":")[0], int(f.split(":")[1])))


def main(paths):
    findings = []
    for path in paths:
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except (OSError, UnicodeDecodeError):
            continue
        if "co_await" not in text and "co_return" not in text:
            continue
        findings += check(path, text)
    for f in findings:
        print(f)
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
