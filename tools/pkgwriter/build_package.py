#!/usr/bin/python3
"""Builds the stored package object that carries the theme music.

    build_package.py THEME.mp3 OUT.bin [--title TITLE]
    build_package.py --check [PACKAGE]

--check rebuilds the committed package (assets/ThemeMusicPackage.bin unless named) from the
MP3 inside it, read back with Debian's python3-olefile, and fails unless the two are the same
byte for byte.

The title defaults to gameTitle() in assets/ShortTexts.cpp; the label is the title followed
by ".mp3" and must be 14 bytes in code page 936.

Layout of the result:

1. A 24-byte header: its own length, the compound file's length and two FILETIMEs.
2. A Compound File Binary file, version 3 (512-byte sectors, 64-byte mini sectors, mini
   stream cutoff 4096), 4,432 sectors counting the header:

       sector 0        allocation table (FAT) sector 1 of 35
       sector 1        directory, entries 0-3
       sector 2        mini allocation table
       sector 3        directory, entries 4-7
       sectors 4-11    mini stream: Ole, CompObj, OlePres000
       sectors 12-45   allocation table sectors 2-35
       sectors 46-4430 Ole10Native

   The root storage carries the object packager's class identifier; its four streams form
   the directory tree CompObj (black) with Ole (black) on the left and OlePres000 (black) on
   the right, and Ole10Native (red) right of OlePres000.
"""

import argparse
import datetime
import os
import re
import struct
import uuid

SECTOR = 512
MINI = 64
CUTOFF = 4096
FREESECT, ENDOFCHAIN, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF
FAT_SECTORS = 35
TOTAL_SECTORS = 4432  # counting the header
# The object packager's class identifier, stored as a GUID is: the first three fields
# little-endian, the last eight bytes as written.
PACKAGER_CLSID = uuid.UUID("{0003000C-0000-0000-C000-000000000046}").bytes_le

FIRST_STAMP = datetime.datetime(2002, 1, 1, 9, 2, 19, 190000, tzinfo=datetime.timezone.utc)
SECOND_STAMP = datetime.datetime(2002, 1, 1, 9, 46, 9, 630000, tzinfo=datetime.timezone.utc)
SOURCE_FOLDER = "音乐素材"  # the folder on drive E: the music came from
TRAILING_BYTES = 7193
ICON_FONT = "宋体"

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def filetime(moment):
    epoch = datetime.datetime(1601, 1, 1, tzinfo=datetime.timezone.utc)
    delta = moment - epoch
    return (delta.days * 86400 + delta.seconds) * 10_000_000 + delta.microseconds * 10


def game_title():
    text = open(os.path.join(ROOT, "assets", "ShortTexts.cpp"), encoding="utf-8").read()
    return re.search(r'gameTitle\(\)\s*\{\s*return QStringLiteral\("([^"]+)"\)', text).group(1)


# --- the streams -----------------------------------------------------------------------------

def ole_stream():
    # version, flags (embedded), link update option, reserved, moniker stream size
    return struct.pack("<5I", 0x02000001, 0, 0, 0, 0)


def ansi(text):
    data = text.encode("gbk") + b"\0"
    return struct.pack("<I", len(data)) + data


def compobj_stream():
    return (struct.pack("<IIi", 0xFFFE0001, 0x00000A03, -1) + PACKAGER_CLSID
            + ansi("包") + ansi("Package") + ansi("Package")
            + struct.pack("<I", 0x71B239F4) + struct.pack("<3I", 0, 0, 0))


def icon_pixels():
    """Our 32 x 32 package icon: a jade disc with a white double note, on transparency.
    Returns rows top to bottom of (r, g, b) or None for transparent."""
    rows = []
    for y in range(32):
        row = []
        for x in range(32):
            dx, dy = x - 15.5, y - 15.5
            d = (dx * dx + dy * dy) ** 0.5
            if d > 15.5:
                row.append(None)
                continue
            if d > 13.8:
                row.append((120, 90, 20))  # bronze rim
                continue
            shade = int(40 * (1 - d / 14))
            pix = (20 + shade, 120 + shade, 90 + shade)  # jade
            # Two note heads joined by a beam.
            for cx, cy in ((11, 21), (20, 19)):
                if ((x - cx) / 3.2) ** 2 + ((y - cy) / 2.4) ** 2 <= 1:
                    pix = (250, 250, 240)
            if x in (14, 15) and 8 <= y <= 21 or x in (23, 24) and 6 <= y <= 19:
                pix = (250, 250, 240)
            if 14 <= x <= 24 and 6 + (24 - x) * 2 // 10 <= y <= 8 + (24 - x) * 2 // 10:
                pix = (250, 250, 240)
            row.append(pix)
        rows.append(row)
    return rows


def dib_header(width, height, bits, image_size, colours):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 0, 0, colours, 0)


def icon_dibs():
    rows = icon_pixels()
    colour = b""
    mask = b""
    for row in reversed(rows):  # DIBs are stored bottom-up
        line = b"".join(bytes((0, 0, 0)) if p is None else bytes((p[2], p[1], p[0])) for p in row)
        colour += line
        bits = 0
        for x, p in enumerate(row):
            if p is None:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    colour_dib = dib_header(32, 32, 24, len(colour), 0) + colour
    mask_dib = dib_header(32, 32, 1, len(mask), 2) + bytes((0, 0, 0, 0, 255, 255, 255, 0)) + mask
    return colour_dib, mask_dib


def record(function, params):
    assert len(params) % 2 == 0
    return struct.pack("<IH", (6 + len(params)) // 2, function) + params


def metafile(label_bytes, size):
    """A Windows metafile of exactly `size` bytes, 106 x 50 logical units (one per pixel at
    96 dpi for 2805 x 1323 HIMETRIC): the icon at the top centre and the label centred below
    in a 12-pixel 宋体 font."""
    width, height = 106, 50
    colour_dib, mask_dib = icon_dibs()
    x0 = (width - 32) // 2

    def stretch(rop, dib):
        return record(0x0F43, struct.pack("<IH8h", rop, 0, 32, 32, 0, 0, 32, 32, 0, x0) + dib)

    face = ICON_FONT.encode("gbk").ljust(32, b"\0")
    # height -12, width 0, escapement 0, orientation 0, weight 400, no italic/underline/strike,
    # GB2312 character set, default precisions and quality, fixed pitch, modern family
    logfont = struct.pack("<5h8B", -12, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0x31) + face
    text = label_bytes + (b"\0" if len(label_bytes) % 2 else b"")
    body = [
        record(0x020B, struct.pack("<hh", 0, 0)),               # SETWINDOWORG
        record(0x020C, struct.pack("<hh", height, width)),      # SETWINDOWEXT
        record(0x0107, struct.pack("<H", 3)),                   # SETSTRETCHBLTMODE: COLORONCOLOR
        stretch(0x008800C6, mask_dib),                          # SRCAND: cut out the shape
        stretch(0x00660046, colour_dib),                        # SRCINVERT: paint the colours
        record(0x02FB, logfont),                                # CREATEFONTINDIRECT -> object 0
        record(0x012D, struct.pack("<H", 0)),                   # SELECTOBJECT
        record(0x0102, struct.pack("<H", 1)),                   # SETBKMODE: TRANSPARENT
        record(0x0209, struct.pack("<I", 0x00000000)),          # SETTEXTCOLOR: black
        record(0x012E, struct.pack("<H", 6)),                   # SETTEXTALIGN: TA_CENTER | TA_TOP
        record(0x0521, struct.pack("<H", len(label_bytes)) + text + struct.pack("<hh", 35, width // 2)),
        record(0x01F0, struct.pack("<H", 0)),                   # DELETEOBJECT
    ]
    eof = record(0x0000, b"")
    used = 18 + sum(map(len, body)) + len(eof)
    # The rest of the fixed size goes into a comment record (ESCAPE, MFCOMMENT).
    pad = size - used - 10
    assert pad >= 0 and pad % 2 == 0, pad
    body.append(record(0x0626, struct.pack("<HH", 15, pad) + b"\0" * pad))
    records = b"".join(body) + eof
    max_record = max(struct.unpack_from("<I", r)[0] for r in body + [eof])
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, (18 + len(records)) // 2, 1, max_record, 0)
    out = header + records
    assert len(out) == size
    return out


def olepres_stream(label_bytes):
    wmf = metafile(label_bytes, 3610)
    return (struct.pack("<iI", -1, 3)          # clipboard format: CF_METAFILEPICT
            + struct.pack("<I", 4)             # target device size: none
            + struct.pack("<iiII", 1, -1, 0, 0)  # aspect DVASPECT_CONTENT, lindex -1, advf, reserved
            + struct.pack("<III", 2805, 1323, len(wmf)) + wmf + b"\0" * 18)


def ole10native_stream(label_bytes, short_path, music):
    path = short_path + b"\0"
    fields = (struct.pack("<H", 2) + label_bytes + b"\0" + path + struct.pack("<HH", 0, 3)
              + struct.pack("<I", len(path)) + path + struct.pack("<I", len(music)) + music
              + b"\0" * TRAILING_BYTES)
    return struct.pack("<I", len(fields)) + fields


# --- the compound file -----------------------------------------------------------------------

def dir_entry(name, kind, colour, left, right, child, clsid=b"\0" * 16, modified=0, start=0, size=0):
    if name:
        encoded = name.encode("utf-16-le") + b"\0\0"
        name_field, name_len = encoded.ljust(64, b"\0"), len(encoded)
    else:
        name_field, name_len = b"\0" * 64, 0
    return (name_field + struct.pack("<HBBIII", name_len, kind, colour, left, right, child) + clsid
            + struct.pack("<IQQIQ", 0, 0, modified, start, size))


def compound_file(streams, modified):
    ole, compobj, olepres, native = streams
    mini_streams = [ole, compobj, olepres]
    mini_fat = []
    mini_data = b""
    mini_starts = []
    for s in mini_streams:
        assert len(s) < CUTOFF
        count = -(-len(s) // MINI)
        first = len(mini_fat)
        mini_starts.append(first)
        mini_fat += [first + i + 1 for i in range(count - 1)] + [ENDOFCHAIN]
        mini_data += s.ljust(count * MINI, b"\0")
    mini_fat += [FREESECT] * (SECTOR // 4 - len(mini_fat))

    ministream_sectors = list(range(4, 12))
    fat_sectors = [0] + list(range(12, 46))
    native_count = -(-len(native) // SECTOR)
    native_sectors = list(range(46, 46 + native_count))
    sector_count = TOTAL_SECTORS - 1
    assert len(mini_data) <= len(ministream_sectors) * SECTOR
    assert native_sectors[-1] == sector_count - 1
    assert len(fat_sectors) == FAT_SECTORS

    fat = [FREESECT] * (FAT_SECTORS * SECTOR // 4)

    def chain(sectors):
        for a, b in zip(sectors, sectors[1:]):
            fat[a] = b
        fat[sectors[-1]] = ENDOFCHAIN

    for s in fat_sectors:
        fat[s] = FATSECT
    chain([1, 3])
    chain([2])
    chain(ministream_sectors)
    chain(native_sectors)

    directory = b"".join([
        dir_entry("Root Entry", 5, 1, NOSTREAM, NOSTREAM, 2, PACKAGER_CLSID, modified,
                  ministream_sectors[0], len(mini_data)),
        dir_entry("\x01Ole", 2, 1, NOSTREAM, NOSTREAM, NOSTREAM, start=mini_starts[0], size=len(ole)),
        dir_entry("\x01CompObj", 2, 1, 1, 3, NOSTREAM, start=mini_starts[1], size=len(compobj)),
        dir_entry("\x02OlePres000", 2, 1, NOSTREAM, 4, NOSTREAM, start=mini_starts[2], size=len(olepres)),
        dir_entry("\x01Ole10Native", 2, 0, NOSTREAM, NOSTREAM, NOSTREAM, start=native_sectors[0],
                  size=len(native)),
    ] + [dir_entry("", 0, 0, NOSTREAM, NOSTREAM, NOSTREAM)] * 3)

    sectors = [b"\0" * SECTOR] * sector_count
    fat_bytes = struct.pack(f"<{len(fat)}I", *fat)
    for i, s in enumerate(fat_sectors):
        sectors[s] = fat_bytes[i * SECTOR:(i + 1) * SECTOR]
    sectors[1] = directory[:SECTOR]
    sectors[3] = directory[SECTOR:]
    sectors[2] = struct.pack(f"<{len(mini_fat)}I", *mini_fat)
    padded_mini = mini_data.ljust(len(ministream_sectors) * SECTOR, b"\0")
    for i, s in enumerate(ministream_sectors):
        sectors[s] = padded_mini[i * SECTOR:(i + 1) * SECTOR]
    padded_native = native.ljust(native_count * SECTOR, b"\0")
    for i, s in enumerate(native_sectors):
        sectors[s] = padded_native[i * SECTOR:(i + 1) * SECTOR]

    difat = fat_sectors + [FREESECT] * (109 - len(fat_sectors))
    header = (bytes.fromhex("D0CF11E0A1B11AE1") + b"\0" * 16
              + struct.pack("<HHHHH", 0x003E, 3, 0xFFFE, 9, 6) + b"\0" * 6
              + struct.pack("<IIIIIIIII", 0, FAT_SECTORS, 1, 0, CUTOFF, 2, 1, ENDOFCHAIN, 0)
              + struct.pack("<109I", *difat))
    assert len(header) == SECTOR
    return header + b"".join(sectors)


def build(music, title):
    label = (title + ".mp3").encode("gbk")
    if len(label) != 14:
        raise SystemExit(f"label {title}.mp3 is {len(label)} bytes in code page 936, not 14")
    short_path = b"E:\\" + SOURCE_FOLDER.encode("gbk") + b"\\" + title.encode("gbk")[:6] + b"~1.MP3"
    assert len(short_path) == 24
    streams = (ole_stream(), compobj_stream(), olepres_stream(label),
               ole10native_stream(label, short_path, music))
    assert [len(s) for s in streams] == [20, 75, 3668, 2244612], [len(s) for s in streams]
    second = filetime(SECOND_STAMP)
    cfb = compound_file(streams, second)
    assert len(cfb) == 2269184
    header = struct.pack("<HIQQH", 24, len(cfb), filetime(FIRST_STAMP), second, 0)
    return header + cfb


def source_path(title):
    """The full path the music was packaged from (the container's source document)."""
    return "E:\\" + SOURCE_FOLDER + "\\" + title + ".mp3"


def packaged_music(stored):
    """The MP3 inside a stored package object, read with a compound-file reader of its own."""
    import olefile
    native = olefile.OleFileIO(stored[24:]).openstream("\x01Ole10Native").read()
    label_end = native.index(b"\0", 6)
    path_end = native.index(b"\0", label_end + 1)
    at = path_end + 1 + 4  # the two zero bytes and the value 3
    at += 4 + struct.unpack_from("<I", native, at)[0]
    size = struct.unpack_from("<I", native, at)[0]
    return native[at + 4:at + 4 + size]


def check(package):
    stored = open(package, "rb").read()
    rebuilt = build(packaged_music(stored), game_title())
    if rebuilt != stored:
        differing = sum(a != b for a, b in zip(rebuilt, stored)) + abs(len(rebuilt) - len(stored))
        first = next((i for i, (a, b) in enumerate(zip(rebuilt, stored)) if a != b), min(len(rebuilt), len(stored)))
        raise SystemExit(f"{package} is stale: {differing} bytes differ, the first at offset {first}")
    print(f"{package}: rebuilt byte for byte")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("music", nargs="?")
    p.add_argument("out", nargs="?")
    p.add_argument("--title", default=None)
    p.add_argument("--check", action="store_true")
    args = p.parse_args()
    if args.check:
        check(args.music or os.path.join(ROOT, "assets", "ThemeMusicPackage.bin"))
        return
    if not args.music or not args.out:
        p.error("THEME.mp3 and OUT.bin are needed")
    title = args.title or game_title()
    music = open(args.music, "rb").read()
    data = build(music, title)
    with open(args.out, "wb") as f:
        f.write(data)
    print(f"{args.out}: {len(data)} bytes; label {title}.mp3; source {source_path(title)} "
          f"({len(source_path(title).encode('gbk'))} bytes in code page 936)")


if __name__ == "__main__":
    main()
