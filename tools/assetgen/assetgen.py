#!/usr/bin/python3
"""Makes every built-in picture, icon, pointer and text of the program.

    tools/assetgen/assetgen.py [--out DIR] [--preview DIR]

Writes GuideSkin.jpg, GuideSkinPressed.jpg, PlayerSkin.gif, PlayerSkinPressed.gif,
IntroPicture.jpg, IntroIcon.ico, GuideIcon.ico, PlayerIcon.ico, TitlePointer.ico,
WalkthroughText.txt and ShortTexts.cpp into DIR (default: the repository's assets/). The
output depends only on this folder, the two Debian fonts and the library versions, so a
second run reproduces the committed files byte for byte."""

import argparse
import os
import sys

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import formats  # noqa: E402
import guide_skin  # noqa: E402
import icons  # noqa: E402
import intro_picture  # noqa: E402
import player_skin  # noqa: E402
import texts  # noqa: E402

GAME_TITLE = texts.GAME_TITLE


def _icon_image(rgba, bits):
    rgb = Image.new("RGB", rgba.size, (0, 0, 0))
    rgb.paste(rgba, mask=rgba.split()[3])
    idx, palette, _ = formats.quantize(rgb, 1 << bits)
    mask = np.asarray(rgba)[..., 3] < 128
    return formats.ico_image(idx, palette, mask, bits)


def _player_gifs():
    normal, pressed = player_skin.render(GAME_TITLE)
    # One palette for both pictures, learnt from the normal skin and the pressed plaques,
    # so the two GIFs hold the same indices everywhere outside the plaques.
    sample = Image.new("RGB", (player_skin.W, player_skin.H + 100))
    sample.paste(normal, (0, 0))
    for i, (rect, *_rest) in enumerate(player_skin.PLAQUES):
        x0, y0, x1, y1 = rect
        sample.paste(pressed.crop((x0, y0, x1 + 1, y1 + 1)), (i * 125, player_skin.H + 10))
    _, palette, qsample = formats.quantize(sample, 256)
    n_idx, _, _ = formats.quantize(normal, 256, palette_from=qsample)
    p_idx, _, _ = formats.quantize(pressed, 256, palette_from=qsample)
    inside = np.zeros(n_idx.shape, bool)
    for (x0, y0, x1, y1), *_rest in player_skin.PLAQUES:
        inside[y0:y1 + 1, x0:x1 + 1] = True
    p_idx = np.where(inside, p_idx, n_idx)
    return formats.gif_bytes(n_idx, palette), formats.gif_bytes(p_idx, palette)


def build():
    """Returns {file name: bytes}."""
    out = {}
    normal, pressed = guide_skin.render(GAME_TITLE)
    out["GuideSkin.jpg"] = formats.jpeg_bytes(normal, 96, 90)
    out["GuideSkinPressed.jpg"] = formats.jpeg_bytes(pressed, 96, 90)
    out["PlayerSkin.gif"], out["PlayerSkinPressed.gif"] = _player_gifs()
    out["IntroPicture.jpg"] = formats.jpeg_bytes(intro_picture.render(GAME_TITLE), 72, 90)
    out["IntroIcon.ico"] = formats.ico_bytes([_icon_image(icons.intro_icon(GAME_TITLE), 8)])
    out["GuideIcon.ico"] = formats.ico_bytes([_icon_image(icons.guide_icon(), 8)])
    out["PlayerIcon.ico"] = formats.ico_bytes([_icon_image(icons.player_icon(), 4)])
    out["TitlePointer.ico"] = formats.ico_bytes([
        _icon_image(icons.title_pointer(16), 4), _icon_image(icons.title_pointer(16), 8),
        _icon_image(icons.title_pointer(32), 4), _icon_image(icons.title_pointer(32), 8)])
    out["WalkthroughText.txt"] = texts.walkthrough_bytes()
    out["ShortTexts.cpp"] = texts.short_texts_cpp().encode("utf-8")
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(HERE, "..", "..", "assets"))
    ap.add_argument("--preview", help="also write PNG previews of the pictures here")
    ap.add_argument("--check", action="store_true",
                    help="write nothing; fail if the files in --out differ from a fresh build")
    args = ap.parse_args()
    files = build()
    if args.check:
        stale = []
        for name, data in files.items():
            path = os.path.join(args.out, name)
            if not os.path.exists(path) or open(path, "rb").read() != data:
                stale.append(name)
        if stale:
            sys.exit("differs from a fresh build: " + ", ".join(stale))
        print(f"all {len(files)} files match a fresh build")
        return
    os.makedirs(args.out, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(data)
        print(f"{name:24} {len(data):7} bytes")
    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
        for name in files:
            if name.endswith((".jpg", ".gif")):
                Image.open(os.path.join(args.out, name)).convert("RGB").save(
                    os.path.join(args.preview, name.rsplit(".", 1)[0] + ".png"))
            elif name.endswith(".ico"):
                ico = Image.open(os.path.join(args.out, name))
                for size in sorted(ico.info.get("sizes", {ico.size})):
                    ico.size = size
                    ico.load()
                    ico.convert("RGBA").resize((size[0] * 4, size[1] * 4), Image.NEAREST).save(
                        os.path.join(args.preview, f"{name[:-4]}_{size[0]}.png"))


if __name__ == "__main__":
    main()
