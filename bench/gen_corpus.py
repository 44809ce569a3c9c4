#!/usr/bin/env python3
"""Generates a large, realistic Z80 program for the assembler benchmark.

The output is deterministic for a given line count and seed, and is written in
the subset of Zilog syntax that tevo, GNU as for Z80 and pasmo all accept:
upper- or lower-case mnemonics, labels ending in ":", NAME EQU value, ORG,
DB/DW with several items, ";" comments, hexadecimal as 0x12 / 12h / $12,
binary as %1010, character constants, and expressions with one operator.

Layout. A "kernel" of routines, tables and variables comes first, from 8000h;
it stays below 10000h, so any code may refer to its labels by absolute address
(CALL, JP, LD HL,table, LD A,(var)). Modules refer mostly to ROM entry points
and system variables defined by EQU, and now and then to the kernel. Kernel routines call each other both
forwards and backwards. Then come modules, as many as the line count asks for;
their code runs on past 0FFFFh (a million lines make more than 64K of code),
so inside a module only relative jumps (JR, DJNZ) refer to its own labels,
always within range, and module code never straddles a 64K boundary (pasmo
counts addresses modulo 64K and would reject a jump across it; DB lines pad up
to the boundary instead). Each module ends with EQU constants that its code
used before they were defined.

Usage: gen_corpus.py LINES [SEED] > program.asm
"""

import random
import sys

KERNEL_ROUTINES = 160
KERNEL_TABLES = 24
KERNEL_VARS = 48
ORIGIN = 0x8000
ROM_NAMES = 48
ROUTINE_LINES_MAX = 40  # a routine never takes more lines than this

REGS = ["A", "B", "C", "D", "E", "H", "L"]
ALU = ["ADD A,", "ADC A,", "SUB ", "SBC A,", "AND ", "XOR ", "OR ", "CP "]
CB_OPS = ["RLC", "RRC", "RL", "RR", "SLA", "SRA", "SRL"]
CONDS = ["NZ", "Z", "NC", "C"]
ALL_CONDS = ["NZ", "Z", "NC", "C", "PO", "PE", "P", "M"]
PAIRS = ["BC", "DE", "HL"]
WORDS = ["init", "draw", "scan", "move", "test", "copy", "fill", "wait", "read", "send", "calc", "sort"]


def hexnum(rng, value, digits=2):
    """Spells a number in one of the hexadecimal forms all three accept."""
    style = rng.randrange(4)
    if style == 0:
        return "0x%0*X" % (digits, value)
    if style == 1:
        text = "%0*Xh" % (digits, value)
        return "0" + text if not text[0].isdigit() else text
    if style == 2:
        return "$%0*X" % (digits, value)
    return str(value)


class Writer:
    """Collects lines and the address they reach; knows instruction sizes."""

    def __init__(self, limit):
        self.lines = []
        self.pc = ORIGIN
        self.limit = limit
        self.lower = False

    def full(self, reserve=0):
        """True when `reserve` more lines would pass the requested count."""
        return len(self.lines) + reserve >= self.limit

    def raw(self, text):
        self.lines.append(text)

    def op(self, text, size, label=None, comment=None):
        if self.lower:
            text = lower_statement(text)
        line = (label + ":").ljust(16) if label else " " * 16
        line += text
        if comment:
            line = line.ljust(40) + "; " + comment
        self.lines.append(line)
        self.pc += size

    def label(self, name):
        self.lines.append(name + ":")


def lower_statement(text):
    """Lower-cases mnemonics and registers (all-letter upper-case words), leaving
    names, numbers, strings and character constants alone."""
    out = []
    word = ""
    in_string = False
    for ch in text + " ":
        if in_string:
            out.append(ch)
            if ch == '"':
                in_string = False
            continue
        if ch.isalnum() or ch in "_'$":
            word += ch
            continue
        if word:
            keyword = word.rstrip("'").isalpha() and word.isupper() and ("'" not in word or word == "AF'")
            out.append(word.lower() if keyword else word)
            word = ""
        if ch == '"':
            in_string = True
        out.append(ch)
    return "".join(out)[:-1]


def simple_instruction(rng, w, consts, kvars, ktables, kroutines):
    """One straight-line instruction (no jump to a local label)."""
    k = rng.randrange(30)
    r1, r2 = rng.choice(REGS), rng.choice(REGS)
    d = rng.randrange(-128, 128)
    disp = "+%d" % d if d >= 0 else "%d" % d
    if k == 0:
        w.op("LD %s,%s" % (r1, r2), 1)
    elif k == 1:
        w.op("LD %s,%s" % (r1, hexnum(rng, rng.randrange(256))), 2)
    elif k == 2:
        w.op("LD %s,%s" % (rng.choice(PAIRS + ["SP"]), hexnum(rng, rng.randrange(65536), 4)), 3)
    elif k == 3:
        w.op("LD HL,%s" % rng.choice(ktables), 3)
    elif k == 4:
        w.op("LD A,(%s)" % rng.choice(kvars), 3)
    elif k == 5:
        w.op("LD (%s),A" % rng.choice(kvars), 3)
    elif k == 6:
        pair = rng.choice(["HL", "DE", "BC"])
        w.op("LD %s,(%s)" % (pair, rng.choice(kvars)), 3 if pair == "HL" else 4)
    elif k == 7:
        pair = rng.choice(["HL", "DE"])
        w.op("LD (%s),%s" % (rng.choice(kvars), pair), 3 if pair == "HL" else 4)
    elif k == 8:
        w.op("LD %s,(%s%s)" % (r1, rng.choice(["IX", "IY"]), disp), 3)
    elif k == 9:
        w.op("LD (%s%s),%s" % (rng.choice(["IX", "IY"]), disp, r1), 3)
    elif k == 10:
        w.op("LD (IX%s),%s" % (disp, hexnum(rng, rng.randrange(256))), 4)
    elif k == 11:
        w.op("LD %s,(HL)" % r1, 1)
    elif k == 12:
        w.op("LD (HL),%s" % r1, 1)
    elif k == 13:
        w.op("%s%s" % (rng.choice(ALU), r1), 1)
    elif k == 14:
        w.op("%s%s" % (rng.choice(ALU), hexnum(rng, rng.randrange(256))), 2)
    elif k == 15:
        w.op("%s(HL)" % rng.choice(ALU), 1)
    elif k == 16:
        w.op("%s(IX%s)" % (rng.choice(ALU), disp), 3)
    elif k == 17:
        w.op("%s %s" % (rng.choice(["INC", "DEC"]), rng.choice(REGS + PAIRS)), 1)
    elif k == 18:
        w.op("%s (IY%s)" % (rng.choice(["INC", "DEC"]), disp), 3)
    elif k == 19:
        w.op("ADD HL,%s" % rng.choice(PAIRS + ["SP"]), 1)
    elif k == 20:
        w.op("%s HL,%s" % (rng.choice(["SBC", "ADC"]), rng.choice(PAIRS)), 2)
    elif k == 21:
        w.op("%s %s" % (rng.choice(CB_OPS), r1), 2)
    elif k == 22:
        w.op("%s (IX%s)" % (rng.choice(CB_OPS), disp), 4)
    elif k == 23:
        w.op("%s %d,%s" % (rng.choice(["BIT", "SET", "RES"]), rng.randrange(8), r1), 2)
    elif k == 24:
        w.op("%s %d,(IY%s)" % (rng.choice(["BIT", "SET", "RES"]), rng.randrange(8), disp), 4)
    elif k == 25:
        w.op("CALL %s" % rng.choice(kroutines), 3, comment=rng.choice(WORDS) + " the next item")
    elif k == 26:
        w.op("LD A,%s" % rng.choice(consts), 2)
    elif k == 27:
        w.op("CP %s" % rng.choice(consts), 2)
    elif k == 28:
        w.op(rng.choice(["OUT (%s),A", "IN A,(%s)"]) % hexnum(rng, rng.randrange(256)), 2)
    else:
        text, size = rng.choice([("EX DE,HL", 1), ("EXX", 1), ("LDIR", 2), ("NEG", 2), ("RLCA", 1),
                                 ("CPL", 1), ("SCF", 1), ("CCF", 1), ("DI", 1), ("EI", 1),
                                 ("EX (SP),HL", 1), ("LD A,'%s'" % rng.choice("ABCXYZ09*"), 2),
                                 ("LD A,%%%s" % format(rng.randrange(256), "08b"), 2),
                                 ("PUSH IX", 2), ("POP IY", 2), ("EX AF,AF'", 1), ("NOP", 1)])
        w.op(text, size)


def routine(rng, w, name, consts, kvars, ktables, kroutines, absolute):
    """A routine: saved registers, a counted loop, a forward branch, data after RET.

    `absolute` allows JP to other routines (kernel code, below 64K)."""
    start, first_line = w.pc, len(w.lines)
    w.raw("")
    w.raw("; %s: %s %s" % (name, rng.choice(WORDS), rng.choice(["the buffer", "a row", "the list", "one cell"])))
    saved = rng.sample(["AF", "BC", "DE", "HL"], rng.randrange(1, 3))
    for i, pair in enumerate(saved):
        w.op("PUSH %s" % pair, 1, label=name if i == 0 else None)
    w.op("LD B,%d" % rng.randrange(1, 40), 2)
    head = name + "_lp"
    w.label(head)
    loop_start = w.pc
    for _ in range(rng.randrange(2, 9)):
        simple_instruction(rng, w, consts, kvars, ktables, kroutines)
    if rng.randrange(2):
        w.op("DJNZ %s" % head, 2, comment="next")
    else:
        w.op("DEC B", 1)
        w.op("JR NZ,%s" % head, 2)
    assert w.pc - loop_start <= 128
    skip = name + "_sk"
    w.op("JR %s,%s" % (rng.choice(CONDS), skip), 2)
    jump_end = w.pc
    for _ in range(rng.randrange(1, 8)):
        simple_instruction(rng, w, consts, kvars, ktables, kroutines)
    assert w.pc - jump_end <= 127
    w.label(skip)
    if absolute and rng.randrange(4) == 0:
        w.op("JP %s,%s" % (rng.choice(ALL_CONDS), rng.choice(kroutines)), 3)
    if rng.randrange(3) == 0:
        w.op("RET %s" % rng.choice(ALL_CONDS), 1)
    for pair in reversed(saved):
        w.op("POP %s" % pair, 1)
    if absolute and rng.randrange(3) == 0:
        w.op("JP %s" % rng.choice(kroutines), 3, comment="tail call")
    else:
        w.op("RET", 1)
    if rng.randrange(2):
        items = [hexnum(rng, rng.randrange(256)) for _ in range(rng.randrange(2, 9))]
        w.op("DB " + ",".join(items), len(items), label=name + "_tb")
        words = [rng.choice(ktables + kroutines + [hexnum(rng, rng.randrange(65536), 4)])
                 for _ in range(rng.randrange(1, 5))]
        w.op("DW " + ",".join(words), 2 * len(words))
    if rng.randrange(4) == 0:
        text = rng.choice(["Ready", "Game over", "Press a key", "Score:", "Lives"])
        w.op('DB "%s",0' % text, len(text) + 1, label=name + "_msg")
    assert len(w.lines) - first_line <= ROUTINE_LINES_MAX
    return w.pc - start


def kernel(rng, w):
    consts = ["K_%d" % i for i in range(32)]
    kvars = ["kv_%d" % i for i in range(KERNEL_VARS)]
    ktables = ["kt_%d" % i for i in range(KERNEL_TABLES)]
    kroutines = ["kr_%d" % i for i in range(KERNEL_ROUTINES)]
    w.raw("; Benchmark program: a kernel below 64K and modules above it.")
    w.raw("; Generated by bench/gen_corpus.py; do not edit.")
    w.raw("")
    for i, c in enumerate(consts):
        value = rng.randrange(256)
        w.raw("%-15s EQU %s%s" % (c, hexnum(rng, value), "     ; limit %d" % i if i % 5 == 0 else ""))
    w.raw("")
    w.raw("; Entry points of the ROM and system variables")
    for i in range(ROM_NAMES):
        w.raw("%-15s EQU %s" % ("ROM_%d" % i, hexnum(rng, rng.randrange(0x40, 0x4000), 4)))
    for i in range(ROM_NAMES):
        w.raw("%-15s EQU %s" % ("SV_%d" % i, "5C00h+%d" % (2 * i) if i % 4 == 0 else hexnum(rng, 0x5C00 + 2 * i, 4)))
    w.raw("")
    w.raw("                ORG 8000h")
    w.op("DI", 1, label="entry")
    w.op("LD SP,0x0000", 3)
    w.op("LD IX,kt_0", 4)
    w.op("LD IY,kv_0", 4)
    w.op("CALL kr_0", 3, comment="forward reference")
    w.op("JP kr_1", 3)
    for name in kroutines:
        routine(rng, w, name, consts, kvars, ktables, kroutines, True)
    w.raw("")
    w.raw("; Tables")
    for name in ktables:
        items = [hexnum(rng, rng.randrange(256)) for _ in range(8)]
        w.op("DB " + ", ".join(items), 8, label=name)
        w.op("DW %s,%s" % (rng.choice(kroutines), rng.choice(ktables)), 4)
    w.raw("")
    w.raw("; Variables")
    for name in kvars:
        w.op("DW 0", 2, label=name)
    assert w.pc < 0x10000, "kernel too large"
    return consts, kvars, ktables, kroutines


def pad_to_boundary(rng, w):
    """DB lines up to the next 64K boundary, so no module code straddles it."""
    left = 0x10000 - (w.pc & 0xFFFF)
    while left > 0:
        n = min(left, 8)
        w.op("DB " + ",".join(hexnum(rng, rng.randrange(256)) for _ in range(n)), n)
        left -= n


def module(rng, w, index, kvars, ktables, kroutines, kconsts):
    # Modules mostly use the ROM and the system variables, whose addresses are
    # numbers, and sometimes the kernel's labels. (GNU as writes COFF, which
    # holds at most 65535 relocations per section: a label reference costs
    # one, a number none.)
    kvars = ["SV_%d" % i for i in range(ROM_NAMES)] + kvars[:ROM_NAMES // 3]
    kroutines = ["ROM_%d" % i for i in range(ROM_NAMES)] + kroutines[:ROM_NAMES // 3]
    ktables = ["SV_%d" % i for i in range(ROM_NAMES)] + ktables[:ROM_NAMES // 3]
    w.raw("")
    w.raw(";" + "-" * 60)
    w.raw("; Module %d" % index)
    w.raw(";" + "-" * 60)
    w.lower = rng.randrange(3) == 0
    local = ["M%d_%s" % (index, s) for s in ("LEN", "MASK", "STEP", "BASE")]
    consts = kconsts + local
    for r in range(rng.randrange(3, 9)):
        if (w.pc & 0xFFFF) > 0x10000 - 600:
            pad_to_boundary(rng, w)
        size = routine(rng, w, "m%d_r%d" % (index, r), consts, kvars, ktables, kroutines, False)
        assert size < 600
        if w.full(ROUTINE_LINES_MAX + 8):
            break
    w.lower = False
    w.raw("")
    for c in local:
        w.raw("%-15s EQU %s" % (c, hexnum(rng, rng.randrange(1, 256))))


def main():
    if len(sys.argv) < 2:
        sys.stderr.write("usage: gen_corpus.py LINES [SEED]\n")
        return 2
    limit = int(sys.argv[1])
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 2024)
    w = Writer(limit)
    _, kvars, ktables, kroutines = kernel(rng, w)
    kconsts = ["K_%d" % i for i in range(32)]
    index = 0
    while not w.full(ROUTINE_LINES_MAX + 8):
        module(rng, w, index, kvars, ktables, kroutines, kconsts)
        index += 1
    # Fill up to exactly the requested count with comment and blank lines.
    while len(w.lines) < limit:
        w.raw("" if len(w.lines) % 3 else "; end of program")
    out = sys.stdout
    for line in w.lines:
        out.write(line)
        out.write("\n")
    sys.stderr.write("gen_corpus: %d lines, %d modules, %d bytes of code and data\n"
                     % (len(w.lines), index, w.pc - ORIGIN))
    return 0


if __name__ == "__main__":
    sys.exit(main())
