#!/usr/bin/env python3
"""Reads the namespace items a test wrote (one item-ID list a file) with struct and compares each
with a dump made here by hand, field by field. Exit 0 when every file matches."""
import struct
import sys
from pathlib import Path

SIGNATURE = "*QX*".encode("utf-16-le") + b"\0\0"


def hand_made(kind, library, obj, size_high, size_low, attributes, time_low, time_high, text):
    word = {0: b"Root", 1: b"Folder", 2: b"File"}[kind]
    data = SIGNATURE + b"\0\0"
    data += struct.pack("<10I", kind, library, obj, size_high, size_low, attributes, time_low, time_high,
                        len(text) + 1, len(word))
    data += text + b"\0" + word + b"\0\0\0"
    cb = 2 + len(data)
    return struct.pack("<H", cb) + data + b"\0\0"


def read(path):
    raw = Path(path).read_bytes()
    (cb,) = struct.unpack_from("<H", raw, 0)
    sig = raw[2:12]
    kind, library, obj, sh, sl, attr, tl, th, text_len, word_len = struct.unpack_from("<10I", raw, 14)
    text = raw[54:54 + text_len]
    word = raw[54 + text_len:54 + text_len + word_len]
    (terminator,) = struct.unpack_from("<H", raw, cb)
    return dict(cb=cb, sig=sig, kind=kind, library=library, obj=obj, text=text, word=word, terminator=terminator,
                size=len(raw))


def main(folder):
    folder = Path(folder)
    failures = []

    a = read(folder / "file_A.bin")
    if (a["cb"], a["sig"], a["text"], a["word"], a["terminator"]) != (63, SIGNATURE, b"A\0", b"File", 0):
        failures.append(f"file item A: {a}")

    # What the enumeration stores for a root folder, a library, a library folder and an entry.
    expected = {
        "root.bin": hand_made(1, 0, 0, 0, 0, 128, 0, 0, b"Materials"),
        "library.bin": hand_made(1, 0, 1, 0, 52144, 32, 0x5A5A0000, 0x01D5A000, b"Stone"),
        "folder.bin": hand_made(1, 0, 2, 0, 52144, 1, 0x5A5A0000, 0x01D5A000, b"Granite"),
        "entry.bin": hand_made(2, 0, 4, 0, 52144, 1, 0, 0, b"Grey"),
        "light.bin": hand_made(2, 1, 19, 0, 0, 128, 0, 0, b"Spot"),
    }
    for name, want in expected.items():
        got = (folder / name).read_bytes()
        if got != want:
            for offset, (x, y) in enumerate(zip(got, want)):
                if x != y:
                    failures.append(f"{name}: byte {offset} is {x}, the hand-made dump has {y}")
                    break
            else:
                failures.append(f"{name}: {len(got)} bytes, the hand-made dump has {len(want)}")

    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
