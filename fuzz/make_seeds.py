#!/usr/bin/env python3
"""Writes the package fuzzer's seeds into a folder: the real stored package object and two
small compound files built here (the packaged file in the mini stream, and in regular
sectors), so that mutations reach every part of the reader quickly.

    make_seeds.py ASSETS_FOLDER OUT_FOLDER
"""
import os
import shutil
import struct
import sys

SECTOR, MINI, CUTOFF = 512, 64, 4096
END, FREE, FATSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF


def native(music):
    label, path = "曲.mp3".encode("gbk") + b"\0", b"E:\\A~1.MP3\0"
    fields = (struct.pack("<H", 2) + label + path + struct.pack("<HHI", 0, 3, len(path)) + path
              + struct.pack("<I", len(music)) + music + b"\0" * 7)
    return struct.pack("<I", len(fields)) + fields


def entry(name, kind, left=NOSTREAM, right=NOSTREAM, child=NOSTREAM, start=END, size=0):
    encoded = name.encode("utf-16-le") + b"\0\0"
    return (encoded.ljust(64, b"\0") + struct.pack("<HBBIII", len(encoded), kind, 1, left, right, child)
            + b"\0" * 16 + struct.pack("<IQQIQ", 0, 0, 0, start, size))


def compound_file(stream):
    """Sector 0 allocation table, 1 directory, 2 mini allocation table, then the data."""
    fat = [FATSECT, END]
    sectors = [None, None]
    mini = len(stream) < CUTOFF
    if mini:
        count = -(-len(stream) // MINI)
        minifat = [i + 1 for i in range(count - 1)] + [END]
        fat.append(END)
        sectors.append(struct.pack(f"<{SECTOR // 4}I", *(minifat + [FREE] * (SECTOR // 4 - count))))
        data = stream.ljust(count * MINI, b"\0")
        root_size, start = len(data), 0
    else:
        data, root_size, start = stream, 0, 2
    first = len(fat)
    n = -(-len(data) // SECTOR)
    fat += [first + i + 1 for i in range(n - 1)] + [END]
    for i in range(n):
        sectors.append(data[i * SECTOR:(i + 1) * SECTOR].ljust(SECTOR, b"\0"))
    sectors[0] = struct.pack(f"<{SECTOR // 4}I", *(fat + [FREE] * (SECTOR // 4 - len(fat))))
    sectors[1] = (entry("Root Entry", 5, child=1, start=first if mini else END, size=root_size)
                  + entry("\x01Ole10Native", 2, start=start if not mini else 0, size=len(stream))
                  + entry("", 0) * 2)
    header = (bytes.fromhex("D0CF11E0A1B11AE1") + b"\0" * 16 + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6)
              + b"\0" * 6 + struct.pack("<IIIIIIIII", 0, 1, 1, 0, CUTOFF, 2 if mini else END, 1 if mini else 0,
                                         END, 0)
              + struct.pack("<109I", *([0] + [FREE] * 108)))
    return header + b"".join(sectors)


def main():
    assets, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    shutil.copyfile(os.path.join(assets, "ThemeMusicPackage.bin"), os.path.join(out, "theme-package.bin"))
    with open(os.path.join(assets, "ThemeMusicPackage.bin"), "rb") as f:
        stored = f.read()
    # The first frames of the real theme music (the packaged file starts 83 bytes into its stream).
    music = stored[24 + 47 * SECTOR + 83:24 + 47 * SECTOR + 83 + 6000]
    with open(os.path.join(out, "mini.bin"), "wb") as f:
        f.write(compound_file(native(music[:300])))
    with open(os.path.join(out, "regular.bin"), "wb") as f:
        f.write(compound_file(native(music)))


if __name__ == "__main__":
    main()
