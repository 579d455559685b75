#!/usr/bin/python3
"""Composes, renders and encodes the theme music.

    build_theme.py OUT.mp3 [--wav OUT.wav]

1. Lay out the arrangement from score.py as timed note events for each voice.
2. Render every note with voices.py, pan it, and sum the voices into a stereo mix.
3. Add a small hall (convolution with decaying noise), fade the ends, normalise.
4. Cut the mix to the sample count that makes the encoder write exactly 10,706 frames
   (it adds two frames of delay and flush), write a 16-bit WAV and encode it with lame:
   MPEG-2 Layer III, 64 kbit/s CBR, 22,050 Hz, joint stereo, no CRC, no Xing/Info frame.
5. lame's padding rhythm gives 10,706 frames one byte short of the 2,237,336 the theme must
   have (10,487 padded frames of 209 bytes instead of 10,488). Without the bit reservoir
   (--nores) no frame's audio data reaches into an earlier frame, so the last unpadded frame
   can take the padding bit and one byte of ancillary data without touching any other frame.
6. Walk every frame header of the result and check the frame count and the byte count.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

sys.dont_write_bytecode = True

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mp3frames  # noqa: E402
import score as S  # noqa: E402
import voices as V  # noqa: E402

FRAMES = 10706
BYTES = 2237336
SAMPLES_PER_FRAME = 576
# lame writes ceil(samples / 576) + 2 frames for this format.
INPUT_SAMPLES = (FRAMES - 2) * SAMPLES_PER_FRAME - 96
SEED = 1603


class Arrangement:
    def __init__(self):
        self.events = []  # (seconds, voice, kwargs, pan)

    def at(self, bar, beat=0.0):
        return bar * S.BAR + beat * S.BEAT

    def line(self, voice, bar, phrase, velocity=0.8, pan=0.0, octave=0, legato=1.0, **extra):
        """Places a phrase of (beats, pitch) starting at a bar."""
        beat = 0.0
        prev = None
        for beats, pitch in phrase:
            if pitch is not None:
                kw = dict(note=pitch + 12 * octave, seconds=beats * S.BEAT * legato, velocity=velocity)
                if voice == "dizi" and beats >= 1.0 and prev is not None and prev != pitch:
                    kw["grace"] = pitch + 2 + 12 * octave
                if voice == "zheng":
                    if beats >= 2.0:
                        kw["press"] = extra.get("press", 0.25)
                    if beats >= 1.0 and prev is not None and prev < pitch and extra.get("bends", True):
                        kw["bend"] = 1.0
                self.events.append((self.at(bar, beat), voice, kw, pan))
            prev = pitch
            beat += beats

    def note(self, voice, bar, beat, name, beats, velocity=0.6, pan=0.0, **extra):
        kw = dict(note=S.midi(name) if isinstance(name, str) else name, seconds=beats * S.BEAT, velocity=velocity)
        kw.update(extra)
        self.events.append((self.at(bar, beat), voice, kw, pan))

    def hit(self, bar, beat, velocity, low=True, pan=0.0):
        self.events.append((self.at(bar, beat), "drum", dict(velocity=velocity, low=low), pan))

    def glissando(self, bar, beat, start="A3", steps=14, span=1.0, velocity=0.5, up=True):
        scale = [0, 3, 5, 7, 10]  # A yu: A C D E G
        root = S.midi(start)
        notes = [root + 12 * (i // 5) + scale[i % 5] for i in range(steps)]
        if not up:
            notes.reverse()
        for i, n in enumerate(notes):
            v = velocity * (0.6 + 0.4 * i / steps)
            self.note("zheng", bar, beat + span * i / steps, n, 1.5, velocity=v, pan=-0.3 + 0.5 * i / steps)

    def arpeggio(self, bar, chord, pattern, step, velocity, pan=-0.35, beats=4.0):
        bass, tones = S.CHORDS[chord]
        count = int(beats / step)
        for i in range(count):
            tone = tones[pattern[i % len(pattern)]]
            accent = 1.0 if i % int(1 / step) == 0 else 0.8
            self.note("zheng", bar, i * step, tone, step * 1.5, velocity=velocity * accent, pan=pan, bend=0.0)

    def bass(self, bar, chord, beats=(0.0,), velocity=0.6, length=4.0):
        root = S.CHORDS[chord][0]
        for b in beats:
            self.note("qin", bar, b, root, length, velocity=velocity, pan=0.05)


def arrange():
    a = Arrangement()
    # 1. Introduction, bars 0-7.
    a.glissando(0, 0.0, "A3", 15, 1.2, 0.55)
    for bar, chord in zip(range(0, 8), ["Am", "Am", "G", "Am", "C", "G", "D", "Am"]):
        a.bass(bar, chord, velocity=0.45, length=4.0)
        if bar in (1, 2, 3, 5, 6):
            a.arpeggio(bar, chord, [0, 2, 3, 4], 1.0, 0.4)
    a.glissando(4, 0.0, "E4", 12, 0.9, 0.45)
    a.line("zheng", 6, S.parse("E5:1 D5:1 C5:1 A4:1  G4:3 -:1"), velocity=0.55, pan=-0.2)
    a.glissando(7, 2.5, "A4", 10, 1.0, 0.35, up=False)

    # 2. Theme A, bars 8-23: flute theme over broken chords, then again with zheng fills.
    for rep in range(2):
        base = 8 + 8 * rep
        a.line("dizi", base, S.THEME_A1, velocity=0.75 + 0.05 * rep, pan=0.25)
        a.line("dizi", base + 4, S.THEME_A2, velocity=0.75 + 0.05 * rep, pan=0.25)
        for i, chord in enumerate(S.PROG_A):
            a.arpeggio(base + i, chord, [0, 1, 2, 1, 3, 1, 2, 1], 0.5, 0.38 + 0.06 * rep)
            a.bass(base + i, chord, beats=(0.0,) if rep == 0 else (0.0, 2.0), velocity=0.5, length=2.0 + 2 * (rep == 0))
        if rep == 1:
            a.line("zheng", base + 3, S.parse("-:2 A5:.5 G5:.5 E5:.5 D5:.5"), velocity=0.5, pan=-0.45)
            a.line("zheng", base + 7, S.parse("-:2 C6:.5 A5:.5 G5:.5 E5:.5"), velocity=0.5, pan=-0.45)

    # 3. Theme B, bars 24-39: zheng sings, flute answers; then the roles swap.
    a.line("zheng", 24, S.THEME_B1, velocity=0.8, pan=-0.25)
    a.line("zheng", 28, S.THEME_B2, velocity=0.8, pan=-0.25)
    a.line("zheng", 24, S.THEME_B1, velocity=0.45, pan=-0.4, octave=-1, bends=False)
    a.line("zheng", 28, S.THEME_B2, velocity=0.45, pan=-0.4, octave=-1, bends=False)
    a.line("dizi", 24, S.ANSWER_B1, velocity=0.6, pan=0.3)
    a.line("dizi", 28, S.ANSWER_B2, velocity=0.6, pan=0.3)
    a.line("dizi", 32, S.THEME_B1, velocity=0.8, pan=0.25, octave=1, legato=0.95)
    a.line("dizi", 36, S.THEME_B2, velocity=0.8, pan=0.25, octave=1, legato=0.95)
    a.line("zheng", 32, S.ANSWER_B1, velocity=0.6, pan=-0.3)
    a.line("zheng", 36, S.ANSWER_B2, velocity=0.6, pan=-0.3, octave=-1)
    for i, chord in enumerate(S.PROG_B * 2):
        a.bass(24 + i, chord, beats=(0.0, 2.0), velocity=0.55, length=2.0)
        if i >= 8:
            a.arpeggio(24 + i, chord, [0, 2, 1, 3], 1.0, 0.35)

    # 4. Development, bars 40-55: tremolo, drum, the theme's head in sequence, a turn to E yu.
    for i, chord in enumerate(S.PROG_DEV):
        bar = 40 + i
        a.arpeggio(bar, chord, [2, 3, 2, 4, 2, 3, 1, 3], 0.25, 0.3 + 0.01 * i, pan=-0.5)
        a.bass(bar, chord, beats=(0.0, 1.5, 2.0, 3.0), velocity=0.55, length=1.0)
        a.hit(bar, 0.0, 0.8)
        a.hit(bar, 1.5, 0.5)
        a.hit(bar, 2.0, 0.7)
        a.hit(bar, 3.5, 0.4, low=False, pan=0.4)
        if i % 2 == 1:
            a.hit(bar, 3.75, 0.35, low=False, pan=0.4)
    head_keys = [0, 3, 5, 0, 7, 10, 7, 5]
    for i, shift in enumerate(head_keys):
        a.line("dizi", 40 + 2 * i, S.transpose(S.HEAD, shift), velocity=0.8, pan=0.25)
        a.line("zheng", 41 + 2 * i, S.transpose(S.HEAD, shift - 12), velocity=0.6, pan=-0.2, bends=False)
    a.line("dizi", 47, S.transpose(S.RUN_UP, 0), velocity=0.85, pan=0.25)
    a.line("dizi", 54, S.RUN_DOWN, velocity=0.85, pan=0.25)
    a.glissando(55, 2.0, "A3", 18, 1.6, 0.6)

    # 5. Return, bars 56-71: theme A in heterophony, flute above, zheng an octave below with tremolo.
    for rep in range(2):
        base = 56 + 8 * rep
        a.line("dizi", base, S.THEME_A1, velocity=0.9, pan=0.2, octave=rep)
        a.line("dizi", base + 4, S.THEME_A2, velocity=0.9, pan=0.2, octave=rep)
        for phrase, start in ((S.THEME_A1, base), (S.THEME_A2, base + 4)):
            beat = 0.0
            for beats, pitch in phrase:
                reps = max(1, int(beats / 0.25)) if beats >= 2 else 1
                for r in range(reps):
                    step = beats / reps
                    v = 0.6 if r == 0 else 0.35
                    a.note("zheng", start, beat + r * step, pitch - 12 + 12 * rep, step * 1.2, velocity=v, pan=-0.3)
                beat += beats
        for i, chord in enumerate(S.PROG_A):
            a.arpeggio(base + i, chord, [0, 1, 2, 3, 4, 3, 2, 1], 0.5, 0.3, pan=-0.55)
            a.bass(base + i, chord, beats=(0.0, 2.0), velocity=0.6, length=2.0)
            a.hit(base + i, 0.0, 0.6 + 0.1 * rep)
            if rep == 1:
                a.hit(base + i, 2.0, 0.5)
                a.hit(base + i, 3.5, 0.3, low=False, pan=0.4)

    # 6. Coda, bars 72-83: the opening glissando, a last phrase, the long final A.
    a.glissando(72, 0.0, "A3", 15, 1.2, 0.55)
    a.bass(72, "Am", velocity=0.5, length=8.0)
    a.line("dizi", 74, S.CODA, velocity=0.7, pan=0.2)
    a.line("zheng", 75, S.parse("E4:2 D4:1 C4:1  D4:2 C4:1 A3:1  G3:2 E3:2"), velocity=0.45, pan=-0.3)
    for bar, chord in zip(range(74, 80), ["Am", "C", "G", "Em", "Am", "Am"]):
        a.bass(bar, chord, velocity=0.45, length=4.0)
    a.note("dizi", 78, 0.0, "A5", 16.0, velocity=0.45, pan=0.2)
    a.glissando(80, 0.0, "A4", 10, 2.5, 0.3, up=False)
    a.note("qin", 81, 0.0, "A2", 8.0, velocity=0.5)
    a.note("zheng", 81, 0.0, "A3", 8.0, velocity=0.4, press=0.15)
    a.note("zheng", 81, 0.02, "E4", 8.0, velocity=0.35)
    a.note("zheng", 81, 0.04, "A4", 8.0, velocity=0.3)
    return a.events


def render(events, samples):
    rng = np.random.default_rng(SEED)
    mix = np.zeros((2, samples + V.RATE * 12))
    render_voice = {"zheng": V.zheng, "dizi": V.dizi, "qin": V.qin}
    for start, voice, kw, pan in sorted(events, key=lambda e: e[0]):
        if voice == "drum":
            sound = V.drum(kw["velocity"], rng, kw["low"])
        else:
            sound = render_voice[voice](rng=rng, **kw)
        i = int(round(start * V.RATE))
        left = np.cos((pan + 1.0) * np.pi / 4)
        right = np.sin((pan + 1.0) * np.pi / 4)
        end = min(i + len(sound), mix.shape[1])
        mix[0, i:end] += left * sound[: end - i]
        mix[1, i:end] += right * sound[: end - i]
    # A small hall: exponentially decaying, low-passed noise, different on each side.
    ir_len = int(2.4 * V.RATE)
    t = np.arange(ir_len) / V.RATE
    wet = np.zeros_like(mix)
    size = 1 << int(np.ceil(np.log2(mix.shape[1] + ir_len)))
    for ch in range(2):
        ir = rng.standard_normal(ir_len) * np.exp(-t / 0.45)
        ir = np.convolve(ir, np.ones(5) / 5, mode="same")
        ir[: int(0.015 * V.RATE)] = 0.0
        ir /= np.sqrt(np.sum(ir ** 2))
        wet[ch] = np.fft.irfft(np.fft.rfft(mix[ch], size) * np.fft.rfft(ir, size), size)[: mix.shape[1]]
    out = (0.8 * mix + 0.35 * wet)[:, :samples]
    fade_in = int(0.02 * V.RATE)
    out[:, :fade_in] *= np.linspace(0.0, 1.0, fade_in)
    fade_out = int(6.0 * V.RATE)
    out[:, -fade_out:] *= np.linspace(1.0, 0.0, fade_out) ** 2
    out *= 0.89 / np.max(np.abs(out))
    return out


def write_wav(path, stereo):
    pcm = np.round(stereo.T * 32767.0).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(V.RATE)
        w.writeframes(pcm.tobytes())


def encode(wav, mp3):
    subprocess.run(["lame", "--quiet", "-t", "-m", "j", "-b", "64", "--cbr", "--resample", "22.05",
                    "--nores", "-q", "2", wav, mp3], check=True)


def pad_last_unpadded_frame(data):
    """Sets the padding bit of the last 208-byte frame and appends one zero byte to it."""
    frames = mp3frames.scan(data)
    for pos, size, header in reversed(frames):
        if not (header >> 9) & 1:
            break
    else:
        raise ValueError("every frame is already padded")
    # With --nores every frame starts its audio data in itself (main_data_begin 0).
    if any(data[p + 4] != 0 for p, _, _ in frames):
        raise ValueError("a frame uses the bit reservoir; padding it would shift its data")
    out = bytearray(data)
    out[pos + 2] |= 0x02
    out[pos + size:pos + size] = b"\0"
    return bytes(out)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("out")
    p.add_argument("--wav", help="also keep the rendered WAV here")
    args = p.parse_args()
    stereo = render(arrange(), INPUT_SAMPLES)
    with tempfile.TemporaryDirectory() as tmp:
        wav = args.wav or os.path.join(tmp, "theme.wav")
        write_wav(wav, stereo)
        encode(wav, args.out)
    data = open(args.out, "rb").read()
    if len(data) == BYTES - 1:
        data = pad_last_unpadded_frame(data)
        with open(args.out, "wb") as f:
            f.write(data)
    frames = mp3frames.check_theme(data, FRAMES, BYTES)
    seconds = len(frames) * SAMPLES_PER_FRAME / V.RATE
    print(f"{args.out}: {len(frames)} frames, {len(data)} bytes, {seconds:.2f} s")


if __name__ == "__main__":
    main()
