"""Drawing helpers for the ink-and-scroll look: parchment, ink-wash hills, seals, lacquer
buttons with calligraphic captions, and the program's emblem.

Everything is deterministic: noise comes from seeded generators, and shapes are drawn
four times larger and scaled down for smooth edges."""

import math

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

KAI = "/usr/share/fonts/truetype/arphic-gkai00mp/gkai00mp.ttf"
HEI = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

INK = (28, 24, 22)
CINNABAR = (178, 34, 28)
GOLD = (214, 176, 92)
PALE_GOLD = (246, 226, 170)
PAPER = (233, 221, 190)

_fonts = {}


def font(size, face=KAI):
    key = (face, size)
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(face, size)
    return _fonts[key]


# --- noise ------------------------------------------------------------------------------

def smooth_noise(w, h, cell, seed):
    """Value noise in [0, 1]: a coarse random grid enlarged with bicubic smoothing."""
    rng = np.random.RandomState(seed)
    gw, gh = w // cell + 3, h // cell + 3
    grid = Image.fromarray((rng.rand(gh, gw) * 255).astype(np.uint8), "L")
    big = grid.resize((gw * cell, gh * cell), Image.BICUBIC)
    return np.asarray(big, dtype=np.float32)[cell:cell + h, cell:cell + w] / 255.0


def fractal_noise(w, h, seed, cells=(64, 24, 8), weights=(0.6, 0.3, 0.1)):
    acc = np.zeros((h, w), np.float32)
    for i, (c, wt) in enumerate(zip(cells, weights)):
        acc += wt * smooth_noise(w, h, c, seed * 7 + i)
    return acc


def ridge(width, seed, base, amplitude, roughness=0.55, octaves=7):
    """A mountain ridge line: y value per column by 1-D midpoint displacement."""
    rng = np.random.RandomState(seed)
    n = 1 << octaves
    pts = np.zeros(n + 1)
    pts[0], pts[n] = rng.uniform(-1, 1, 2)
    step, amp = n, 1.0
    while step > 1:
        half = step // 2
        for i in range(half, n, step):
            pts[i] = (pts[i - half] + pts[i + half]) / 2 + rng.uniform(-amp, amp)
        amp *= roughness
        step = half
    xs = np.linspace(0, n, width)
    ys = np.interp(xs, np.arange(n + 1), pts)
    return base - amplitude * ys


# --- surfaces ---------------------------------------------------------------------------

def parchment(w, h, seed, base=PAPER, dark=(180, 150, 105)):
    """Aged paper: warm base, blotches, fibres and a darkened rim."""
    n = fractal_noise(w, h, seed)
    grain = np.random.RandomState(seed + 99).rand(h, w).astype(np.float32)
    base = np.array(base, np.float32)
    dark = np.array(dark, np.float32)
    t = np.clip((n - 0.35) * 0.9, 0, 1)[..., None]
    img = base * (1 - t * 0.55) + dark * (t * 0.55)
    img += (grain[..., None] - 0.5) * 8
    # fibres: faint short horizontal streaks
    fib = smooth_noise(w, h, 3, seed + 5)
    fib = Image.fromarray((fib * 255).astype(np.uint8)).resize((w, h)).filter(ImageFilter.BoxBlur(0))
    f = np.asarray(fib, np.float32) / 255.0
    img -= (np.clip(f - 0.8, 0, 1) * 40)[..., None]
    # darker rim, like old paper
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    edge = np.minimum(np.minimum(xx, w - 1 - xx), np.minimum(yy, h - 1 - yy))
    rim = np.clip(1 - edge / 14.0, 0, 1) ** 2
    img = img * (1 - 0.35 * rim[..., None]) + dark * 0.5 * 0.35 * rim[..., None]
    return Image.fromarray(np.clip(img, 0, 255).astype(np.uint8), "RGB")


def blend(img, colour, alpha):
    """Paints `colour` over `img` with a per-pixel alpha array in [0, 1]."""
    a = np.asarray(img, np.float32)
    c = np.array(colour, np.float32)
    al = np.clip(alpha, 0, 1)[..., None]
    out = a * (1 - al) + c * al
    return Image.fromarray(np.clip(out, 0, 255).astype(np.uint8), "RGB")


def ink_hills(img, layers, seed, box=None):
    """Layers of ink-wash hills. Each layer: (base_y, amplitude, darkness, mist_depth).
    The ridge is darkest and fades downwards into mist, as a wet brush leaves it."""
    w, h = img.size
    x0, y0, x1, y1 = box or (0, 0, w, h)
    bw, bh = x1 - x0, y1 - y0
    region = img.crop((x0, y0, x1, y1))
    yy = np.arange(bh, dtype=np.float32)[:, None]
    for i, (base, amp, dark, mist) in enumerate(layers):
        r = ridge(bw, seed + i * 13, base, amp)[None, :]
        texture = fractal_noise(bw, bh, seed + 31 * i, cells=(40, 12, 4), weights=(0.5, 0.3, 0.2))
        below = yy - r
        alpha = np.where(below >= 0, np.exp(-below / mist), 0.0)
        edge = np.clip(1 - np.abs(below) / 1.2, 0, 1)
        alpha = (alpha * (0.65 + 0.5 * texture) + edge * 0.35) * dark
        region = blend(region, INK, alpha)
    img.paste(region, (x0, y0))
    return img


def radial_glow(w, h, cx, cy, radius):
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    d = np.sqrt((xx - cx) ** 2 + (yy - cy) ** 2) / radius
    return np.clip(1 - d, 0, 1) ** 2


def rounded_mask(w, h, box, radius, scale=4):
    m = Image.new("L", (w * scale, h * scale), 0)
    x0, y0, x1, y1 = box
    ImageDraw.Draw(m).rounded_rectangle((x0 * scale, y0 * scale, (x1 + 1) * scale - 1, (y1 + 1) * scale - 1),
                                        radius * scale, fill=255)
    return np.asarray(m.resize((w, h), Image.LANCZOS), np.float32) / 255.0


# --- text -------------------------------------------------------------------------------

def text_size(s, size, face=KAI):
    l, t, r, b = font(size, face).getbbox(s)
    return r - l, b - t


def draw_text(img, xy, s, size, fill, face=KAI, anchor="la", shadow=None, glow=None, spacing=0):
    """Draws text; `shadow` is (colour, dx, dy), `glow` a (colour, radius) halo for legibility.
    With `spacing` the characters are set one by one that many pixels apart."""
    f = font(size, face)
    if glow is not None:
        colour, radius = glow
        layer = Image.new("L", img.size, 0)
        _draw_run(ImageDraw.Draw(layer), xy, s, f, 255, anchor, spacing)
        layer = layer.filter(ImageFilter.MaxFilter(2 * radius + 1)).filter(ImageFilter.GaussianBlur(radius))
        a = np.asarray(layer, np.float32) / 255.0
        img.paste(blend(img, colour, np.clip(a * 1.4, 0, 0.92)))
    d = ImageDraw.Draw(img)
    if shadow is not None:
        colour, dx, dy = shadow
        _draw_run(d, (xy[0] + dx, xy[1] + dy), s, f, colour, anchor, spacing)
    _draw_run(d, xy, s, f, fill, anchor, spacing)


def _draw_run(d, xy, s, f, fill, anchor, spacing):
    if not spacing:
        d.text(xy, s, font=f, fill=fill, anchor=anchor)
        return
    widths = [f.getlength(c) for c in s]
    total = sum(widths) + spacing * (len(s) - 1)
    x, y = xy
    if anchor[0] == "m":
        x -= total / 2
    elif anchor[0] == "r":
        x -= total
    for c, cw in zip(s, widths):
        d.text((x, y), c, font=f, fill=fill, anchor="l" + anchor[1])
        x += cw + spacing


# --- seals, emblem, buttons ----------------------------------------------------------------

def seal(img, box, chars, seed, colour=CINNABAR, white_text=True):
    """A square cinnabar seal; the characters are cut out (white) or raised (red on paper),
    laid out in the usual right-to-left columns when there are four."""
    x0, y0, x1, y1 = box
    w, h = x1 - x0 + 1, y1 - y0 + 1
    s = 4
    big = Image.new("L", (w * s, h * s), 0)
    d = ImageDraw.Draw(big)
    rng = np.random.RandomState(seed)
    # slightly irregular outline
    pts = []
    for t in np.linspace(0, 1, 24, endpoint=False):
        side = int(t * 4)
        u = (t * 4) % 1
        jitter = rng.uniform(-0.6, 0.6) * s
        if side == 0:
            pts.append((u * w * s, jitter + s))
        elif side == 1:
            pts.append((w * s - s + jitter, u * h * s))
        elif side == 2:
            pts.append(((1 - u) * w * s, h * s - s + jitter))
        else:
            pts.append((jitter + s, (1 - u) * h * s))
    d.polygon(pts, fill=255)
    glyph = Image.new("L", (w * s, h * s), 0)
    gd = ImageDraw.Draw(glyph)
    if len(chars) == 4:
        cs = int(h * s * 0.44)
        f = font(cs)
        cells = [(0.72, 0.27), (0.72, 0.73), (0.28, 0.27), (0.28, 0.73)]
        for c, (cx, cy) in zip(chars, cells):
            gd.text((cx * w * s, cy * h * s), c, font=f, fill=255, anchor="mm")
    elif len(chars) == 2:
        cs = int(h * s * 0.44)
        f = font(cs)
        gd.text((w * s / 2, h * s * 0.28), chars[0], font=f, fill=255, anchor="mm")
        gd.text((w * s / 2, h * s * 0.73), chars[1], font=f, fill=255, anchor="mm")
    else:
        cs = int(h * s * 0.78)
        gd.text((w * s / 2, h * s / 2), chars, font=font(cs), fill=255, anchor="mm")
    if not white_text:
        inner = Image.new("L", (w * s, h * s), 0)
        ImageDraw.Draw(inner).rectangle((3 * s, 3 * s, w * s - 4 * s, h * s - 4 * s), fill=255)
        body = np.asarray(big, np.float32) - np.asarray(inner, np.float32) + np.asarray(glyph, np.float32)
    else:
        body = np.asarray(big, np.float32) - np.asarray(glyph, np.float32)
    # worn ink: a little speckle
    speck = np.random.RandomState(seed + 1).rand(h * s, w * s) > 0.93
    body = np.where(speck, body * 0.55, body)
    mask = Image.fromarray(np.clip(body, 0, 255).astype(np.uint8)).resize((w, h), Image.LANCZOS)
    a = np.zeros((img.size[1], img.size[0]), np.float32)
    a[y0:y0 + h, x0:x0 + w] = np.asarray(mask, np.float32) / 255.0 * 0.92
    img.paste(blend(img, colour, a))


def emblem(size, seed=7):
    """The program's emblem, RGBA: a cinnabar brush ring with the character 墨 inside and
    a straight sword standing beside it."""
    s = 8
    S = size * s
    layer = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    rng = np.random.RandomState(seed)
    cx, cy, r = S * 0.40, S * 0.55, S * 0.31
    # the brush ring: dabs along an arc, thick where the brush lands, dry at the lift
    n = 160
    for i in range(n):
        t = i / n
        ang = math.radians(-60 + 330 * t)
        width = S * (0.085 * (1 - t) ** 0.6 + 0.02) * (0.9 + 0.2 * rng.rand())
        x = cx + r * math.cos(ang)
        y = cy + r * math.sin(ang)
        d.ellipse((x - width, y - width, x + width, y + width), fill=(196, 30, 24, 255))
    # character inside the ring
    f = ImageFont.truetype(KAI, int(r * 1.25))
    d.text((cx, cy + r * 0.04), "墨", font=f, fill=(196, 30, 24, 255), anchor="mm")
    # the sword: blade, guard, grip and pommel, upright at the right
    sx = S * 0.84
    top, guard_y, bottom = S * 0.06, S * 0.70, S * 0.95
    bw = S * 0.045
    d.polygon([(sx, top), (sx + bw, top + bw * 2), (sx + bw, guard_y), (sx - bw, guard_y), (sx - bw, top + bw * 2)],
              fill=(226, 230, 236, 255))
    d.line([(sx, top + bw), (sx, guard_y)], fill=(150, 156, 170, 255), width=max(1, int(bw * 0.5)))
    d.rounded_rectangle((sx - bw * 3.2, guard_y, sx + bw * 3.2, guard_y + bw * 1.6), bw * 0.6, fill=(222, 180, 80, 255))
    d.rectangle((sx - bw * 0.9, guard_y + bw * 1.6, sx + bw * 0.9, bottom - bw * 1.5), fill=(90, 44, 30, 255))
    d.ellipse((sx - bw * 1.5, bottom - bw * 2.2, sx + bw * 1.5, bottom), fill=(222, 180, 80, 255))
    return layer.resize((size, size), Image.LANCZOS)


LACQUER = (122, 28, 22)
LACQUER_DEEP = (70, 14, 12)


def button(img, rect, caption, pressed, size=None, clip=None, face=KAI, spacing=0):
    """A lacquered plaque with a gold rim and a calligraphic caption.

    rect is (left, top, right, bottom), inclusive. The outermost ink outline is the same in
    both looks; a pressed plaque is darker, lit from below instead of above, its caption
    one pixel lower and to the right. `clip` limits the pixels that may change between
    the looks (inclusive box)."""
    x0, y0, x1, y1 = rect
    w, h = x1 - x0 + 1, y1 - y0 + 1
    region = np.asarray(img.crop((x0, y0, x1 + 1, y1 + 1)), np.float32)
    yy = np.arange(h, dtype=np.float32)[:, None] / max(1, h - 1)
    top = np.array((168, 48, 36) if not pressed else (86, 18, 14), np.float32)
    bot = np.array((96, 20, 16) if not pressed else (112, 30, 24), np.float32)
    face_px = top * (1 - yy[..., None]) + bot * yy[..., None]
    face_px = np.broadcast_to(face_px, (h, w, 3)).copy()
    grain = smooth_noise(w, h, 3, x0 * 31 + y0)[..., None]
    face_px += (grain - 0.5) * 14
    out = region.copy()
    out[1:-1, 1:-1] = face_px[1:-1, 1:-1]
    gold_hi = np.array((250, 222, 140), np.float32)
    gold_lo = np.array((150, 104, 40), np.float32)
    shade = np.array((40, 8, 6), np.float32)
    if not pressed:
        out[1, 1:-1] = gold_hi
        out[1:-1, 1] = gold_hi
        out[-2, 1:-1] = gold_lo
        out[1:-1, -2] = gold_lo
    else:
        out[1, 1:-1] = gold_lo
        out[1:-1, 1] = gold_lo
        out[-2, 1:-1] = gold_hi * 0.85
        out[1:-1, -2] = gold_hi * 0.85
        out[2, 2:-2] = shade
        out[2:-2, 2] = shade
        out[3, 3:-3] = out[3, 3:-3] * 0.55 + shade * 0.45
        out[3:-3, 3] = out[3:-3, 3] * 0.55 + shade * 0.45
    out[0, :] = INK
    out[-1, :] = INK
    out[:, 0] = INK
    out[:, -1] = INK
    # soften the ink outline's corners so the plaque reads as rounded
    for (cy, cx) in ((0, 0), (0, -1), (-1, 0), (-1, -1)):
        out[cy, cx] = region[cy, cx] * 0.6 + np.array(INK, np.float32) * 0.4
    plaque = Image.fromarray(np.clip(out, 0, 255).astype(np.uint8), "RGB")
    if caption:
        fs = size or max(10, h - 8)
        dx = 1 if pressed else 0
        fill = PALE_GOLD if not pressed else (226, 196, 130)
        draw_text(plaque, (w / 2 + dx, h / 2 + dx + 0.5), caption, fs, fill, face=face, anchor="mm",
                  shadow=((30, 6, 4), 1, 1), spacing=spacing)
    if clip is not None:
        cx0, cy0, cx1, cy1 = clip
        keep = np.asarray(img.crop((x0, y0, x1 + 1, y1 + 1))).copy()
        new = np.asarray(plaque)
        ys, xs = np.mgrid[y0:y1 + 1, x0:x1 + 1]
        inside = (xs >= cx0) & (xs <= cx1) & (ys >= cy0) & (ys <= cy1)
        keep[inside] = new[inside]
        plaque = Image.fromarray(keep, "RGB")
    img.paste(plaque, (x0, y0))


def paste_rgba(img, layer, xy):
    base = img.convert("RGBA")
    base.alpha_composite(layer, xy)
    img.paste(base.convert("RGB"))
