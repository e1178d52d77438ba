"""Inputs of the Python benchmarks. Transcript-like Korean comes from the C++
generator of the other benchmarks (make_clean_inputs, through its files);
subtitle lines are made here from a fixed seed: short lines of dialogue of one
to eight words of one to four syllables, a few repeated (spaced or back to
back), between cue numbers and time codes as in an .srt file."""

import random
import subprocess
from pathlib import Path

SYLLABLES = "가나다라마바사아자차카타파하고요네정말안녕세좋대박그리"


def make_transcript_file(make_clean_inputs, directory):
    """The 10 MB transcript-like Korean file of the whole-process benchmark."""
    directory = Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    subprocess.run([str(make_clean_inputs), str(directory)], check=True)
    return directory / "transcript_korean.txt"


def make_transcript_files(make_clean_inputs, directory, total, count):
    """`count` files in `directory` adding up to about `total` bytes of
    transcript-like Korean: one large file from the generator, cut after a
    line break near each count-th of it."""
    directory = Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    whole = directory.parent / "whole_transcript.txt"
    subprocess.run([str(make_clean_inputs), "--large", str(whole), str(total)], check=True)
    data = whole.read_bytes()
    whole.unlink()
    paths, start = [], 0
    for i in range(1, count + 1):
        end = len(data) if i == count else data.index(b"\n", len(data) * i // count) + 1
        path = directory / f"part{i:04}.txt"
        path.write_bytes(data[start:end])
        paths.append(path)
        start = end
    return paths


def subtitle_lines(count, seed=22):
    """`count` lines of an .srt file: a cue number, a time code, one or two
    lines of dialogue and a blank line per cue, so that about a third of the
    lines hold Korean text."""
    rng = random.Random(seed)
    vocabulary = ["".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 4))) for _ in range(400)]
    lines = []
    cue = 0
    while len(lines) < count:
        cue += 1
        start = cue * 2.5
        lines.append(str(cue))
        lines.append(f"{_time(start)} --> {_time(start + 2.0)}")
        for _ in range(rng.choice([1, 1, 2])):
            words = []
            for _ in range(rng.randint(1, 8)):
                word = rng.choice(vocabulary)
                r = rng.random()
                if r < 0.05:
                    words.append(" ".join([word] * rng.randint(2, 4)))
                elif r < 0.08:
                    words.append(word * 2)
                else:
                    words.append(word)
            lines.append(" ".join(words) + rng.choice(["", "", ".", "?", "!", "..."]))
        lines.append("")
    return lines[:count]


def _time(seconds):
    ms = int(seconds * 1000)
    return f"{ms // 3600000:02}:{ms // 60000 % 60:02}:{ms // 1000 % 60:02},{ms % 1000:03}"
