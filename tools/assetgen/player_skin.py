"""The music player's skin, 500 x 400, and its pressed copy.

Layout (pixels, inclusive): a 17-pixel title strip with the title at the left and the
maker's credit at the right, a narrow border round the rest; the logo and a short note at
the top left; play, stop and back plaques at the right; scenery across the middle; a calm
paper panel under the drive, folder and file lists and the path box; a dark band along the
bottom with publisher marks at the right. The pressed copy differs only inside the three
plaques."""

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

import paint
from paint import INK, GOLD, PALE_GOLD

W, H = 500, 400

PLAQUES = [  # play, stop, back to the guide window
    ((258, 41, 373, 70), "播放", 20, 6),
    ((259, 83, 374, 112), "停止", 20, 6),
    ((261, 126, 376, 155), "返回主界面", 18, 1),
]

NOTE = [
    "欢迎使用沧澜乐府。",
    "先在左下选定磁盘与文件夹，",
    "再从右边清单点选一首MP3，",
    "按“播放”便可聆听，按“停止”",
    "歇息片刻；听罢按“返回主界面”。",
]


def _title_strip(img, title):
    d = ImageDraw.Draw(img)
    a = np.asarray(img, np.float32).copy()
    yy = np.arange(17, dtype=np.float32)[:, None, None] / 16
    a[:17] = np.array((60, 30, 24), np.float32) * (1 - yy) + np.array((20, 12, 10), np.float32) * yy
    a[17] = np.array(GOLD, np.float32)
    img.paste(Image.fromarray(np.clip(a, 0, 255).astype(np.uint8)))
    paint.draw_text(img, (6, 9), title + "　MP3 音乐播放器", 13, PALE_GOLD, anchor="lm")
    paint.draw_text(img, (W - 8, 9), "墨竹生　制作", 12, (226, 200, 140), anchor="rm")


def _scenery(img):
    glow = paint.radial_glow(W, H, 440, 70, 70)
    img.paste(paint.blend(img, (255, 246, 220), glow * 0.7))
    moon = paint.rounded_mask(W, H, (424, 40, 458, 74), 17)
    img.paste(paint.blend(img, (250, 244, 226), moon))
    d = ImageDraw.Draw(img)
    d.ellipse((424, 40, 458, 74), outline=(200, 170, 120))
    paint.ink_hills(img, [(62, 34, 0.35, 30), (100, 30, 0.55, 22), (150, 26, 0.75, 16)], seed=31, box=(2, 100, W - 2, 372))
    # a waterfall and mist at the right
    mist = paint.fractal_noise(W, H, 51, cells=(50, 16, 5))
    band = np.exp(-((np.arange(H) - 300.0) / 26.0) ** 2)[:, None]
    img.paste(paint.blend(img, (246, 238, 218), np.clip(mist * band * 1.1, 0, 0.75)))


def _calm_panel(img):
    box = (46, 168, 392, 368)
    m = paint.rounded_mask(W, H, box, 8)
    paper = paint.parchment(W, H, seed=61, base=(240, 230, 204), dark=(200, 176, 130))
    a = np.asarray(img, np.float32) * (1 - m[..., None]) + np.asarray(paper, np.float32) * m[..., None]
    img.paste(Image.fromarray(a.astype(np.uint8)))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle(box, 8, outline=(150, 110, 60))


def _bottom_band(img):
    a = np.asarray(img, np.float32).copy()
    top = 372
    yy = np.arange(H - top, dtype=np.float32)[:, None, None] / (H - top)
    a[top:] = np.array((40, 24, 20), np.float32) * (1 - yy) + np.array((14, 10, 10), np.float32) * yy
    a[top - 1] = np.array(GOLD, np.float32)
    img.paste(Image.fromarray(np.clip(a, 0, 255).astype(np.uint8)))
    paint.seal(img, (398, 375, 415, 392), "鹤", seed=71)
    paint.draw_text(img, (419, 384), "云鹤工坊", 12, PALE_GOLD, anchor="lm")
    d = ImageDraw.Draw(img)
    d.ellipse((468, 376, 483, 391), fill=(36, 96, 82), outline=GOLD)
    paint.draw_text(img, (475.5, 384), "砚", 11, PALE_GOLD, anchor="mm")


def _frame(img):
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, W - 1, H - 1), outline=INK)
    d.rectangle((1, 17, W - 2, 397), outline=(92, 54, 34))
    d.line((2, 18, 2, 396), fill=(150, 110, 60))
    d.line((W - 3, 18, W - 3, 396), fill=(150, 110, 60))


def render(title):
    img = paint.parchment(W, H, seed=3)
    _scenery(img)
    _calm_panel(img)
    _bottom_band(img)
    _title_strip(img, title)
    paint.draw_text(img, (14, 42), "沧澜乐府", 30, INK, anchor="lm", glow=((250, 240, 214), 3), spacing=2)
    paint.seal(img, (150, 28, 177, 55), "乐府", seed=81)
    for i, line in enumerate(NOTE):
        paint.draw_text(img, (16, 72 + i * 17), line, 14, (70, 40, 28), anchor="lm",
                        glow=((246, 236, 210), 2))
    _frame(img)
    normal = img.copy()
    for rect, caption, size, spacing in PLAQUES:
        paint.button(normal, rect, caption, False, size=size, spacing=spacing)
    # the pressed copy starts from the finished normal one, so nothing outside the plaques moves
    pressed = normal.copy()
    for rect, caption, size, spacing in PLAQUES:
        paint.button(pressed, rect, caption, True, size=size, spacing=spacing)
    return normal, pressed
