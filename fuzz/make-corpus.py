#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus into a folder: every .asm file under tests/
and examples/, and the sources the tests hand to the assembler (the
string literals given to the runners and loaders, and any literal that reads
like source text), one file each, named by content hash."""
import hashlib
import re
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent
out = Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)

ESC = {"n": b"\n", "r": b"\r", "t": b"\t", "0": b"\0", "\\": b"\\", '"': b'"', "'": b"'", "a": b"\a",
       "b": b"\b", "f": b"\f", "v": b"\v", "?": b"?"}


def unescape(body):
    res = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            res += c.encode("latin-1", "replace")
            i += 1
            continue
        n = body[i + 1]
        if n == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 2:])
            res.append(int(m.group(0), 16) & 255)
            i += 2 + len(m.group(0))
        elif n in "01234567" and re.match(r"[0-7]{1,3}", body[i + 1:]).group(0) != "0":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            res.append(int(m.group(0), 8) & 255)
            i += 1 + len(m.group(0))
        else:
            res += ESC.get(n, n.encode("latin-1", "replace"))
            i += 2
    return bytes(res)


LIT = r'"(?:[^"\\\n]|\\.)*"'
CHAIN = re.compile(r'((?:' + LIT + r'\s*)+)')


def literals(text, after):
    for m in re.finditer(after + r'\s*((?:' + LIT + r'\s*)+)', text):
        yield b"".join(unescape(s[1:-1]) for s in re.findall(LIT, m.group(1)))


seeds = set()
for d in ("tests", "examples"):
    for p in (root / d).rglob("*.asm"):
        seeds.add(p.read_bytes())
for p in (root / "tests").rglob("*.cpp"):
    text = p.read_text(errors="replace")
    for pat in (r"RunSource\(", r'\{"main\.asm",', r"Load\(", r"Assemble\(", r"RunWithSymbols\(",
                r"LoadSource\(", r"Run\("):
        for s in literals(text, pat):
            seeds.add(s)
    for s in literals(text, r"Calc\("):
        seeds.add(b" DL " + s + b"\n")
    # Any other literal that reads like source text: lines, or a statement after a blank.
    for m in CHAIN.finditer(text):
        s = b"".join(unescape(x[1:-1]) for x in re.findall(LIT, m.group(1)))
        if b"\n" in s or re.match(rb" [A-Za-z]", s):
            seeds.add(s if s.endswith(b"\n") else s + b"\n")
count = 0
for s in seeds:
    if not s or len(s) > 65536:
        continue
    (out / hashlib.sha1(s).hexdigest()).write_bytes(s)
    count += 1
print(f"make-corpus: {count} seeds in {out}")
