#!/usr/bin/env python3
"""cmake/updatekey.py, which turns the publisher's public key into the blob
built into the program: the blob openssl would write for the same key, and
a clear refusal of anything that is not an RSA public key of 2048 bits or
more (a private key above all)."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SCRIPT = os.path.join(ROOT, 'cmake', 'updatekey.py')
KEYS = os.path.join(HERE, 'keys')


def openssl(*args, data=None):
    return subprocess.run(['openssl', *args], input=data, capture_output=True, check=True).stdout


class UpdateKey(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def convert(self, text):
        source = self.path('key.pem')
        with open(source, 'w' if isinstance(text, str) else 'wb') as f:
            f.write(text)
        out = self.path('key.bin')
        result = subprocess.run([sys.executable, SCRIPT, source, out], capture_output=True, text=True)
        if result.returncode != 0:
            return result, None
        with open(out, 'rb') as f:
            return result, f.read()

    def test_both_pem_forms_give_openssls_blob(self):
        private = os.path.join(KEYS, 'test-update.pem')
        spki = openssl('rsa', '-in', private, '-pubout').decode()
        pkcs1 = openssl('rsa', '-in', private, '-RSAPublicKey_out').decode()
        expected = openssl('rsa', '-in', private, '-pubout', '-outform', 'MSBLOB')
        for text in (spki, pkcs1, 'some words first\n' + spki):
            result, blob = self.convert(text)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(blob[:4], bytes([6, 2, 0, 0]))                # PUBLICKEYBLOB, version 2
            self.assertEqual(blob[4:8], (0x2400).to_bytes(4, 'little'))    # a signature key
            self.assertEqual(blob[8:], expected[8:])                       # "RSA1", bits, exponent, modulus
        with open(os.path.join(KEYS, 'test-update.pub.pem')) as f:
            self.assertEqual(self.convert(f.read())[1][8:], expected[8:])

    def test_refusals(self):
        with open(os.path.join(KEYS, 'test-update.pem')) as f:
            private = f.read()
        small = openssl('rsa', '-pubout', data=openssl('genrsa', '1024')).decode()
        ec = openssl('pkey', '-pubout', data=openssl('genpkey', '-algorithm', 'EC', '-pkeyopt',
                                                     'ec_paramgen_curve:P-256')).decode()
        spki = openssl('rsa', '-in', os.path.join(KEYS, 'test-update.pem'), '-pubout').decode()
        lines = spki.splitlines()
        cut = '\n'.join(lines[:3] + lines[-1:]) + '\n'
        cases = {
            'a private key': (private, 'no PEM public key'),
            'a 1024-bit key': (small, 'at least 2048'),
            'an elliptic-curve key': (ec, 'not an RSA key'),
            'a cut key': (cut, 'cut short'),
            'bad base64': ('-----BEGIN PUBLIC KEY-----\n!!!!\n-----END PUBLIC KEY-----\n', 'base64'),
            'an empty file': ('', 'no PEM public key'),
            'binary junk': (bytes(range(256)), 'cannot read'),
        }
        for name, (text, why) in cases.items():
            with self.subTest(name):
                result, blob = self.convert(text)
                self.assertNotEqual(result.returncode, 0)
                self.assertIsNone(blob)
                self.assertIn(why, result.stderr)


if __name__ == '__main__':
    unittest.main()
