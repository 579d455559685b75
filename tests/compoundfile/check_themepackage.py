#!/usr/bin/python3
"""The committed theme package read by a compound-file reader this project did not write
(Debian's python3-olefile), with every defect it notices treated as an error: the stored
object's header, the root storage's class identifier, the four streams, the CompObj stream and
the MP3 inside. The packager's class identifier is parsed from its text form by the standard
library, never taken from our writer.

    check_themepackage.py PACKAGE
"""

import datetime
import struct
import sys
import uuid

import olefile

PACKAGER = uuid.UUID("{0003000C-0000-0000-C000-000000000046}")


def expect(condition, what):
    if not condition:
        raise SystemExit(f"FAIL: {what}")


def main():
    stored = open(sys.argv[1], "rb").read()
    header_size, cfb_size = struct.unpack_from("<HI", stored, 0)
    expect(header_size == 24 and cfb_size == len(stored) - 24,
           f"stored object header says {header_size} + {cfb_size}, the file has {len(stored)} bytes")

    ole = olefile.OleFileIO(stored[24:], raise_defects=olefile.DEFECT_INCORRECT)
    expect(not ole.parsing_issues, f"olefile found defects: {ole.parsing_issues}")
    expect(ole.root.name == "Root Entry", f"root entry named {ole.root.name!r}")
    expect(ole.root.clsid == str(PACKAGER).upper(),
           f"root class identifier {ole.root.clsid}, not the packager's {str(PACKAGER).upper()}")
    expect(ole.root.getmtime() == datetime.datetime(2002, 1, 1, 9, 46, 9, 630000),
           f"root modified {ole.root.getmtime()}")

    sizes = {"/".join(path): ole.get_size("/".join(path)) for path in ole.listdir()}
    expect(sizes == {"\x01Ole": 20, "\x01CompObj": 75, "\x02OlePres000": 3668, "\x01Ole10Native": 2244612},
           f"streams {sizes}")

    compobj = ole.openstream("\x01CompObj").read()
    reserved, version, marker = struct.unpack_from("<IIi", compobj, 0)
    expect((reserved, version, marker) == (0xFFFE0001, 0x00000A03, -1), "CompObj header")
    expect(compobj[12:28] == PACKAGER.bytes_le,
           f"CompObj class identifier {compobj[12:28].hex()}, not {PACKAGER.bytes_le.hex()}")
    at = 28
    names = []
    for _ in range(3):
        length = struct.unpack_from("<I", compobj, at)[0]
        names.append(compobj[at + 4:at + 4 + length])
        at += 4 + length
    expect(names == ["包".encode("gbk") + b"\0", b"Package\0", b"Package\0"], f"CompObj names {names}")

    native = ole.openstream("\x01Ole10Native").read()
    expect(struct.unpack_from("<I", native, 0)[0] == len(native) - 4, "Ole10Native count")
    music_size = struct.unpack_from("<I", native, 79)[0]
    music = native[83:83 + music_size]
    expect(music_size == 2237336 and len(music) == music_size, f"packaged file of {music_size} bytes")
    expect(music[:2] == b"\xff\xf3", f"packaged file starts {music[:4].hex()}, not with an MPEG-2 Layer III frame")
    print("theme package: olefile reads it without defects; class identifier", ole.root.clsid)


if __name__ == "__main__":
    main()
