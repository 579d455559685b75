"""The theme's score: a melody in the A yu pentatonic mode (A C D E G) for a dizi-like flute,
a zheng-like plucked zither, a low qin-like bass and a frame drum.

Notes are written as (beats, pitch) with pitch a pitch name such as "E5" or None for a rest.
The arrangement grows over the piece:

1. Introduction: zheng glissandi and sparse arpeggios over a low drone.
2. Theme A: the flute states the main theme, the zheng accompanies in broken chords.
3. Theme B: the zheng sings a second theme an octave up, the flute answers.
4. Development: theme fragments over a driving zheng tremolo and drum, moving to E yu and back.
5. Return: flute and zheng play theme A together in heterophony, with bass and drum.
6. Coda: the opening glissando, a last phrase and the flute's long final note.
"""

TEMPO = 72.0  # beats per minute
BEAT = 60.0 / TEMPO
BAR = 4 * BEAT

_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def midi(name):
    """MIDI note number of a pitch name such as "A4" or "F#3"."""
    step = _NAMES[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        step += 1
        rest = rest[1:]
    elif rest.startswith("b"):
        step -= 1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + step


def transpose(phrase, semitones):
    return [(b, None if p is None else p + semitones) for b, p in phrase]


def parse(text):
    """"E5:1.5 D5:.5 -:1" -> [(1.5, 76), (0.5, 74), (1.0, None)]"""
    out = []
    for tok in text.split():
        name, beats = tok.split(":")
        out.append((float(beats), None if name == "-" else midi(name)))
    return out


# Main theme, two four-bar phrases: a question that rises to D and an answer that falls home to A.
THEME_A1 = parse("E5:1.5 D5:.5 C5:1 A4:1  G4:1 A4:.5 C5:.5 D5:2  E5:1 G5:1 E5:.5 D5:.5 C5:1  D5:4")
THEME_A2 = parse("E5:1.5 G5:.5 A5:1 G5:1  E5:1 D5:.5 E5:.5 C5:2  D5:1 C5:.5 A4:.5 G4:1 C5:1  A4:4")
# Second theme, leaning on C and G (the gong and zhi of the relative C mode).
THEME_B1 = parse("C5:1 D5:1 E5:1 G5:1  A5:2 G5:1 E5:1  D5:1 E5:.5 D5:.5 C5:1 D5:1  G4:4")
THEME_B2 = parse("A4:1 C5:1 D5:1 E5:1  G5:1.5 A5:.5 G5:1 E5:1  D5:.5 E5:.5 D5:1 C5:1 A4:1  C5:4")
# Flute answers under theme B.
ANSWER_B1 = parse("-:4  E5:1 D5:1 C5:2  -:2 A4:1 C5:1  D5:2 E5:2")
ANSWER_B2 = parse("-:4  C6:1 A5:1 G5:2  -:2 E5:1 G5:1  E5:2 D5:2")
# Development figures: the head of theme A in quick notes, sequenced.
HEAD = parse("E5:.5 D5:.25 C5:.25 A4:.5 C5:.5 D5:1 -:1")
RUN_UP = parse("A4:.25 C5:.25 D5:.25 E5:.25 G5:.25 A5:.25 C6:.25 D6:.25 E6:2 -:2")
RUN_DOWN = parse("D6:.25 C6:.25 A5:.25 G5:.25 E5:.25 D5:.25 C5:.25 A4:.25 G4:2 A4:2")
CODA = parse("E5:2 D5:1 C5:1  D5:2 C5:1 A4:1  G4:2 E4:2  A4:8")

# Chords (root and fifth of the pentatonic) per bar, as bass pitches and an arpeggio set.
CHORDS = {
    "Am": ("A2", ["A3", "E4", "A4", "C5", "E5"]),
    "C": ("C3", ["C4", "G4", "C5", "D5", "G5"]),
    "G": ("G2", ["G3", "D4", "G4", "A4", "D5"]),
    "D": ("D3", ["D4", "A4", "D5", "E5", "A5"]),
    "Em": ("E2", ["E3", "B3", "E4", "G4", "B4"]),
    "Bm": ("B2", ["B3", "F#4", "B4", "D5", "F#5"]),
}
PROG_A = ["Am", "G", "C", "D", "Am", "C", "G", "Am"]
PROG_B = ["C", "Am", "G", "G", "Am", "C", "D", "C"]
PROG_DEV = ["Am", "C", "G", "Am", "Em", "G", "D", "Em", "Em", "Bm", "D", "Em", "Am", "G", "D", "Am"]
