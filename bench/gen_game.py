#!/usr/bin/env python3
"""Generates a program of the size and kind people write by hand: a small
Spectrum game of about 10,000 lines, for the benchmark against pasmo.

It has what such programs have: EQU names for the ROM and the system
variables, a few macros used a few hundred times (border colour, screen
address, a pause, a sound click), routines calling each other forwards and
backwards, local loops with DJNZ and JR, a main loop, and data: sprite rows,
tables of routine addresses, messages. Everything lies between 6000h and
0FFFFh.

The same program is written in three dialects, which differ only in how a
macro is defined and invoked: tevo (`name MACRO (a, b)`, `name(x, y)`),
pasmo (`name MACRO a, b`, `name x, y`) and GNU as (`.macro name a, b` with
`\\a` in the body, `name x, y`). The three give the same bytes.

Usage: gen_game.py LINES DIALECT [SEED] > program.asm   (DIALECT: tevo, pasmo, gnu)
"""

import random
import sys

ORIGIN = 0x6000
LIMIT = 0xFF00  # the code and data stay below this

EQUATES = [
    ("ROM_CLS", 0x0DAF), ("ROM_PRINT", 0x203C), ("ROM_BEEPER", 0x03B5), ("ROM_KEYS", 0x028E),
    ("ROM_CHAN_OPEN", 0x1601), ("ROM_STACK_BC", 0x2D2B), ("ROM_PRINT_FP", 0x2DE3), ("ROM_BORDER", 0x229B),
    ("SV_LAST_K", 0x5C08), ("SV_FRAMES", 0x5C78), ("SV_ATTR_P", 0x5C8D), ("SV_BORDCR", 0x5C48),
    ("SV_UDG", 0x5C7B), ("SV_CHARS", 0x5C36), ("SV_FLAGS", 0x5C3B), ("SV_DF_CC", 0x5C84),
    ("SCREEN", 0x4000), ("ATTRS", 0x5800), ("SCREEN_LEN", 6144), ("ATTRS_LEN", 768),
    ("INK_BLACK", 0), ("INK_BLUE", 1), ("INK_RED", 2), ("INK_MAGENTA", 3),
    ("INK_GREEN", 4), ("INK_CYAN", 5), ("INK_YELLOW", 6), ("INK_WHITE", 7),
    ("PAPER_SHIFT", 3), ("BRIGHT_BIT", 64), ("FLASH_BIT", 128), ("PORT_ULA", 254),
    ("KEY_UP", 0xFBFE), ("KEY_DOWN", 0xFDFE), ("KEY_FIRE", 0x7FFE), ("MAX_ENEMIES", 8),
    ("SPRITE_H", 8), ("LIVES_START", 3), ("SCORE_DIGITS", 5), ("LEVELS", 16),
]

# name, parameters, body (instruction, size); {0}, {1} are the parameters.
MACROS = [
    ("border", ["colour"], [("LD A,{0}", 2), ("OUT (PORT_ULA),A", 2)]),
    ("scraddr", ["row", "col"], [("LD HL,SCREEN+{0}*256+{1}", 3)]),
    ("attrat", ["row", "col", "ink"], [("LD HL,ATTRS+{0}*32+{1}", 3), ("LD (HL),{2}", 2)]),
    ("click", [], [("LD A,16", 2), ("OUT (PORT_ULA),A", 2), ("XOR A", 1), ("OUT (PORT_ULA),A", 2)]),
    ("pause", ["frames"], [("LD B,{0}", 2), ("HALT", 1), ("DJNZ $-1", 2)]),
]

REGS = ["A", "B", "C", "D", "E", "H", "L"]
ALU = ["ADD A,", "ADC A,", "SUB ", "SBC A,", "AND ", "XOR ", "OR ", "CP "]
WORDS = ["draw", "move", "test", "erase", "init", "check", "update", "spawn", "fire", "scroll", "print", "wait"]
THINGS = ["player", "enemy", "bullet", "score", "level", "lives", "screen", "sound", "keys", "timer", "map", "tile"]


def macro_lines(dialect):
    out = []
    for name, params, body in MACROS:
        if dialect == "tevo":
            out.append("%s MACRO (%s)" % (name, ", ".join(params)))
        elif dialect == "pasmo":
            out.append(("%s MACRO %s" % (name, ", ".join(params))).rstrip())
        else:
            out.append((".macro %s %s" % (name, ", ".join(params))).rstrip())
        refs = ["\\" + p for p in params] if dialect == "gnu" else params
        for text, _ in body:
            out.append("        " + text.format(*refs))
        out.append("        .endm" if dialect == "gnu" else "        ENDM")
    return out


def invoke(dialect, name, args):
    if dialect == "tevo":
        return "        %s(%s)" % (name, ", ".join(args))
    return ("        %s %s" % (name, ", ".join(args))).rstrip()


class Program:
    def __init__(self, lines, dialect, seed):
        self.rng = random.Random(seed)
        self.limit = lines
        self.dialect = dialect
        self.out = []
        self.pc = ORIGIN

    def emit(self, text, size, label=None, comment=None):
        line = (label + ":").ljust(16) if label else " " * 8
        line += text
        if comment:
            line = line.ljust(40) + "; " + comment
        self.out.append(line)
        self.pc += size

    def macro(self, index, args):
        name, _, body = MACROS[index]
        self.out.append(invoke(self.dialect, name, args))
        self.pc += sum(size for _, size in body)

    def instruction(self, routines, variables):
        rng = self.rng
        k = rng.randrange(22)
        r1, r2 = rng.choice(REGS), rng.choice(REGS)
        n = rng.randrange(256)
        if k < 3:
            self.emit("LD %s,%s" % (r1, r2), 1)
        elif k < 5:
            self.emit("LD %s,%d" % (r1, n), 2)
        elif k < 6:
            self.emit(rng.choice(ALU) + r2, 1)
        elif k < 7:
            self.emit(rng.choice(ALU) + "%d" % n, 2)
        elif k < 8:
            self.emit("LD HL,%s" % rng.choice(variables), 3)
        elif k < 9:
            self.emit("LD A,(%s)" % rng.choice(variables), 3)
        elif k < 10:
            self.emit("LD (%s),A" % rng.choice(variables), 3)
        elif k < 11:
            self.emit("LD (IX+%d),%s" % (rng.randrange(16), r1), 3)
        elif k < 12:
            self.emit("LD %s,(IY+%d)" % (r1, rng.randrange(16)), 3)
        elif k < 13:
            self.emit("INC %s" % rng.choice(REGS + ["HL", "DE", "BC"]), 1)
        elif k < 14:
            self.emit("DEC %s" % rng.choice(REGS + ["HL", "DE", "BC"]), 1)
        elif k < 15:
            self.emit("PUSH %s" % rng.choice(["AF", "BC", "DE", "HL"]), 1)
        elif k < 16:
            self.emit("POP %s" % rng.choice(["AF", "BC", "DE", "HL"]), 1)
        elif k < 17:
            self.emit("CALL %s" % rng.choice(routines), 3)
        elif k < 18:
            self.emit("LD DE,%s+%d" % (rng.choice(["SCREEN", "ATTRS"]), rng.randrange(700)), 3)
        elif k < 19:
            self.emit("ADD HL,%s" % rng.choice(["BC", "DE", "HL"]), 1)
        elif k < 20:
            self.emit("BIT %d,(HL)" % rng.randrange(8), 2)
        elif k < 21:
            self.emit("EX DE,HL", 1)
        else:
            self.emit("LDIR", 2)

    def routine(self, name, routines, variables):
        rng = self.rng
        self.emit("PUSH BC", 1, label=name, comment="%s: keeps BC" % name.replace("_", " "))
        body = rng.randrange(6, 30)
        loop = name + "_loop"
        self.emit("LD B,%d" % rng.randrange(1, 32), 2)
        self.out.append(loop + ":")
        for i in range(body):
            if rng.random() < 0.06:
                index = rng.randrange(len(MACROS))
                params = MACROS[index][1]
                args = [str(rng.randrange(1, 8) if p in ("colour", "frames", "ink") else rng.randrange(24 if p == "row" else 32)) for p in params]
                self.macro(index, args)
            elif rng.random() < 0.05:
                self.emit("JR NZ,%s_skip%d" % (name, i), 2)
                self.emit("NOP", 1)
                self.out.append("%s_skip%d:" % (name, i))
            else:
                self.instruction(routines, variables)
        self.emit("DJNZ %s" % loop, 2)
        self.emit("POP BC", 1)
        self.emit("RET", 1)
        self.out.append("")

    def data(self, name, routines):
        rng = self.rng
        k = rng.randrange(3)
        self.out.append(name + ":")
        if k == 0:  # a sprite: SPRITE_H rows of a byte and its mask
            for _ in range(8):
                self.emit("DB %d,%d" % (rng.randrange(256), rng.randrange(256)), 2)
        elif k == 1:  # a table of routines
            for _ in range(rng.randrange(2, 6)):
                self.emit("DW %s,%s" % (rng.choice(routines), rng.choice(routines)), 4)
        else:  # a message
            word = rng.choice(WORDS).upper() + " " + rng.choice(THINGS).upper()
            self.emit('DB "%s",0' % word, len(word) + 1)
        self.out.append("")

    def write(self):
        rng = self.rng
        self.out.append("; A Spectrum game of the benchmark: see bench/gen_game.py")
        for name, value in EQUATES:
            self.out.append("%-16sEQU %d" % (name, value))
        self.out.append("")
        self.out += macro_lines(self.dialect)
        self.out.append("")
        self.out.append("        ORG %d" % ORIGIN)
        # Routine names are known ahead, so calls go forwards as well as back.
        count = max(8, self.limit // 28)
        routines = ["%s_%s_%d" % (rng.choice(WORDS), rng.choice(THINGS), i) for i in range(count)]
        tables = ["tbl_%s_%d" % (rng.choice(THINGS), i) for i in range(count // 3 + 1)]
        variables = ["var_%s_%d" % (rng.choice(THINGS), i) for i in range(32)]
        self.emit("DI", 1, label="start")
        self.emit("LD SP,0", 3)
        self.emit("CALL %s" % routines[0], 3, label="main_loop")
        self.emit("CALL %s" % routines[-1], 3)
        self.emit("LD A,(SV_LAST_K)", 3)
        self.emit("CP 32", 2)
        self.emit("JR NZ,main_loop", 2)
        self.emit("RET", 1)
        self.out.append("")
        t = 0
        for i, name in enumerate(routines):
            self.routine(name, routines, variables)
            if i % 3 == 2 and t < len(tables):
                self.data(tables[t], routines)
                t += 1
        while t < len(tables):
            self.data(tables[t], routines)
            t += 1
        for v in variables:
            self.emit("DW 0", 2, label=v)
        if self.pc >= LIMIT:
            sys.exit("gen_game: the program does not fit below %Xh; ask for fewer lines" % LIMIT)


def main():
    if len(sys.argv) < 3 or sys.argv[2] not in ("tevo", "pasmo", "gnu"):
        sys.exit(__doc__.strip().splitlines()[-1])
    lines = int(sys.argv[1])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    p = Program(lines, sys.argv[2], seed)
    p.write()
    sys.stdout.write("\n".join(p.out) + "\n")
    sys.stderr.write("gen_game: %d lines, %d routines\n" % (len(p.out), max(8, lines // 28)))


if __name__ == "__main__":
    main()
