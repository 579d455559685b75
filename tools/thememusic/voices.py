"""The instruments, each rendering one note into a mono buffer at the theme's sample rate.

All voices are additive: a sum of partials with their own envelopes, which keeps the rendering
vectorised and exactly repeatable for a fixed random seed."""

import numpy as np

RATE = 22050


def hz(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def _phase(freq):
    """Running phase in cycles of an instantaneous frequency track."""
    return np.cumsum(freq) / RATE


def zheng(note, seconds, velocity, rng, bend=0.0, press=0.0):
    """A plucked zither string: bright attack, upper partials dying faster than the fundamental,
    slight stiffness. bend slides up from `bend` semitones below; press adds the left hand's
    pressing vibrato on the sustained tail."""
    f0 = hz(note)
    ring = min(seconds + 1.2, 2.5 * (220.0 / f0) ** 0.35 + seconds)
    n = int(ring * RATE)
    t = np.arange(n) / RATE
    cents = np.zeros(n)
    if bend:
        cents -= 100.0 * bend * np.exp(-t / 0.06)
    if press:
        depth = np.clip((t - 0.25) / 0.3, 0.0, 1.0)
        cents += 100.0 * press * depth * np.sin(2 * np.pi * 5.0 * t)
    base = _phase(f0 * 2.0 ** (cents / 1200.0))
    out = np.zeros(n)
    tau1 = 1.8 * (220.0 / f0) ** 0.45
    pluck = 0.18
    k = 1
    while k * f0 < 8500.0 and k <= 40:
        stretch = np.sqrt(1.0 + 2e-4 * k * k)
        amp = abs(np.sin(np.pi * k * pluck)) / k ** 1.05
        tau = tau1 / (1.0 + 0.35 * (k - 1) + (k * f0 / 3000.0) ** 2)
        out += amp * np.exp(-t / tau) * np.sin(2 * np.pi * (k * stretch * base + rng.random()))
        k += 1
    # Nail noise at the attack.
    click = int(0.006 * RATE)
    out[:click] += 0.3 * rng.standard_normal(click) * np.linspace(1.0, 0.0, click)
    # Damping after the written length when the next note needs the string.
    fade = np.ones(n)
    stop = int((seconds + 1.0) * RATE)
    if stop < n:
        fade[stop:] = np.exp(-(t[stop:] - t[stop]) / 0.08)
    return velocity * 0.35 * out * fade


def qin(note, seconds, velocity, rng):
    """A deep, round plucked string for the bass: few partials, long decay."""
    f0 = hz(note)
    n = int((seconds + 2.0) * RATE)
    t = np.arange(n) / RATE
    out = np.zeros(n)
    for k, amp in enumerate([1.0, 0.5, 0.22, 0.12, 0.06], start=1):
        tau = 3.0 / (1.0 + 0.8 * (k - 1))
        out += amp * np.exp(-t / tau) * np.sin(2 * np.pi * k * f0 * t + rng.random())
    attack = int(0.004 * RATE)
    out[:attack] *= np.linspace(0.0, 1.0, attack)
    tail = int(0.3 * RATE)
    out[-tail:] *= np.linspace(1.0, 0.0, tail)
    return velocity * 0.4 * out


def dizi(note, seconds, velocity, rng, grace=None):
    """A transverse bamboo flute: a breathy, nearly sine tone with a buzzing membrane that
    brightens when blown harder, delayed vibrato, and an optional grace note before it."""
    f0 = hz(note)
    n = int((seconds + 0.12) * RATE)
    t = np.arange(n) / RATE
    vib = np.clip((t - 0.35) / 0.4, 0.0, 1.0) * 0.006 * np.sin(2 * np.pi * 5.3 * t)
    freq = f0 * (1.0 + vib)
    if grace is not None:
        g = int(0.07 * RATE)
        freq[:g] = hz(grace)
        smooth = np.convolve(freq, np.ones(64) / 64, mode="same")
        freq[: g + 64] = smooth[: g + 64]
    phase = _phase(freq)
    env = np.ones(n)
    a = int(0.05 * RATE)
    r = int(0.12 * RATE)
    env[:a] = np.linspace(0.0, 1.0, a) ** 1.5
    env[-r:] *= np.linspace(1.0, 0.0, r)
    # Swell on long notes.
    env *= 1.0 + 0.15 * np.sin(np.pi * np.clip(t / max(seconds, 0.2), 0.0, 1.0))
    bright = 0.5 + 0.5 * velocity
    partials = [1.0, 0.30, 0.16, 0.07, 0.05, 0.035, 0.025, 0.02, 0.015, 0.012]
    out = np.zeros(n)
    for k, amp in enumerate(partials, start=1):
        if k * f0 > 9000.0:
            break
        weight = amp * (bright ** (k - 1) if k > 2 else 1.0)
        out += weight * np.sin(2 * np.pi * (k * phase + 0.1 * k))
    breath = rng.standard_normal(n)
    breath = np.convolve(breath, np.ones(6) / 6, mode="same")
    out += 0.06 * breath * (0.4 + env)
    return velocity * 0.28 * out * env


def drum(velocity, rng, low=True):
    """A frame drum (low) or a wooden clapper (not low)."""
    if low:
        n = int(0.7 * RATE)
        t = np.arange(n) / RATE
        f = 55.0 + 45.0 * np.exp(-t / 0.05)
        body = np.sin(2 * np.pi * _phase(f)) * np.exp(-t / 0.22)
        skin = rng.standard_normal(n) * np.exp(-t / 0.02)
        skin = np.convolve(skin, np.ones(12) / 12, mode="same")
        return velocity * 0.55 * (body + 0.4 * skin)
    n = int(0.15 * RATE)
    t = np.arange(n) / RATE
    return velocity * 0.18 * (np.sin(2 * np.pi * 1250.0 * t) + 0.5 * np.sin(2 * np.pi * 2900.0 * t)) * np.exp(-t / 0.025)
