#!/usr/bin/env python3
"""Writes exerciser_cases.inc: instruction cases with their expected results.

Each case is 22 bytes: 8 bytes of code (NOP padded), then F A C B L H M
before and F A C B L H M after, where M is the byte at SCRATCH (the
exerciser's memory operand). The expected values come from this file's own model
of the documented flag rules (bits 5 and 3 included), kept apart from the
emulator's code so that the two check each other.
Run: python3 make_exerciser_cases.py > exerciser_cases.inc
"""

S, Z, Y, H, X, P, N, C = 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01


def sz(v):
    return (Z if v == 0 else 0) | (v & 0x80)


def parity(v):
    return P if bin(v).count("1") % 2 == 0 else 0


def szp(v):
    return sz(v) | parity(v)


def add(a, v, c):
    r = a + v + c
    f = sz(r & 0xFF) | (H if (a & 15) + (v & 15) + c > 15 else 0)
    sa, sv, sr = a >> 7, v >> 7, (r >> 7) & 1
    f |= P if sa == sv and sr != sa else 0
    f |= C if r > 0xFF else 0
    return r & 0xFF, f


def sub(a, v, c):
    r = a - v - c
    f = sz(r & 0xFF) | N | (H if (a & 15) - (v & 15) - c < 0 else 0)
    sa, sv, sr = a >> 7, v >> 7, (r >> 7) & 1
    f |= P if sa != sv and sr != sa else 0
    f |= C if r < 0 else 0
    return r & 0xFF, f


def alu(op, a, v, f):
    c = f & C
    if op == 0: return add(a, v, 0)
    if op == 1: return add(a, v, c)
    if op == 2: return sub(a, v, 0)
    if op == 3: return sub(a, v, c)
    if op == 4: return a & v, szp(a & v) | H
    if op == 5: return a ^ v, szp(a ^ v)
    if op == 6: return a | v, szp(a | v)
    r, nf = sub(a, v, 0)
    return a, nf


cases = []


def case(code, before, after, comment):
    cases.append((code, before, after, comment))


SCRATCH = 0xF800


def regs(f=0, a=0, c=0, b=0, l=0, h=0, m=0):
    return [f, a, c, b, l, h, m]


def mem(f=0, a=0, c=0, b=0, m=0):
    """Registers with HL pointing at the scratch byte."""
    return regs(f, a, c, b, SCRATCH & 255, SCRATCH >> 8, m)


def set_ix(d):
    """Code loading IX so that (IX+d) is the scratch byte."""
    base = (SCRATCH - d) & 0xFFFF
    return [0xDD, 0x21, base & 255, base >> 8]


def shift(op, v, c):
    out_c = v >> 7 if op in (0, 2, 4, 6) else v & 1
    r = [((v << 1) | (v >> 7)), (v >> 1) | ((v & 1) << 7), (v << 1) | c, (v >> 1) | (c << 7),
         v << 1, (v >> 1) | (v & 0x80), (v << 1) | 1, v >> 1][op] & 0xFF
    return r, szp(r) | out_c


values = [0x00, 0x01, 0x0F, 0x7F, 0x80, 0x99, 0xFF]
names = ["ADD A,B", "ADC A,B", "SUB B", "SBC A,B", "AND B", "XOR B", "OR B", "CP B"]

# 8-bit arithmetic and logic, old flags all clear or all set.
for op in range(8):
    for a in values:
        for v in values:
            for f in (0x00, 0xFF) if op in (1, 3) else (0x00, 0xFE):
                r, nf = alu(op, a, v, f)
                case([0x80 + 8 * op], regs(f, a, 0, v), regs(nf, r, 0, v), names[op])
# Immediate and IXh forms of the same.
for op in range(8):
    for a, v in ((0x3C, 0xC4), (0x80, 0x80), (0x0A, 0x05)):
        r, nf = alu(op, a, v, 0x01)
        case([0xC6 + 8 * op, v], regs(0x01, a), regs(nf, r), names[op].replace("B", "n"))
        case([0xDD, 0x61, 0xDD, 0x84 + 8 * op], regs(0x01, a, v), regs(nf, r, v), names[op].replace("B", "IXh"))

# INC and DEC keep C.
for v in range(0, 256, 7):
    for f in (0x00, 0x01):
        r = (v + 1) & 0xFF
        nf = sz(r) | (H if r & 15 == 0 else 0) | (P if v == 0x7F else 0) | f
        case([0x04], regs(f, 0, 0, v), regs(nf, 0, 0, r), "INC B")
        r = (v - 1) & 0xFF
        nf = sz(r) | N | (H if v & 15 == 0 else 0) | (P if v == 0x80 else 0) | f
        case([0x3D], regs(f, v), regs(nf, r), "DEC A")
for v in (0x7F, 0x80, 0xFF, 0x00, 0x0F):
    r = (v + 1) & 0xFF
    nf = sz(r) | (H if r & 15 == 0 else 0) | (P if v == 0x7F else 0)
    case([0xDD, 0x69, 0xDD, 0x2C, 0xDD, 0x7D], regs(0, 0, v), regs(nf, r, v), "INC IXl")

# Accumulator rotates keep S, Z, 5, 3 and P/V.
for a in (0x00, 0x01, 0x80, 0x81, 0x5A):
    for f in (0x00, 0xFF, 0x01, 0xFE):
        c = f & 1
        keep = f & (S | Z | Y | X | P)
        case([0x07], regs(f, a), regs(keep | a >> 7, ((a << 1) | (a >> 7)) & 0xFF), "RLCA")
        case([0x0F], regs(f, a), regs(keep | (a & 1), (a >> 1) | ((a & 1) << 7)), "RRCA")
        case([0x17], regs(f, a), regs(keep | a >> 7, ((a << 1) | c) & 0xFF), "RLA")
        case([0x1F], regs(f, a), regs(keep | (a & 1), (a >> 1) | (c << 7)), "RRA")

# CB shifts and rotates on C.
for op in range(8):
    for v in (0x00, 0x01, 0x80, 0x81, 0x7E, 0xFF):
        for f in (0x00, 0x01):
            r, nf = shift(op, v, f & 1)
            case([0xCB, 0x08 * op + 1], regs(f, 0, v), regs(nf, 0, r), "CB shift C")
# BIT b,B keeps C; S only for bit 7.
for b in range(8):
    for v in (0x00, 0xFF, 1 << b, 0xFF ^ (1 << b)):
        for f in (0x00, 0x01):
            nf = szp(v & (1 << b)) | H | f
            case([0xCB, 0x40 + 8 * b], regs(f, 0, 0, v), regs(nf, 0, 0, v), "BIT b,B")
# SET and RES leave the flags.
case([0xCB, 0xC0 + 8 * 5], regs(0xD7, 0, 0, 0x00), regs(0xD7, 0, 0, 0x20), "SET 5,B")
case([0xCB, 0x80 + 8 * 7], regs(0x28, 0, 0, 0xFF), regs(0x28, 0, 0, 0x7F), "RES 7,B")

# DAA over every accumulator for each of C, H, N.
for a in range(0, 256, 5):
    for fl in range(8):
        c, h, n = fl & 1, (fl >> 1) & 1, (fl >> 2) & 1
        corr, nc = 0, c
        if h or (a & 15) > 9: corr |= 6
        if c or a > 0x99: corr |= 0x60; nc = 1
        r = ((a - corr) if n else (a + corr)) & 0xFF
        nh = (h and (a & 15) < 6) if n else ((a & 15) > 9)
        nf = (r & 0xA8) | (Z if r == 0 else 0) | parity(r) | (H if nh else 0) | (N if n else 0) | nc
        case([0x27], regs(c | h << 4 | n << 1, a), regs(nf, r), "DAA")

# NEG, CPL, SCF, CCF.
for a in (0x00, 0x01, 0x0F, 0x10, 0x7F, 0x80, 0xFF):
    r, nf = sub(0, a, 0)
    case([0xED, 0x44], regs(0xFF, a), regs(nf, r), "NEG")
for f in (0x00, 0xFF, 0x01, 0xFE, 0x10):
    case([0x2F], regs(f, 0x5A), regs(f | H | N, 0xA5), "CPL")
    case([0x37], regs(f), regs((f & 0xEC) | C), "SCF")
    case([0x3F], regs(f), regs((f & 0xEC) | ((f & C) << 4) | ((f & C) ^ 1)), "CCF")

# 16-bit arithmetic on HL with BC.
words = [0x0000, 0x0001, 0x0FFF, 0x7FFF, 0x8000, 0xFFFF]
for hl in words:
    for bc in words:
        for f in (0x00, 0xFF):
            c = f & 1
            r = hl + bc
            nf = (f & (S | Z | Y | X | P)) | (H if (hl & 0xFFF) + (bc & 0xFFF) > 0xFFF else 0) | (C if r > 0xFFFF else 0)
            case([0x09], regs(f, 0, bc & 255, bc >> 8, hl & 255, hl >> 8),
                 regs(nf, 0, bc & 255, bc >> 8, r & 255, (r >> 8) & 255), "ADD HL,BC")
            r = hl + bc + c
            r16 = r & 0xFFFF
            ov = (hl >> 15) == (bc >> 15) and (r16 >> 15) != (hl >> 15)
            nf = (S if r16 & 0x8000 else 0) | (Z if r16 == 0 else 0) | (H if (hl & 0xFFF) + (bc & 0xFFF) + c > 0xFFF else 0) | (P if ov else 0) | (C if r > 0xFFFF else 0)
            case([0xED, 0x4A], regs(f, 0, bc & 255, bc >> 8, hl & 255, hl >> 8),
                 regs(nf, 0, bc & 255, bc >> 8, r16 & 255, r16 >> 8), "ADC HL,BC")
            r = hl - bc - c
            r16 = r & 0xFFFF
            ov = (hl >> 15) != (bc >> 15) and (r16 >> 15) != (hl >> 15)
            nf = (S if r16 & 0x8000 else 0) | (Z if r16 == 0 else 0) | (H if (hl & 0xFFF) - (bc & 0xFFF) - c < 0 else 0) | (P if ov else 0) | N | (C if r < 0 else 0)
            case([0xED, 0x42], regs(f, 0, bc & 255, bc >> 8, hl & 255, hl >> 8),
                 regs(nf, 0, bc & 255, bc >> 8, r16 & 255, r16 >> 8), "SBC HL,BC")

# IN r,(C): the CP/M runner's ports answer with their own number.
for c in (0x00, 0x01, 0x03, 0x80, 0xFF):
    for f in (0x00, 0x01):
        case([0xED, 0x40], regs(f, 0, c, 0x12), regs(szp(c) | f, 0, c, c), "IN B,(C)")


# Memory operands: (HL) and (IX+d), d negative and positive.
for op in range(8):
    for a, v in ((0x3C, 0xC4), (0x80, 0x7F), (0x0A, 0x05), (0xFF, 0xFF)):
        r, nf = alu(op, a, v, 0x01)
        case([0x86 + 8 * op], mem(0x01, a, 0, 0, v), mem(nf, r, 0, 0, v), "ALU (HL)")
        case(set_ix(-3) + [0xDD, 0x86 + 8 * op, 0xFD], regs(0x01, a, 0, 0, 0, 0, v),
             regs(nf, r, 0, 0, 0, 0, v), "ALU (IX+d)")
for v in (0x00, 0x0F, 0x7F, 0x80, 0xFF):
    for f in (0x00, 0x01):
        r = (v + 1) & 0xFF
        nf = sz(r) | (H if r & 15 == 0 else 0) | (P if v == 0x7F else 0) | f
        case([0x34], mem(f, m=v), mem(nf, m=r), "INC (HL)")
        case(set_ix(0x7F) + [0xDD, 0x34, 0x7F], regs(f, m=v), regs(nf, m=r), "INC (IX+d)")
        r = (v - 1) & 0xFF
        nf = sz(r) | N | (H if v & 15 == 0 else 0) | (P if v == 0x80 else 0) | f
        case([0x35], mem(f, m=v), mem(nf, m=r), "DEC (HL)")
        case([0xFD, 0x21, SCRATCH & 255, SCRATCH >> 8, 0xFD, 0x35, 0x00], regs(f, m=v), regs(nf, m=r), "DEC (IY+0)")
for op in range(8):
    for v in (0x01, 0x80, 0x81, 0x00):
        for f in (0x00, 0x01):
            r, nf = shift(op, v, f & 1)
            case([0xCB, 0x06 + 8 * op], mem(f, m=v), mem(nf, m=r), "CB shift (HL)")
            case(set_ix(-128) + [0xDD, 0xCB, 0x80, 0x06 + 8 * op], regs(f, m=v), regs(nf, m=r), "DD CB shift")
for b in range(8):
    for v in (0x00, 0xFF, 1 << b):
        nf = szp(v & (1 << b)) | H | 1
        case([0xCB, 0x46 + 8 * b], mem(0x01, m=v), mem(nf, m=v), "BIT b,(HL)")
        for low in (6, b):  # every low-bit encoding acts alike
            case(set_ix(5) + [0xDD, 0xCB, 0x05, 0x40 + 8 * b + low], regs(0x01, m=v), regs(nf, m=v), "DD CB BIT")
        case(set_ix(5) + [0xDD, 0xCB, 0x05, 0xC6 + 8 * b], regs(0xA5, m=0), regs(0xA5, m=1 << b), "DD CB SET")
        case(set_ix(5) + [0xDD, 0xCB, 0x05, 0x86 + 8 * b], regs(0x5A, m=0xFF), regs(0x5A, m=0xFF ^ (1 << b)), "DD CB RES")
# RRD and RLD.
for a, v in ((0x12, 0x56), (0x80, 0x00), (0x0F, 0xF0), (0x00, 0x00)):
    for f in (0x00, 0x01):
        na = (a & 0xF0) | (v & 0x0F)
        case([0xED, 0x67], mem(f, a, m=v), mem(szp(na) | f, na, m=((a << 4) | (v >> 4)) & 0xFF), "RRD")
        na = (a & 0xF0) | (v >> 4)
        case([0xED, 0x6F], mem(f, a, m=v), mem(szp(na) | f, na, m=((v << 4) | (a & 0x0F)) & 0xFF), "RLD")
# LDI, LDD (onto the same byte), CPI, CPD, one step each.
for bc in (0x0001, 0x0002, 0x0000):
    nbc = (bc - 1) & 0xFFFF
    for f in (0x00, 0xFF):
        for op, step in ((0xA0, 1), (0xA8, -1)):
            hl = (SCRATCH + step) & 0xFFFF
            nf = (f & (S | Z | Y | X | C)) | (P if nbc else 0)
            case([0x11, SCRATCH & 255, SCRATCH >> 8, 0xED, op], mem(f, 0, bc & 255, bc >> 8, 0x42),
                 regs(nf, 0, nbc & 255, nbc >> 8, hl & 255, hl >> 8, 0x42), "LDI/LDD")
    for a, v in ((0x42, 0x42), (0x10, 0x01), (0x00, 0x01)):
        for op, step in ((0xA1, 1), (0xA9, -1)):
            hl = (SCRATCH + step) & 0xFFFF
            r = a - v
            nf = sz(r & 0xFF) | (H if (a & 15) < (v & 15) else 0) | (P if nbc else 0) | N | 1
            case([0xED, op], mem(0x01, a, bc & 255, bc >> 8, v),
                 regs(nf, a, nbc & 255, nbc >> 8, hl & 255, hl >> 8, v), "CPI/CPD")
# Loads through memory leave the flags.
case([0x77], mem(0xD7, 0x99), mem(0xD7, 0x99, m=0x99), "LD (HL),A")
case([0x7E], mem(0x28, m=0x66), mem(0x28, 0x66, m=0x66), "LD A,(HL)")
case(set_ix(-1) + [0xDD, 0x36, 0xFF, 0x5A], regs(0x00), regs(0x00, m=0x5A), "LD (IX+d),n")
case(set_ix(2) + [0xDD, 0x66, 0x02], regs(0x00, m=0x77), regs(0x00, h=0x77, m=0x77), "LD H,(IX+d)")

# A prefix on an opcode without HL does what the main group does.
r, nf = add(0x44, 0x11, 0)
case([0xFD, 0x80], regs(0, 0x44, 0, 0x11), regs(nf, r, 0, 0x11), "FD ADD A,B")

print("; Generated by make_exerciser_cases.py: %d cases." % len(cases))
print("casecount: equ %d" % len(cases))
print("scratch: equ 0%04Xh" % SCRATCH)
print("cases:")
for code, before, after, comment in cases:
    assert len(code) <= 8, comment
    code = code + [0] * (8 - len(code))
    row = code + before + after
    print("  db " + ",".join("%03Xh" % b for b in row) + "  ; " + comment)
