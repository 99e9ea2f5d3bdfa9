#!/usr/bin/env python3
"""Known-answer vectors for the CMC page cipher, computed with the Python 'cryptography' package only.

Prints the rows of the table in tst_uCMC.cpp: name, key string, page length, page pattern, ciphertext (hex
for short pages, SHA-256 of the ciphertext for long ones).
"""
import hashlib

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def aes(key, block):
    enc = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
    return enc.update(block) + enc.finalize()


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def double(block):
    n = int.from_bytes(block, "big")
    carry = n & 1
    n >>= 1
    out = bytearray(n.to_bytes(16, "big"))
    if carry:
        out[0] ^= 0xE1
    return bytes(out)


def cmc_encrypt(key_string, page):
    material = hashlib.sha512(key_string.encode("utf-8")).digest()
    k1, k2 = material[:32], material[32:]
    t = aes(k2, bytes(16))
    blocks = [page[i:i + 16] for i in range(0, len(page), 16)]
    m = len(blocks)
    ppp = [t]
    for p in blocks:
        ppp.append(aes(k1, xor(p, ppp[-1])))
    mask = double(xor(ppp[1], ppp[m]))
    ccc = [bytes(16)] + [xor(ppp[m + 1 - i], mask) for i in range(1, m + 1)]
    c = [xor(aes(k1, ccc[i]), ccc[i - 1]) for i in range(1, m + 1)]
    c[0] = xor(c[0], t)
    return b"".join(c)


def pattern(length, seed):
    return bytes((i * 7 + seed) & 0xFF for i in range(length))


CASES = [
    ("OneBlock", "00112233445566778899AABBCCDDEEFF", 16, 0),
    ("TwoBlocks", "00112233445566778899AABBCCDDEEFF", 32, 1),
    ("ThreeBlocks", "0F1E2D3C4B5A69788796A5B4C3D2E1F0", 48, 2),
    ("SevenBlocks", "0F1E2D3C4B5A69788796A5B4C3D2E1F0", 112, 5),
    ("NineBlocks", "00112233445566778899AABBCCDDEEFF", 144, 6),
    ("EnginePage4080", "00112233445566778899AABBCCDDEEFF", 4080, 3),
    ("FullPage4096", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 4096, 4),
    ("LargePage16400", "0123456789ABCDEF0123456789ABCDEF", 16400, 7),
]

if __name__ == "__main__":
    for name, key, length, seed in CASES:
        c = cmc_encrypt(key, pattern(length, seed))
        shown = c.hex().upper() if length <= 48 else hashlib.sha256(c).hexdigest().upper()
        print(f'TKnownAnswer{{"{name}", "{key}", {length}, {seed}, "{shown}"}},')
