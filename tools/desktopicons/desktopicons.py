#!/usr/bin/python3
"""Makes the program's icon for the desktop's hicolor theme.

    tools/desktopicons/desktopicons.py [--out DIR] [--check]

The guide window's icon (GuideIcon, 32 x 32, the emblem on black inside a gold border) is
redrawn at each size from the asset generator's emblem, so the large sizes are sharp rather
than an enlarged 32-pixel picture; at 32 pixels the drawing is the one GuideIcon.ico was
reduced from. Writes DIR/hicolor/<n>x<n>/apps/<APP_ID>.png (default DIR: the repository's
data/icons). With --check it writes nothing and fails when a committed file differs."""

import argparse
import io
import os
import sys

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "assetgen"))

import paint  # noqa: E402

APP_ID = "org.example.WuxiaCompanion"
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

GOLD = (226, 186, 80, 255)
BRONZE = (150, 110, 40, 255)


def icon(size):
    """The guide icon at size x size: a gold rim and a bronze rim, each size/32 wide (at least
    one pixel; the bronze one is left out below 22 pixels, where it would eat the emblem),
    around the emblem on black."""
    rim = max(1, round(size / 32))
    rims = [GOLD, BRONZE] if size >= 22 else [GOLD]
    img = Image.new("RGBA", (size, size), (0, 0, 0, 255))
    d = ImageDraw.Draw(img)
    for i, colour in enumerate(rims):
        for j in range(rim):
            k = i * rim + j
            d.rectangle((k, k, size - 1 - k, size - 1 - k), outline=colour)
    inset = rim * len(rims)
    img.alpha_composite(paint.emblem(size - 2 * inset), (inset, inset))
    return img


def png_bytes(img):
    out = io.BytesIO()
    img.save(out, "PNG", optimize=True)
    return out.getvalue()


def build():
    """Returns {relative path: bytes}."""
    return {f"hicolor/{n}x{n}/apps/{APP_ID}.png": png_bytes(icon(n)) for n in SIZES}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(ROOT, "data", "icons"))
    ap.add_argument("--check", action="store_true", help="compare with DIR instead of writing")
    args = ap.parse_args()
    stale = []
    for rel, data in build().items():
        path = os.path.join(args.out, rel)
        if args.check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except FileNotFoundError:
                same = False
            if not same:
                stale.append(rel)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    if stale:
        print("stale or missing icons (rerun tools/desktopicons/desktopicons.py):", *stale,
              sep="\n  ", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
