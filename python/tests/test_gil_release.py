"""collapse_repeats, collapse_repeats_many and collapse_repeats_utf8 let other Python threads run
while they filter. The switch interval is set far above the filter's time,
so that a thread waiting for the GIL can take it only when the filter hands
it over: with the GIL held throughout, the other thread cannot have run by
the time the call returns, and the test fails every time."""

import random
import sys
import threading

import pytest

from quintara_text import collapse_repeats, collapse_repeats_many, collapse_repeats_utf8


def slow_text(length):
    # Random syllables from three without whitespace: the filter's slowest
    # kind of text, a fraction of a second at a million code points.
    rng = random.Random(7)
    return "".join(rng.choice("가나다") for _ in range(length))


@pytest.fixture
def long_switch_interval():
    old = sys.getswitchinterval()
    sys.setswitchinterval(100.0)
    yield
    sys.setswitchinterval(old)


@pytest.mark.parametrize(
    "filter_call",
    [
        lambda text: collapse_repeats(text),
        lambda text: collapse_repeats_many([text], threads=1),
        lambda text: collapse_repeats_utf8(text.encode()),
        lambda text: collapse_repeats_many([text[: len(text) // 2], text[len(text) // 2 :]], threads=2),
    ],
)
def test_another_thread_runs_while_filtering(long_switch_interval, filter_call):
    # A thread that can run only once it gets the GIL sets `ran`. Each try
    # gives it a whole call to do so; more tries only guard against a
    # machine too busy to wake it in one.
    for length in [1_000_000, 2_000_000, 4_000_000]:
        text = slow_text(length)
        go = threading.Event()
        ran = []
        other = threading.Thread(target=lambda: (go.wait(), ran.append(True)))
        other.start()
        go.set()
        filter_call(text)
        seen = bool(ran)
        other.join()
        if seen:
            return
    pytest.fail("no other thread ran while the filter ran")


def test_short_texts_keep_the_gil(long_switch_interval):
    # Below 2,048 code points handing the GIL over costs more than the
    # filter, so no other thread gets it during the call.
    text = slow_text(2047)
    go = threading.Event()
    ran = []
    other = threading.Thread(target=lambda: (go.wait(), ran.append(True)))
    other.start()
    go.set()
    for _ in range(200):
        collapse_repeats(text)
        collapse_repeats_many([text[:1000], text[1000:]], threads=2)
        collapse_repeats_utf8(text[:682].encode())
    seen = bool(ran)
    other.join()
    assert not seen
