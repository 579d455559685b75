"""Walks the frame headers of an MPEG audio file and checks them against the theme's format."""

import sys

# MPEG-2 (LSF) Layer III bit rates in kbit/s by index, and sample rates in Hz.
_BITRATES = [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0]
_RATES = [22050, 24000, 16000, 0]


def scan(data):
    """Returns a list of (offset, size, header) for consecutive frames from byte 0.

    Raises ValueError when a frame header is not an MPEG-2 Layer III header or a frame
    runs past the end."""
    frames = []
    pos = 0
    while pos < len(data):
        if len(data) - pos < 4:
            raise ValueError(f"{len(data) - pos} stray bytes at offset {pos}")
        h = int.from_bytes(data[pos:pos + 4], "big")
        if h >> 21 != 0x7FF:
            raise ValueError(f"no frame sync at offset {pos}")
        version = (h >> 19) & 3
        layer = (h >> 17) & 3
        if version != 2 or layer != 1:
            raise ValueError(f"not MPEG-2 Layer III at offset {pos}")
        bitrate = _BITRATES[(h >> 12) & 15] * 1000
        rate = _RATES[(h >> 10) & 3]
        padding = (h >> 9) & 1
        if not bitrate or not rate:
            raise ValueError(f"bad bit rate or sample rate at offset {pos}")
        size = 72 * bitrate // rate + padding
        if pos + size > len(data):
            raise ValueError(f"frame at offset {pos} runs past the end")
        frames.append((pos, size, h))
        pos += size
    return frames


def check_theme(data, frame_count, byte_count):
    """Raises ValueError unless data is exactly the theme's kind of MP3."""
    if data[:3] == b"ID3" or data[-128:-125] == b"TAG":
        raise ValueError("file carries an ID3 tag")
    frames = scan(data)
    for pos, size, h in frames:
        protected = not ((h >> 16) & 1)
        bitrate = _BITRATES[(h >> 12) & 15]
        rate = _RATES[(h >> 10) & 3]
        mode = (h >> 6) & 3
        if protected or bitrate != 64 or rate != 22050 or mode != 1:
            raise ValueError(f"frame at offset {pos} is not 64 kbit/s 22,050 Hz joint stereo without CRC")
    # A Xing or Info frame names itself inside the side-information area of the first frame.
    if b"Xing" in data[:frames[0][1]] or b"Info" in data[:frames[0][1]]:
        raise ValueError("first frame is a Xing/Info frame")
    if len(frames) != frame_count:
        raise ValueError(f"{len(frames)} frames, expected {frame_count}")
    if len(data) != byte_count:
        raise ValueError(f"{len(data)} bytes, expected {byte_count}")
    return frames


if __name__ == "__main__":
    blob = open(sys.argv[1], "rb").read()
    fr = scan(blob)
    sizes = {}
    for _, s, _ in fr:
        sizes[s] = sizes.get(s, 0) + 1
    print(f"{len(fr)} frames, {len(blob)} bytes, sizes {sizes}")
