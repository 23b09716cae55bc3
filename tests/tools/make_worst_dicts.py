import struct
M = 8 << 20
hdr = b'HLVK\x00\x00\x01'
def first(lead, addr, trail, num): return bytes([lead]) + struct.pack('>I', addr) + bytes([trail]) + struct.pack('>H', num)
def second(lst, lead, flag, trail): return b'\x00' + struct.pack('>I', lst) + b'\x00' + bytes([lead, flag, trail])
# 1. one list of "a|" repeated
base = 11 + 8 + 9
d = hdr + struct.pack('>I', 1) + first(0xD6, 19, 0xD0, 1) + second(base, 0xB9, 0, 0xFA)
d += b'a|' * ((M - len(d)) // 2)
open('alist.dat', 'wb').write(d)
# 2. every first character shares one table of 65535 pairs, each with its own list
chars = [(l, t) for l in range(0x81, 0xFF) for t in range(0x40, 0xFF) if t != 0x7F][:32640]
nf = len(chars); tab = 11 + 8 * nf; lists = tab + 9 * 65535
d = bytearray(hdr + struct.pack('>I', nf))
for l, t in chars: d += first(l, tab, t, 65535)
for j in range(65535):
    l, t = chars[j % nf]; d += second(lists + 3 * (j % 100000), l if j < nf else 0x80 + (j >> 8) % 127, 1, t if j < nf else 1 + j % 250)
d += b'ab|' * ((M - len(d)) // 3)
open('shared.dat', 'wb').write(bytes(d))
# 3. overlapping tables: first entry k's table starts at entry k of one long table
tab = 11 + 8 * nf; lists = tab + 9 * (nf + 65535)
d = bytearray(hdr + struct.pack('>I', nf))
for k, (l, t) in enumerate(chars): d += first(l, tab + 9 * k, t, 65535)
for j in range(nf + 65535):
    d += second(lists + 1 + 3 * j, 0x81 + j % 126, j & 1, 0x40 + (j // 126) % 190)
d += b'ab|' * ((M - len(d)) // 3)
open('overlap.dat', 'wb').write(bytes(d))
# 4. lists entered mid-way, runs of '?' and of '|'
n = 65535; tab = 19; lists = tab + 9 * n
d = bytearray(hdr + struct.pack('>I', 1) + first(0xD6, tab, 0xD0, n))
body = bytearray()
unit = b'?' * 50 + b'x' + b'|' * 20
for j in range(n):
    d += second(lists + (j * 7) % (M - lists - 100), 0x81 + j % 126, 0, 0x40 + (j // 126) % 190)
while len(d) + len(body) < M: body += unit
d += body[:M - len(d) - 1] + b'\x00'
open('midway.dat', 'wb').write(bytes(d))
