#!/usr/bin/env python3
"""Turns the publisher's RSA public key (PEM, as `openssl rsa -pubout` writes
it, or a PKCS#1 "RSA PUBLIC KEY") into the CryptoAPI public-key blob that the
program imports to check downloaded setup programs and modules.

    updatekey.py KEY.pem OUT.bin

Refuses anything but an RSA public key of at least 2048 bits.
"""
import base64
import re
import struct
import sys

RSA_OID = bytes.fromhex('2a864886f70d010101')  # 1.2.840.113549.1.1.1
MIN_BITS = 2048


def fail(text):
    sys.exit(f'updatekey.py: {text}')


def read_tlv(data, at):
    """One DER element at `at`: (tag, content, position after it)."""
    if at + 2 > len(data):
        fail('the key is cut short')
    tag, length = data[at], data[at + 1]
    at += 2
    if length & 0x80:
        count = length & 0x7F
        if count == 0 or count > 4 or at + count > len(data):
            fail('the key has a bad length')
        length = int.from_bytes(data[at:at + count], 'big')
        at += count
    if at + length > len(data):
        fail('the key is cut short')
    return tag, data[at:at + length], at + length


def sequence(data, expected):
    items, at = [], 0
    while at < len(data):
        tag, content, at = read_tlv(data, at)
        items.append((tag, content))
    if len(items) < expected:
        fail('the key is not an RSA public key')
    return items


def rsa_numbers(der, kind):
    tag, body, end = read_tlv(der, 0)
    if tag != 0x30 or end != len(der):
        fail('the key is not an RSA public key')
    if kind == 'PUBLIC KEY':
        items = sequence(body, 2)
        algorithm = sequence(items[0][1], 1)
        if items[0][0] != 0x30 or algorithm[0] != (0x06, RSA_OID):
            fail('the key is not an RSA key')
        if items[1][0] != 0x03 or not items[1][1] or items[1][1][0] != 0:
            fail('the key is not an RSA public key')
        tag, body, end = read_tlv(items[1][1], 1)
        if tag != 0x30:
            fail('the key is not an RSA public key')
    items = sequence(body, 2)
    if items[0][0] != 0x02 or items[1][0] != 0x02:
        fail('the key is not an RSA public key')
    return int.from_bytes(items[0][1], 'big'), int.from_bytes(items[1][1], 'big')


def main():
    if len(sys.argv) != 3:
        fail('usage: updatekey.py KEY.pem OUT.bin')
    try:
        with open(sys.argv[1], encoding='ascii') as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as error:
        fail(f'cannot read {sys.argv[1]}: {error}')
    match = re.search(r'-----BEGIN (PUBLIC KEY|RSA PUBLIC KEY)-----(.*?)-----END \1-----', text, re.S)
    if not match:
        fail(f'{sys.argv[1]} holds no PEM public key (a private key must never be given here)')
    try:
        der = base64.b64decode(''.join(match.group(2).split()), validate=True)
    except ValueError:
        fail('the key is not valid base64')
    modulus, exponent = rsa_numbers(der, match.group(1))
    size = (modulus.bit_length() + 7) // 8
    if size * 8 < MIN_BITS:
        fail(f'the key has {modulus.bit_length()} bits; at least {MIN_BITS} are needed')
    if exponent < 3 or exponent >= 1 << 32 or exponent % 2 == 0:
        fail('the key has an unusable public exponent')
    # PUBLICKEYBLOB: BLOBHEADER (version 2, CALG_RSA_SIGN), RSAPUBKEY
    # ("RSA1", bit length, exponent), then the modulus, least significant
    # byte first.
    blob = struct.pack('<BBHI', 0x06, 0x02, 0, 0x2400) + struct.pack('<4sII', b'RSA1', size * 8, exponent)
    blob += modulus.to_bytes(size, 'little')
    with open(sys.argv[2], 'wb') as out:
        out.write(blob)


if __name__ == '__main__':
    main()
