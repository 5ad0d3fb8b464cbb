#!/usr/bin/env python3
"""Lists the functions longer than a line limit and the classes with more
members than a member limit in the C++ sources of the given folders.

A function's length is the number of lines from the opening brace of its
body to the closing one. A class's members are the data members and member
functions it declares itself (constructors, overrides and static members
included; nested types and access specifiers not), plus the data members of
every base class found in the same sources (a class that reaches its state
by inheriting a bag of fields owns those fields as much as its own).

Reads the files as text: comments, strings and preprocessor lines are
blanked, then braces are matched. Exits 1 when anything is over a limit,
0 otherwise.

    check_code_size.py [--max-lines 80] [--max-members 40] FOLDER...
    check_code_size.py --self-test
"""

import argparse
import os
import re
import sys

SOURCE_EXTS = (".h", ".hpp", ".cpp", ".cc")
BODY_WORDS = {"const", "override", "final", "noexcept", "try", "volatile"}
CLASS_HEAD = re.compile(r"\b(class|struct|union)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(?:final\s*)?(:[^{]*)?$", re.S)
SKIP_MEMBER = re.compile(
    r"^(public|protected|private|signals|public\s+slots|private\s+slots|protected\s+slots)\s*:|"
    r"^(Q_OBJECT|Q_GADGET|Q_DISABLE_COPY\w*|Q_PROPERTY|Q_ENUM|Q_DECLARE\w*)\b")


def strip_code(text):
    """Blanks comments, string and character literals and preprocessor
    lines, keeping every newline so that line numbers stay."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                i += 1
            continue
        if c == "\n":
            out.append(c)
            at_line_start = True
            i += 1
            continue
        if c in " \t":
            out.append(c)
            i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            end = text.find(close, i + raw.end())
            end = n if end < 0 else end + len(close)
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:end]))
            i = end
            continue
        if c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


class ClassInfo:
    def __init__(self, name, path, line, bases):
        self.name = name
        self.path = path
        self.line = line
        self.bases = bases
        self.data = 0
        self.methods = 0


def base_names(clause):
    if not clause:
        return []
    names = []
    depth = 0
    part = ""
    for ch in clause.lstrip(":"):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        if ch == "," and depth == 0:
            names.append(part)
            part = ""
        else:
            part += ch
    names.append(part)
    result = []
    for p in names:
        p = re.sub(r"<.*>", "", p)
        p = re.sub(r"\b(public|protected|private|virtual)\b", "", p).strip()
        if p:
            result.append(p.split("::")[-1].strip())
    return result


def word_before(text, pos):
    j = pos - 1
    while j >= 0 and text[j].isspace():
        j -= 1
    end = j + 1
    while j >= 0 and (text[j].isalnum() or text[j] == "_"):
        j -= 1
    return text[j + 1:end], (text[j] if j >= 0 else "")


def classify_brace(text, start, pos, context):
    """What the brace at pos opens, given the statement text from start."""
    prefix = text[start:pos].strip()
    if context in ("function", "other"):
        return "other"
    if re.search(r"\bnamespace\b", prefix) or prefix.startswith('extern ""'):
        return "namespace"
    if re.search(r"\benum\b", prefix):
        return "enum"
    head = CLASS_HEAD.search(prefix)
    if head and "(" not in prefix[:head.start()] and not re.search(r"=\s*$", prefix):
        return "class"
    if "(" not in prefix:
        return "other"
    word, before = word_before(text, pos)
    if prefix.endswith(")") or word in BODY_WORDS or prefix.endswith("]]"):
        return "function"
    last_paren = prefix.rfind(")")
    if "->" in prefix[last_paren:]:
        return "function"
    eq = re.search(r"(?<![=!<>])=(?!=)", prefix)
    if eq and eq.start() < prefix.find("("):
        return "other"
    # A member initialiser's braces: "X::X() : a{1}, b{2} {".
    return "init"


def scan(path, text, classes, long_functions, max_lines):
    code = strip_code(text)
    stack = []  # (kind, start_pos, info)
    stmt_start = 0
    in_init = False
    line_of = lambda p: code.count("\n", 0, p) + 1
    i, n = 0, len(code)
    while i < n:
        c = code[i]
        context = stack[-1][0] if stack else "namespace"
        if c == "{":
            if in_init and context in ("namespace", "class"):
                word, before = word_before(code, i)
                if word and word not in BODY_WORDS or before == ">":
                    stack.append(("init", i, None))
                    i += 1
                    continue
                kind = "function"
                in_init = False
            else:
                kind = classify_brace(code, stmt_start, i, context)
            if kind == "init":
                in_init = True
                stack.append(("init", i, None))
                i += 1
                continue
            info = None
            if kind == "class":
                head = CLASS_HEAD.search(code[stmt_start:i].strip())
                info = ClassInfo(head.group(2), path, line_of(i), base_names(head.group(3)))
                classes.setdefault(info.name, []).append(info)
            stack.append((kind, i, info))
            stmt_start = i + 1
        elif c == "}":
            if not stack:
                i += 1
                continue
            kind, open_pos, info = stack.pop()
            if kind == "init":
                i += 1
                continue
            if kind == "function":
                length = line_of(i) - line_of(open_pos) + 1
                if length > max_lines:
                    name = re.findall(r"([~\w:]+(?:operator\s*\S+)?)\s*\(", code[stmt_start_of(code, open_pos):open_pos])
                    long_functions.append((path, line_of(open_pos), name[0] if name else "?", length))
                if stack and stack[-1][0] == "class":
                    stack[-1][2].methods += 1
                stmt_start = i + 1
            elif kind in ("class", "enum"):
                # The declaration ends at the ";" after the brace.
                stmt_start = i + 1
                if kind == "class" and stack and stack[-1][0] == "class":
                    # A nested class: a type, not a member; skip its ";".
                    j = code.find(";", i)
                    if j >= 0 and code[i + 1:j].strip() == "":
                        i = j
                        stmt_start = j + 1
                elif kind == "enum" and stack and stack[-1][0] == "class":
                    j = code.find(";", i)
                    if j >= 0:
                        i = j
                        stmt_start = j + 1
            else:
                stmt_start = i + 1
        elif c == ";" and (not stack or stack[-1][0] in ("namespace", "class")):
            stmt = code[stmt_start:i].strip()
            if stack and stack[-1][0] == "class" and stmt:
                count_member(stmt, stack[-1][2])
            stmt_start = i + 1
            in_init = False
        elif c == ":" and stack and stack[-1][0] == "class" and not in_init:
            stmt = code[stmt_start:i + 1].strip()
            if SKIP_MEMBER.match(stmt) and not code.startswith("::", i) and code[i - 1] != ":":
                stmt_start = i + 1
        i += 1


def stmt_start_of(code, pos):
    j = pos
    while j > 0 and code[j - 1] not in ";{}":
        j -= 1
    return j


def count_member(stmt, info):
    stmt = re.sub(r"^(?:(?:public|protected|private)(?:\s+slots)?|signals)\s*:\s*", "", stmt)
    while True:
        m = SKIP_MEMBER.match(stmt)
        if not m:
            break
        stmt = stmt[m.end():].strip()
        if stmt.startswith("("):
            depth = 0
            for k, ch in enumerate(stmt):
                depth += ch == "("
                depth -= ch == ")"
                if depth == 0:
                    stmt = stmt[k + 1:].strip()
                    break
    if not stmt:
        return
    if re.match(r"^(using|friend|typedef|static_assert|template\s*<[^>]*>\s*(class|struct)\s+\w+\s*$)\b", stmt):
        return
    if re.match(r"^(class|struct|union|enum)\s+\w+\s*$", stmt):
        return  # a forward declaration
    if re.search(r"=\s*delete$", stmt):
        return  # a deleted function is no member one can use
    # A declaration with a parameter list before any "=" or "{" is a method.
    eq = re.search(r"(?<![=!<>])=(?!=)", stmt)
    paren = stmt.find("(")
    if paren >= 0 and (eq is None or paren < eq.start()) and not re.search(r"\w+\s*\{", stmt[:paren]):
        info.methods += 1
    else:
        info.data += 1


def totals(classes):
    """Own members plus the data members of the bases found in the tree."""
    def inherited(info, seen):
        total = 0
        for b in info.bases:
            if b in seen or b not in classes:
                continue
            seen.add(b)
            for base in classes[b]:
                total += base.data + inherited(base, seen)
        return total

    result = []
    for infos in classes.values():
        for info in infos:
            result.append((info, info.data + info.methods + inherited(info, {info.name})))
    return result


def measure(sources, max_lines):
    """sources: (path, text) pairs. Returns the long functions as (path,
    line, name, length) and the classes as (info, member count)."""
    classes = {}
    long_functions = []
    for path, text in sources:
        scan(path, text, classes, long_functions, max_lines)
    return long_functions, totals(classes)


def self_test():
    body = "\n".join("  x += %d;" % i for i in range(79))
    source = (
        "struct TBag { int A = 0; int B = 0; QString C; };\n"
        "class TUser : public QObject, private TBag {\n"
        "  Q_OBJECT\n"
        " public:\n"
        "  TUser();\n"
        "  TUser(const TUser&) = delete;\n"
        "  void Run() const override;\n"
        "  int Value() const { return FValue; }\n"
        "  enum TKind { kA, kB };\n"
        "  struct TInner { int X; int Y; };\n"
        " private:\n"
        "  int FValue = 0;  // \"{\" in a comment\n"
        "  std::function<void(int)> FOn;\n"
        "};\n"
        "TUser::TUser() : FValue{1}, FOn([](int) {}) {\n" + body + "\n}\n"
        "void Long() {\n" + body + "\n  x = '}';\n}\n"
        "namespace {\nint Table[] = {1, 2, 3};\n}\n")
    long_functions, classes = measure([("t.cpp", source)], 80)
    counts = {info.name: count for info, count in classes}
    expected = {"TBag": 3, "TUser": 3 + 5, "TInner": 2}
    names = [f[2] for f in long_functions]
    ok = counts == expected and names == ["Long"] and long_functions[0][3] == 82
    if not ok:
        print("self-test failed:", counts, long_functions)
        return 1
    print("self-test passed")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--max-lines", type=int, default=80)
    parser.add_argument("--max-members", type=int, default=40)
    parser.add_argument("--self-test", action="store_true")
    parser.add_argument("folders", nargs="*")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    if not args.folders:
        parser.error("no folder given")

    sources = []
    for folder in args.folders:
        for root, dirs, files in os.walk(folder):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_EXTS):
                    path = os.path.join(root, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        sources.append((path, f.read()))
    long_functions, classes = measure(sources, args.max_lines)

    bad = 0
    for path, line, name, length in sorted(long_functions):
        print(f"{path}:{line}: function {name} has {length} lines (limit {args.max_lines})")
        bad += 1
    for info, count in sorted(classes, key=lambda t: (t[0].path, t[0].line)):
        if count > args.max_members:
            print(f"{info.path}:{info.line}: class {info.name} has {count} members (limit {args.max_members})")
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
