#!/usr/bin/env python3
"""Expected Q_Random outputs for Q_RandomTest.cpp, from an independent MT19937.

The state is filled by the 69069 recurrence from the seed with its lowest bit
set; the twist and tempering are Python's own Mersenne Twister, started on that
state with its index at the end so that the first draw regenerates the state.
"""
import random
import struct


def generator(seed):
    x = seed | 1
    state = [x]
    for _ in range(623):
        x = (x * 69069) & 0xFFFFFFFF
        state.append(x)
    g = random.Random()
    g.setstate((3, tuple(state) + (624,), None))
    return g


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


for seed in (12345, 0, 4357, 0xFFFFFFFF):
    g = generator(seed)
    draws = [g.getrandbits(32) for _ in range(1250)]
    picked = {i: draws[i] for i in (0, 1, 2, 3, 623, 624, 625, 1247, 1248, 1249)}
    print(f"seed {seed:#x}: " + ", ".join(f"[{i}] {v:#010x}" for i, v in picked.items()))

g = generator(12345)
for a, b in ((0.0, 1.0), (-0.5, 0.5), (10.0, 20.0), (0.3, 0.5)):
    u = g.getrandbits(32)
    value = f32(f32(a) + u * f32(f32(b) - f32(a)) / 4294967295.0)
    print(f"NextFloat({a}, {b}) after {u:#010x}: {value!r} = {struct.pack('<f', value).hex()}")
for a, b in ((1, 6), (-10, 10), (0, 99)):
    u = g.getrandbits(32)
    print(f"NextInt({a}, {b}) after {u:#010x}: {a + u % (b - a + 1)}")
