#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes four crafted 8 MiB dictionaries into DIR, each a worst case for a walk
# of the whole file (halvok-dict check, info, dump):
#   alist.dat    one word list of "a|" repeated (four million words)
#   shared.dat   32640 first characters sharing one table of 65535 pairs
#   overlap.dat  32640 tables, each starting one entry into the last
#   midway.dat   65535 pairs entering one list at every seventh byte, inside
#                runs of '?' and of '|'
#   nine.dat     126 tables of 65535 random entries covering the file at each
#                of the nine offsets modulo 9 (every entry decoded nine ways)
#   make_worst_dicts.py DIR
import os
import random
import struct
import sys

SIZE = 8 << 20
HEADER = b'HLVK\x00\x00\x01'


def first(lead, addr, trail, num):
    return bytes([lead]) + struct.pack('>I', addr) + bytes([trail]) + struct.pack('>H', num)


def second(offset, lead, flag, trail):
    return b'\x00' + struct.pack('>I', offset) + b'\x00' + bytes([lead, flag, trail])


def fill(d, unit):
    d += unit * ((SIZE - len(d)) // len(unit))
    return bytes(d)


def main(out):
    files = {}
    d = bytearray(HEADER + struct.pack('>I', 1) + first(0xD6, 19, 0xD0, 1) + second(28, 0xB9, 0, 0xFA))
    files['alist.dat'] = fill(d, b'a|')

    chars = [(l, t) for l in range(0x81, 0xFF) for t in range(0x40, 0xFF) if t != 0x7F][:32640]
    n = len(chars)
    table = 11 + 8 * n
    lists = table + 9 * 65535
    d = bytearray(HEADER + struct.pack('>I', n))
    for lead, trail in chars:
        d += first(lead, table, trail, 65535)
    for j in range(65535):
        d += second(lists + 3 * j, 0x81 + j % 126, 1, 0x40 + (j // 126) % 190)
    files['shared.dat'] = fill(d, b'ab|')

    lists = table + 9 * (n + 65535)
    d = bytearray(HEADER + struct.pack('>I', n))
    for k, (lead, trail) in enumerate(chars):
        d += first(lead, table + 9 * k, trail, 65535)
    for j in range(n + 65535):
        d += second(lists + 1 + 3 * j, 0x81 + j % 126, j & 1, 0x40 + (j // 126) % 190)
    files['overlap.dat'] = fill(d, b'ab|')

    pairs = 65535
    lists = 19 + 9 * pairs
    d = bytearray(HEADER + struct.pack('>I', 1) + first(0xD6, 19, 0xD0, pairs))
    for j in range(pairs):
        d += second(lists + (j * 7) % (SIZE - lists - 100), 0x81 + j % 126, 0, 0x40 + (j // 126) % 190)
    d = bytearray(fill(d, b'?' * 50 + b'x' + b'|' * 20))
    d += b'\x00' * (SIZE - len(d))
    files['midway.dat'] = bytes(d)

    rng = random.Random(5)
    windows = []
    for r in range(9):
        a = 11 + 8 * 200 + r
        while a + 9 * 65535 <= SIZE:
            windows.append(a)
            a += 9 * 65535
    d = bytearray(HEADER + struct.pack('>I', len(windows)))
    for i, a in enumerate(windows):
        d += first(chars[i][0], a, chars[i][1], 65535)
    d += bytes(rng.getrandbits(8) for _ in range(SIZE - len(d)))
    files['nine.dat'] = bytes(d)

    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit('usage: make_worst_dicts.py DIR')
    main(sys.argv[1])
