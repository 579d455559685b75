"""Writers for the three picture formats the program embeds.

The program's decoders expect exactly these shapes:
  * JPEG: JFIF 1.01, baseline, 8-bit, three components at full resolution, no restart
    intervals, a given dots-per-inch value.
  * GIF: GIF89a, one 256-colour global table, one graphic control extension without a
    transparent colour, one non-interlaced image at (0, 0) covering the picture.
  * ICO: each image a BITMAPINFOHEADER palette bitmap (4 or 8 bits, height doubled),
    then the colour bits and a 1-bit AND mask; no PNG images.
"""

import io
import struct

import numpy as np
from PIL import Image


# --- JPEG -------------------------------------------------------------------------------

def jpeg_bytes(rgb, dpi, quality):
    """Encodes an RGB image as baseline 4:4:4 JFIF with the given density in dots per inch."""
    out = io.BytesIO()
    rgb.convert("RGB").save(out, "JPEG", quality=quality, subsampling=0, dpi=(dpi, dpi),
                            optimize=False, progressive=False)
    data = out.getvalue()
    # libjpeg writes APP0 first: FFD8 FFE0 len "JFIF\0" major minor unit xd yd.
    if data[2:4] != b"\xff\xe0" or data[6:11] != b"JFIF\x00":
        raise ValueError("encoder did not start with a JFIF APP0 segment")
    if data[11:13] != b"\x01\x01" or data[13] != 1 or struct.unpack(">HH", data[14:18]) != (dpi, dpi):
        raise ValueError("encoder wrote an unexpected JFIF version or density")
    if b"\xff\xdd" in data:
        raise ValueError("encoder wrote a restart interval")
    return data


# --- GIF --------------------------------------------------------------------------------

def _lzw(indices, min_code_size=8):
    """Variable-width LZW as GIF uses it, with a clear code at the start and when the
    table fills up, packed least significant bit first."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bitbuf = 0
    bitcount = 0

    def emit(code, width):
        nonlocal bitbuf, bitcount
        bitbuf |= code << bitcount
        bitcount += width
        while bitcount >= 8:
            out.append(bitbuf & 0xFF)
            bitbuf >>= 8
            bitcount -= 8

    width = min_code_size + 1
    table = {}
    next_code = end + 1
    emit(clear, width)
    data = bytes(indices)
    prefix = data[0]
    for ch in data[1:]:
        key = (prefix << 8) | ch
        code = table.get(key)
        if code is not None:
            prefix = code
            continue
        emit(prefix, width)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table.clear()
            next_code = end + 1
            width = min_code_size + 1
        prefix = ch
    emit(prefix, width)
    emit(end, width)
    if bitcount:
        out.append(bitbuf & 0xFF)
    return bytes(out)


def gif_bytes(indices, palette):
    """indices: 2-D uint8 array; palette: 256 RGB triples."""
    h, w = indices.shape
    if len(palette) != 256:
        raise ValueError("the global colour table must hold 256 colours")
    out = bytearray(b"GIF89a")
    # Logical screen: global table present (0x80), 8 bits of colour resolution (0x70),
    # table size 2^(7+1) (0x07).
    out += struct.pack("<HHBBB", w, h, 0xF7, 0, 0)
    for r, g, b in palette:
        out += bytes((r, g, b))
    # Graphic control extension: no disposal, no user input, no transparent colour.
    out += b"\x21\xf9\x04" + struct.pack("<BHB", 0, 0, 0) + b"\x00"
    # Image descriptor at (0, 0) covering the picture, no local table, not interlaced.
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, 0)
    out.append(8)
    stream = _lzw(indices.reshape(-1).tolist())
    for i in range(0, len(stream), 255):
        chunk = stream[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out += b"\x00\x3b"
    return bytes(out)


# --- ICO --------------------------------------------------------------------------------

def _pack_rows(rows, bits):
    """Packs rows of small integers MSB first, each row padded to four bytes, bottom row first."""
    out = bytearray()
    for row in rows[::-1]:
        acc = 0
        nbits = 0
        line = bytearray()
        for v in row:
            acc = (acc << bits) | int(v)
            nbits += bits
            if nbits == 8:
                line.append(acc)
                acc = 0
                nbits = 0
        if nbits:
            line.append(acc << (8 - nbits))
        while len(line) % 4:
            line.append(0)
        out += line
    return bytes(out)


def ico_image(indices, palette, mask, bits):
    """One icon image: indices (h x w), palette of 2^bits RGB triples, mask True where
    transparent. Returns (width, height, colour count, bits, payload)."""
    h, w = indices.shape
    ncolours = 1 << bits
    if len(palette) != ncolours:
        raise ValueError("palette size must match the bit depth")
    idx = np.where(mask, 0, indices)
    xor = _pack_rows(idx.tolist(), bits)
    andm = _pack_rows(mask.astype(np.uint8).tolist(), 1)
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, bits, 0, len(xor) + len(andm), 0, 0, 0, 0)
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return (w, h, ncolours if ncolours < 256 else 0, bits, header + pal + xor + andm)


def ico_bytes(images):
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for w, h, colours, bits, payload in images:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, colours, 0, 1, bits, len(payload), offset)
        offset += len(payload)
    for *_, payload in images:
        out += payload
    return bytes(out)


# --- palettes ---------------------------------------------------------------------------

def quantize(rgb, colours, palette_from=None):
    """Maps an RGB image onto at most `colours` colours without dithering (dithering would
    spread a local change across the picture). Returns (indices, palette padded to
    `colours` entries)."""
    if palette_from is None:
        q = rgb.convert("RGB").quantize(colours, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    else:
        q = rgb.convert("RGB").quantize(palette=palette_from, dither=Image.Dither.NONE)
    pal = q.getpalette()[: 3 * colours]
    pal += [0] * (3 * colours - len(pal))
    palette = [tuple(pal[i:i + 3]) for i in range(0, 3 * colours, 3)]
    return np.array(q, dtype=np.uint8), palette, q

