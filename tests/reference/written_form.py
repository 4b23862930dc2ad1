#!/usr/bin/env python3
"""A second, independent encoder of the written form in which projektstart
writes a frontend's package.json, and a check of the program's encoder
against it.

The check generates manifest-like documents from a fixed seed (nested objects
and arrays, duplicate keys, Unicode, escapes, ill-formed UTF-8, numbers of
every spelling, random white space, and broken documents), feeds each to the
program's re-encoder and compares its output byte for byte with what this
file makes of the same bytes. A document that one side refuses, the other
must refuse too.

Usage: written_form.py REENCODER [--count N] [--seed S]

Standard library only. Written from the rules of the written form, not from
the program's code:
  reading  - one JSON object; a leading byte-order mark, a number beyond the
             range of a double and a non-object top level are refused; every
             number is a double; the last of duplicate keys wins; each byte
             of ill-formed UTF-8 and each lone surrogate escape is U+FFFD.
  writing  - keys sorted by their UTF-8 bytes, two spaces per level, {} and
             [], the escape table, numbers as the shortest round-trip digits
             (repr) without an exponent for 0 and 1e-6 <= |x| < 1e21.
"""

import argparse
import codecs
import json
import math
import random
import re
import struct
import subprocess
import sys


class Refused(Exception):
    """The document is not one the program accepts."""


# ---------------------------------------------------------------- reading

def _one_replacement_per_byte(error):
    return "\ufffd", error.start + 1


codecs.register_error("one_replacement_per_byte", _one_replacement_per_byte)

_SURROGATE = re.compile("[\ud800-\udfff]")


def _mend_surrogates(value):
    # json.loads pairs a high and a low surrogate escape; what is left alone
    # is a lone surrogate.
    if isinstance(value, str):
        return _SURROGATE.sub("\ufffd", value)
    if isinstance(value, list):
        return [_mend_surrogates(v) for v in value]
    if isinstance(value, dict):
        return {_mend_surrogates(k): _mend_surrogates(v) for k, v in value.items()}
    return value


def _number(literal):
    value = float(literal)
    if math.isinf(value):
        raise Refused("number beyond the range of a double: " + literal)
    return value


def _constant(name):
    raise Refused("not JSON: " + name)


def read(data):
    if data.startswith(b"\xef\xbb\xbf"):
        raise Refused("byte-order mark")
    text = data.decode("utf-8", "one_replacement_per_byte")
    try:
        value = json.loads(text, parse_int=_number, parse_float=_number, parse_constant=_constant)
    except (json.JSONDecodeError, RecursionError) as error:
        raise Refused(str(error)) from None
    if not isinstance(value, dict):
        raise Refused("top level is not an object")
    return _mend_surrogates(value)


# ---------------------------------------------------------------- writing

_ESCAPES = {
    '"': '\\"', "\\": "\\\\", "\n": "\\n", "\r": "\\r", "\t": "\\t", "\b": "\\b", "\f": "\\f",
    "<": "\\u003c", ">": "\\u003e", "&": "\\u0026", "\u2028": "\\u2028", "\u2029": "\\u2029",
}


def write_text(s):
    out = []
    for c in s:
        if c in _ESCAPES:
            out.append(_ESCAPES[c])
        elif ord(c) < 0x20:
            out.append("\\u%04x" % ord(c))
        else:
            out.append(c)
    return '"' + "".join(out) + '"'


def _shortest_digits(magnitude):
    """(digits, point) with magnitude == 0.DIGITS * 10**point, from repr."""
    mantissa, _, exponent = repr(magnitude).partition("e")
    whole, _, fraction = mantissa.partition(".")
    digits = whole + fraction
    point = len(whole) + (int(exponent) if exponent else 0)
    significant = digits.lstrip("0")
    point -= len(digits) - len(significant)
    return significant.rstrip("0"), point


def write_number(x):
    if x == 0:
        return "-0" if math.copysign(1.0, x) < 0 else "0"
    sign = "-" if x < 0 else ""
    magnitude = abs(x)
    digits, point = _shortest_digits(magnitude)
    if 1e-6 <= magnitude < 1e21:
        if point <= 0:
            return sign + "0." + "0" * -point + digits
        if point >= len(digits):
            return sign + digits + "0" * (point - len(digits))
        return sign + digits[:point] + "." + digits[point:]
    exponent = point - 1
    mantissa = digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
    return sign + mantissa + "e" + ("-" if exponent < 0 else "+") + str(abs(exponent))


def write(value, depth=0):
    inner = "  " * (depth + 1)
    outer = "  " * depth
    if isinstance(value, dict):
        if not value:
            return "{}"
        members = sorted(value.items(), key=lambda item: item[0].encode("utf-8"))
        lines = [inner + write_text(k) + ": " + write(v, depth + 1) for k, v in members]
        return "{\n" + ",\n".join(lines) + "\n" + outer + "}"
    if isinstance(value, list):
        if not value:
            return "[]"
        return "[\n" + ",\n".join(inner + write(v, depth + 1) for v in value) + "\n" + outer + "]"
    if isinstance(value, str):
        return write_text(value)
    if value is True:
        return "true"
    if value is False:
        return "false"
    if value is None:
        return "null"
    return write_number(value)


def reencode(data):
    return write(read(data)).encode("utf-8")


# ------------------------------------------------------------- generating

_STRING_PIECES = [
    b"react-scripts", b"start", b" ", b"build", b"/", b"\\/", b"<", b">", b"&", b"&&", b"'",
    b'\\"', b"\\\\", b"\\n", b"\\r", b"\\t", b"\\b", b"\\f", b"\\u0000", b"\\u0001", b"\\u001F", b"\\u007f",
    b"\\u00e9", b"\\u00E9", b"\\u20ac", b"\\u2028", b"\\u2029", b"\\u003C", b"\\u0026", b"\\ufffd",
    b"\\ud83d\\ude00", b"\\uD834\\uDD1E", b"\\ud800", b"\\udfff", b"\\ud800\\u0041", b"\\ude00\\ud83d",
    "é€😀\ufffd\x7f日本".encode(), "\u2028\u2029".encode(),
    b"\xff", b"\x80", b"\xe2\x82", b"\xed\xa0\x80", b"\xc0\xaf", b"\xe0\x80\xaf", b"\xf4\x90\x80\x80",
    b"\xf0\x9f\x98", b"\xf5",
]

_KEYS = ["name", "version", "private", "scripts", "start", "build", "test", "proxy", "port", "dependencies",
         "Z", "a", "A", "aa", "", "~", "é", "日本", "😀", "<&>", "a/b", "@types/node", "\u2028"]

_NUMBER_SPELLINGS = [
    "0", "-0", "-0.0", "0.0", "1", "1.0", "1.50", "1e3", "1E+3", "1e-7", "-1e-7", "1.5e-7", "1e21", "1e+21",
    "1e20", "999999999999999900000", "999999999999999999999", "0.000001", "0.0000001", "9.999999999999999e-7",
    "12345678901234567890", "-12345678901234567890123", "9007199254740993", "3000", "8800", "65535",
    "5e-324", "4.9e-324", "2e-324", "1e-400", "-1e-400", "2.2250738585072014e-308", "1.7976931348623157e308",
    "1.7976931348623159e308", "1e400", "-1e400", "0.1", "0.3333333333333333", "100e-2", "1e007", "1E-0",
]


def _spaces(rng):
    if rng.random() < 0.6:
        return b""
    return bytes(rng.choice(b" \t\n\r") for _ in range(rng.randint(1, 4)))


def _random_double_spelling(rng):
    while True:
        x = struct.unpack("<d", rng.getrandbits(64).to_bytes(8, "little"))[0]
        if math.isfinite(x):
            break
    form = rng.choice(["%r", "%.17g", "%.20e", "%.3e"])
    return (repr(x) if form == "%r" else form % x).encode()


def _number_spelling(rng):
    roll = rng.random()
    if roll < 0.35:
        return rng.choice(_NUMBER_SPELLINGS).encode()
    if roll < 0.55:
        return str(rng.randint(-10**rng.randint(1, 30), 10**rng.randint(1, 30))).encode()
    if roll < 0.75:
        mantissa = str(rng.randint(0, 10**rng.randint(1, 20)))
        if rng.random() < 0.5:
            mantissa += "." + str(rng.randint(0, 10**rng.randint(1, 20))).zfill(rng.randint(1, 5))
        exponent = rng.choice("eE") + rng.choice(["", "+", "-"]) + str(rng.randint(0, 330)).zfill(rng.randint(1, 3))
        return (rng.choice(["", "-"]) + mantissa + exponent).encode()
    return _random_double_spelling(rng)


def _string(rng):
    pieces = []
    for _ in range(rng.randint(0, 6)):
        roll = rng.random()
        if roll < 0.7:
            pieces.append(rng.choice(_STRING_PIECES))
        elif roll < 0.85:
            code = rng.choice([rng.randint(0x20, 0x7e), rng.randint(0xa0, 0xd7ff), rng.randint(0xe000, 0x10ffff)])
            pieces.append(chr(code).encode("utf-8", "surrogatepass"))
        else:
            pieces.append(b"\\u%04x" % rng.randint(0, 0xffff))
    return b'"' + b"".join(pieces) + b'"'


def _key(rng):
    if rng.random() < 0.7:
        return json.dumps(rng.choice(_KEYS), ensure_ascii=rng.random() < 0.5).encode()
    return _string(rng)


def _value(rng, depth):
    roll = rng.random()
    if depth < 5 and roll < 0.15:
        return _object(rng, depth + 1)
    if depth < 5 and roll < 0.28:
        items = [_spaces(rng) + _value(rng, depth + 1) + _spaces(rng) for _ in range(rng.randint(0, 5))]
        return b"[" + (b",".join(items) if items else _spaces(rng)) + b"]"
    if roll < 0.55:
        return _string(rng)
    if roll < 0.85:
        return _number_spelling(rng)
    return rng.choice([b"true", b"false", b"null"])


def _object(rng, depth):
    keys = []
    for _ in range(rng.randint(0, 6)):
        # Sometimes a key again, to see the last one win.
        keys.append(rng.choice(keys) if keys and rng.random() < 0.15 else _key(rng))
    members = [_spaces(rng) + k + _spaces(rng) + b":" + _spaces(rng) + _value(rng, depth) + _spaces(rng) for k in keys]
    return b"{" + (b",".join(members) if members else _spaces(rng)) + b"}"


def _broken(rng, document):
    roll = rng.random()
    if roll < 0.25:
        return document[: rng.randint(0, len(document) - 1)]
    if roll < 0.45:
        return document + rng.choice([b"x", b"{}", b",", b"\x0b", b"\x00", b"]"])
    if roll < 0.6:
        return b"\xef\xbb\xbf" + document
    if roll < 0.8:
        return b"[" + document + b"]"
    at = rng.randint(0, len(document))
    return document[:at] + rng.choice([b",", b":", b"\x01", b"\"", b"01", b"+1", b".5", b"NaN", b"'"]) + document[at:]


def generate(rng, count):
    fixed = [
        b"", b"null", b"[]", b"\"text\"", b"1", b"true", b"{} x", b"\xef\xbb\xbf{}", b"{\"a\":1e400}",
        b"{\"a\":\"\x01\"}", b"{\"a\":01}", b"{\"a\":NaN}", b"{\"a\":Infinity}", b"{\"a\":1,}", b"\x0b{}",
        b"{\"a\":\"\\x\"}", b"{\"a\" 1}", b"{\"a\":[1,]}",
    ]
    documents = list(fixed)
    while len(documents) < count:
        document = _spaces(rng) + _object(rng, 0) + _spaces(rng)
        documents.append(_broken(rng, document) if rng.random() < 0.15 else document)
    return documents


# ------------------------------------------------------------- checking

# Answers worked out by hand from the rules, so that the reference cannot
# agree with the program by sharing a mistake.
_KNOWN = [
    (b'{"scripts":{"start":"a","build":"x && y"},"name":"n","files":["b","p"],"private":true,"config":{}}',
     '{\n  "config": {},\n  "files": [\n    "b",\n    "p"\n  ],\n  "name": "n",\n  "private": true,\n'
     '  "scripts": {\n    "build": "x \\u0026\\u0026 y",\n    "start": "a"\n  }\n}'),
    (b'{"n":[1.0,1e3,12345678901234567890,1e21,1e-7,-0,0.000001,1.5e-7,5e-324]}',
     '{\n  "n": [\n    1,\n    1000,\n    12345678901234567000,\n    1e+21,\n    1e-7,\n    -0,\n'
     '    0.000001,\n    1.5e-7,\n    5e-324\n  ]\n}'),
    (b'{"b":1,"\xc3\xa9":2,"B":3,"a":{"d":[],"c":{}},"a":{"z":"<\\u00e9>\\u2028\\/\\u001F"},"s":"\xff\\ud800"}',
     '{\n  "B": 3,\n  "a": {\n    "z": "\\u003c\u00e9\\u003e\\u2028/\\u001f"\n  },\n  "b": 1,\n'
     '  "s": "\ufffd\ufffd",\n  "\u00e9": 2\n}'),
]


def self_check():
    for data, expected in _KNOWN:
        got = reencode(data).decode("utf-8")
        if got != expected:
            sys.exit("the reference itself is wrong for %r:\n%s\nexpected:\n%s" % (data, got, expected))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("reencoder", help="the program's re-encoder: stdin to its written form")
    parser.add_argument("--count", type=int, default=400)
    parser.add_argument("--seed", type=int, default=20240611)
    args = parser.parse_args()

    self_check()
    rng = random.Random(args.seed)
    failures = 0
    refused = 0
    documents = generate(rng, args.count)
    for number, data in enumerate(documents):
        try:
            expected = reencode(data)
        except Refused:
            expected = None
        run = subprocess.run([args.reencoder], input=data, capture_output=True, timeout=60)
        if expected is None:
            refused += 1
            if run.returncode != 1:
                failures += 1
                print("document %d: the reference refuses it, the program gave status %d:\n%r\n%r"
                      % (number, run.returncode, data, run.stdout), file=sys.stderr)
        elif run.returncode != 0 or run.stdout != expected:
            failures += 1
            print("document %d differs (status %d, %s):\n%r\nprogram:\n%r\nreference:\n%r"
                  % (number, run.returncode, run.stderr.decode(errors="replace").strip(), data, run.stdout,
                     expected), file=sys.stderr)
    print("written form against the reference: %d documents, %d of them broken" % (len(documents), refused))
    print("%d passed, %d failed" % (len(documents) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
