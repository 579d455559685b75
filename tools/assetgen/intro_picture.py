"""The intro title card, 150 x 100: a moonlit ink landscape, the title in light brush
script across the middle, the emblem at the lower left and publisher marks at the lower
right. The intro window shows columns 0-147 only."""

import numpy as np
from PIL import Image, ImageDraw

import paint

W, H = 150, 100


def render(title):
    yy = np.arange(H, dtype=np.float32)[:, None, None] / (H - 1)
    sky = np.array((20, 26, 52), np.float32) * (1 - yy) + np.array((6, 6, 12), np.float32) * yy
    img = Image.fromarray(np.broadcast_to(sky, (H, W, 3)).astype(np.uint8).copy(), "RGB")
    img.paste(paint.blend(img, (120, 130, 170), paint.radial_glow(W, H, 118, 18, 40) * 0.5))
    img.paste(paint.blend(img, (236, 232, 210), paint.rounded_mask(W, H, (110, 10, 125, 25), 8)))
    # ridges: a misty far range, then dark near slopes
    far = Image.new("RGB", (W, H), (255, 255, 255))
    paint.ink_hills(far, [(58, 14, 0.8, 26)], seed=91)
    img.paste(paint.blend(img, (70, 82, 126), (1 - np.asarray(far, np.float32)[..., 0] / 255.0) * 0.8))
    near = Image.new("RGB", (W, H), (255, 255, 255))
    paint.ink_hills(near, [(80, 10, 1.0, 14)], seed=93)
    img.paste(paint.blend(img, (4, 4, 8), (1 - np.asarray(near, np.float32)[..., 0] / 255.0) * 0.95))
    paint.draw_text(img, (74, 46), title, 25, (244, 236, 206), anchor="mm",
                    glow=((60, 50, 90), 2), spacing=1)
    paint.draw_text(img, (74, 64), "江湖指南", 10, (200, 176, 120), anchor="mm", spacing=3)
    paint.paste_rgba(img, paint.emblem(22), (3, 75))
    paint.seal(img, (112, 81, 127, 96), "鹤", seed=5)
    d = ImageDraw.Draw(img)
    d.ellipse((131, 82, 145, 96), fill=(36, 96, 82), outline=paint.GOLD)
    paint.draw_text(img, (138.5, 89), "砚", 10, paint.PALE_GOLD, anchor="mm")
    return img
