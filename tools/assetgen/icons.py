"""The three window icons and the title-bar pointer, as RGBA pictures ready to be reduced
to 16 or 256 colours."""

import numpy as np
from PIL import Image, ImageDraw

import paint


def intro_icon(title):
    """48 x 48: the title's first two characters, large and yellow, stacked on blue."""
    s = 48
    yy = np.arange(s, dtype=np.float32)[:, None, None] / (s - 1)
    ground = np.array((36, 78, 196), np.float32) * (1 - yy) + np.array((12, 30, 110), np.float32) * yy
    img = Image.fromarray(np.broadcast_to(ground, (s, s, 3)).astype(np.uint8).copy(), "RGB")
    d = ImageDraw.Draw(img)
    for i, ch in enumerate(title[:2]):
        d.text((24, 12 + i * 23), ch, font=paint.font(23), fill=(255, 222, 40), anchor="mm",
               stroke_width=1, stroke_fill=(150, 100, 0))
    return img.convert("RGBA")


def guide_icon():
    """32 x 32: the emblem on black inside a gold border."""
    img = Image.new("RGBA", (32, 32), (0, 0, 0, 255))
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, 31, 31), outline=(226, 186, 80, 255))
    d.rectangle((1, 1, 30, 30), outline=(150, 110, 40, 255))
    img.alpha_composite(paint.emblem(28), (2, 2))
    return img


def player_icon():
    """32 x 32: three lines of characters, yellow, green and cyan, on dark blue; the last
    line is the maker's credit."""
    img = Image.new("RGB", (32, 32), (8, 16, 88))
    d = ImageDraw.Draw(img)
    d.fontmode = "1"
    d.text((16, 5), "乐府", font=paint.font(11, paint.HEI), fill=(255, 240, 0), anchor="mm")
    d.text((16, 16), "MP3", font=paint.font(11, paint.HEI), fill=(0, 255, 0), anchor="mm")
    d.text((16, 27), "墨竹", font=paint.font(11, paint.HEI), fill=(0, 255, 255), anchor="mm")
    return img.convert("RGBA")


def title_pointer(size):
    """A silver and violet crystal funnel, broad at the top, its point at the bottom centre."""
    k = 8
    S = size * k
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    c = S / 2
    top, rim, tip = S * 0.04, S * 0.30, S * 0.97
    L, R = S * 0.06, S * 0.94
    # the rim: an ellipse of silver, then facets running down to the tip
    facets = [
        ([(L, rim), (c - S * 0.16, rim + S * 0.06), (c, tip)], (96, 40, 150, 255)),
        ([(c - S * 0.16, rim + S * 0.06), (c + S * 0.16, rim + S * 0.06), (c, tip)], (168, 110, 220, 255)),
        ([(c + S * 0.16, rim + S * 0.06), (R, rim), (c, tip)], (70, 24, 116, 255)),
    ]
    for poly, colour in facets:
        d.polygon(poly, fill=colour)
    d.line([(c - S * 0.06, rim + S * 0.12), (c, tip - S * 0.08)], fill=(230, 210, 255, 255), width=k)
    d.ellipse((L, top, R, rim + S * 0.10), fill=(196, 200, 214, 255), outline=(90, 90, 110, 255), width=k)
    d.ellipse((L + S * 0.12, top + S * 0.06, R - S * 0.12, rim + S * 0.02), fill=(120, 70, 170, 255))
    d.ellipse((L + S * 0.22, top + S * 0.08, c, rim - S * 0.04), fill=(236, 236, 246, 255))
    small = img.resize((size, size), Image.LANCZOS)
    # hard edge: a pixel is either part of the crystal or transparent
    a = np.asarray(small).copy()
    a[..., 3] = np.where(a[..., 3] >= 110, 255, 0)
    return Image.fromarray(a, "RGBA")
