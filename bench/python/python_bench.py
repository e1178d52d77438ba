"""The Python module against what a user would otherwise write, in one
interpreter, side by side in alternating rounds:

1. collapse_repeats on 10 MB of transcript-like Korean against re.sub with
   the filter's two patterns and back-references (Python's \\s is exactly the
   filter's whitespace class and re matches leftmost-first with
   backtracking, so the outputs must be equal, and are checked to be);
   goal: at least 100x faster.
   Beside it: the engine alone on the same text (what handling the str
   adds), and collapse_repeats_utf8 on the file's bytes against decoding,
   collapse_repeats and encoding.
2. 100,000 subtitle lines through collapse_repeats_many on one thread,
   against the engine alone on the same lines (quintara_text_dev times the
   C++ filter over the lines' UTF-16, made beforehand, with no Python object
   work); goal: at most 2 us per line above the engine's time.

    python3 bench/python/python_bench.py MAKE_CLEAN_INPUTS WORK_DIR [ROUNDS]
(with PYTHONPATH at the build's python/ folder; the CMake target
run_python_bench does this).
"""

import re
import statistics
import sys
import time

import bench_corpus
from quintara_text import collapse_repeats, collapse_repeats_many, collapse_repeats_utf8
from quintara_text_dev import engine_seconds

FIRST = re.compile(r"(([\uac00-\ud7af]+)\s*)\2(?:\s*\2){1,}")
SECOND = re.compile(r"(([\uac00-\ud7af]{2,}))\2{1,}")


def peer(text):
    return SECOND.sub(r"\2", FIRST.sub(r"\2", text))


def best_of(function, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    make_clean_inputs, work = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    path = bench_corpus.make_transcript_file(make_clean_inputs, work)
    data = path.read_bytes()
    text = data.decode("utf-8")
    print(f"transcript-like Korean: {len(data):,} bytes, {len(text):,} code points")
    if peer(text) != collapse_repeats(text):
        print("FAILED: re.sub's output differs from collapse_repeats'")
        return 1

    peer_times, module_times = [], []
    for _ in range(rounds):
        peer_times.append(best_of(lambda: peer(text), 1))
        module_times.append(best_of(lambda: collapse_repeats(text), 10))
    peer_s, module_s = min(peer_times), min(module_times)
    speedup = peer_s / module_s
    print(f"  re.sub, two patterns   {peer_s * 1e3:9.1f} ms")
    print(f"  collapse_repeats       {module_s * 1e3:9.1f} ms")
    print(f"  speed-up {speedup:.0f}x (goal at least 100x): {'met' if speedup >= 100 else 'NOT MET'}")
    # What the str's handling adds to the engine, and the UTF-8 form against
    # decoding, filtering and encoding again.
    if collapse_repeats_utf8(data) != collapse_repeats(text).encode():
        print("FAILED: collapse_repeats_utf8 differs from collapse_repeats")
        return 1
    engine_s = min(engine_seconds([text], 2, 10)[0] for _ in range(rounds))
    utf8_s = min(best_of(lambda: collapse_repeats_utf8(data), 10) for _ in range(rounds))
    round_trip_s = min(best_of(lambda: collapse_repeats(data.decode()).encode(), 5) for _ in range(rounds))
    print(f"  engine alone, UTF-16   {engine_s * 1e3:9.1f} ms (collapse_repeats adds {(module_s - engine_s) * 1e3:.1f} ms)")
    print(f"  collapse_repeats_utf8  {utf8_s * 1e3:9.1f} ms, against decode, collapse_repeats, encode "
          f"{round_trip_s * 1e3:.1f} ms: {round_trip_s / utf8_s:.1f}x faster")

    lines = bench_corpus.subtitle_lines(100_000)
    korean = sum(1 for line in lines if re.search("[\uac00-\ud7af]", line))
    expected = [collapse_repeats(line) for line in lines]
    if collapse_repeats_many(lines, threads=1) != expected:
        print("FAILED: collapse_repeats_many differs from collapse_repeats")
        return 1
    many, engine, each, pooled = [], [], [], []
    for _ in range(rounds):
        many.append(best_of(lambda: collapse_repeats_many(lines, threads=1), 5))
        engine.append(engine_seconds(lines, 2, 5)[0])
        each.append(best_of(lambda: [collapse_repeats(line) for line in lines], 3))
        pooled.append(best_of(lambda: collapse_repeats_many(lines), 5))
    n = len(lines)
    many_us, engine_us = min(many) / n * 1e6, min(engine) / n * 1e6
    above = many_us - engine_us
    print(f"subtitle lines: {n:,} ({korean:,} with Hangul), {sum(map(len, lines)):,} code points")
    print(f"  engine alone (C++, UTF-16 made beforehand)   {engine_us:6.3f} us per line")
    print(f"  collapse_repeats_many, threads=1             {many_us:6.3f} us per line")
    print(f"  collapse_repeats in a list comprehension     {min(each) / n * 1e6:6.3f} us per line")
    print(f"  collapse_repeats_many, threads=None          {min(pooled) / n * 1e6:6.3f} us per line")
    print(f"  above the engine: {above:.3f} us per line (goal at most 2 us): "
          f"{'met' if above <= 2 else 'NOT MET'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
