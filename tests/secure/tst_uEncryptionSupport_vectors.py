#!/usr/bin/env python3
"""Known-answer vectors for tst_uEncryptionSupport.cpp.

Computed without the key manager's code: PBKDF2, HMAC and SHA-2 from Python's standard library, AES from the
openssl command line (CBC with and without padding, and ECB over explicit counter blocks for the counter mode,
so the "increment before each block" rule is checked rather than assumed). Prints C++ constants to paste.

    python3 tests/secure/tst_uEncryptionSupport_vectors.py
"""
import base64
import hashlib
import hmac
import math
import subprocess
from collections import Counter

MAGIC = b"Tav"


def openssl_enc(cipher, key, data, iv=None, pad=False):
    args = ["openssl", "enc", "-" + cipher, "-K", key.hex()]
    if iv is not None:
        args += ["-iv", iv.hex()]
    if not pad:
        args.append("-nopad")
    return subprocess.run(args, input=data, capture_output=True, check=True).stdout


def derive(password, prefix):
    iterations = 2 ** (prefix[4] % 32)
    k = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), prefix, iterations, 32)
    return hmac.new(k, prefix, hashlib.sha512).digest()


def header(password, exponent, salt, kek):
    prefix = bytes([0]) + MAGIC + bytes([exponent]) + salt
    d = derive(password, prefix)
    wrapped = openssl_enc("aes-256-cbc", d[:32], kek, iv=bytes(16))
    body = prefix + wrapped
    return body + hmac.new(d[32:], body, hashlib.sha256).digest()[:16]


def content_keys(kek):
    return (hmac.new(kek, b"CEK", hashlib.sha256).digest()[:16], hmac.new(kek, b"CAK", hashlib.sha256).digest()[:16])


def encrypt_string(cek, cak, iv, text):
    c = openssl_enc("aes-128-cbc", cek, text.encode("utf-8"), iv=iv, pad=True)
    tag = hmac.new(cak, iv + c, hashlib.sha256).digest()[:16]
    return base64.b64encode(iv + c + tag).decode("ascii")


def encrypt_file(kek, random64, assoc, plain):
    head = bytearray(80)
    head[16:80] = random64
    head[76] = 0
    head[77:80] = MAGIC
    file_key, mac_key = bytes(head[32:48]), bytes(head[48:64])
    head[32:64] = openssl_enc("aes-256-cbc", kek, bytes(head[32:64]), iv=bytes(head[16:32]))
    icb = int.from_bytes(head[64:80], "big")
    blocks = (len(plain) + 15) // 16
    counters = b"".join(((icb + i) % 2 ** 128).to_bytes(16, "big") for i in range(1, blocks + 1))
    stream = openssl_enc("aes-128-ecb", file_key, counters)
    cipher = bytes(p ^ s for p, s in zip(plain, stream))
    mac = hmac.new(mac_key, assoc.encode("utf-8") + bytes(head[16:80]) + cipher, hashlib.sha256).digest()[:16]
    head[0:16] = mac
    return bytes(head) + cipher


KEYBOARD = "^1234567890ß´qwertzuiopü+asdfghjklöä#<yxcvbnm,.-°!\"§$%&/()=?`QWERTZUIOPÜ*ASDFGHJKLÖÄ'>YXCVBNM;:_"
assert len(KEYBOARD) == 96


def entropy(values):
    if not values:
        return 0.0
    m = len(values)
    return -sum((k / m) * math.log2(k / m) for k in Counter(values).values())


def quality(password):
    raw = password.encode("utf-16-le")
    c = [int.from_bytes(raw[i:i + 2], "little") for i in range(0, len(raw), 2)]
    n = len(c)
    a = entropy(c)
    if a == 0:
        return 0.0
    q = math.log10(n) * a
    e = entropy([abs(c[i] - c[i + 1]) for i in range(n - 1)]) if n >= 2 else 0.0
    line = [ord(ch) for ch in KEYBOARD]
    p = [line.index(x) + 1 if x in line else x for x in c]
    b = entropy([abs(p[i] - p[i + 1]) for i in range(n - 1)] + [p[-1]])
    r = abs(q * (b + e) / 64)
    return 1.0 if math.isnan(r) or r > 1 else r


def hexs(b):
    return b.hex().upper()


def main():
    password = "Grüne Äpfel 4711!"
    salt = bytes(range(1, 28))
    kek = bytes(range(0xA0, 0xC0))
    h = header(password, 15, salt, kek)
    cek, cak = content_keys(kek)
    print("// header: password %r, salt 01..1B, master key A0..BF, exponent 15 (as older versions wrote it)" % password)
    print('cHeaderHex = "%s"' % hexs(h))
    print('cHeaderCek = "%s"' % hexs(cek))
    print("// the same header with exponent 20, as new headers are written")
    print('cHeader20Hex = "%s"' % hexs(header(password, 20, salt, kek)))

    kek2 = bytes(range(0x40, 0x60))
    h2 = header("kurz", 36, bytes(range(0x30, 0x30 + 27)), kek2)
    print("// header with exponent 36, outside 10..24 (refused), password 'kurz', salt 30..4A, master key 40..5F")
    print('cHeader36Hex = "%s"' % hexs(h2))
    print('cHeader36Cek = "%s"' % hexs(content_keys(kek2)[0]))
    h10 = header("kurz", 10, bytes(range(0x30, 0x30 + 27)), kek2)
    print("// the same with exponent 10, the smallest accepted (1024 iterations)")
    print('cHeader10Hex = "%s"' % hexs(h10))

    text = "Grüße, Welt! \U0001F600"
    print("// string under the first header's keys, IV 10..1F")
    print('cStringCipher = "%s"' % encrypt_string(cek, cak, bytes(range(0x10, 0x20)), text))
    print('cStringEmptyCipher = "%s"' % encrypt_string(cek, cak, bytes(range(0x10, 0x20)), ""))

    random64 = bytes((7 * i + 3) & 0xFF for i in range(64))
    plain = bytes((31 * i + 5) & 0xFF for i in range(100))
    print("// file under the first header's master key, random (7i+3), plaintext (31i+5) x 100, key 'Akte 2024/17'")
    print('cFileHex = "%s"' % hexs(encrypt_file(kek, random64, "Akte 2024/17", plain)))
    random_empty = bytes(48) + b"\xff" * 12 + b"\x00" + MAGIC
    print("// empty file, no associated string, random 00 x 48 then FF x 12")
    print('cFileEmptyHex = "%s"' % hexs(encrypt_file(kek, random_empty, "", b"")))

    print("// passphrase ratings")
    for pw in ["", "aaaa", "abc", "Passwort", "Tr0ub4dor&3", "ÄÖÜäöüß§", "\U0001F600\U0001F600", "€uro2024",
               "correct horse battery staple", "qwertzuiop",
               "Xy7#mQ2$vL9!pR4&wT6*zN8?bK3%hJ5@"]:
        print('{%r, %.17g}' % (pw, quality(pw)))


if __name__ == "__main__":
    main()
