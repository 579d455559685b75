"""The guide window's skin, 570 x 379, and its pressed copy.

Layout (pixels, inclusive): a title bar over rows 0-26 with the emblem and window title at
the left and the help, minimise and close buttons under their hotspots at the right; the
title logo below it; eight topic plaques down the left under their hotspots; a frosted
panel behind the text panes at 296,112 209x177; credits bottom left and publisher marks
bottom right. The pressed copy differs only inside columns 25-212, rows 112-317."""

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

import paint
from paint import INK, GOLD, PALE_GOLD, CINNABAR

W, H = 570, 379
PRESSED_AREA = (25, 112, 212, 317)

# (rect left, top, right, bottom; caption; font size)
def topic_plaques(title):
    return [
        ((24, 112, 114, 135), "赚钱大法", 16),
        ((24, 136, 114, 159), "结局分析", 16),
        ((24, 160, 114, 183), "官方攻略", 16),
        ((24, 192, 114, 215), "支线剧情", 16),
        ((24, 216, 114, 239), "游戏BUG", 16),
        ((24, 240, 114, 263), "官方秘籍", 16),
        ((24, 264, 138, 288), "主题音乐欣赏", 16),
        ((32, 296, 212, 318), title[2:4] + "版音乐播放器", 16),
    ]


TITLE_BUTTONS = [  # under Label4 (help), Label3 (minimise), Label2 (close)
    ((497, 2, 519, 23), "?"),
    ((521, 9, 543, 23), "_"),
    ((545, 2, 560, 23), "X"),
]


def _title_bar(img, title):
    a = np.asarray(img, np.float32).copy()
    h = 27
    yy = np.arange(h, dtype=np.float32)[:, None, None] / (h - 1)
    top = np.array((58, 30, 24), np.float32)
    bot = np.array((18, 12, 10), np.float32)
    bar = top * (1 - yy) + bot * yy
    tex = paint.fractal_noise(W, h, 41, cells=(30, 10, 3))[..., None]
    a[:h] = bar + (tex - 0.5) * 18
    a[h] = np.array(GOLD, np.float32)
    a[h + 1] = np.array((120, 84, 40), np.float32)
    img.paste(Image.fromarray(np.clip(a, 0, 255).astype(np.uint8)))
    # faint cloud scrolls along the bar
    d = ImageDraw.Draw(img)
    for x in range(236, 480, 40):
        d.arc((x, 8, x + 14, 20), 180, 450, fill=(84, 52, 34), width=1)
        d.arc((x + 10, 11, x + 20, 19), 0, 270, fill=(84, 52, 34), width=1)
    paint.paste_rgba(img, paint.emblem(24), (4, 1))
    paint.draw_text(img, (34, 14), title + "　江湖指南", 16, PALE_GOLD, anchor="lm",
                    shadow=((0, 0, 0), 1, 1))
    for rect, caption in TITLE_BUTTONS:
        x0, y0, x1, y1 = rect
        d = ImageDraw.Draw(img)
        d.rounded_rectangle(rect, 3, fill=(120, 26, 20), outline=GOLD)
        d.line((x0 + 2, y1 - 1, x1 - 2, y1 - 1), fill=(70, 12, 10))
        cx, cy = (x0 + x1 + 1) / 2, (y0 + y1 + 1) / 2
        if caption == "_":
            d.line((cx - 5, y1 - 5, cx + 4, y1 - 5), fill=PALE_GOLD, width=2)
        elif caption == "X":
            d.line((cx - 4, cy - 4, cx + 3, cy + 3), fill=PALE_GOLD, width=2)
            d.line((cx - 4, cy + 3, cx + 3, cy - 4), fill=PALE_GOLD, width=2)
        else:
            paint.draw_text(img, (cx, cy + 1), "?", 16, PALE_GOLD, face=paint.HEI, anchor="mm")


def _scenery(img):
    # distant peaks behind the logo and the panel, a cinnabar sun, near hills at the bottom
    glow = paint.radial_glow(W, H, 470, 70, 60)
    img.paste(paint.blend(img, (250, 236, 200), glow * 0.6))
    sun = paint.rounded_mask(W, H, (452, 42, 484, 74), 16)
    img.paste(paint.blend(img, (200, 58, 40), sun * 0.75))
    paint.ink_hills(img, [(70, 26, 0.35, 22), (88, 18, 0.55, 14)], seed=5, box=(260, 28, W, 112))
    paint.ink_hills(img, [(40, 30, 0.35, 30), (70, 22, 0.6, 18)], seed=9, box=(120, 290, W, H))
    # a lone peak between the plaques and the panel, a wanderer standing on it
    _peak(img)
    # birds
    d = ImageDraw.Draw(img)
    for bx, by in ((372, 52), (386, 46), (398, 56)):
        d.arc((bx - 4, by - 2, bx, by + 2), 200, 340, fill=INK)
        d.arc((bx, by - 2, bx + 4, by + 2), 200, 340, fill=INK)


def _peak(img):
    """A steep ink-wash peak rising out of mist, with a small figure on its summit."""
    x0, y0, x1, y1 = 124, 200, 287, 330
    w, h = x1 - x0, y1 - y0
    xs = np.arange(w, dtype=np.float32)
    profile = 40 + 0.012 * (xs - 92) ** 2 + 6 * np.sin(xs / 5.0)  # summit near x0 + 92
    profile += (paint.ridge(w, 77, 0, 6) - 0)
    yy = np.arange(h, dtype=np.float32)[:, None]
    below = yy - profile[None, :]
    tex = paint.fractal_noise(w, h, 17, cells=(20, 8, 3), weights=(0.4, 0.35, 0.25))
    # dark along the ridge and the left flank, washing out downwards and towards the mist
    alpha = np.where(below >= 0, np.exp(-below / 38.0), 0) * (0.55 + 0.6 * tex)
    alpha += np.clip(1 - np.abs(below) / 1.5, 0, 1) * 0.5
    fade = np.clip((h - 12 - yy) / 40.0, 0, 1) * np.clip(np.minimum(xs, w - 1 - xs)[None, :] / 20.0, 0, 1)
    alpha *= fade * 0.85
    region = paint.blend(img.crop((x0, y0, x1, y1)), INK, alpha)
    img.paste(region, (x0, y0))
    # the wanderer: hat, cloak, and a sword on the back, a few pixels tall
    fx, fy = x0 + 92, y0 + int(profile[92]) - 1
    d = ImageDraw.Draw(img)
    d.polygon([(fx - 3, fy), (fx + 3, fy), (fx + 1, fy - 8), (fx - 1, fy - 8)], fill=INK)
    d.ellipse((fx - 1, fy - 11, fx + 1, fy - 8), fill=INK)
    d.line((fx - 4, fy - 11, fx + 4, fy - 11), fill=INK)
    d.line((fx - 2, fy - 4, fx + 4, fy - 10), fill=(90, 90, 96))
    d.line((fx + 3, fy - 6, fx + 7, fy - 3), fill=CINNABAR)


def _frosted_panel(img):
    box = (287, 103, 513, 297)
    shadow = paint.rounded_mask(W, H, (box[0] + 3, box[1] + 4, box[2] + 3, box[3] + 4), 12)
    shadow = np.asarray(Image.fromarray((shadow * 255).astype(np.uint8)).filter(ImageFilter.GaussianBlur(3)), np.float32) / 255
    img.paste(paint.blend(img, (60, 40, 25), shadow * 0.45))
    m = paint.rounded_mask(W, H, box, 12)
    blurred = img.filter(ImageFilter.GaussianBlur(4))
    frosted = paint.blend(blurred, (252, 248, 236), np.full((H, W), 0.62))
    a = np.asarray(img, np.float32) * (1 - m[..., None]) + np.asarray(frosted, np.float32) * m[..., None]
    img.paste(Image.fromarray(a.astype(np.uint8)))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle(box, 12, outline=(176, 134, 62), width=1)
    d.rounded_rectangle((box[0] + 3, box[1] + 3, box[2] - 3, box[3] - 3), 9, outline=(226, 204, 150), width=1)


def _logo(img, title):
    paint.draw_text(img, (22, 58), title, 42, INK, anchor="lm", glow=((250, 240, 214), 3), spacing=1)
    paint.seal(img, (240, 36, 271, 67), title[2:4], seed=11)
    paint.draw_text(img, (26, 94), "官方攻略　·　江湖指南", 15, (110, 40, 30), anchor="lm")


def _credits(img, title):
    paint.draw_text(img, (16, 342), title[2:4] + "版　江湖指南　1.00", 14, INK, anchor="lm",
                    glow=((244, 232, 204), 2))
    paint.draw_text(img, (16, 361), "编撰：墨竹生　试作", 14, INK, anchor="lm", glow=((244, 232, 204), 2))
    # publisher marks: a seal with its house name, and a round jade mark
    paint.seal(img, (404, 332, 427, 355), "云鹤", seed=21)
    paint.draw_text(img, (432, 344), "云鹤游戏工坊", 13, INK, anchor="lm", glow=((246, 236, 210), 2))
    d = ImageDraw.Draw(img)
    d.ellipse((404, 357, 419, 372), fill=(36, 96, 82), outline=GOLD)
    paint.draw_text(img, (411.5, 365), "砚", 11, PALE_GOLD, anchor="mm")
    paint.draw_text(img, (424, 365), "青砚软件　出品", 12, INK, anchor="lm", glow=((246, 236, 210), 2))


def _frame(img):
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, W - 1, H - 2), outline=INK, width=2)
    d.line((2, 28, 2, H - 4), fill=(150, 110, 60))
    d.line((W - 3, 28, W - 3, H - 4), fill=(150, 110, 60))
    d.line((2, H - 4, W - 3, H - 4), fill=(150, 110, 60))
    d.line((0, H - 1, W - 1, H - 1), fill=INK)


def render(title):
    """Returns (normal, pressed) RGB images."""
    img = paint.parchment(W, H, seed=1)
    _scenery(img)
    _title_bar(img, title)
    _logo(img, title)
    _frosted_panel(img)
    # couplet in two vertical columns between the plaques and the panel
    for col, line in ((266, "墨染千山雪"), (242, "剑鸣万里风")):
        for i, ch in enumerate(line):
            paint.draw_text(img, (col, 121 + i * 20), ch, 19, (60, 40, 30), anchor="mm")
    _credits(img, title)
    _frame(img)
    normal = img.copy()
    for rect, caption, size in topic_plaques(title):
        paint.button(normal, rect, caption, False, size=size, spacing=1)
    # the pressed copy starts from the finished normal one, so nothing outside the plaques moves
    pressed = normal.copy()
    for rect, caption, size in topic_plaques(title):
        paint.button(pressed, rect, caption, True, size=size, spacing=1, clip=PRESSED_AREA)
    return normal, pressed
